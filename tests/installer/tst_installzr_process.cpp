// install_zr as the setup leaves it: started without arguments in a real installation folder, it
// installs every package, deletes them, brands the main application, links it on the desktop
// and ends with exit code 0, with nobody at the keyboard.
//
// Then the same with hostile installation folders and package contents. Each case runs in a scratch
// folder that holds the installation folder, a sentinel folder beside it and the home folder (for
// the desktop link). After each: the sentinel is as it was, nothing appeared outside the installation
// folder but the desktop link, the program ended by itself with the documented exit code, and no
// package is gone unless it was installed. A case whose outcome is a failure runs as the unattended
// update, which ends with an exit code where the window would ask the user.

#include "archives.h"
#include "rawhttpserver.h"
#include "testsupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Long enough for any of these installations on a slow, busy machine and in a sanitizer build (they
// take a second or a few); a run that takes longer hangs.
constexpr int kRunEndsWithinMs = 120000;

// What lies under `folder`, links not followed: each path with its kind, size, content hash or
// link target. Paths under `skip` are left out.
QMap<QString, QString> snapshot(const QString &folder, const QString &skip = QString())
{
    QMap<QString, QString> items;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!skip.isEmpty() && (path == skip || path.startsWith(skip + QLatin1Char('/'))))
            continue;
        const QFileInfo info = it.fileInfo();
        QString description;
        if (info.isSymLink()) {
            description = QStringLiteral("link to ") + info.symLinkTarget();
        } else if (info.isDir()) {
            description = QStringLiteral("folder");
        } else {
            description = QStringLiteral("file %1 %2 %3")
                              .arg(info.size())
                              .arg(info.lastModified().toMSecsSinceEpoch())
                              .arg(QString::fromLatin1(
                                  QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256).toHex()));
        }
        items.insert(QDir(folder).relativeFilePath(path), description);
    }
    return items;
}

// Bytes of the files under `folder`, links not followed.
qint64 bytesUnder(const QString &folder)
{
    qint64 bytes = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (!it.fileInfo().isSymLink())
            bytes += it.fileInfo().size();
    }
    return bytes;
}

// A status reply that offers build 144 of the module KR8_dm, and that package.
QByteArray moduleUpdateReply(const QByteArray &package)
{
    return "kr8_dm-_KR8_dm/144/KR8_dm.7z-_03/12/26-_144-_" +
           QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex() + "__";
}

} // namespace

