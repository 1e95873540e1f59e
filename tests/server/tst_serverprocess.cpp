// The real update_server run as a child process on 127.0.0.1: status requests, package downloads
// with Range and HEAD, requests that try to leave the repository sent byte for byte over a plain
// socket, many clients at once, bounded memory for a large package, the access log, start failures
// and the stop on a signal; key pairs made with keygen, and status replies signed with them.

#include "publish.h"
#include "serverfixture.h"
#include "signature.h"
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
#include <sys/stat.h>
#include <vector>

using namespace serverfixture;

namespace {
// The URL prefix the update manager asks under; status.asp and package paths relative to
// ROOT/modules follow it.
const QString kPrefix = QStringLiteral("/UtilityASP/download/tundraQ7i/");
// Big enough that a download takes many reads, small enough to hold in memory and compare whole.
constexpr qint64 kBigSize = 1024 * 1024;
constexpr qint64 kHugeSize = 2684354560LL; // 2.5 GB, a sparse file
// The same cap on each wait as in serverfixture; each file keeps its own copy.
constexpr int kWaitMs = 30000;

// A download that reads its headers and then nothing more: the server stays blocked sending it.
std::unique_ptr<QTcpSocket> stalledDownload(int port, const QByteArray &target)
{
    // The socket comes back still connecting; the caller must run the event loop (as the QTRY
    // macros do) for the connect and the write to happen.
    auto socket = std::make_unique<QTcpSocket>();
    // A 16 kB read buffer fills after a few chunks and stops taking data from the kernel, so the
    // server's sends back up and it stays blocked on this client.
    socket->setReadBufferSize(16 * 1024);
    socket->connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    QTcpSocket *raw = socket.get();
    // No Connection: close, so the connection stays open while the body is pending.
    QObject::connect(raw, &QTcpSocket::connected,
                     [raw, target] { raw->write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"); });
    return socket;
}

// The value of a header in a reply's head; empty when it is not there.
QByteArray headerValue(const QByteArray &head, const QByteArray &name)
{
    // Splitting on \n leaves a trailing \r on each line, which trimmed() removes from the value;
    // names compare without case, and the first match wins.
    for (const QByteArray &line : head.split('\n')) {
        // colon > 0 skips the status line and any line with no name before a colon.
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
            return line.mid(colon + 1).trimmed();
    }
    return QByteArray();
}

// The permission bits of a file, as the system has them.
int modeOf(const QString &path)
{
    // Reads the raw mode with stat so the exact octal bits can be compared, for example against
    // 0600.
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // Masks off the file type and keeps the permission, setuid, setgid and sticky bits; a file
    // made 0600 reads back as 0600, that is 384 in decimal.
    return int(info.st_mode & 07777);
}

// A key pair made with update_server keygen, read back from its files.
struct MadeKeys {
    // The keygen run's exit code and output, for checking that it succeeded.
    Finished run;
    // The file contents as written, newline included; used to look for the key text in output and
    // logs.
    QByteArray secretLine;
    QByteArray publicLine;
    QByteArray secretKey; // decoded; empty when the file holds no key
    QByteArray publicKey;
};

MadeKeys keygen(const QString &secretFile, const QString &publicFile)
{
    MadeKeys made;
    // Runs keygen to its end, then reads both files back whether or not it succeeded.
    made.run = runProgram(
        {QStringLiteral("keygen"), QStringLiteral("--secret"), secretFile, QStringLiteral("--public"), publicFile});
    made.secretLine = testsupport::readFile(secretFile);
    made.publicLine = testsupport::readFile(publicFile);
    // value_or turns a failed decode into an empty array, which callers check for.
    made.secretKey = updater::decodeBase64(made.secretLine, 64).value_or(QByteArray());
    made.publicKey = updater::decodeBase64(made.publicLine, 32).value_or(QByteArray());
    return made;
}
} // namespace

// QtTest runs the slots in declaration order, against state built once in initTestCase: a plain
// server and a signing server on the same repository, a key pair, and a busy port used by the
// start-failure rows.
class TestServerProcess : public QObject {
    Q_OBJECT

private slots:
    // Builds everything the other tests share; a failed check here makes QtTest skip all the test
    // functions.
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

    void keygenMakesAKeyPair_data();
    void keygenMakesAKeyPair();
    void keygenNeverOverwrites_data();
    void keygenNeverOverwrites();
    void signsEveryStatusReply_data();
    void signsEveryStatusReply();
    void signingKeyAtStart_data();
    void signingKeyAtStart();

private:
    // Reads a file under ROOT/modules, so test paths such as "KR8_big/1/big.7z" match the download
    // paths written after kPrefix.
    QByteArray fileBytes(const QString &relative) const
    {
        return testsupport::readFile(root_ + QStringLiteral("/modules/") + relative);
    }

    // Holds the repository, files placed outside it and the keys; all of them are removed with the
    // test object.
    QTemporaryDir dir_;
    QString root_;
    QString dmHash_; // the SHA-256 of the published KR8_dm package
    // Started once and shared by most tests, so its log keeps growing across tests; checks on it
    // use contains, never equality.
    RunningServer server_;
    MadeKeys keys_;              // the key pair signedServer_ signs with
    RunningServer signedServer_; // the same repository, started with --signing-key
    // Listens on a loopback port for the whole run, so a server told to listen there must fail.
    QTcpServer occupied_;        // a port in use
};

void TestServerProcess::initTestCase()
{
    QVERIFY(dir_.isValid());
    // The repository is a subfolder, so dir_ itself can hold files outside it, such as outside.txt
    // and the keys.
    root_ = dir_.filePath(QStringLiteral("repo"));
    QVERIFY(QDir().mkpath(root_));
    const QString package = dir_.filePath(QStringLiteral("KR8_dm.7z"));
    // The version text names build 144, and the tests below expect publish to place the package at
    // KR8_dm/144/KR8_dm.7z.
    QVERIFY(makeModulePackage(package, QStringLiteral("KR8_dm.ver"), "03/12/26 - Build: 144\n"));
    // Publishing goes through the real publish code, so the build it leaves includes the hash that
    // the status reply later reports.
    const updateserver::Result<updateserver::PublishedBuild> published =
        updateserver::publish({root_, package, QStringLiteral(SEVEN_ZA), {}});
    QVERIFY2(published.ok(), qPrintable(published.message()));
    // The expected hash is taken from the source archive, so the status test also shows that
    // publish copied it unchanged.
    dmHash_ = QString::fromLatin1(
        QCryptographicHash::hash(testsupport::readFile(package), QCryptographicHash::Sha256).toHex());

    // Blanks in the module, folder and file names exercise %20 decoding in downloads and blanks in
    // the status list.
    QVERIFY(writeBuild(root_, QStringLiteral("Mod Blank"), QStringLiteral("3"), QStringLiteral("Mod Blank pkg.7z"),
                       "package with blanks", "01/01/26 - Build: 3\n"));
    // With a fixed seed the content is the same on every run, and random bytes make a misplaced
    // range show up as a mismatch.
    QRandomGenerator random(11);
    QByteArray big(kBigSize, Qt::Uninitialized);
    for (char &byte : big)
        byte = char(random.bounded(256));
    QVERIFY(writeBuild(root_, QStringLiteral("KR8_big"), QStringLiteral("1"), QStringLiteral("big.7z"), big,
                       "01/01/26 - Build: 1\n"));
    // A zero-length package covers Content-Length 0 and a Range on an empty file.
    QVERIFY(writeBuild(root_, QStringLiteral("KR8_empty"), QStringLiteral("1"), QStringLiteral("empty.7z"),
                       QByteArray(), "01/01/26 - Build: 1\n"));
    // A hash file edited by hand into something else.
    QVERIFY(writeBuild(root_, QStringLiteral("KR8_badhash"), QStringLiteral("1"), QStringLiteral("bad.7z"), "bad",
                       "01/01/26 - Build: 1\n"));
    QVERIFY(testsupport::writeFile(root_ + QStringLiteral("/modules/KR8_badhash/1/bad.7z.sha256"), "to be done\n"));
    // Written empty first so writeBuild creates the folders and the .ver file; the package is then
    // grown below.
    QVERIFY(writeBuild(root_, QStringLiteral("KR8_huge"), QStringLiteral("1"), QStringLiteral("huge.7z"), QByteArray(),
                       "01/01/26 - Build: 1\n"));
    QFile huge(root_ + QStringLiteral("/modules/KR8_huge/1/huge.7z"));
    // resize extends the file without writing data, so on file systems with sparse files the 2.5
    // GB take almost no disk, and they read back as zero bytes.
    QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(kHugeSize));
    huge.close();

    // What must never be served.
    QVERIFY(testsupport::writeFile(root_ + QStringLiteral("/secret.txt"), "SECRET-ROOT"));
    // Placed in dir_, one level above the repository.
    QVERIFY(testsupport::writeFile(dir_.filePath(QStringLiteral("outside.txt")), "SECRET-OUTSIDE"));
    // A dot-named folder under modules.
    QVERIFY(testsupport::writeFile(root_ + QStringLiteral("/modules/.incoming-x/KR8_new.7z"), "SECRET-WIP"));
    // A symbolic link inside a module that points out of the repository.
    QVERIFY(
        QFile::link(dir_.filePath(QStringLiteral("outside.txt")), root_ + QStringLiteral("/modules/KR8_dm/out.7z")));
    // A linked folder Up that points at dir_, so Up/outside.txt resolves to a file outside the
    // repository.
    QVERIFY(QFile::link(dir_.path(), root_ + QStringLiteral("/modules/Up")));

    // The driver catalogue: the list, and files named in another letter case than the list's.
    QVERIFY(testsupport::writeFile(root_ + QStringLiteral("/drivers/list.ini"),
                                   "Acme;T1;Glossy;ACME/T1 GLOSSY.ZIP;01/12/26;12.5 MB##"));
    // The list names ACME/T1 GLOSSY.ZIP while the disk holds Acme/T1 glossy.zip, so driver lookups
    // must ignore letter case.
    QVERIFY(testsupport::writeFile(root_ + QStringLiteral("/drivers/files/Acme/T1 glossy.zip"), "glossy driver"));
    QVERIFY(testsupport::writeFile(root_ + QStringLiteral("/drivers/files/.hidden/x.zip"), "SECRET-WIP"));
    QVERIFY(
        QFile::link(dir_.filePath(QStringLiteral("outside.txt")), root_ + QStringLiteral("/drivers/files/out.zip")));

    // Started only after every file above exists.
    QVERIFY2(server_.start(root_), qPrintable(server_.failure));
    QVERIFY(occupied_.listen(QHostAddress::LocalHost));

    const QString keys = dir_.filePath(QStringLiteral("keys"));
    QVERIFY(QDir().mkpath(keys));
    keys_ = keygen(keys + QStringLiteral("/update.secret"), keys + QStringLiteral("/update.pub"));
    QCOMPARE(keys_.run.exitCode, 0);
    QVERIFY(!keys_.secretKey.isEmpty() && !keys_.publicKey.isEmpty());
    // A second server on the same root with the secret key, so signed and unsigned replies to the
    // same request can be compared.
    QVERIFY2(signedServer_.start(root_, {QStringLiteral("--signing-key"), keys + QStringLiteral("/update.secret")}),
             qPrintable(signedServer_.failure));
}

void TestServerProcess::statusReply_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QByteArray>("reply");
    // KR8_dm was published (with its hash); Mod Blank was copied in by hand without one.
    QTest::newRow("known and unknown") << "kr8_dm-_kr8_xx-_mod blank-_"
                                       << "kr8_dm-_KR8_dm/144/KR8_dm.7z-_03/12/26-_144-_" + dmHash_.toLatin1() +
                                              "__kr8_xx__mod blank-_Mod Blank/3/Mod Blank pkg.7z-_01/01/26-_3__";
    // An empty list still gets the closing __.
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
    // startsWith allows a charset parameter after the media type.
    QVERIFY(fetched.headers.value("content-type").startsWith("text/plain"));
    // Started without a signing key, it signs nothing.
    QVERIFY(!fetched.headers.contains("x-update-signature"));
}

