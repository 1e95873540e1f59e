/*
 * Helpers the server tests build on. writeBuild and makeModulePackage lay out repository contents
 * on disk. RunningServer launches the update_server program as a child bound to a system-chosen
 * loopback port and learns that port from the first line the child prints. rawExchange and rawGet
 * talk to the server over a bare socket, and fetch talks to it through Qt's HTTP client. Every
 * blocking wait is capped by one shared timeout, so a hung server fails a test instead of stalling
 * it. RunningServer::start must succeed before url, log or process are used, because they rely on
 * the port and process it sets.
 */
#include "serverfixture.h"

#include "archives.h"
#include "testsupport.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTimer>

namespace serverfixture {

namespace {
// Upper bound on each blocking wait in these helpers; runProgram allows four times this for the
// whole run.
constexpr int kWaitMs = 30000;
}

bool writeBuild(const QString &root, const QString &module, const QString &build, const QString &packageName,
                const QByteArray &package, const QByteArray &versionText)
{
    // Example: root "/r", module "KR8_x" and build "1" give /r/modules/KR8_x/1, which then holds
    // the package and KR8_x.ver.
    const QString folder = root + QStringLiteral("/modules/") + module + QLatin1Char('/') + build;
    // The && stops after the first failed write, so the .ver file is not written when the package
    // could not be.
    return testsupport::writeFile(folder + QLatin1Char('/') + packageName, package) &&
           testsupport::writeFile(folder + QLatin1Char('/') + module + QStringLiteral(".ver"), versionText);
}

bool makeModulePackage(const QString &archive, const QString &versionName, const QByteArray &versionText)
{
    // The payload's text includes the archive path, so packages made at different paths differ in
    // their bytes and therefore in their hash.
    return archives::make7z(archive,
                            {{versionName, versionText},
                             {QStringLiteral("module/payload.bin"), QByteArray("payload of ") + archive.toUtf8()}});
}

RunningServer::~RunningServer()
{
    // Kills rather than asks the server to stop, then reaps the child so no server outlives its
    // fixture; a server never started has no process and is skipped.
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(kWaitMs);
    }
}

bool RunningServer::start(const QString &root, const QStringList &extraArguments)
{
    process_ = std::make_unique<QProcess>();
    // Port 0 lets the system pick a free port, so concurrent test runs do not collide; the real
    // port is read back from the first line the server prints.
    process_->start(
        QStringLiteral(UPDATE_SERVER_PROGRAM),
        QStringList{QStringLiteral("--root"), root, QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")} +
            extraArguments);
    QByteArray output;
    // Collects stdout until a full line has arrived, or until a read wait times out or the process
    // ends.
    while (!output.contains('\n') && process_->waitForReadyRead(kWaitMs))
        output += process_->readAllStandardOutput();
    // The whole output must be exactly that one line; any extra text already buffered before or
    // after it makes the match fail.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^listening on 127\\.0\\.0\\.1:(\\d+)\\n$")).match(QString::fromUtf8(output));
    if (!match.hasMatch()) {
        // Stderr is drained here, so on a failed start the server's messages end up in failure and
        // not in a later log().
        failure = QString::fromUtf8(output + process_->readAllStandardError());
        return false;
    }
    port_ = match.captured(1).toInt();
    return port_ > 0;
}

QString RunningServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
}

QByteArray RunningServer::log()
{
    // Standard error can be read only once, so each call appends what arrived since the last call
    // to log_ and returns everything collected so far.
    log_ += process_->readAllStandardError();
    return log_;
}

Finished runProgram(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(UPDATE_SERVER_PROGRAM), arguments);
    // A run that outlasts four waits is killed; the second wait reaps it so that exitStatus
    // reports the kill.
    if (!process.waitForFinished(kWaitMs * 4))
        process.kill();
    process.waitForFinished(kWaitMs);
    // A crash or a kill reads as exit code -1 instead of a leftover code.
    return Finished{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                    process.readAllStandardOutput(), process.readAllStandardError()};
}

RawReply rawExchange(int port, const QByteArray &request)
{
    QTcpSocket socket;
    QByteArray received;
    QEventLoop loop;
    // The request goes out only once the connection is up.
    QObject::connect(&socket, &QTcpSocket::connected, [&] { socket.write(request); });
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { received += socket.readAll(); });
    // The server closing the connection (or refusing it) ends the exchange.
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    // A refused or reset connection also ends the loop; received then holds whatever arrived
    // before it.
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    // Caps the exchange at one wait, even if the server keeps the connection open.
    QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    // Blocks in this local event loop until one of the three quit connections above fires.
    loop.exec();
    // Picks up bytes still buffered when the loop stopped.
    received += socket.readAll();

    RawReply reply;
    // Splits at the first blank line: "HTTP/1.1 404 Not Found\r\nA: b\r\n\r\nmissing" gives a head
    // up to "A: b" and the body "missing". With no blank line, everything counts as head and the
    // body is empty.
    const int headEnd = received.indexOf("\r\n\r\n");
    reply.head = headEnd < 0 ? received : received.left(headEnd);
    reply.body = headEnd < 0 ? QByteArray() : received.mid(headEnd + 4);
    // The status is the second space-separated word of the first line, taken only when the first
    // word starts with HTTP/; otherwise it stays 0.
    const QList<QByteArray> statusLine = reply.head.left(reply.head.indexOf("\r\n")).split(' ');
    if (statusLine.size() >= 2 && statusLine.first().startsWith("HTTP/"))
        reply.status = statusLine.at(1).toInt();
    return reply;
}

RawReply rawGet(int port, const QByteArray &target)
{
    // Connection: close makes the server end the connection after the reply, and that close is
    // what rawExchange waits for.
    return rawExchange(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

Fetched fetch(const QString &url, const QByteArray &method, const QMap<QByteArray, QByteArray> &headers)
{
    // The manager lives in this stack frame, so the reply is read and deleted before the function
    // returns.
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        request.setRawHeader(it.key(), it.value());
    QNetworkReply *reply = manager.sendCustomRequest(request, method);
    // The spy is connected before isFinished is checked, so a finish in between is still recorded;
    // wait runs the event loop.
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished())
        finished.wait(kWaitMs);
    Fetched fetched;
    fetched.error = reply->error();
    // 0 when no HTTP reply came at all, for example on a refused connection.
    fetched.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    fetched.body = reply->readAll();
    for (const QNetworkReply::RawHeaderPair &header : reply->rawHeaderPairs())
        fetched.headers.insert(header.first.toLower(), header.second);
    delete reply;
    return fetched;
}

qint64 peakMemoryKb(qint64 pid)
{
    // Reads the Linux per-process status file; where it cannot be opened the result is -1.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("VmHWM:\\s*(\\d+) kB")).match(QString::fromUtf8(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

} // namespace serverfixture
