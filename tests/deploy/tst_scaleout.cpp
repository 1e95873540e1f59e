// The update server beyond one machine: two real update_server instances over one repository
// behind a real nginx run with the shipped configuration, all on 127.0.0.1. A module is updated
// through nginx with the update manager's own requests; packages come from the cache the second
// time, the status request and the driver list never do, and requests still succeed once an
// instance is stopped.

#include "archives.h"
#include "globals.h"
#include "packagehash.h"
#include "runningnginx.h"
#include "serverfixture.h"
#include "signature.h"
#include "statusrequest.h"
#include "testsupport.h"
#include "transfer.h"
#include "unattended.h"
#include "updatestatus.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <array>
#include <memory>
#include <signal.h>

using deployfixture::RunningNginx;
using serverfixture::Fetched;
using serverfixture::RunningServer;
using testsupport::readFile;
using testsupport::writeFile;

namespace {
// Path prefix that the update manager's requests carry; the instances' log lines are matched
// against it with a target appended.
const QString kPrefix = QStringLiteral("/UtilityASP/download/tundraQ7i/");
constexpr int kWaitMs = 30000;
// Also the number of upstream lines the shipped configuration must hold, since each instance
// replaces one and siteConfiguration rejects any other count.
constexpr int kInstances = 2;

QByteArray randomBytes(int size, quint32 seed)
{
    // A fixed seed gives the same bytes on every run, so the packages and their hashes can be
    // reproduced.
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}
} // namespace

// Runs its test slots in declaration order against one shared set of instances and one nginx.
// Later tests therefore rely on what earlier ones leave behind: the cache contents and the stopped
// instance carry over.
class TestScaleOut : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void statusThroughTheBalancer();
    void updatesAModuleThroughTheBalancer();
    void packagesComeFromTheCache();
    void rangesOfAPackageNotYetCached();
    void statusIsNeverCached();
    void driverListIsNeverCached();
    void servesWithOneInstanceStopped();

private:
    // Makes a package of `module` holding its version file for `build`, publishes it with the real
    // program and returns the package's bytes.
    QByteArray publish(const QString &module, const QString &build, const QByteArray &payload = {});
    QString packagePath(const QString &module, const QString &build) const
    {
        return root_ + QStringLiteral("/modules/") + module + QLatin1Char('/') + build + QLatin1Char('/') + module +
               QStringLiteral(".7z");
    }
    // The status request exactly as the update manager makes it, through nginx, signature checked.
    updater::StatusResult askStatus(const QString &moduleList);
    // How many requests whose target starts with `target` the instances have logged.
    int logged(const QByteArray &target);
    // A request through nginx that reaches an instance for certain, to both of them in turn; once
    // both have logged it, every earlier request has been logged too.
    bool bothInstancesCaughtUp();

    // Holds the repository, keys, settings, nginx folder and downloads; everything is removed with
    // it at the end.
    QTemporaryDir dir_;
    QString root_;
    QByteArray publicKey_;
    // Started in initTestCase in array order; their ports become the upstream lines in the same
    // order.
    std::array<RunningServer, kInstances> servers_;
    RunningNginx nginx_;
    QNetworkAccessManager client_;
    // Counter that makes each barrier request's module list unique, so the log lines counted
    // belong only to that barrier.
    int barriers_ = 0;
};