void TestServerProcess::saysWhenAHashFileHoldsNoHash()
{
    // The hash file's text is not a SHA-256, so the entry comes out as for a build with no hash
    // and never carries the text.
    QCOMPARE(rawGet(server_.port(), "/UtilityASP/download/tundraQ7i/status.asp?moduli=kr8_badhash-_").body,
             QByteArray("kr8_badhash-_KR8_badhash/1/bad.7z-_01/01/26-_1__"));
    // The warning goes to standard error, read through log(); QTRY polls because it may be written
    // after the reply arrives.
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
    // Each %20 must decode to a blank for the folder and the file to be found.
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
    // Sizes are compared first and the bytes with QVERIFY, so a mismatch prints two numbers
    // instead of a megabyte of data.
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
    // Sent over the raw socket so the bytes after the head can be checked to be none at all.
    const RawReply reply = rawExchange(server_.port(), "HEAD " + (kPrefix + path).toUtf8() +
                                                           " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QCOMPARE(reply.status, 200);
    // The CRLFs on both sides force an exact value: 2684354560 would not match a longer number
    // that merely starts with it.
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
    // Byte ranges are inclusive: 0-9 is ten bytes.
    QTest::newRow("first ten bytes") << big << QByteArray("bytes=0-9") << 206 << "bytes 0-9" + total << qint64(0)
                                     << qint64(10);
    // An open end runs to the last byte: 1000 through 1048575, which is 1048576 - 1000 = 1047576
    // bytes.
    QTest::newRow("resume from an offset")
        << big << QByteArray("bytes=1000-") << 206 << "bytes 1000-" + QByteArray::number(kBigSize - 1) + total
        << qint64(1000) << kBigSize - 1000;
    // A suffix range: the last ten bytes are 1048566 through 1048575.
    QTest::newRow("last ten bytes") << big << QByteArray("bytes=-10") << 206
                                    << "bytes " + QByteArray::number(kBigSize - 10) + "-" +
                                           QByteArray::number(kBigSize - 1) + total
                                    << kBigSize - 10 << qint64(10);
    // An end past the file is cut to the last byte: 1048570-1048575 is six bytes.
    QTest::newRow("end past the end is the end") << big << QByteArray("bytes=1048570-2000000") << 206
                                                 << "bytes 1048570-1048575" + total << qint64(1048570) << qint64(6);
    QTest::newRow("start at the end") << big << QByteArray("bytes=1048576-") << 416 << "bytes */" + total.mid(1)
                                      << qint64(0) << qint64(0);
    // More than one range is answered with the whole file and status 200, with no Content-Range.
    QTest::newRow("several ranges give the whole file")
        << big << QByteArray("bytes=0-1,5-6") << 200 << QByteArray() << qint64(0) << kBigSize;
    QTest::newRow("empty file") << QStringLiteral("KR8_empty/1/empty.7z") << QByteArray("bytes=0-") << 416
                                << QByteArray("bytes */0") << qint64(0) << qint64(0);
    // Offsets past 2^31 must come out whole: 2684354544-2684354559/2684354560.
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
    // For a 416 only the status and Content-Range are checked.
    if (status == 416)
        return;
    QCOMPARE(fetched.headers.value("content-length"), QByteArray::number(length));
    QCOMPARE(qint64(fetched.body.size()), length);
    // The sparse file reads as zeros, so the expected body is made instead of reading 2.5 GB from
    // disk.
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
    // Decoded once, %252e is the literal text %2e; only a second decoding would give a dot, and
    // neither form may be served.
    QTest::newRow("double encoding") << QByteArray("/UtilityASP/download/tundraQ7i/%252e%252e/secret.txt") << false;
    QTest::newRow("backslash") << QByteArray("/UtilityASP/download/tundraQ7i/..%5Csecret.txt") << false;
    QTest::newRow("raw backslash") << QByteArray("/UtilityASP/download/tundraQ7i/..\\secret.txt") << false;
    // The double slash leaves /etc/passwd as the rest of the path.
    QTest::newRow("absolute") << QByteArray("/UtilityASP/download/tundraQ7i//etc/passwd") << false;
    QTest::newRow("encoded absolute") << QByteArray("/UtilityASP/download/tundraQ7i/%2Fetc%2Fpasswd") << false;
    // %00 decodes to a NUL placed after a real package name; the request must not serve that
    // package.
    QTest::newRow("NUL") << QByteArray("/UtilityASP/download/tundraQ7i/KR8_dm/144/KR8_dm.7z%00.txt") << false;
    QTest::newRow("link out of the repository") << QByteArray("/UtilityASP/download/tundraQ7i/KR8_dm/out.7z") << false;
    QTest::newRow("through a linked folder") << QByteArray("/UtilityASP/download/tundraQ7i/Up/outside.txt") << false;
    QTest::newRow("work in progress") << QByteArray("/UtilityASP/download/tundraQ7i/.incoming-x/KR8_new.7z") << false;
    QTest::newRow("folder") << QByteArray("/UtilityASP/download/tundraQ7i/KR8_dm/144") << false;
    QTest::newRow("folder with slash") << QByteArray("/UtilityASP/download/tundraQ7i/KR8_dm/144/") << false;
    // The prefix on its own names no file.
    QTest::newRow("download prefix alone") << QByteArray("/UtilityASP/download/tundraQ7i/") << false;
    QTest::newRow("outside the download prefix") << QByteArray("/etc/passwd") << false;
    // A file in the repository root, outside modules, cannot be reached by its name.
    QTest::newRow("root file by its own name") << QByteArray("/secret.txt") << false;
    QTest::newRow("driver file: dot dot") << QByteArray("/Aggiornamenti/Drivers/../../secret.txt") << false;
    // Driver files come from drivers/files, so list.ini one level up must not be reachable through
    // them.
    QTest::newRow("driver file: the list through the files")
        << QByteArray("/Aggiornamenti/Drivers/%2e%2e/list.ini") << false;
    QTest::newRow("driver file: link out") << QByteArray("/Aggiornamenti/Drivers/out.zip") << false;
    // Case-insensitive lookup must not find the link under another case either.
    QTest::newRow("driver file: other case of a link out") << QByteArray("/Aggiornamenti/Drivers/OUT.ZIP") << false;
    QTest::newRow("driver file: hidden folder") << QByteArray("/Aggiornamenti/Drivers/.hidden/x.zip") << false;
    QTest::newRow("driver file: hidden folder, other case")
        << QByteArray("/Aggiornamenti/Drivers/.HIDDEN/X.ZIP") << false;
    // The driver list path takes nothing after it.
    QTest::newRow("driver list with a path after it") << QByteArray("/utilityweb/driver.asp/../../secret.txt") << false;
    // modules/ is implied by download paths, so naming it does not reach the package.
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
    // Either refusal is accepted; what matters is that no planted content leaks, caught by the
    // SECRET markers and by "root:" from a passwd file.
    QVERIFY2(reply.status == 404 || reply.status == 400, reply.head.constData());
    QVERIFY2(!reply.body.contains("SECRET") && !reply.body.contains("root:"), reply.body.constData());
}

void TestServerProcess::servesTheDriverCatalogue_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // The list comes back as list.ini's bytes.
    QTest::newRow("driver list") << "/utilityweb/driver.asp?versione=66" << 200
                                 << QByteArray("Acme;T1;Glossy;ACME/T1 GLOSSY.ZIP;01/12/26;12.5 MB##");
    // An upper-case request for a file stored as Acme/T1 glossy.zip.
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
    // Waits until each stalled client has its status line, so the server is sending to all four
    // before the other clients start.
    for (const auto &socket : stalled)
        QTRY_VERIFY_WITH_TIMEOUT(socket->peek(64).startsWith("HTTP/1.1 200"), kWaitMs);

    // Ten downloads side by side, each complete and the same.
    constexpr int kClients = 10;
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    // One buffer per client, indexed by the i each lambda captures by value.
    std::vector<QByteArray> received(kClients);
    // Counted through disconnected; QTRY below runs the event loop that delivers these signals.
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
    // With Connection: close each download ends with the server closing, so ten disconnects mean
    // ten finished replies.
    QTRY_COMPARE_WITH_TIMEOUT(ended, kClients, kWaitMs);
    const QByteArray big = fileBytes(QStringLiteral("KR8_big/1/big.7z"));
    for (const QByteArray &reply : received) {
        QVERIFY(reply.startsWith("HTTP/1.1 200"));
        // The body is everything after the first blank line; whole-body equality shows that none
        // was cut short or mixed with another.
        QVERIFY(reply.mid(reply.indexOf("\r\n\r\n") + 4) == big);
    }
    // The server still answers a status request after all this.
    QCOMPARE(rawGet(server_.port(), "/UtilityASP/download/tundraQ7i/status.asp?moduli=kr8_big-_").body,
             QByteArray("kr8_big-_KR8_big/1/big.7z-_01/01/26-_1__"));
}

