// The real update_server run as a child process on 127.0.0.1: status requests, package downloads
// with Range and HEAD, requests that try to leave the repository sent byte for byte over a plain
// socket, many clients at once, bounded memory for a large package, the access log, start failures
// and the stop on a signal.

#include "publish.h"
#include "serverfixture.h"
#include "testsupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <signal.h>
#include <vector>

using namespace serverfixture;

namespace {
const QString kPrefix = QStringLiteral("/UtilityASP/download/tundraQ7i/");
constexpr qint64 kBigSize = 1024 * 1024;
constexpr qint64 kHugeSize = 2684354560LL; // 2.5 GB, a sparse file
constexpr int kWaitMs = 30000;

// A download that reads its headers and then nothing more: the server stays blocked sending it.
std::unique_ptr<QTcpSocket> stalledDownload(int port, const QByteArray &target)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->setReadBufferSize(16 * 1024);
    socket->connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    QTcpSocket *raw = socket.get();
    QObject::connect(raw, &QTcpSocket::connected,
                     [raw, target] { raw->write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"); });
    return socket;
}
} // namespace

class TestServerProcess : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void statusReply_data();
    void statusReply();
    void saysWhenAHashFileHoldsNoHash();
    void downloadsPackages_data();
    void downloadsPackages();
    void headGivesLengthWithoutBody_data();
    void headGivesLengthWithoutBody();
    void ranges_data();
    void ranges();
    void neverLeavesTheRepository_data();
    void neverLeavesTheRepository();
    void servesTheDriverCatalogue_data();
    void servesTheDriverCatalogue();
    void servesManyClientsAtOnce();
    void streamsALargePackageWithBoundedMemory();
    void logsEveryRequest();

    void stopsOnSignal_data();
    void stopsOnSignal();
    void refusesToStart_data();
    void refusesToStart();
    void rootWithoutModulesIsAnEmptyRepository();
    void printsHelp();

private:
    QByteArray fileBytes(const QString &relative) const
    {
        return testsupport::readFile(root_ + QStringLiteral("/modules/") + relative);
    }

    QTemporaryDir dir_;
    QString root_;
    QString dmHash_; // the SHA-256 of the published KR8_dm package
    RunningServer server_;
    QTcpServer occupied_; // a port in use
};

