#include "routes.h"

#include <QUrl>
#include <QUrlQuery>

namespace updateserver {

QString moduleListOfTarget(const QByteArray &target)
{
    const QUrl url = QUrl::fromEncoded(target, QUrl::TolerantMode);
    return QUrlQuery(url).queryItemValue(kModuleListParameter, QUrl::FullyDecoded);
}

} // namespace updateserver