QByteArray TestScaleOut::publish(const QString &module, const QString &build, const QByteArray &payload)
{
    // Example: KR8_dm and 144 give made/KR8_dm-144/KR8_dm.7z in the temporary folder, apart from
    // root_.
    const QString package = dir_.filePath(QStringLiteral("made/%1-%2/%1.7z").arg(module, build));
    QDir().mkpath(QFileInfo(package).absolutePath());
    const QByteArray version = "01/12/26 - Build: " + build.toLatin1() + "\n";
    // Without a payload the fixture's own module package is made; with one, the archive holds the
    // version file and module/payload.bin.
    const bool made = payload.isEmpty()
                          ? serverfixture::makeModulePackage(package, module + QStringLiteral(".ver"), version)
                          : archives::make7z(package, {{module + QStringLiteral(".ver"), version},
                                                       {QStringLiteral("module/payload.bin"), payload}});
    if (!made)
        return {};
    const serverfixture::Finished published =
        serverfixture::runProgram({QStringLiteral("publish"), QStringLiteral("--root"), root_, QStringLiteral("--7za"),
                                   QStringLiteral(SEVEN_ZA), package});
    if (published.exitCode != 0) {
        qWarning("publish failed: %s", published.errors.constData());
        return {};
    }
    // The bytes of the made package, which tests compare with what the repository and nginx serve.
    return readFile(package);
}

updater::StatusResult TestScaleOut::askStatus(const QString &moduleList)
{
    // The host is nginx's, never an instance's, so every status request passes through the
    // balancer; the date sent is today's.
    return updater::requestStatus(client_, nginx_.host(), moduleList, QDate::currentDate(), publicKey_);
}

int TestScaleOut::logged(const QByteArray &target)
{
    int count = 0;
    for (RunningServer &server : servers_) {
        // Each instance's whole log is scanned anew on every call, so counts include every request
        // since the instances started.
        for (const QByteArray &line : server.log().split('\n')) {
            // A target that is a prefix of a longer one also counts the longer one.
            if (line.contains(" GET " + target))
                ++count;
        }
    }
    return count;
}