void TestServerProcess::initTestCase()
{
    QVERIFY(dir_.isValid());
    root_ = dir_.filePath(QStringLiteral("repo"));
    QVERIFY(QDir().mkpath(root_));
    const QString package = dir_.filePath(QStringLiteral("KR8_dm.7z"));
    QVERIFY(makeModulePackage(package, QStringLiteral("KR8_dm.ver"), "03/12/26 - Build: 144\n"));
    const updateserver::Result<updateserver::PublishedBuild> published =
        updateserver::publish({root_, package, QStringLiteral(SEVEN_ZA), {}});
    QVERIFY2(published.ok(), qPrintable(published.message()));
    dmHash_ = QString::fromLatin1(
        QCryptographicHash::hash(testsupport::readFile(package), QCryptographicHash::Sha256).toHex());

    QVERIFY(writeBuild(root_, QStringLiteral("Mod Blank"), QStringLiteral("3"), QStringLiteral("Mod Blank pkg.7z"),
                       "package with blanks", "01/01/26 - Build: 3\n"));
    QRandomGenerator random(11);
    QByteArray big(kBigSize, Qt::Uninitialized);
    for (char &byte : big)
        byte = char(random.bounded(256));
    QVERIFY(writeBuild(root_, QStringLiteral("KR8_big"), QStringLiteral("1"), QStringLiteral("big.7z"), big,
                       "01/01/26 - Build: 1\n"));
    QVERIFY(writeBuild(root_, QStringLiteral("KR8_empty"), QStringLiteral("1"), QStringLiteral("empty.7z"),
                       QByteArray(), "01/01/26 - Build: 1\n"));
    // A hash file edited by hand into something else.
    QVERIFY(writeBuild(root_, QStringLiteral("KR8_badhash"), QStringLiteral("1"), QStringLiteral("bad.7z"), "bad",
                       "01/01/26 - Build: 1\n"));
    QVERIFY(testsupport::writeFile(root_ + QStringLiteral("/modules/KR8_badhash/1/bad.7z.sha256"), "to be done\n"));
    QVERIFY(writeBuild(root_, QStringLiteral("KR8_huge"), QStringLiteral("1"), QStringLiteral("huge.7z"), QByteArray(),
                       "01/01/26 - Build: 1\n"));
    QFile huge(root_ + QStringLiteral("/modules/KR8_huge/1/huge.7z"));
    QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(kHugeSize));
    huge.close();

    // What must never be served.
    QVERIFY(testsupport::writeFile(root_ + QStringLiteral("/secret.txt"), "SECRET-ROOT"));
    QVERIFY(testsupport::writeFile(dir_.filePath(QStringLiteral("outside.txt")), "SECRET-OUTSIDE"));
    QVERIFY(testsupport::writeFile(root_ + QStringLiteral("/modules/.incoming-x/KR8_new.7z"), "SECRET-WIP"));
    QVERIFY(
        QFile::link(dir_.filePath(QStringLiteral("outside.txt")), root_ + QStringLiteral("/modules/KR8_dm/out.7z")));
    QVERIFY(QFile::link(dir_.path(), root_ + QStringLiteral("/modules/Up")));

    // The driver catalogue: the list, and files named in another letter case than the list's.
    QVERIFY(testsupport::writeFile(root_ + QStringLiteral("/drivers/list.ini"),
                                   "Acme;T1;Glossy;ACME/T1 GLOSSY.ZIP;01/12/26;12.5 MB##"));
    QVERIFY(testsupport::writeFile(root_ + QStringLiteral("/drivers/files/Acme/T1 glossy.zip"), "glossy driver"));
    QVERIFY(testsupport::writeFile(root_ + QStringLiteral("/drivers/files/.hidden/x.zip"), "SECRET-WIP"));
    QVERIFY(
        QFile::link(dir_.filePath(QStringLiteral("outside.txt")), root_ + QStringLiteral("/drivers/files/out.zip")));

    QVERIFY2(server_.start(root_), qPrintable(server_.failure));
    QVERIFY(occupied_.listen(QHostAddress::LocalHost));
}

void TestServerProcess::statusReply_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QByteArray>("reply");
    // KR8_dm was published (with its hash); Mod Blank was copied in by hand without one.
    QTest::newRow("known and unknown") << "kr8_dm-_kr8_xx-_mod blank-_"
                                       << "kr8_dm-_KR8_dm/144/KR8_dm.7z-_03/12/26-_144-_" + dmHash_.toLatin1() +
                                              "__kr8_xx__mod blank-_Mod Blank/3/Mod Blank pkg.7z-_01/01/26-_3__";
    QTest::newRow("empty list") << "" << QByteArray("__");
}

void TestServerProcess::statusReply()
{
    QFETCH(QString, list);
    QFETCH(QByteArray, reply);
    // As the update manager asks: nothing escaped by hand (Qt's client sends a blank as %20).
    const Fetched fetched =
        fetch(server_.url(kPrefix + QStringLiteral("status.asp?moduli=") + list + QStringLiteral("&data=2026-12-12")));
    QCOMPARE(fetched.error, QNetworkReply::NoError);
    QCOMPARE(fetched.status, 200);
    QCOMPARE(fetched.body, reply);
    QVERIFY(fetched.headers.value("content-type").startsWith("text/plain"));
}

void TestServerProcess::saysWhenAHashFileHoldsNoHash()
{
    QCOMPARE(rawGet(server_.port(), "/UtilityASP/download/tundraQ7i/status.asp?moduli=kr8_badhash-_").body,
             QByteArray("kr8_badhash-_KR8_badhash/1/bad.7z-_01/01/26-_1__"));
    QTRY_VERIFY_WITH_TIMEOUT(server_.log().contains("update_server: " + QFile::encodeName(root_) +
                                                    "/modules/KR8_badhash/1/bad.7z.sha256 holds no SHA-256"),
                             kWaitMs);
}