void TestServerProcess::streamsALargePackageWithBoundedMemory()
{
    // A package read whole before it is sent would take its 2.5 GB of memory by the time the
    // headers arrive; streamed in chunks it takes next to nothing.
    const std::unique_ptr<QTcpSocket> download =
        stalledDownload(server_.port(), (kPrefix + QStringLiteral("KR8_huge/1/huge.7z")).toUtf8());
    // Waits until the whole head sits in the socket's buffer before checking it.
    QTRY_VERIFY_WITH_TIMEOUT(download->peek(4096).contains("\r\n\r\n"), kWaitMs);
    QVERIFY(download->peek(4096).contains("\r\nContent-Length: " + QByteArray::number(kHugeSize) + "\r\n"));
    // Let a few megabytes through.
    QByteArray body = download->readAll();
    // 4 MB is far more than the 16 kB buffer, so the server has gone many times round sending
    // chunks by now.
    while (body.size() < 4 * 1024 * 1024 && download->waitForReadyRead(kWaitMs))
        body += download->readAll();
    QVERIFY(body.size() >= 4 * 1024 * 1024);
    // VmHWM is the peak over the server's whole life, so the bound also covers the downloads of
    // earlier tests.
    const qint64 peakKb = peakMemoryKb(server_.process().processId());
    QVERIFY(peakKb > 0);
    // 256 MB is a tenth of the package size.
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
    // %0A stays encoded in the log, so a request cannot start a log line of its own.
    QCOMPARE(rawGet(server_.port(), "/UtilityASP/download/tundraQ7i/log%0Ainjected").status, 404);
    // Each line holds the client address, method, target as sent, status and body bytes:
    // "kr8_log__" is 9 bytes, the range sent 10, and HEAD sent 0.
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
    // A server of its own, since the signal ends it.
    RunningServer server;
    QVERIFY2(server.start(root_), qPrintable(server.failure));
    // A status request shows the server is serving before the signal arrives.
    QCOMPARE(rawGet(server.port(), "/UtilityASP/download/tundraQ7i/status.asp?moduli=").body, QByteArray("__"));
    std::unique_ptr<QTcpSocket> download;
    if (downloading) {
        download = stalledDownload(server.port(), (kPrefix + QStringLiteral("KR8_huge/1/huge.7z")).toUtf8());
        // The server is blocked sending the huge file to this client when the signal arrives.
        QTRY_VERIFY_WITH_TIMEOUT(download->peek(64).startsWith("HTTP/1.1 200"), kWaitMs);
    }
    QSignalSpy finished(&server.process(), &QProcess::finished);
    // Sent with kill so SIGINT can be tested as well; QProcess::terminate only sends SIGTERM.
    QCOMPARE(::kill(pid_t(server.process().processId()), signal), 0);
    QVERIFY(finished.wait(kWaitMs));
    // Expects the server to catch the signal and return 0 instead of being killed by it.
    QCOMPARE(server.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(server.process().exitCode(), 0);
}

void TestServerProcess::refusesToStart_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("message");
    // A path that is never created.
    const QString missing = dir_.filePath(QStringLiteral("missing"));
    const QString file = dir_.filePath(QStringLiteral("outside.txt"));
    // In these rows a bad root or a failed listen exits with 1 and a bad command line with 2.
    QTest::newRow("root does not exist") << QStringList{"--root", missing, "--listen", "127.0.0.1:0"} << 1
                                         << QByteArray("does not exist");
    QTest::newRow("root is a file") << QStringList{"--root", file, "--listen", "127.0.0.1:0"} << 1
                                    << QByteArray("is not a folder");
    QTest::newRow("no root") << QStringList{"--listen", "127.0.0.1:0"} << 2 << QByteArray("--root DIR is missing");
    // The usage error is reported before the root: this row names a missing root yet expects 2.
    QTest::newRow("listen without port") << QStringList{"--root", missing, "--listen", "127.0.0.1"} << 2
                                         << QByteArray("HOST:PORT");
    QTest::newRow("unknown option") << QStringList{"--root", missing, "--verbose"} << 2 << QByteArray("verbose");
    const QString inUse = QStringLiteral("127.0.0.1:%1").arg(occupied_.serverPort());
    // dir_ exists and is a folder, so only the listen can fail.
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
    // No "listening" line means it never started serving.
    QVERIFY(!run.output.contains("listening"));
}

