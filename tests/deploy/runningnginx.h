#pragma once
// nginx from the system run as a child process on 127.0.0.1, with the shipped site configuration
// turned into one for the test: the test's update_server instances, its own port and a cache,
// pid file, logs and temporary files inside a folder of the test.

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace deployfixture {

// The nginx program, or an empty text when the system has none.
QString nginxProgram();

// What the test puts in place of the operator's values.
struct SiteValues {
    QStringList upstreams; // HOST:PORT of each instance, in the order of the upstream's lines
    int port = 0;          // nginx listens on 127.0.0.1:port
    QString cacheFolder;
};

// The shipped site configuration with its instances, listen address and cache folder replaced.
// Nothing (and the reason in `failure`) when one of them is not found as often as expected: the
// shipped file and the test no longer match.
std::optional<QString> siteConfiguration(const QString &shipped, const SiteValues &values, QString *failure);

// The main configuration around a site file: everything nginx writes lies in `folder`. Workers
// run as the starting user; as root they are told so, to write the cache in `folder`.
QString mainConfiguration(const QString &folder, const QString &siteFile, bool runningAsRoot);

// nginx in the foreground (daemon off) with its master and worker processes.
class RunningNginx {
public:
    RunningNginx() = default;
    ~RunningNginx();
    RunningNginx(const RunningNginx &) = delete;
    RunningNginx &operator=(const RunningNginx &) = delete;

    // Writes the configuration made from `shipped` and `values` (with a free port chosen here)
    // into `folder`, checks it with "nginx -t", starts nginx and waits until it accepts
    // connections. False, with the reason in `failure`, when any step fails.
    bool start(const QString &folder, const QString &shipped, SiteValues values);
    // SIGTERM to the master process and the wait for it to end; true when it ended with code 0
    // and none of its worker processes is left.
    bool stop();

    int port() const { return port_; }
    qint64 pid() const;
    // "127.0.0.1:PORT" + path
    QString url(const QString &path) const;
    QString host() const;
    // The error log so far.
    QByteArray errorLog() const;
    QString failure;

private:
    bool startOnce(const QString &folder, const QString &shipped, const SiteValues &values);
    QList<qint64> childPids() const;

    std::unique_ptr<QProcess> process_;
    QString folder_;
    int port_ = 0;
};

} // namespace deployfixture