void TestServerProcess::downloadsPackages_data()
{
    QTest::addColumn<QString>("path"); // as the update manager writes it
    QTest::addColumn<QString>("file");
    QTest::newRow("published package") << "KR8_dm/144/KR8_dm.7z"
                                       << "KR8_dm/144/KR8_dm.7z";
    QTest::newRow("blanks as %20") << "Mod%20Blank/3/Mod%20Blank%20pkg.7z"
                                   << "Mod Blank/3/Mod Blank pkg.7z";
    QTest::newRow("one megabyte") << "KR8_big/1/big.7z"
                                  << "KR8_big/1/big.7z";
    QTest::newRow("empty file") << "KR8_empty/1/empty.7z"
                                << "KR8_empty/1/empty.7z";
}

void TestServerProcess::downloadsPackages()
{
    QFETCH(QString, path);
    QFETCH(QString, file);
    const Fetched fetched = fetch(server_.url(kPrefix + path));
    QCOMPARE(fetched.error, QNetworkReply::NoError);
    QCOMPARE(fetched.status, 200);
    const QByteArray expected = fileBytes(file);
    QCOMPARE(fetched.body.size(), expected.size());
    QVERIFY(fetched.body == expected);
    QCOMPARE(fetched.headers.value("content-length"), QByteArray::number(expected.size()));
    QCOMPARE(fetched.headers.value("content-type"), QByteArray("application/x-7z-compressed"));
}

void TestServerProcess::headGivesLengthWithoutBody_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<qint64>("length");
    QTest::newRow("one megabyte") << "KR8_big/1/big.7z" << kBigSize;
    QTest::newRow("beyond 2 GB") << "KR8_huge/1/huge.7z" << kHugeSize;
}

void TestServerProcess::headGivesLengthWithoutBody()
{
    QFETCH(QString, path);
    QFETCH(qint64, length);
    const RawReply reply = rawExchange(server_.port(), "HEAD " + (kPrefix + path).toUtf8() +
                                                           " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QCOMPARE(reply.status, 200);
    QVERIFY2(reply.head.contains("\r\nContent-Length: " + QByteArray::number(length) + "\r\n"), reply.head.constData());
    QVERIFY(reply.head.contains("\r\nAccept-Ranges: bytes\r\n"));
    QVERIFY(reply.body.isEmpty());
}

void TestServerProcess::ranges_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentRange"); // empty: none expected
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("length");
    const QString big = QStringLiteral("KR8_big/1/big.7z");
    const QByteArray total = "/" + QByteArray::number(kBigSize);
    QTest::newRow("first ten bytes") << big << QByteArray("bytes=0-9") << 206 << "bytes 0-9" + total << qint64(0)
                                     << qint64(10);
    QTest::newRow("resume from an offset")
        << big << QByteArray("bytes=1000-") << 206 << "bytes 1000-" + QByteArray::number(kBigSize - 1) + total
        << qint64(1000) << kBigSize - 1000;
    QTest::newRow("last ten bytes") << big << QByteArray("bytes=-10") << 206
                                    << "bytes " + QByteArray::number(kBigSize - 10) + "-" +
                                           QByteArray::number(kBigSize - 1) + total
                                    << kBigSize - 10 << qint64(10);
    QTest::newRow("end past the end is the end") << big << QByteArray("bytes=1048570-2000000") << 206
                                                 << "bytes 1048570-1048575" + total << qint64(1048570) << qint64(6);
    QTest::newRow("start at the end") << big << QByteArray("bytes=1048576-") << 416 << "bytes */" + total.mid(1)
                                      << qint64(0) << qint64(0);
    QTest::newRow("several ranges give the whole file")
        << big << QByteArray("bytes=0-1,5-6") << 200 << QByteArray() << qint64(0) << kBigSize;
    QTest::newRow("empty file") << QStringLiteral("KR8_empty/1/empty.7z") << QByteArray("bytes=0-") << 416
                                << QByteArray("bytes */0") << qint64(0) << qint64(0);
    QTest::newRow("end of a file beyond 2 GB")
        << QStringLiteral("KR8_huge/1/huge.7z") << QByteArray("bytes=-16") << 206
        << "bytes " + QByteArray::number(kHugeSize - 16) + "-" + QByteArray::number(kHugeSize - 1) + "/" +
               QByteArray::number(kHugeSize)
        << kHugeSize - 16 << qint64(16);
}