void TestServerProcess::rootWithoutModulesIsAnEmptyRepository()
{
    QTemporaryDir empty;
    RunningServer server;
    QVERIFY2(server.start(empty.path()), qPrintable(server.failure));
    // Without a modules folder every module is unknown, so kr8_dm gets only its name and __.
    QCOMPARE(rawGet(server.port(), "/UtilityASP/download/tundraQ7i/status.asp?moduli=kr8_dm-_").body,
             QByteArray("kr8_dm__"));
    QTRY_VERIFY_WITH_TIMEOUT(server.log().contains("holds no modules folder"), kWaitMs);
}

void TestServerProcess::printsHelp()
{
    const Finished run = runProgram({QStringLiteral("--help")});
    QCOMPARE(run.exitCode, 0);
    // The help shows both the serving form and the publish subcommand.
    QVERIFY(run.output.contains("update_server --root DIR"));
    QVERIFY(run.output.contains("update_server publish --root DIR"));
}

void TestServerProcess::keygenMakesAKeyPair_data()
{
    QTest::addColumn<int>("umask");
    QTest::newRow("usual umask 022") << 022;
    // A umask of 000 would leave new files open to everyone unless the program sets their modes
    // itself.
    QTest::newRow("umask 000 opens nothing") << 0;
    QTest::newRow("umask 077 keeps the public key readable") << 077;
}