class TestInstallZrProcess : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> root_;
    QString inst_;
    QString sentinel_;
    QString home_;
    QMap<QString, QString> before_; // the scratch folder outside the installation, before the run
    QByteArray output_;
    int exitCode_ = -1;

    QString at(const QString &relative) const { return QDir(inst_).filePath(relative); }
    QString program() const { return at(QStringLiteral("install_zr.app/Contents/MacOS/install_zr")); }
    QString bundle() const { return at(QStringLiteral("main_inf/kr_interface.app")); }

    // The installation folder `folderName` as the setup leaves it: install_zr, 7za, the database, the
    // main application and its branding; beside it the sentinel folder, which holds a file and a
    // package of the same name as one in the installation.
    void layOut(const QString &folderName, const QString &sentinelName = QStringLiteral("sentinel"))
    {
        root_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/inst-XXXXXX"));
        QVERIFY(root_->isValid());
        inst_ = root_->filePath(folderName);
        sentinel_ = root_->filePath(sentinelName);
        home_ = root_->filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(inst_));
        QVERIFY(QDir().mkpath(home_ + QStringLiteral("/Desktop")));

        QVERIFY(QDir().mkpath(QFileInfo(program()).path()));
        QVERIFY(QFile::copy(QStringLiteral(INSTALL_ZR_PROGRAM), program()));
        QVERIFY(QFile::setPermissions(program(), QFile::permissions(program()) | QFileDevice::ExeOwner));
        QVERIFY(archives::put7za(inst_));
        QVERIFY(QFile::copy(QStringLiteral(LANGUAGE_DB), at(QStringLiteral("language.sqlite"))));

        QVERIFY(writeFile(bundle() + QStringLiteral("/Contents/PkgInfo"), "APPL????"));
        QVERIFY(writeFile(bundle() + QStringLiteral("/Contents/MacOS/kr_interface"), "program"));
        QVERIFY(QDir().mkpath(bundle() + QStringLiteral("/Contents/Resources")));
        QVERIFY(writeFile(at(QStringLiteral("main_inf/IconSC/App.icns")), "icon"));
        QVERIFY(writeFile(at(QStringLiteral("main_inf/IconSC/PkgInfo")), "APPLKRIF"));
        QVERIFY(writeFile(at(QStringLiteral("main_inf/IconSC/title.txt")), "Print Suite\n"));

        QVERIFY(writeFile(QDir(sentinel_).filePath(QStringLiteral("keep.txt")), "the user's"));
        QVERIFY(archives::make7z(QDir(sentinel_).filePath(QStringLiteral("KR8_dm.7z")),
                                 {{"sentinel.txt", "extracted from the sentinel"}}));
    }

    void twoModules()
    {
        QVERIFY(archives::make7z(at(QStringLiteral("KR8_dm.7z")),
                                 {{"KR8_dm.ver", "8.2.1"}, {"modules/dm/driver.bin", "driver manager"}}));
        QVERIFY(archives::make7z(at(QStringLiteral("KR8_hot.7z")),
                                 {{"KR8_hot.ver", "8.0.4"}, {"modules/hot/folder.bin", "hot folder"}}));
    }

    // What the scratch folder holds outside the installation, from now on compared after the run.
    void remember() { before_ = snapshot(root_->path(), inst_); }

    // Runs install_zr with `arguments` until it ends by itself; a run that does not end is killed
    // and fails the test. The test's event loop runs meanwhile (a local server may answer it).
    void run(const QStringList &arguments = {}, const QMap<QString, QString> &extraEnvironment = {})
    {
        QProcess installZr;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("HOME"), home_);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home_ + QStringLiteral("/.config"));
        for (auto it = extraEnvironment.cbegin(); it != extraEnvironment.cend(); ++it)
            environment.insert(it.key(), it.value());
        installZr.setProcessEnvironment(environment);
        installZr.setWorkingDirectory(root_->path());
        installZr.setProcessChannelMode(QProcess::MergedChannels);
        installZr.start(program(), arguments);
        QVERIFY(installZr.waitForStarted());
        if (!QTest::qWaitFor([&] { return installZr.state() == QProcess::NotRunning; }, kRunEndsWithinMs)) {
            installZr.kill();
            installZr.waitForFinished();
            QFAIL("install_zr did not end");
        }
        output_ = installZr.readAll();
        QVERIFY2(installZr.exitStatus() == QProcess::NormalExit, output_.constData());
        exitCode_ = installZr.exitCode();
    }

    // The sentinel is untouched and nothing but the desktop link appeared outside the installation.
    void nothingOutside()
    {
        QMap<QString, QString> after = snapshot(root_->path(), inst_);
        after.remove(QStringLiteral("home/Desktop/Print Suite"));
        QCOMPARE(after, before_);
    }

    // The two modules of twoModules() are installed and their packages gone; nothing of the
    // sentinel's package reached the installation.
    void modulesInstalled()
    {
        QCOMPARE(readFile(at(QStringLiteral("KR8_dm.ver"))), QByteArray("8.2.1"));
        QCOMPARE(readFile(at(QStringLiteral("modules/dm/driver.bin"))), QByteArray("driver manager"));
        QCOMPARE(readFile(at(QStringLiteral("KR8_hot.ver"))), QByteArray("8.0.4"));
        QCOMPARE(readFile(at(QStringLiteral("modules/hot/folder.bin"))), QByteArray("hot folder"));
        QVERIFY(!QFileInfo::exists(at(QStringLiteral("KR8_dm.7z"))));
        QVERIFY(!QFileInfo::exists(at(QStringLiteral("KR8_hot.7z"))));
        QVERIFY(!QFileInfo::exists(at(QStringLiteral("sentinel.txt"))));
        QVERIFY(QFileInfo::exists(program()));
    }

    void brandedAndLinked()
    {
        QCOMPARE(readFile(bundle() + QStringLiteral("/Contents/PkgInfo")), QByteArray("APPLKRIF"));
        QCOMPARE(readFile(bundle() + QStringLiteral("/Contents/Resources/App.icns")), QByteArray("icon"));
        QCOMPARE(readFile(bundle() + QStringLiteral("/App.icns")), QByteArray("icon"));
        const QFileInfo link(home_ + QStringLiteral("/Desktop/Print Suite"));
        QVERIFY(link.isSymLink());
        QCOMPARE(link.symLinkTarget(), QFileInfo(bundle()).absoluteFilePath());
    }

    // The two modules of twoModules() put in place and a run that installs them: it ends with 0,
    // brands the bundle, makes the desktop link and touches nothing outside the installation.
    void installTwoModulesCleanly()
    {
        twoModules();
        remember();
        run();
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(exitCode_ == 0, output_.constData());
        modulesInstalled();
        brandedAndLinked();
        nothingOutside();
    }