void TestServerProcess::ranges()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, range);
    QFETCH(int, status);
    QFETCH(QByteArray, contentRange);
    QFETCH(qint64, from);
    QFETCH(qint64, length);
    const Fetched fetched = fetch(server_.url(kPrefix + path), "GET", {{"Range", range}});
    QCOMPARE(fetched.status, status);
    QCOMPARE(fetched.headers.value("content-range"), contentRange);
    if (status == 416)
        return;
    QCOMPARE(fetched.headers.value("content-length"), QByteArray::number(length));
    QCOMPARE(qint64(fetched.body.size()), length);
    if (path.contains(QLatin1String("huge")))
        QCOMPARE(fetched.body, QByteArray(int(length), '\0'));
    else
        QVERIFY(fetched.body == fileBytes(path).mid(int(from), int(length)));
}

void TestServerProcess::neverLeavesTheRepository_data()
{
    QTest::addColumn<QByteArray>("target"); // sent byte for byte
    QTest::addColumn<bool>("served");
    QTest::newRow("control: a package") << QByteArray("/UtilityASP/download/tundraQ7i/KR8_dm/144/KR8_dm.7z") << true;
    QTest::newRow("dot dot to the system") << QByteArray("/UtilityASP/download/tundraQ7i/../../etc/passwd") << false;
    QTest::newRow("deep dot dot") << QByteArray("/UtilityASP/download/tundraQ7i/../../../../../../../../etc/passwd")
                                  << false;
    QTest::newRow("dot dot to the root") << QByteArray("/UtilityASP/download/tundraQ7i/../secret.txt") << false;
    QTest::newRow("dot dot inside a module")
        << QByteArray("/UtilityASP/download/tundraQ7i/KR8_dm/../../secret.txt") << false;
    QTest::newRow("encoded dot dot") << QByteArray("/UtilityASP/download/tundraQ7i/%2e%2e/secret.txt") << false;
    QTest::newRow("encoded dot dot, capitals")
        << QByteArray("/UtilityASP/download/tundraQ7i/%2E%2E/%2E%2E/etc/passwd") << false;
    QTest::newRow("encoded slashes") << QByteArray("/UtilityASP/download/tundraQ7i/..%2F..%2Fetc%2Fpasswd") << false;
    QTest::newRow("encoded slash after a module")
        << QByteArray("/UtilityASP/download/tundraQ7i/KR8_dm%2F..%2F..%2Fsecret.txt") << false;
    QTest::newRow("double encoding") << QByteArray("/UtilityASP/download/tundraQ7i/%252e%252e/secret.txt") << false;
    QTest::newRow("backslash") << QByteArray("/UtilityASP/download/tundraQ7i/..%5Csecret.txt") << false;
    QTest::newRow("raw backslash") << QByteArray("/UtilityASP/download/tundraQ7i/..\\secret.txt") << false;
    QTest::newRow("absolute") << QByteArray("/UtilityASP/download/tundraQ7i//etc/passwd") << false;
    QTest::newRow("encoded absolute") << QByteArray("/UtilityASP/download/tundraQ7i/%2Fetc%2Fpasswd") << false;
    QTest::newRow("NUL") << QByteArray("/UtilityASP/download/tundraQ7i/KR8_dm/144/KR8_dm.7z%00.txt") << false;
    QTest::newRow("link out of the repository") << QByteArray("/UtilityASP/download/tundraQ7i/KR8_dm/out.7z") << false;
    QTest::newRow("through a linked folder") << QByteArray("/UtilityASP/download/tundraQ7i/Up/outside.txt") << false;
    QTest::newRow("work in progress") << QByteArray("/UtilityASP/download/tundraQ7i/.incoming-x/KR8_new.7z") << false;
    QTest::newRow("folder") << QByteArray("/UtilityASP/download/tundraQ7i/KR8_dm/144") << false;
    QTest::newRow("folder with slash") << QByteArray("/UtilityASP/download/tundraQ7i/KR8_dm/144/") << false;
    QTest::newRow("download prefix alone") << QByteArray("/UtilityASP/download/tundraQ7i/") << false;
    QTest::newRow("outside the download prefix") << QByteArray("/etc/passwd") << false;
    QTest::newRow("root file by its own name") << QByteArray("/secret.txt") << false;
    QTest::newRow("driver file: dot dot") << QByteArray("/Aggiornamenti/Drivers/../../secret.txt") << false;
    QTest::newRow("driver file: the list through the files")
        << QByteArray("/Aggiornamenti/Drivers/%2e%2e/list.ini") << false;
    QTest::newRow("driver file: link out") << QByteArray("/Aggiornamenti/Drivers/out.zip") << false;
    QTest::newRow("driver file: other case of a link out") << QByteArray("/Aggiornamenti/Drivers/OUT.ZIP") << false;
    QTest::newRow("driver file: hidden folder") << QByteArray("/Aggiornamenti/Drivers/.hidden/x.zip") << false;
    QTest::newRow("driver file: hidden folder, other case")
        << QByteArray("/Aggiornamenti/Drivers/.HIDDEN/X.ZIP") << false;
    QTest::newRow("driver list with a path after it") << QByteArray("/utilityweb/driver.asp/../../secret.txt") << false;
    QTest::newRow("modules folder named")
        << QByteArray("/UtilityASP/download/tundraQ7i/modules/KR8_dm/144/KR8_dm.7z") << false;
}

