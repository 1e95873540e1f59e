#pragma once
// Requests of the update manager: the status text with a time limit, and downloads that stream
// into a file and tell a complete transfer from a failed one.

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace updater {

// A status reply is a line per module; anything longer than this is no status reply.
constexpr qint64 kLongestStatusReply = 4 * 1024 * 1024;

// A reply taken whole: `received` when the server answered without an HTTP error status in time.
struct FetchedText {
    bool received = false;
    QString text;         // the body as text; empty unless received
    QByteArray body;      // the body as it came
    QByteArray signature; // the signature header's value, when the server sent one
};

// A GET waited for on the event loop for at most `timeoutMs`. Nothing is received when the request
// fails, times out, is answered with an HTTP error status or is overly long.
FetchedText fetchText(QNetworkAccessManager &client, const QUrl &url, int timeoutMs);

// The address actually requested for an address from a status reply or a driver list: every
// blank becomes "%20", nothing else is escaped.
QString requestAddress(const QString &address);

// The name a download is written under until it is complete: not a package (no ".7z") and not a
// version file, so neither the installation nor the update manager ever takes half a download.
QString partialPathFor(const QString &targetPath);

// One download into a file. The body goes to the partial file as it arrives and gets the target's
// name only when the transfer is complete (and, when a SHA-256 is expected, matches it). A failed
// transfer keeps what arrived in the partial file, so that it can be resumed; a cancelled one and a
// package that fails its check leave no file behind.
class FileDownload : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Running, Completed, Failed };

    explicit FileDownload(QNetworkAccessManager &client, QObject *parent = nullptr);
    ~FileDownload() override;

    // A transfer that receives nothing for this long has failed (30 s unless changed).
    void setStallTimeout(int ms) { stallMs_ = ms; }
    // A body longer than this fails as it arrives (no limit unless set; applies to the next start).
    void setSizeLimit(qint64 bytes) { sizeLimit_ = bytes; }

    // Starts from the beginning. `expectedSha256` (hex) is checked when the body is complete.
    void start(const QUrl &url, const QString &targetPath, const QByteArray &expectedSha256 = {});
    // Whether the last transfer failed with part of the body kept for the same address and file.
    bool canResume(const QUrl &url, const QString &targetPath) const;
    // Continues a failed transfer from the bytes kept, asking the server for the rest; a server that
    // sends the whole body instead starts it again from the beginning.
    void resume();
    // Drops the running transfer and its partial file; nothing is reported.
    void cancel();
    // Ends as a failed check without asking the server: a package that cannot be verified.
    void refuseUnverifiable(const QString &targetPath, const QString &reason);

    State state() const { return state_; }
    QString failureReason() const { return failure_; }
    // The body arrived whole but is not the package the server announced.
    bool verificationFailed() const { return verificationFailed_; }
    QString targetPath() const { return target_; }

signals:
    void progress(qint64 received, qint64 total);
    // The transfer completed or failed.
    void ended();

private:
    void request(qint64 from);
    void onReadyRead();
    void onFinished();
    void reportProgress();
    bool acceptReply();
    void fail(const QString &reason, bool keepPartial = true);
    void stopTransfer();

    QNetworkAccessManager &client_;
    QPointer<QNetworkReply> reply_;
    QFile partial_;
    QUrl url_;
    QString target_;
    QByteArray expectedSha256_;
    QCryptographicHash hash_{QCryptographicHash::Sha256};
    static constexpr qint64 kReadBuffer = 1024 * 1024;
    static constexpr qint64 kChunk = 256 * 1024;
    static constexpr int kProgressEveryMs = 100;
    QByteArray chunk_{kChunk, Qt::Uninitialized}; // the one buffer the body passes through
    QTimer stall_;
    QElapsedTimer lastData_;
    QElapsedTimer lastProgress_;
    qint64 reported_ = -1; // the bytes the last progress report gave
    int stallMs_ = 30000;
    qint64 sizeLimit_ = -1;
    qint64 offset_ = 0;   // bytes kept from earlier transfers of this body
    qint64 received_ = 0; // bytes of this transfer
    bool replyAccepted_ = false;
    State state_ = State::Idle;
    QString failure_;
    bool verificationFailed_ = false;
};

} // namespace updater