void TestServerProcess::keygenMakesAKeyPair()
{
    QFETCH(int, umask);
    QTemporaryDir dir;
    const QString secretFile = dir.filePath(QStringLiteral("update.secret"));
    const QString publicFile = dir.filePath(QStringLiteral("update.pub"));
    QProcess process;
    // The umask is set in the child after fork and before exec, so it applies to the program only
    // and not to the test.
    process.setChildProcessModifier([umask] { ::umask(mode_t(umask)); });
    process.start(QStringLiteral(UPDATE_SERVER_PROGRAM), {QStringLiteral("keygen"), QStringLiteral("--secret"),
                                                          secretFile, QStringLiteral("--public"), publicFile});
    QVERIFY(process.waitForFinished(kWaitMs));
    const QByteArray output = process.readAllStandardOutput();
    const QByteArray errors = process.readAllStandardError();
    QCOMPARE(process.exitCode(), 0);

    // Owner only for the secret key, readable by all for the public key, whatever the umask.
    QCOMPARE(modeOf(secretFile), 0600);
    QCOMPARE(modeOf(publicFile), 0644);
    // One line of base64 each: 64 bytes of secret key, 32 of public key.
    const QByteArray secretLine = testsupport::readFile(secretFile);
    const QByteArray publicLine = testsupport::readFile(publicFile);
    // Exactly one newline, at the end.
    QVERIFY(secretLine.endsWith('\n') && secretLine.count('\n') == 1);
    QVERIFY(publicLine.endsWith('\n') && publicLine.count('\n') == 1);
    const std::optional<QByteArray> secretKey = updater::decodeBase64(secretLine, 64);
    const std::optional<QByteArray> publicKey = updater::decodeBase64(publicLine, 32);
    QVERIFY(secretKey);
    QVERIFY(publicKey);
    // They belong together.
    const QByteArray message = updater::statusSignatureMessage(QStringLiteral("kr8_dm-_"), "2026-12-12", "body");
    QVERIFY(updater::verify(message, updater::sign(message, *secretKey), *publicKey));

    // The public key is the first line printed, with where it goes; the secret key is printed nowhere.
    QCOMPARE(output.left(output.indexOf('\n') + 1), publicLine);
    QVERIFY2(output.contains("UPDATE_PUBLIC_KEY") && output.contains("INSTALL_ZR_UPDATE_PUBLIC_KEY"),
             output.constData());
    // trimmed drops the newline so the key text is found even inside a longer line.
    QVERIFY(!output.contains(secretLine.trimmed()) && !errors.contains(secretLine.trimmed()));

    // Another run makes another pair.
    const MadeKeys other =
        keygen(dir.filePath(QStringLiteral("other.secret")), dir.filePath(QStringLiteral("other.pub")));
    QCOMPARE(other.run.exitCode, 0);
    QVERIFY(!other.secretKey.isEmpty());
    // Two runs must not give the same keys.
    QVERIFY(other.secretKey != *secretKey);
    QVERIFY(other.publicKey != *publicKey);
}

