/*
 * Pulls one decoded query item out of a raw request target through a tolerant URL parse; each
 * public function names its parameter, and an absent item gives an empty string.
 */
#include "routes.h"

#include <QUrl>
#include <QUrlQuery>

namespace updateserver {

namespace {
QString queryValueOfTarget(const QByteArray &target, const QString &name)
{
    const QUrl url = QUrl::fromEncoded(target, QUrl::TolerantMode);
    return QUrlQuery(url).queryItemValue(name, QUrl::FullyDecoded);
}
} // namespace

QString moduleListOfTarget(const QByteArray &target)
{
    return queryValueOfTarget(target, kModuleListParameter);
}

QString dateOfTarget(const QByteArray &target)
{
    return queryValueOfTarget(target, kDateParameter);
}

} // namespace updateserver