bool TestScaleOut::bothInstancesCaughtUp()
{
    // Round robin sends two requests in a row to the two instances.
    const QByteArray target = "status.asp?moduli=barrier" + QByteArray::number(++barriers_) + "-_";
    // Example: the third barrier sends moduli=barrier3-_ twice, one request per instance under
    // round robin, then waits until both logs hold it.
    for (int i = 0; i < kInstances; ++i) {
        if (askStatus(QStringLiteral("barrier%1-_").arg(barriers_)).outcome != updater::StatusResult::Outcome::Answer)
            return false;
    }
    const QDeadlineTimer deadline(kWaitMs);
    // An instance may write its log line after answering, so the count is polled every 20 ms until
    // the deadline.
    while (logged(kPrefix.toLatin1() + target) < kInstances) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

void TestScaleOut::initTestCase()
{
    if (deployfixture::nginxProgram().isEmpty())
        QSKIP("nginx is not installed (Debian package \"nginx\"; scripts/install-deps.sh installs it)");
    QVERIFY(dir_.isValid());
    // The update manager's settings (its proxy among them) are read below AppPath.
    AppPath = dir_.filePath(QStringLiteral("app"));
    root_ = dir_.filePath(QStringLiteral("repo"));
    QVERIFY(QDir().mkpath(root_));

    const QString secret = dir_.filePath(QStringLiteral("keys/update.secret"));
    const QString publicKey = dir_.filePath(QStringLiteral("keys/update.public"));
    QVERIFY(QDir().mkpath(dir_.filePath(QStringLiteral("keys"))));
    const serverfixture::Finished keygen = serverfixture::runProgram(
        {QStringLiteral("keygen"), QStringLiteral("--secret"), secret, QStringLiteral("--public"), publicKey});
    QVERIFY2(keygen.exitCode == 0, keygen.errors.constData());
    const std::optional<QByteArray> key = updater::decodeBase64(readFile(publicKey).trimmed(), 32);
    QVERIFY(key);
    publicKey_ = *key;

    // Build 144 of KR8_dm is published before the instances start, so every test finds it in the
    // repository.
    QVERIFY(!publish(QStringLiteral("KR8_dm"), QStringLiteral("144")).isEmpty());

    deployfixture::SiteValues site;
    for (RunningServer &server : servers_) {
        // Every instance signs with the same secret key, so any answer's signature checks against
        // publicKey_.
        QVERIFY2(server.start(root_, {QStringLiteral("--signing-key"), secret}), qPrintable(server.failure));
        // Upstream lines are filled in instance order.
        site.upstreams << QStringLiteral("127.0.0.1:%1").arg(server.port());
    }
    site.cacheFolder = dir_.filePath(QStringLiteral("nginx/cache"));
    // nginx starts last, once all of its upstream instances are running.
    QVERIFY2(nginx_.start(dir_.filePath(QStringLiteral("nginx")), QString::fromUtf8(readFile(NGINX_SITE_CONFIG)), site),
             qPrintable(nginx_.failure));
}

void TestScaleOut::cleanupTestCase()
{
    // nginx stops first, so no request reaches an instance while that instance is ending.
    QVERIFY2(nginx_.stop(), qPrintable(nginx_.failure));
    for (RunningServer &server : servers_) {
        // servesWithOneInstanceStopped has already ended the first instance, so it is skipped
        // here.
        if (server.process().state() == QProcess::NotRunning)
            continue;
        ::kill(pid_t(server.process().processId()), SIGTERM);
        // SIGTERM rather than a kill, so that each instance's clean exit with code 0 can be
        // checked.
        QVERIFY(server.process().waitForFinished(kWaitMs));
        QCOMPARE(server.process().exitCode(), 0);
    }
}

void TestScaleOut::statusThroughTheBalancer()
{
    // The package file as the repository holds it; every status answer must announce its SHA-256.
    const QByteArray package = readFile(packagePath(QStringLiteral("KR8_dm"), QStringLiteral("144")));
    // One request per instance, since round robin alternates between them.
    for (int i = 0; i < kInstances; ++i) {
        // Signed by the instance that answered, and the signature arrives through nginx.
        const updater::StatusResult status = askStatus(QStringLiteral("kr8_dm-_kr8_xx-_"));
        QCOMPARE(status.outcome, updater::StatusResult::Outcome::Answer);
        const QStringList items = updater::statusItems(status.reply);
        QCOMPARE(items.size(), 2);
        const std::optional<updater::AvailableBuild> build = updater::parseStatusItem(items.at(0));
        QVERIFY(build);
        QCOMPARE(build->packagePath, QStringLiteral("KR8_dm/144/KR8_dm.7z"));
        QCOMPARE(build->buildText, QStringLiteral("144"));
        QCOMPARE(build->packageSha256, QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex());
        // kr8_xx is not published, so its item comes back as the bare lower-case name.
        QCOMPARE(items.at(1), QStringLiteral("kr8_xx"));
    }
    // Both instances answered one of them.
    for (RunningServer &server : servers_)
        QTRY_VERIFY_WITH_TIMEOUT(server.log().contains(" GET " + kPrefix.toLatin1() + "status.asp?moduli=kr8_dm-_"),
                                 kWaitMs);
}

void TestScaleOut::updatesAModuleThroughTheBalancer()
{
    const QString installation = dir_.filePath(QStringLiteral("Lumaro WPs"));
    // Installed build 143 is older than the published 144, so the update has something to do.
    QVERIFY(writeFile(installation + QStringLiteral("/KR8_dm.ver"), "12/05/17 - Build: 143\n"));
    const QByteArray published = readFile(packagePath(QStringLiteral("KR8_dm"), QStringLiteral("144")));

    updater::UnattendedSetup setup;
    setup.installationFolder = installation;
    setup.host = nginx_.host();
    setup.publicKey = publicKey_;
    QStringList downloaded;
    // The install step receives the download folder. It checks each .7z against the published
    // bytes, extracts it there with 7za and reports one line per package. An empty text means
    // success.
    setup.install = [&](const QString &folder, const std::function<void(const QString &)> &line) -> QString {
        for (const QString &name : QDir(folder).entryList({QStringLiteral("*.7z")}, QDir::Files, QDir::Name)) {
            const QString package = QDir(folder).filePath(name);
            downloaded << name;
            // A mismatch means the download did not arrive intact; the text names the package.
            if (readFile(package) != published)
                return name + QStringLiteral(" is not the published package");
            QProcess extract;
            extract.start(QStringLiteral(SEVEN_ZA), {QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-bd"),
                                                     QStringLiteral("-o") + folder, package});
            if (!extract.waitForFinished(kWaitMs) || extract.exitCode() != 0)
                return QStringLiteral("7za could not extract ") + name;
            // Removed once extracted, so the folder keeps only the package's contents.
            QFile::remove(package);
            line(QStringLiteral("installed ") + name);
        }
        return QString();
    };
    QString output, errors;
    QTextStream out(&output), err(&errors);
    QCOMPARE(updater::runUnattendedUpdate(setup, out, err), int(updater::kUpdatedOrNothingToDo));
    out.flush();
    err.flush();
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
    QVERIFY2(output.contains(QStringLiteral("Updated.")), qPrintable(output));
    // The download is saved under the version file's name plus .7z, not under the package's own
    // name.
    QCOMPARE(downloaded, QStringList{QStringLiteral("KR8_dm.ver.7z")});
    QCOMPARE(readFile(installation + QStringLiteral("/KR8_dm.ver")), QByteArray("01/12/26 - Build: 144\n"));
    // module/payload.bin comes only from the package, so its presence shows the extraction reached
    // the installation.
    QVERIFY(readFile(installation + QStringLiteral("/module/payload.bin")).startsWith("payload of "));
    // The package reached an instance exactly once; packagesComeFromTheCache relies on this single
    // log line.
    QTRY_COMPARE_WITH_TIMEOUT(logged(kPrefix.toLatin1() + "KR8_dm/144/KR8_dm.7z"), 1, kWaitMs);
}

void TestScaleOut::packagesComeFromTheCache()
{
    const QString path = kPrefix + QStringLiteral("KR8_dm/144/KR8_dm.7z");
    const QByteArray published = readFile(packagePath(QStringLiteral("KR8_dm"), QStringLiteral("144")));

    // The update's download in the previous test filled the cache, so this first direct request is
    // already a HIT.
    const Fetched again = serverfixture::fetch(nginx_.url(path));
    QCOMPARE(again.error, QNetworkReply::NoError);
    QCOMPARE(again.status, 200);
    QVERIFY(again.body == published);
    QCOMPARE(again.headers.value("x-cache-status"), QByteArray("HIT"));

    // A resumed download asks for the rest; it comes from the cache as well.
    const qsizetype from = published.size() / 3;
    // Example: a 900-byte package gives from = 300, and the answer must carry "bytes 300-899/900".
    const Fetched rest =
        serverfixture::fetch(nginx_.url(path), "GET", {{"Range", "bytes=" + QByteArray::number(from) + "-"}});
    QCOMPARE(rest.status, 206);
    QCOMPARE(rest.headers.value("content-range"), "bytes " + QByteArray::number(from) + "-" +
                                                      QByteArray::number(published.size() - 1) + "/" +
                                                      QByteArray::number(published.size()));
    QVERIFY(rest.body == published.mid(from));
    QCOMPARE(rest.headers.value("x-cache-status"), QByteArray("HIT"));

    // Neither request reached an instance: only the update's download did.
    QVERIFY(bothInstancesCaughtUp());
    QCOMPARE(logged(path.toLatin1()), 1);
}

void TestScaleOut::rangesOfAPackageNotYetCached()
{
    // 3 << 20 is 3145728 random bytes: a large, hardly compressible build that nginx has not
    // fetched yet.
    const QByteArray published = publish(QStringLiteral("KR8_hf"), QStringLiteral("90"), randomBytes(3 << 20, 7));
    QVERIFY(!published.isEmpty());
    const QString path = kPrefix + QStringLiteral("KR8_hf/90/KR8_hf.7z");

    // The first request for it is one byte range: the client gets those bytes, nginx the package.
    const Fetched tail = serverfixture::fetch(nginx_.url(path), "GET", {{"Range", "bytes=-16"}});
    // bytes=-16 asks for the last 16 bytes of the package.
    QCOMPARE(tail.status, 206);
    QCOMPARE(tail.headers.value("x-cache-status"), QByteArray("MISS"));
    QVERIFY(tail.body == published.right(16));
    QCOMPARE(tail.headers.value("content-range"), "bytes " + QByteArray::number(published.size() - 16) + "-" +
                                                      QByteArray::number(published.size() - 1) + "/" +
                                                      QByteArray::number(published.size()));

    // The whole package then comes from the cache, byte for byte, with its SHA-256 announced.
    QVERIFY(askStatus(QStringLiteral("kr8_hf-_")).reply.contains(QStringLiteral("KR8_hf/90/KR8_hf.7z")));
    updater::FileDownload download(client_);
    QSignalSpy ended(&download, &updater::FileDownload::ended);
    const QString target = dir_.filePath(QStringLiteral("downloads/KR8_hf.ver.7z"));
    QVERIFY(QDir().mkpath(QFileInfo(target).absolutePath()));
    // FileDownload is given the SHA-256 to check, so Completed also means the bytes match it.
    download.start(QUrl(nginx_.url(path)), target,
                   QCryptographicHash::hash(published, QCryptographicHash::Sha256).toHex());
    QVERIFY(ended.wait(kWaitMs));
    QVERIFY2(download.state() == updater::FileDownload::State::Completed, qPrintable(download.failureReason()));
    QVERIFY(readFile(target) == published);

    QVERIFY(bothInstancesCaughtUp());
    // Still one request at an instance: the range request made nginx fetch the whole package, and
    // the full download was a HIT.
    QCOMPARE(logged(path.toLatin1()), 1);
}

void TestScaleOut::statusIsNeverCached()
{
    const QString list = QStringLiteral("kr8_dm-_");
    const QString statusTarget = kPrefix + QStringLiteral("status.asp?moduli=") + list;
    // Counted first, because earlier tests have already sent this status request.
    const int before = logged(statusTarget.toLatin1());
    QVERIFY(askStatus(list).reply.contains(QStringLiteral("KR8_dm/144/KR8_dm.7z")));

    // A newer build published while everything runs is announced through nginx at once.
    QVERIFY(!publish(QStringLiteral("KR8_dm"), QStringLiteral("145")).isEmpty());
    const updater::StatusResult status = askStatus(list);
    QCOMPARE(status.outcome, updater::StatusResult::Outcome::Answer);
    const std::optional<updater::AvailableBuild> build =
        updater::parseStatusItem(updater::statusItems(status.reply).value(0));
    QVERIFY(build);
    QCOMPARE(build->packagePath, QStringLiteral("KR8_dm/145/KR8_dm.7z"));
    QCOMPARE(build->buildText, QStringLiteral("145"));

    // Every status request reaches an instance, and nginx says nothing of a cache for it.
    const Fetched raw = serverfixture::fetch(nginx_.url(statusTarget + QStringLiteral("&data=2026-12-12")));
    QCOMPARE(raw.status, 200);
    QVERIFY(!raw.headers.contains("x-cache-status"));
    QVERIFY(!raw.headers.value("x-update-signature").isEmpty());
    QVERIFY(bothInstancesCaughtUp());
    // Three more: the two askStatus calls and the raw fetch. Barrier requests use another module
    // list and do not match.
    QCOMPARE(logged(statusTarget.toLatin1()), before + 3);
}

void TestScaleOut::driverListIsNeverCached()
{
    const QString listFile = root_ + QStringLiteral("/drivers/list.ini");
    const QByteArray driver = randomBytes(200000, 3);
    QVERIFY(writeFile(root_ + QStringLiteral("/drivers/files/ORBIS/W36-GLOSSY.DRV"), driver));
    QVERIFY(writeFile(listFile, "Orbis;W36;Glossy photo paper;ORBIS/W36-GLOSSY.DRV;02/12/26;200 KB##"));
    const QString listUrl = nginx_.url(QStringLiteral("/utilityweb/driver.asp"));
    QCOMPARE(serverfixture::fetch(listUrl).body,
             QByteArray("Orbis;W36;Glossy photo paper;ORBIS/W36-GLOSSY.DRV;02/12/26;200 KB##"));

    // The list replaced the way an operator does it: written beside, renamed over.
    const QByteArray changed = "Orbis;W36;Glossy photo paper;ORBIS/W36-GLOSSY.DRV;03/12/26;200 KB##"
                               "Orbis;W36;Matt coated paper;ORBIS/W36-MATT.DRV;03/12/26;11 MB##";
    QVERIFY(writeFile(listFile + QStringLiteral(".new"), changed));
    // rename replaces the file atomically, so a reader sees either the old list or the new one,
    // never a partial file.
    QVERIFY(::rename(QFile::encodeName(listFile + QStringLiteral(".new")).constData(),
                     QFile::encodeName(listFile).constData()) == 0);
    const Fetched list = serverfixture::fetch(listUrl);
    QCOMPARE(list.body, changed);
    QVERIFY(!list.headers.contains("x-cache-status"));

    // Driver files are cached like packages.
    const QString driverUrl = nginx_.url(QStringLiteral("/Aggiornamenti/Drivers/ORBIS/W36-GLOSSY.DRV"));
    const Fetched first = serverfixture::fetch(driverUrl);
    QVERIFY(first.body == driver);
    QCOMPARE(first.headers.value("x-cache-status"), QByteArray("MISS"));
    const Fetched second = serverfixture::fetch(driverUrl);
    QVERIFY(second.body == driver);
    QCOMPARE(second.headers.value("x-cache-status"), QByteArray("HIT"));
}

void TestScaleOut::servesWithOneInstanceStopped()
{
    // A build nginx has never fetched, so that its download has to reach an instance.
    const QByteArray published = publish(QStringLiteral("KR8_conv"), QStringLiteral("213"), randomBytes(500000, 5));
    QVERIFY(!published.isEmpty());

    RunningServer &stopped = servers_[0];
    // Saved for the error-log check, since the port identifies the stopped instance in nginx's
    // messages.
    const int stoppedPort = stopped.port();
    ::kill(pid_t(stopped.process().processId()), SIGTERM);
    QVERIFY(stopped.process().waitForFinished(kWaitMs));
    // The instance must exit cleanly on SIGTERM; cleanupTestCase later skips it because it is not
    // running.
    QCOMPARE(stopped.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(stopped.process().exitCode(), 0);

    // Round robin would have sent every other request to the stopped instance.
    for (int i = 0; i < 2 * kInstances; ++i) {
        const updater::StatusResult status = askStatus(QStringLiteral("kr8_conv-_"));
        QCOMPARE(status.outcome, updater::StatusResult::Outcome::Answer);
        QVERIFY(status.reply.contains(QStringLiteral("KR8_conv/213/KR8_conv.7z")));
    }
    const Fetched package = serverfixture::fetch(nginx_.url(kPrefix + QStringLiteral("KR8_conv/213/KR8_conv.7z")));
    QCOMPARE(package.status, 200);
    QCOMPARE(package.headers.value("x-cache-status"), QByteArray("MISS"));
    QVERIFY(package.body == published);

    // nginx did try the stopped instance and went on to the other one.
    QVERIFY2(nginx_.errorLog().contains("127.0.0.1:" + QByteArray::number(stoppedPort)), nginx_.errorLog().constData());
    QVERIFY(nginx_.errorLog().contains("Connection refused"));
    // The space after the path makes this match the exact target, not a longer one that starts
    // with it.
    QTRY_VERIFY_WITH_TIMEOUT(servers_[1].log().contains(" GET " + kPrefix.toLatin1() + "KR8_conv/213/KR8_conv.7z "),
                             kWaitMs);
}

// QTEST_MAIN creates an application object, which the network and event-loop waits need, then runs
// each private slot in declaration order.
QTEST_MAIN(TestScaleOut)
#include "tst_scaleout.moc"