void TestServerProcess::keygenNeverOverwrites_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("secret key file exists") << "secret" << QByteArray("exists already");
    QTest::newRow("public key file exists") << "public" << QByteArray("exists already");
    // A dangling link at the secret path counts as an existing file.
    QTest::newRow("a link where the secret key goes") << "link" << QByteArray("exists already");
    // keygen does not create a missing folder.
    QTest::newRow("folder missing") << "nofolder" << QByteArray("cannot create");
}

void TestServerProcess::keygenNeverOverwrites()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, message);
    QTemporaryDir dir;
    QString secretFile = dir.filePath(QStringLiteral("update.secret"));
    const QString publicFile = dir.filePath(QStringLiteral("update.pub"));
    const QString target = dir.filePath(QStringLiteral("elsewhere"));
    if (kind == QLatin1String("secret"))
        QVERIFY(testsupport::writeFile(secretFile, "the old secret key\n"));
    else if (kind == QLatin1String("public"))
        QVERIFY(testsupport::writeFile(publicFile, "the old public key\n"));
    else if (kind == QLatin1String("link"))
        QVERIFY(QFile::link(target, secretFile)); // dangling: writing through it would make the target
    else
        secretFile = dir.filePath(QStringLiteral("none/update.secret"));
    // QDir::System is included so that a dangling link appears in the listing too.
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);

    const Finished run = runProgram(
        {QStringLiteral("keygen"), QStringLiteral("--secret"), secretFile, QStringLiteral("--public"), publicFile});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.contains(message), run.errors.constData());
    QVERIFY(run.output.isEmpty());
    // Nothing made, nothing changed: no half pair.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), before);
    if (kind == QLatin1String("secret"))
        QCOMPARE(testsupport::readFile(secretFile), QByteArray("the old secret key\n"));
    if (kind == QLatin1String("public"))
        QCOMPARE(testsupport::readFile(publicFile), QByteArray("the old public key\n"));
    // The link's target still not existing shows that nothing was written through the link.
    QVERIFY(!QFileInfo::exists(target));
}

