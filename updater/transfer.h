#pragma once
// Requests of the update manager: the status text with a time limit, and downloads that stream
// into a file and tell a complete transfer from a failed one.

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

// The body of a GET as text, waiting on the event loop for at most `timeoutMs`. The empty text
// when the request fails, times out, is answered with an HTTP error status or is overly long.
QString fetchText(QNetworkAccessManager &client, const QUrl &url, int timeoutMs);

// The address actually requested for an address from a status reply or a driver list: every
// blank becomes "%20", nothing else is escaped.
QString requestAddress(const QString &address);

// The name a download is written under until it is complete: not a package (no ".7z") and not a
// version file, so neither the installation nor the update manager ever takes half a download.
QString partialPathFor(const QString &targetPath);

// One download into a file. The body goes to the partial file as it arrives and gets the target's
// name only when the transfer is complete; a failed or cancelled one leaves no file behind.
class FileDownload : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Running, Completed, Failed };

    explicit FileDownload(QNetworkAccessManager &client, QObject *parent = nullptr);
    ~FileDownload() override;

    // A transfer that receives nothing for this long has failed (30 s unless changed).
    void setStallTimeout(int ms) { stallMs_ = ms; }

    void start(const QUrl &url, const QString &targetPath);
    // Drops the running transfer and its partial file; nothing is reported.
    void cancel();

    State state() const { return state_; }
    QString failureReason() const { return failure_; }
    QString targetPath() const { return target_; }

signals:
    void progress(qint64 received, qint64 total);
    // The transfer completed or failed.
    void ended();

private:
    void onReadyRead();
    void onFinished();
    void fail(const QString &reason);
    void drop();

    QNetworkAccessManager &client_;
    QPointer<QNetworkReply> reply_;
    QFile partial_;
    QString target_;
    QTimer stall_;
    int stallMs_ = 30000;
    qint64 received_ = 0;
    State state_ = State::Idle;
    QString failure_;
};

} // namespace updater