void TestServerProcess::neverLeavesTheRepository()
{
    QFETCH(QByteArray, target);
    QFETCH(bool, served);
    const RawReply reply = rawGet(server_.port(), target);
    if (served) {
        QCOMPARE(reply.status, 200);
        QVERIFY(reply.body == fileBytes(QStringLiteral("KR8_dm/144/KR8_dm.7z")));
        return;
    }
    QVERIFY2(reply.status == 404 || reply.status == 400, reply.head.constData());
    QVERIFY2(!reply.body.contains("SECRET") && !reply.body.contains("root:"), reply.body.constData());
}

void TestServerProcess::servesTheDriverCatalogue_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("driver list") << "/utilityweb/driver.asp?versione=66" << 200
                                 << QByteArray("Acme;T1;Glossy;ACME/T1 GLOSSY.ZIP;01/12/26;12.5 MB##");
    QTest::newRow("file in the list's upper case")
        << "/Aggiornamenti/Drivers/ACME/T1%20GLOSSY.ZIP" << 200 << QByteArray("glossy driver");
    QTest::newRow("file as named on disk")
        << "/Aggiornamenti/Drivers/Acme/T1%20glossy.zip" << 200 << QByteArray("glossy driver");
    QTest::newRow("missing file") << "/Aggiornamenti/Drivers/ACME/NONE.ZIP" << 404 << QByteArray();
}

void TestServerProcess::servesTheDriverCatalogue()
{
    QFETCH(QString, target);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    const Fetched fetched = fetch(server_.url(target));
    QCOMPARE(fetched.status, status);
    if (status == 200)
        QCOMPARE(fetched.body, body);
}