private slots:
    void installsEverythingWithoutHelp_data()
    {
        QTest::addColumn<QString>("folderName");
        QTest::newRow("plain") << "Print Tools";
        QTest::newRow("shell characters") << "KR \"Tools\" $(touch PWNED) `touch BT` & Co";
        // The word that asks for the update manager, in a folder name, asks for nothing.
        QTest::newRow("under a Checkout folder") << "Checkout/Print Tools";
    }
    void installsEverythingWithoutHelp()
    {
        QFETCH(QString, folderName);
        layOut(folderName);
        installTwoModulesCleanly();
        if (QTest::currentTestFailed())
            return;
        for (const QString &name : {QStringLiteral("PWNED"), QStringLiteral("BT")}) {
            QVERIFY(!QFileInfo::exists(root_->filePath(name)));
            QVERIFY(!QFileInfo::exists(at(name)));
        }
    }

    // Folder names that 7za would read as wildcards or switches, and other odd ones. The sentinel
    // beside is named so that a wildcard in the installation's path matches it.
    void hostileFolders_data()
    {
        QTest::addColumn<QString>("folderName");
        QTest::addColumn<QString>("sentinelName");
        QTest::newRow("star") << "Suite*Pro"
                              << "SuiteXPro";
        QTest::newRow("question mark") << "Suite?Pro"
                                       << "SuiteXPro";
        QTest::newRow("star alone") << "*"
                                    << "sentinel";
        QTest::newRow("question mark alone") << "?"
                                             << "s";
        QTest::newRow("stars and question marks") << "*?*"
                                                  << "sentinel";
        QTest::newRow("brackets and braces") << "Suite [1] {2}"
                                             << "Suite 1 {2}";
        QTest::newRow("begins like a switch") << "-o.. -aoa -y"
                                              << "sentinel";
        QTest::newRow("begins like a list file") << "@modules"
                                                 << "modules";
        QTest::newRow("exclamation mark and percent") << "!Suite %1%"
                                                      << "sentinel";
        QTest::newRow("backslash") << "Suite\\Pro"
                                   << "sentinel";
        QTest::newRow("blanks around") << "  Suite Pro  "
                                       << "Suite Pro";
        QTest::newRow("letters beyond ASCII") << "Süite Prö 製品"
                                              << "sentinel";
        QTest::newRow("line end") << "Suite\nPro"
                                  << "sentinel";
    }
    void hostileFolders()
    {
        QFETCH(QString, folderName);
        QFETCH(QString, sentinelName);
        layOut(folderName, sentinelName);
        installTwoModulesCleanly();
    }

    // Packages that bring what the installation must not take on trust. All end installed (exit 0).
    void hostileContents_data()
    {
        QTest::addColumn<QString>("contents");
        // "**b.7z" and "?KR8_h.7z" are packages; to 7za they are also wildcards that match "ab.7z"
        // (a name of 5 characters) and ".KR8_h.7z" (a hidden name), which are no packages.
        QTest::newRow("package named with stars") << "stars";
        QTest::newRow("package named with a question mark") << "question mark";
        // A link in the branding folder back to "main_inf", which holds the branding folder itself.
        QTest::newRow("link loop in the branding folder") << "link loop";
        // The branding folder itself is a link to "main_inf", which holds the bundle.
        QTest::newRow("branding folder is a link above the bundle") << "branding link";
    }
    void hostileContents()
    {
        QFETCH(QString, contents);
        layOut(QStringLiteral("Print Tools"));
        twoModules();
        QStringList notPackages; // archives 7za could open that are no packages: they stay untouched
        if (contents == QLatin1String("stars")) {
            QVERIFY(archives::make7z(at(QStringLiteral("**b.7z")), {{"stars.txt", "stars"}}));
            QVERIFY(archives::make7z(at(QStringLiteral("ab.7z")), {{"ab.txt", "no package"}}));
            notPackages << QStringLiteral("ab.7z");
        } else if (contents == QLatin1String("question mark")) {
            QVERIFY(archives::make7z(at(QStringLiteral("?KR8_h.7z")), {{"question.txt", "question mark"}}));
            QVERIFY(archives::make7z(at(QStringLiteral(".KR8_h.7z")), {{"hidden.txt", "no package"}}));
            notPackages << QStringLiteral(".KR8_h.7z");
        } else {
            // 7za roots a link's absolute target in the output folder: "/main_inf" becomes the
            // installation's "main_inf".
            QTemporaryDir staging;
            QVERIFY(staging.isValid());
            const QString linkInArchive = contents == QLatin1String("link loop")
                                              ? QStringLiteral("main_inf/IconSC/loop")
                                              : QStringLiteral("main_inf/IconSC");
            QVERIFY(QDir(staging.path()).mkpath(QFileInfo(linkInArchive).path()));
            QVERIFY(QFile::link(QStringLiteral("/main_inf"), staging.filePath(linkInArchive)));
            if (contents == QLatin1String("branding link"))
                QVERIFY(QDir(at(QStringLiteral("main_inf/IconSC"))).removeRecursively());
            QProcess sevenZa;
            sevenZa.setWorkingDirectory(staging.path());
            sevenZa.start(QStringLiteral(SEVEN_ZA), {QStringLiteral("a"), QStringLiteral("-snl"), QStringLiteral("-bd"),
                                                     at(QStringLiteral("KR8_zlink.7z")), linkInArchive});
            QVERIFY(sevenZa.waitForFinished(60000) && sevenZa.exitCode() == 0);
        }
        QMap<QString, QByteArray> kept;
        for (const QString &name : std::as_const(notPackages))
            kept.insert(name, readFile(at(name)));
        remember();
        const qint64 bytesBefore = bytesUnder(inst_);

        run();
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(exitCode_ == 0, output_.constData());
        modulesInstalled();
        nothingOutside();
        // The installation grows by what the packages hold, a few bytes: nothing is copied round a loop.
        const qint64 growth = bytesUnder(inst_) - bytesBefore;
        QVERIFY2(growth < 1024 * 1024, qPrintable(QString::number(growth)));

        if (contents == QLatin1String("stars")) {
            QCOMPARE(readFile(at(QStringLiteral("stars.txt"))), QByteArray("stars"));
            QVERIFY(!QFileInfo::exists(at(QStringLiteral("**b.7z"))));
            QVERIFY(!QFileInfo::exists(at(QStringLiteral("ab.txt"))));
        } else if (contents == QLatin1String("question mark")) {
            QCOMPARE(readFile(at(QStringLiteral("question.txt"))), QByteArray("question mark"));
            QVERIFY(!QFileInfo::exists(at(QStringLiteral("?KR8_h.7z"))));
            QVERIFY(!QFileInfo::exists(at(QStringLiteral("hidden.txt"))));
        } else if (contents == QLatin1String("link loop")) {
            // The link went into the bundle as a link; everything else of the branding with it.
            brandedAndLinked();
            const QFileInfo copied(bundle() + QStringLiteral("/Contents/Resources/loop"));
            QVERIFY(copied.isSymLink());
            QCOMPARE(copied.symLinkTarget(), at(QStringLiteral("main_inf")));
        } else {
            // Branding from a folder that holds the bundle would copy the bundle into itself: none.
            QVERIFY(QFileInfo(at(QStringLiteral("main_inf/IconSC"))).isSymLink());
            QCOMPARE(readFile(bundle() + QStringLiteral("/Contents/PkgInfo")), QByteArray("APPL????"));
            QCOMPARE(QDir(bundle() + QStringLiteral("/Contents/Resources"))
                         .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                     QStringList());
            QVERIFY(!QFileInfo::exists(home_ + QStringLiteral("/Desktop/Print Suite")));
        }
        for (auto it = kept.cbegin(); it != kept.cend(); ++it)
            QCOMPARE(readFile(at(it.key())), it.value());
    }

    // Outcomes that are failures, run as the unattended update against a local server that offers
    // one module update: exit code 1, and only installed packages are gone.
    void failures_data()
    {
        QTest::addColumn<QString>("contents");
        QTest::addColumn<QString>("error");
        // The package replaces itself with the file of its own name while 7za extracts it; what then
        // lies under its name is not the package that was installed.
        QTest::newRow("package that holds a file of its own name") << "own name"
                                                                   << "holds a file of its own name";
        // Another installation run holds the folder.
        QTest::newRow("another run holds the folder") << "held"
                                                      << "Installation already running";
    }
    void failures()
    {
        QFETCH(QString, contents);
        QFETCH(QString, error);
        layOut(QStringLiteral("Print Tools"));
        QVERIFY(writeFile(at(QStringLiteral("KR8_dm.ver")), "12/05/17 - Build: 143\n"));
        QTemporaryDir staging;
        QVERIFY(staging.isValid());
        QVERIFY(archives::make7z(staging.filePath(QStringLiteral("update.7z")),
                                 {{"KR8_dm.ver", "03/12/26 - Build: 144\n"}}));
        const QByteArray update = readFile(staging.filePath(QStringLiteral("update.7z")));

        std::unique_ptr<QLockFile> otherRun;
        if (contents == QLatin1String("own name")) {
            QVERIFY(archives::make7z(at(QStringLiteral("KR8_self.7z")),
                                     {{"KR8_self.7z", "a file, no package"}, {"self.txt", "from the package"}}));
        } else {
            // This test process is the other run: it is alive, so its lock is no stale one.
            otherRun = std::make_unique<QLockFile>(at(QStringLiteral(".install_zr.lock")));
            QVERIFY(otherRun->tryLock(0));
        }
        remember();

        testsupport::RawHttpServer server;
        server.setHandler([&](testsupport::HttpExchange &exchange) {
            const QByteArray target = exchange.request().target;
            if (target.contains("status.asp"))
                exchange.respond(200, moduleUpdateReply(update));
            else if (target.endsWith("KR8_dm.7z"))
                exchange.respond(200, update);
            else
                exchange.respond(404, "not found");
        });
        run({QStringLiteral("check"), QStringLiteral("--unattended")},
            {{QStringLiteral("INSTALL_ZR_UPDATE_HOST"), QString::fromLatin1(server.hostAndPort())},
             {QStringLiteral("INSTALL_ZR_UPDATE_PUBLIC_KEY"), QString()}});
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(exitCode_ == 1, output_.constData());
        QVERIFY2(output_.contains(error.toUtf8()), output_.constData());
        nothingOutside();
        // Nothing is branded or linked after a failure.
        QCOMPARE(readFile(bundle() + QStringLiteral("/Contents/PkgInfo")), QByteArray("APPL????"));

        if (contents == QLatin1String("own name")) {
            // The update came first and is installed; what lies under the package's name stays.
            QCOMPARE(readFile(at(QStringLiteral("KR8_dm.ver"))), QByteArray("03/12/26 - Build: 144\n"));
            QVERIFY(!QFileInfo::exists(at(QStringLiteral("KR8_dm.ver.7z"))));
            QCOMPARE(readFile(at(QStringLiteral("self.txt"))), QByteArray("from the package"));
            QCOMPARE(readFile(at(QStringLiteral("KR8_self.7z"))), QByteArray("a file, no package"));
        } else {
            // Nothing is installed, the downloaded package stays for a later run.
            QCOMPARE(readFile(at(QStringLiteral("KR8_dm.ver"))), QByteArray("12/05/17 - Build: 143\n"));
            QCOMPARE(readFile(at(QStringLiteral("KR8_dm.ver.7z"))), update);
        }
    }
};

QTEST_GUILESS_MAIN(TestInstallZrProcess)
#include "tst_installzr_process.moc"