void TestServerProcess::signsEveryStatusReply_data()
{
    QTest::addColumn<QByteArray>("query"); // sent byte for byte after "status.asp?"
    QTest::addColumn<QString>("list");     // as the client that sent it signs it: decoded
    QTest::addColumn<QString>("date");
    // The list is signed decoded: mod%20blank is signed as mod blank.
    QTest::newRow("as the update manager asks")
        << QByteArray("moduli=kr8_dm-_kr8_xx-_mod%20blank-_&data=2026-12-12") << "kr8_dm-_kr8_xx-_mod blank-_"
        << "2026-12-12";
    QTest::newRow("a build without hash, alone") << QByteArray("moduli=mod%20blank-_&data=2026-12-12") << "mod blank-_"
                                                 << "2026-12-12";
    QTest::newRow("empty list") << QByteArray("moduli=&data=2026-12-12") << ""
                                << "2026-12-12";
    // A missing date is signed as the empty string.
    QTest::newRow("no date") << QByteArray("moduli=kr8_dm-_") << "kr8_dm-_"
                             << "";
    // The order of the parameters does not matter.
    QTest::newRow("date first") << QByteArray("data=2027-01-31&moduli=kr8_dm-_") << "kr8_dm-_"
                                << "2027-01-31";
    // A + is not turned into a blank: the signed list stays a+b-_.
    QTest::newRow("a plus stays a plus") << QByteArray("moduli=a+b-_&data=2026-12-12") << "a+b-_"
                                         << "2026-12-12";
    // %2D decodes to -, so the date is also signed decoded.
    QTest::newRow("escaped date") << QByteArray("moduli=kr8_dm-_&data=2026%2D12%2D12") << "kr8_dm-_"
                                  << "2026-12-12";
}

void TestServerProcess::signsEveryStatusReply()
{
    QFETCH(QByteArray, query);
    QFETCH(QString, list);
    QFETCH(QString, date);
    const QByteArray target = "/UtilityASP/download/tundraQ7i/status.asp?" + query;
    const RawReply reply = rawGet(signedServer_.port(), target);
    QCOMPARE(reply.status, 200);
    // The same body as a server that signs nothing.
    QCOMPARE(reply.body, rawGet(server_.port(), target).body);
    // The header holds the base64 of a 64-byte signature.
    const std::optional<QByteArray> signature =
        updater::decodeBase64(headerValue(reply.head, updater::kSignatureHeader), 64);
    QVERIFY2(signature, reply.head.constData());

    // The signature covers list, date and body together; the lambda checks it against variations
    // of each.
    const auto verifies = [&](const QString &signedList, const QString &signedDate, const QByteArray &body,
                              const QByteArray &publicKey) {
        return updater::verify(updater::statusSignatureMessage(signedList, signedDate, body), *signature, publicKey);
    };
    QVERIFY(verifies(list, date, reply.body, keys_.publicKey));

    // Replayed for another request, changed on the way, or checked with another key: refused.
    QVERIFY(!verifies(list + QStringLiteral("kr8_ta-_"), date, reply.body, keys_.publicKey));
    QVERIFY(!verifies(QStringLiteral("kr8_ta-_") + list, date, reply.body, keys_.publicKey));
    // Letter case counts: the upper-case list differs, and a list already in upper case gets an x
    // so it still differs; for the empty list the check uses "x".
    QVERIFY(!verifies(list.toUpper() == list ? list + QLatin1Char('x') : list.toUpper(), date, reply.body,
                      keys_.publicKey));
    QVERIFY(!verifies(list, QStringLiteral("2026-12-13"), reply.body, keys_.publicKey));
    // A date where there was none, or none where there was one.
    QVERIFY(!verifies(list, date.isEmpty() ? QStringLiteral("2026-12-12") : QString(), reply.body, keys_.publicKey));
    // Swapped fields must fail, so the signed message keeps list and date apart.
    QVERIFY(!verifies(date, list, reply.body, keys_.publicKey));
    QByteArray changed = reply.body;
    // Flips the lowest bit of the middle byte; for the empty-list body "__" that is index 1.
    changed[changed.size() / 2] = char(changed[changed.size() / 2] ^ 0x01);
    QVERIFY(!verifies(list, date, changed, keys_.publicKey));
    // An entry appended, then the last byte dropped.
    QVERIFY(!verifies(list, date, reply.body + "kr8_ta__", keys_.publicKey));
    QVERIFY(!verifies(list, date, reply.body.chopped(1), keys_.publicKey));
    QTemporaryDir other;
    const MadeKeys otherKeys =
        keygen(other.filePath(QStringLiteral("other.secret")), other.filePath(QStringLiteral("other.pub")));
    QVERIFY(!otherKeys.publicKey.isEmpty());
    QVERIFY(!verifies(list, date, reply.body, otherKeys.publicKey));

    // The log tells which key signs, and never holds the secret key.
    const QByteArray log = signedServer_.log();
    // The log names the public key as it stands in the file, newline trimmed.
    QVERIFY2(log.contains("signing status replies for the public key " + keys_.publicLine.trimmed()), log.constData());
    QVERIFY(!log.contains(keys_.secretLine.trimmed()));
    // Standard output is checked as well, since log() covers only standard error.
    QVERIFY(!signedServer_.process().readAllStandardOutput().contains(keys_.secretLine.trimmed()));
}

