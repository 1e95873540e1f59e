#pragma once
// One status request to the update server, as the update manager and the unattended mode make it:
// the stored proxy applied, the reply waited for, its signature checked when a key is trusted.

#include <QDate>
#include <QString>

class QNetworkAccessManager;

namespace updater {

// How long the status request may take.
constexpr int kStatusTimeoutMs = 6000;

struct StatusResult {
    enum class Outcome {
        Answer,      // a reply with at least one item
        NoAnswer,    // unreachable, timed out, an error status, or no "__": ask for a proxy
        NotVerified, // an answer the trusted key did not sign for this request
    };
    Outcome outcome = Outcome::NoAnswer;
    QString reply;
};

// Asks `host` for the modules of `moduleList` on `date`. With a trusted `publicKey`, an answer must
// carry a valid signature.
StatusResult requestStatus(QNetworkAccessManager &client, const QString &host, const QString &moduleList,
                           const QDate &date, const QByteArray &publicKey);

} // namespace updater