void TestServerProcess::servesManyClientsAtOnce()
{
    // Clients that stop reading hold their workers; the others are served all the same.
    std::vector<std::unique_ptr<QTcpSocket>> stalled;
    for (int i = 0; i < 4; ++i)
        stalled.push_back(stalledDownload(server_.port(), (kPrefix + QStringLiteral("KR8_huge/1/huge.7z")).toUtf8()));
    for (const auto &socket : stalled)
        QTRY_VERIFY_WITH_TIMEOUT(socket->peek(64).startsWith("HTTP/1.1 200"), kWaitMs);

    // Ten downloads side by side, each complete and the same.
    constexpr int kClients = 10;
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    std::vector<QByteArray> received(kClients);
    int ended = 0;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<QTcpSocket>());
        QTcpSocket *socket = clients.back().get();
        QObject::connect(socket, &QTcpSocket::connected, [socket] {
            socket->write("GET /UtilityASP/download/tundraQ7i/KR8_big/1/big.7z HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                          "Connection: close\r\n\r\n");
        });
        QObject::connect(socket, &QTcpSocket::readyRead, [socket, &received, i] { received[i] += socket->readAll(); });
        QObject::connect(socket, &QTcpSocket::disconnected, [&ended] { ++ended; });
        socket->connectToHost(QStringLiteral("127.0.0.1"), quint16(server_.port()));
    }
    QTRY_COMPARE_WITH_TIMEOUT(ended, kClients, kWaitMs);
    const QByteArray big = fileBytes(QStringLiteral("KR8_big/1/big.7z"));
    for (const QByteArray &reply : received) {
        QVERIFY(reply.startsWith("HTTP/1.1 200"));
        QVERIFY(reply.mid(reply.indexOf("\r\n\r\n") + 4) == big);
    }
    QCOMPARE(rawGet(server_.port(), "/UtilityASP/download/tundraQ7i/status.asp?moduli=kr8_big-_").body,
             QByteArray("kr8_big-_KR8_big/1/big.7z-_01/01/26-_1__"));
}

void TestServerProcess::streamsALargePackageWithBoundedMemory()
{
    // A package read whole before it is sent would take its 2.5 GB of memory by the time the
    // headers arrive; streamed in chunks it takes next to nothing.
    const std::unique_ptr<QTcpSocket> download =
        stalledDownload(server_.port(), (kPrefix + QStringLiteral("KR8_huge/1/huge.7z")).toUtf8());
    QTRY_VERIFY_WITH_TIMEOUT(download->peek(4096).contains("\r\n\r\n"), kWaitMs);
    QVERIFY(download->peek(4096).contains("\r\nContent-Length: " + QByteArray::number(kHugeSize) + "\r\n"));
    // Let a few megabytes through.
    QByteArray body = download->readAll();
    while (body.size() < 4 * 1024 * 1024 && download->waitForReadyRead(kWaitMs))
        body += download->readAll();
    QVERIFY(body.size() >= 4 * 1024 * 1024);
    const qint64 peakKb = peakMemoryKb(server_.process().processId());
    QVERIFY(peakKb > 0);
    QVERIFY2(peakKb < 256 * 1024, qPrintable(QStringLiteral("peak memory %1 kB").arg(peakKb)));
}

void TestServerProcess::logsEveryRequest()
{
    QCOMPARE(rawGet(server_.port(), "/UtilityASP/download/tundraQ7i/status.asp?moduli=kr8_log-_").status, 200);
    QCOMPARE(fetch(server_.url(kPrefix + QStringLiteral("KR8_big/1/big.7z")), "GET", {{"Range", "bytes=0-9"}}).status,
             206);
    QCOMPARE(rawExchange(server_.port(), "HEAD /UtilityASP/download/tundraQ7i/KR8_big/1/big.7z HTTP/1.1\r\n"
                                         "Host: x\r\nConnection: close\r\n\r\n")
                 .status,
             200);
    QCOMPARE(rawGet(server_.port(), "/UtilityASP/download/tundraQ7i/log%0Ainjected").status, 404);
    const QList<QByteArray> lines{"127.0.0.1 GET /UtilityASP/download/tundraQ7i/status.asp?moduli=kr8_log-_ 200 9\n",
                                  "127.0.0.1 GET /UtilityASP/download/tundraQ7i/KR8_big/1/big.7z 206 10\n",
                                  "127.0.0.1 HEAD /UtilityASP/download/tundraQ7i/KR8_big/1/big.7z 200 0\n",
                                  "127.0.0.1 GET /UtilityASP/download/tundraQ7i/log%0Ainjected 404 14\n"};
    for (const QByteArray &line : lines)
        QTRY_VERIFY2_WITH_TIMEOUT(server_.log().contains(line), line.constData(), kWaitMs);
}

