#include "statusrequest.h"

#include "proxysettings.h"
#include "signature.h"
#include "transfer.h"
#include "updatestatus.h"

#include <QUrl>

namespace updater {

StatusResult requestStatus(QNetworkAccessManager &client, const QString &host, const QString &moduleList,
                           const QDate &date, const QByteArray &publicKey)
{
    applyStoredProxy(client);
    const QString dateText = dateValue(date);
    const FetchedText fetched = fetchText(client, QUrl(statusAddress(host, moduleList, dateText)), kStatusTimeoutMs);
    // A page that is no answer at all (a captive portal's, a proxy's) asks for a proxy like a
    // failed request; an answer counts only with its signature.
    if (!fetched.received || !isStatusAnswer(fetched.text))
        return StatusResult{StatusResult::Outcome::NoAnswer, QString()};
    if (!statusReplyTrusted(publicKey, moduleList, dateText, fetched.body, fetched.signature))
        return StatusResult{StatusResult::Outcome::NotVerified, QString()};
    return StatusResult{StatusResult::Outcome::Answer, fetched.text};
}

} // namespace updater