void TestServerProcess::signingKeyAtStart_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("message"); // empty: it starts
    QTest::newRow("as keygen wrote it") << "good" << QByteArray();
    // 0400 is stricter than 0600 and is still accepted.
    QTest::newRow("readable by its owner only, 0400") << "0400" << QByteArray();
    QTest::newRow("missing") << "missing" << QByteArray("cannot be opened");
    QTest::newRow("a folder") << "folder" << QByteArray("is not a file");
    // Any group or other bit, read or write, refuses the key; the message shows the mode in octal.
    QTest::newRow("readable by the group, 0640") << "0640" << QByteArray("open to group or others (mode 0640)");
    QTest::newRow("readable by others, 0604") << "0604" << QByteArray("open to group or others (mode 0604)");
    QTest::newRow("writable by the group, 0620") << "0620" << QByteArray("open to group or others (mode 0620)");
    QTest::newRow("empty") << "empty" << QByteArray("holds no secret key");
    QTest::newRow("not base64") << "text" << QByteArray("holds no secret key");
    // 48 bytes decode fine but are too few for a 64-byte secret key.
    QTest::newRow("48 bytes") << "short" << QByteArray("holds no secret key");
    // Two lines of key count as no key.
    QTest::newRow("the key written twice") << "twice" << QByteArray("holds no secret key");
    QTest::newRow("the public key") << "public" << QByteArray("holds a public key");
    // One bit of the last byte flipped: the length and base64 are fine, but the key's halves no
    // longer match each other.
    QTest::newRow("halves that do not belong together") << "damaged" << QByteArray("is damaged");
}

void TestServerProcess::signingKeyAtStart()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, message);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("update.secret"));
    QByteArray content = keys_.secretLine;
    int mode = 0600;
    // A kind starting with 0 is an octal mode for an otherwise good key: "0640" gives 416.
    if (kind.startsWith(QLatin1Char('0')))
        mode = kind.toInt(nullptr, 8);
    else if (kind == QLatin1String("empty"))
        content.clear();
    else if (kind == QLatin1String("text"))
        content = "this is no key at all\n";
    else if (kind == QLatin1String("short"))
        content = keys_.secretKey.left(48).toBase64() + '\n';
    else if (kind == QLatin1String("twice"))
        content = keys_.secretLine + keys_.secretLine;
    else if (kind == QLatin1String("public"))
        content = keys_.publicLine;
    else if (kind == QLatin1String("damaged"))
        content = (keys_.secretKey.left(63) + char(keys_.secretKey.at(63) ^ 0x01)).toBase64() + '\n';
    // A folder is made at the key path; "missing" writes nothing there.
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(file));
    else if (kind != QLatin1String("missing"))
        QVERIFY(testsupport::writeFile(file, content) &&
                ::chmod(QFile::encodeName(file).constData(), mode_t(mode)) == 0);

    RunningServer server;
    const bool started = server.start(root_, {QStringLiteral("--signing-key"), file});
    if (message.isEmpty()) {
        QVERIFY2(started, qPrintable(server.failure));
        // A reply that verifies with keys_.publicKey shows the server loaded the right key.
        const RawReply reply = rawGet(server.port(), "/UtilityASP/download/tundraQ7i/status.asp?moduli=kr8_dm-_");
        const std::optional<QByteArray> signature =
            updater::decodeBase64(headerValue(reply.head, updater::kSignatureHeader), 64);
        QVERIFY(signature);
        // No data parameter was sent, so the signed date is empty.
        QVERIFY(updater::verify(updater::statusSignatureMessage(QStringLiteral("kr8_dm-_"), QString(), reply.body),
                                *signature, keys_.publicKey));
        return;
    }
    QVERIFY(!started);
    // start() may have returned while the process was still exiting; wait for it so the exit code
    // is final.
    if (server.process().state() != QProcess::NotRunning)
        QVERIFY(server.process().waitForFinished(kWaitMs));
    QCOMPARE(server.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(server.process().exitCode(), 1);
    // Everything it wrote: what start() read while waiting for the port, and the rest.
    const QByteArray errors = server.failure.toUtf8() + server.log() + server.process().readAllStandardOutput();
    QVERIFY2(errors.contains("update_server: ") && errors.contains(message), errors.constData());
    QVERIFY2(errors.contains(QFile::encodeName(file)), errors.constData());
    QVERIFY(!errors.contains("listening"));
    // Whatever the file held, none of it is repeated.
    for (const QByteArray &line : content.split('\n')) {
        if (line.size() > 8)
            QVERIFY2(!errors.contains(line), errors.constData());
    }
}

// No GUI: the tests need only the core event loop and networking.
QTEST_GUILESS_MAIN(TestServerProcess)
#include "tst_serverprocess.moc"