void TestServerProcess::stopsOnSignal_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("downloading");
    QTest::newRow("SIGTERM") << int(SIGTERM) << false;
    QTest::newRow("SIGINT") << int(SIGINT) << false;
    QTest::newRow("SIGTERM during a download") << int(SIGTERM) << true;
}

void TestServerProcess::stopsOnSignal()
{
    QFETCH(int, signal);
    QFETCH(bool, downloading);
    RunningServer server;
    QVERIFY2(server.start(root_), qPrintable(server.failure));
    QCOMPARE(rawGet(server.port(), "/UtilityASP/download/tundraQ7i/status.asp?moduli=").body, QByteArray("__"));
    std::unique_ptr<QTcpSocket> download;
    if (downloading) {
        download = stalledDownload(server.port(), (kPrefix + QStringLiteral("KR8_huge/1/huge.7z")).toUtf8());
        QTRY_VERIFY_WITH_TIMEOUT(download->peek(64).startsWith("HTTP/1.1 200"), kWaitMs);
    }
    QSignalSpy finished(&server.process(), &QProcess::finished);
    QCOMPARE(::kill(pid_t(server.process().processId()), signal), 0);
    QVERIFY(finished.wait(kWaitMs));
    QCOMPARE(server.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(server.process().exitCode(), 0);
}

void TestServerProcess::refusesToStart_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("message");
    const QString missing = dir_.filePath(QStringLiteral("missing"));
    const QString file = dir_.filePath(QStringLiteral("outside.txt"));
    QTest::newRow("root does not exist") << QStringList{"--root", missing, "--listen", "127.0.0.1:0"} << 1
                                         << QByteArray("does not exist");
    QTest::newRow("root is a file") << QStringList{"--root", file, "--listen", "127.0.0.1:0"} << 1
                                    << QByteArray("is not a folder");
    QTest::newRow("no root") << QStringList{"--listen", "127.0.0.1:0"} << 2 << QByteArray("--root DIR is missing");
    QTest::newRow("listen without port") << QStringList{"--root", missing, "--listen", "127.0.0.1"} << 2
                                         << QByteArray("HOST:PORT");
    QTest::newRow("unknown option") << QStringList{"--root", missing, "--verbose"} << 2 << QByteArray("verbose");
    const QString inUse = QStringLiteral("127.0.0.1:%1").arg(occupied_.serverPort());
    QTest::newRow("port in use") << QStringList{"--root", dir_.path(), "--listen", inUse} << 1
                                 << ("cannot listen on " + inUse).toUtf8();
    QTest::newRow("address of no machine here") << QStringList{"--root", dir_.path(), "--listen", "192.0.2.1:0"} << 1
                                                << QByteArray("cannot listen on 192.0.2.1:0");
}

void TestServerProcess::refusesToStart()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, message);
    const Finished run = runProgram(arguments);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.errors.contains(message), run.errors.constData());
    QVERIFY(!run.output.contains("listening"));
}

void TestServerProcess::rootWithoutModulesIsAnEmptyRepository()
{
    QTemporaryDir empty;
    RunningServer server;
    QVERIFY2(server.start(empty.path()), qPrintable(server.failure));
    QCOMPARE(rawGet(server.port(), "/UtilityASP/download/tundraQ7i/status.asp?moduli=kr8_dm-_").body,
             QByteArray("kr8_dm__"));
    QTRY_VERIFY_WITH_TIMEOUT(server.log().contains("holds no modules folder"), kWaitMs);
}

void TestServerProcess::printsHelp()
{
    const Finished run = runProgram({QStringLiteral("--help")});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.output.contains("update_server --root DIR"));
    QVERIFY(run.output.contains("update_server publish --root DIR"));
}

QTEST_GUILESS_MAIN(TestServerProcess)
#include "tst_serverprocess.moc"
