#pragma once
// Shared pieces of the update server's tests: repositories made at test time, the real update_server
// run as a child process on 127.0.0.1, and plain HTTP exchanges with it.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QNetworkReply>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace serverfixture {

// A build folder written by hand, the way publish leaves it: ROOT/modules/<module>/<build>/ with
// the package and "<module>.ver".
bool writeBuild(const QString &root, const QString &module, const QString &build, const QString &packageName,
                const QByteArray &package, const QByteArray &versionText);

// A 7z package made with the real 7za holding the version file `versionName` with `versionText` and
// a payload file.
bool makeModulePackage(const QString &archive, const QString &versionName, const QByteArray &versionText);

// The real update_server started on 127.0.0.1 with a port of the system's choice.
class RunningServer {
public:
    RunningServer() = default;
    ~RunningServer();
    RunningServer(const RunningServer &) = delete;
    RunningServer &operator=(const RunningServer &) = delete;

    // Starts it on the repository and waits for its "listening on" line; false (with the output in
    // `failure`) when it did not come.
    bool start(const QString &root, const QStringList &extraArguments = {});
    int port() const { return port_; }
    QProcess &process() { return *process_; }
    QString failure;

    // "http://127.0.0.1:PORT" + path.
    QString url(const QString &path) const;
    // Its standard error so far: the access log.
    QByteArray log();

private:
    std::unique_ptr<QProcess> process_;
    int port_ = 0;
    QByteArray log_;
};

// Runs update_server to its end with the arguments.
struct Finished {
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};
Finished runProgram(const QStringList &arguments);

// A reply read off the wire.
struct RawReply {
    int status = 0; // 0 when no status line came
    QByteArray head;
    QByteArray body;
};

// Sends `request` as it is (nothing normalises or escapes it) and reads the reply until the server
// closes the connection.
RawReply rawExchange(int port, const QByteArray &request);
// A GET of `target` exactly as written, with "Connection: close".
RawReply rawGet(int port, const QByteArray &target);

// A request made with Qt's HTTP client, waited for in the event loop.
struct Fetched {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
    QMap<QByteArray, QByteArray> headers; // names in lower case
};
Fetched fetch(const QString &url, const QByteArray &method = "GET", const QMap<QByteArray, QByteArray> &headers = {});

// The peak resident memory of a process in kB (VmHWM), -1 when it cannot be read.
qint64 peakMemoryKb(qint64 pid);

} // namespace serverfixture
