/*
 * Test fixture that runs the system's nginx as a child process, with a configuration derived from
 * the shipped site file. start picks a free port and calls startOnce. startOnce rewrites the
 * shipped text through siteConfiguration, wraps it with mainConfiguration, validates it with nginx
 * -t, launches nginx in the foreground and polls until the port accepts connections. stop sends
 * SIGTERM to the master and checks through /proc that no child named nginx survives it. Every
 * failure sets the public failure text.
 */
#include "runningnginx.h"

#include "testsupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

#include <signal.h>
#include <unistd.h>

namespace deployfixture {

namespace {
// Upper bound in milliseconds for each wait on nginx: the -t check, starting, coming up and
// ending.
constexpr int kWaitMs = 30000;
// How many ports start tries while nginx keeps reporting the address as in use.
constexpr int kStartAttempts = 5;

// Replaces what `pattern` matches, match by match, with its first group followed by the next of
// `replacements`; false (and why) when it does not match exactly once per replacement.
bool replaceEach(QString &text, const QRegularExpression &pattern, const QStringList &replacements, const QString &what,
                 QString *failure)
{
    // All matches are collected first, so their count can be checked before any text changes; on a
    // mismatch the text is left untouched.
    QList<QRegularExpressionMatch> matches;
    for (QRegularExpressionMatchIterator it = pattern.globalMatch(text); it.hasNext();)
        matches.append(it.next());
    if (matches.size() != replacements.size()) {
        *failure = QStringLiteral("the shipped configuration has %1 %2, the test expects %3")
                       .arg(matches.size())
                       .arg(what)
                       .arg(replacements.size());
        return false;
    }
    // From the end, so that the offsets of earlier matches still hold.
    for (int i = int(matches.size()) - 1; i >= 0; --i) {
        const QRegularExpressionMatch &match = matches.at(i);
        text.replace(match.capturedStart(), match.capturedLength(), match.captured(1) + replacements.at(i));
    }
    return true;
}

int freeLocalPort()
{
    QTcpServer probe;
    // Port 0 asks the system for any free port. The probe closes when it goes out of scope, so the
    // port is free but not reserved. 0 is returned when listening fails.
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

bool accepts(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    return socket.waitForConnected(1000);
}

// The parent of a process and its name, from /proc; nothing when it does not exist.
std::optional<std::pair<qint64, QByteArray>> parentAndName(qint64 pid)
{
    const QByteArray stat = testsupport::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    // The process name sits between parentheses and may itself contain spaces or parentheses, so
    // the last ')' is taken as its end.
    const int open = stat.indexOf('('), close = stat.lastIndexOf(')');
    if (open < 0 || close < open)
        return std::nullopt;
    // After ") " come the state and then the parent pid, so field 1 is the parent.
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() < 2)
        return std::nullopt;
    return std::make_pair(fields.at(1).toLongLong(), stat.mid(open + 1, close - open - 1));
}
} // namespace

QString nginxProgram()
{
    const QString found = QStandardPaths::findExecutable(QStringLiteral("nginx"));
    if (!found.isEmpty())
        return found;
    // /usr/sbin is not on every user's PATH.
    return QStandardPaths::findExecutable(QStringLiteral("nginx"),
                                          {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
}

std::optional<QString> siteConfiguration(const QString &shipped, const SiteValues &values, QString *failure)
{
    QString text = shipped;
    // A single listen replacement, so the shipped file must hold exactly one "listen 80;" line.
    // The three rewrites below run in order and stop at the first mismatch, whose reason is left
    // in failure.
    QStringList listen{QStringLiteral("127.0.0.1:%1").arg(values.port)};
    // "server ADDRESS:PORT ...;" lines of the upstream; the server block's "server {" and
    // "server_name" do not match.
    if (!replaceEach(text,
                     QRegularExpression(QStringLiteral("^(\\s*server\\s+)[^\\s;#]+:\\d+(?=[\\s;])"),
                                        QRegularExpression::MultilineOption),
                     values.upstreams, QStringLiteral("upstream server lines"), failure) ||
        !replaceEach(
            text,
            QRegularExpression(QStringLiteral("^(\\s*listen\\s+)80(?=\\s*;)"), QRegularExpression::MultilineOption),
            listen, QStringLiteral("\"listen 80;\" lines"), failure) ||
        !replaceEach(
            text,
            QRegularExpression(QStringLiteral("^(\\s*proxy_cache_path\\s+)\\S+"), QRegularExpression::MultilineOption),
            {values.cacheFolder}, QStringLiteral("proxy_cache_path lines"), failure))
        return std::nullopt;
    return text;
}

QString mainConfiguration(const QString &folder, const QString &siteFile, bool runningAsRoot)
{
    // The trailing slash lets the temp paths below be appended straight to it, e.g.
    // FOLDER/temp/body.
    const QString temp = folder + QStringLiteral("/temp/");
    QString text;
    if (runningAsRoot)
        text += QStringLiteral("user root;\n");
    // arg with three strings substitutes %1, %2 and %3 in one pass, so a '%' inside a path is not
    // substituted again.
    text += QStringLiteral("worker_processes 1;\n"
                           "pid %1/nginx.pid;\n"
                           "error_log %1/error.log warn;\n"
                           "events {\n"
                           "    worker_connections 256;\n"
                           "}\n"
                           "http {\n"
                           "    access_log %1/access.log;\n"
                           "    client_body_temp_path %2body;\n"
                           "    proxy_temp_path %2proxy;\n"
                           "    fastcgi_temp_path %2fastcgi;\n"
                           "    uwsgi_temp_path %2uwsgi;\n"
                           "    scgi_temp_path %2scgi;\n"
                           "    include %3;\n"
                           "}\n")
                .arg(folder, temp, siteFile);
    return text;
}

RunningNginx::~RunningNginx()
{
    // When a graceful stop fails, the master is killed and given up to kWaitMs to end.
    if (process_ && process_->state() != QProcess::NotRunning && !stop()) {
        process_->kill();
        process_->waitForFinished(kWaitMs);
    }
}

bool RunningNginx::start(const QString &folder, const QString &shipped, SiteValues values)
{
    // Set before the attempts, since errorLog reads from folder_ to decide whether to retry.
    folder_ = folder;
    // The port is free when chosen but may be taken before nginx binds it: then another one.
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        values.port = freeLocalPort();
        if (startOnce(folder, shipped, values))
            return true;
        // Only a port clash is worth another attempt; any other failure keeps its reason in
        // failure and ends start at once.
        if (!errorLog().contains("Address already in use"))
            return false;
    }
    return false;
}

bool RunningNginx::startOnce(const QString &folder, const QString &shipped, const SiteValues &values)
{
    port_ = values.port;
    const std::optional<QString> site = siteConfiguration(shipped, values, &failure);
    if (!site)
        return false;
    const QString siteFile = folder + QStringLiteral("/update-servers.conf");
    const QString mainFile = folder + QStringLiteral("/nginx.conf");
    // The old log is removed so that errorLog holds only this attempt, which the retry decision in
    // start relies on.
    QFile::remove(folder + QStringLiteral("/error.log"));
    if (!QDir().mkpath(folder + QStringLiteral("/temp")) || !QDir().mkpath(values.cacheFolder) ||
        !testsupport::writeFile(siteFile, site->toUtf8()) ||
        !testsupport::writeFile(mainFile, mainConfiguration(folder, siteFile, geteuid() == 0).toUtf8())) {
        failure = QStringLiteral("cannot write the configuration in ") + folder;
        return false;
    }
    const QStringList arguments{QStringLiteral("-p"), folder + QLatin1Char('/'),
                                QStringLiteral("-c"), mainFile,
                                QStringLiteral("-e"), folder + QStringLiteral("/error.log")};

    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    // -t only tests the configuration and exits; a timeout, a crash or a non-zero code means nginx
    // refuses it.
    check.start(nginxProgram(), QStringList{QStringLiteral("-t")} + arguments);
    if (!check.waitForFinished(kWaitMs) || check.exitStatus() != QProcess::NormalExit || check.exitCode() != 0) {
        failure = QStringLiteral("nginx -t refuses the configuration:\n") + QString::fromUtf8(check.readAll()) +
                  QString::fromUtf8(errorLog());
        check.kill();
        check.waitForFinished(kWaitMs);
        return false;
    }

    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    // "daemon off" keeps the master in the foreground, so QProcess tracks it and its pid is the
    // master's.
    process_->start(nginxProgram(), arguments + QStringList{QStringLiteral("-g"), QStringLiteral("daemon off;")});
    if (!process_->waitForStarted(kWaitMs)) {
        failure = QStringLiteral("nginx does not start: ") + process_->errorString();
        return false;
    }
    // Each round waits up to 100 ms for nginx to exit. An exit ends the wait early and reports
    // nginx's output and log.
    const QDeadlineTimer deadline(kWaitMs);
    while (!accepts(port_)) {
        if (process_->waitForFinished(100) || deadline.hasExpired()) {
            failure = QStringLiteral("nginx did not come up on port %1:\n").arg(port_) +
                      QString::fromUtf8(process_->readAll() + errorLog());
            if (process_->state() != QProcess::NotRunning)
                stop();
            return false;
        }
    }
    return true;
}

bool RunningNginx::stop()
{
    if (!process_ || process_->state() == QProcess::NotRunning)
        return true;
    // The children are listed before the signal, while their parent is still the master; once the
    // master ends they would be reparented.
    const QList<qint64> children = childPids();
    // SIGTERM: the master ends its workers, waits for them, and ends.
    ::kill(pid_t(process_->processId()), SIGTERM);
    if (!process_->waitForFinished(kWaitMs)) {
        failure = QStringLiteral("nginx did not end on SIGTERM");
        return false;
    }
    // A former worker pid that now belongs to a process not named nginx is not counted as left
    // over.
    for (const qint64 child : children) {
        const auto left = parentAndName(child);
        if (left && left->second.startsWith("nginx")) {
            failure = QStringLiteral("an nginx process is left after its master ended: %1").arg(child);
            return false;
        }
    }
    if (process_->exitStatus() != QProcess::NormalExit || process_->exitCode() != 0) {
        failure = QStringLiteral("nginx ended with code %1:\n").arg(process_->exitCode()) +
                  QString::fromUtf8(process_->readAll() + errorLog());
        return false;
    }
    return true;
}

qint64 RunningNginx::pid() const
{
    return process_ ? process_->processId() : 0;
}

QString RunningNginx::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port_);
}

QString RunningNginx::url(const QString &path) const
{
    return QStringLiteral("http://") + host() + path;
}

QByteArray RunningNginx::errorLog() const
{
    return testsupport::readFile(folder_ + QStringLiteral("/error.log"));
}

// Scans every numeric /proc entry and keeps those whose parent pid is the master's.
QList<qint64> RunningNginx::childPids() const
{
    QList<qint64> children;
    const qint64 master = pid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 candidate = entry.toLongLong(&number);
        if (!number)
            continue;
        const auto found = parentAndName(candidate);
        if (found && found->first == master)
            children.append(candidate);
    }
    return children;
}

} // namespace deployfixture
