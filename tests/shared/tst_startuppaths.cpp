// Where the programs find their folders: the bundle folder, the "debug" rule, the wizard's folders.

#include "globals.h"
#include "platform.h"
#include "testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TestStartupPaths : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    void bundleFolderOfExecutable_data()
    {
        QTest::addColumn<QString>("executableDir");
        QTest::addColumn<QString>("bundleFolder");
        QTest::newRow("inside a bundle") << "/opt/Inst/install_zr.app/Contents/MacOS" << "/opt/Inst";
        QTest::newRow("bundle name in capitals") << "/opt/Inst/Setup.APP/Contents/MacOS" << "/opt/Inst";
        QTest::newRow("plain folder") << "/opt/Inst/bin" << "/opt/Inst/bin";
        QTest::newRow("MacOS without bundle") << "/opt/Inst/Contents/MacOS" << "/opt/Inst/Contents/MacOS";
    }
    void bundleFolderOfExecutable()
    {
        QFETCH(QString, executableDir);
        QFETCH(QString, bundleFolder);
        QCOMPARE(platform::bundleFolderOfExecutableDir(executableDir), bundleFolder);
    }

    void installerAppPath_data()
    {
        QTest::addColumn<QString>("bundleFolder");
        QTest::addColumn<QString>("appPath");
        QTest::newRow("ordinary installation") << "/Applications/orncraft7i" << "";
        QTest::newRow("debug build folder") << "/src/build/Debug" << "/src/build";
        QTest::newRow("DEBUG in a user name") << "/Users/DEBUGGER/Apps/kr" << "/Users/DEBUGGER/Apps";
        QTest::newRow("mixed case") << "/Volumes/deBuG disk/kr" << "/Volumes/deBuG disk";
    }
    void installerAppPath()
    {
        QFETCH(QString, bundleFolder);
        QFETCH(QString, appPath);
        QCOMPARE(globals::installerAppPathFor(bundleFolder), appPath);
    }

    void installerRuleSetsAppTempToAppPath()
    {
        const QString folder = dir_.filePath(QStringLiteral("Build-Debug"));
        platform::setBundleFolderForTesting(folder);
        globals::applyInstallerStartupRule();
        QCOMPARE(AppPath, dir_.path());
        QCOMPARE(AppTemp, AppPath);
        platform::setBundleFolderForTesting(dir_.filePath(QStringLiteral("inst")));
        globals::applyInstallerStartupRule();
        QCOMPARE(AppPath, QString());
        QCOMPARE(AppTemp, QString());
        QCOMPARE(globals::resolve(AppPath), dir_.filePath(QStringLiteral("inst")));
        platform::setBundleFolderForTesting(QString());
    }

    void wizardFolders_data()
    {
        QTest::addColumn<bool>("hasData");
        QTest::addColumn<bool>("hasBin");
        QTest::addColumn<QStringList>("messages");
        const QString noData = QStringLiteral("FATAL ERROR: Folder DATA not found!");
        const QString noBin = QStringLiteral("FATAL ERROR: Folder BIN not found!");
        QTest::newRow("both present") << true << true << QStringList();
        QTest::newRow("no data") << false << true << QStringList{noData};
        QTest::newRow("no bin") << true << false << QStringList{noBin};
        QTest::newRow("neither: data first") << false << false << QStringList{noData, noBin};
    }
    void wizardFolders()
    {
        QFETCH(bool, hasData);
        QFETCH(bool, hasBin);
        QFETCH(QStringList, messages);
        QTemporaryDir dist;
        if (hasData)
            QVERIFY(QDir(dist.path()).mkdir(QStringLiteral("data")));
        if (hasBin)
            QVERIFY(QDir(dist.path()).mkdir(QStringLiteral("bin")));
        const globals::WizardPaths paths = globals::wizardPathsFor(dist.path());
        QCOMPARE(paths.fatalMessages, messages);
        QCOMPARE(paths.dataPath, hasData ? QDir(dist.path()).filePath(QStringLiteral("data")) : QString());
        QCOMPARE(paths.appPath, hasBin ? QDir(dist.path()).filePath(QStringLiteral("bin")) : QString());
    }

    void wizardInDebugFolderUsesParent()
    {
        // A developer runs the wizard from build/Debug: data and bin lie one level up.
        QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("dist/data")));
        QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("dist/bin")));
        QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("dist/Debug")));
        platform::setBundleFolderForTesting(dir_.filePath(QStringLiteral("dist/Debug")));
        QVERIFY(globals::applyWizardStartupRule().isEmpty());
        QCOMPARE(DataPath, dir_.filePath(QStringLiteral("dist/data")));
        QCOMPARE(AppPath, dir_.filePath(QStringLiteral("dist/bin")));
        platform::setBundleFolderForTesting(QString());
    }

    void letterCaseOfTheVolume()
    {
        // The test machine's temporary folder lies on a case-sensitive volume.
        QVERIFY(testsupport::writeFile(dir_.filePath(QStringLiteral("Probe.txt")), "x"));
        QVERIFY(!platform::volumeIgnoresCase(dir_.filePath(QStringLiteral("Probe.txt"))));
        QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("123")));
        QVERIFY(!platform::volumeIgnoresCase(dir_.filePath(QStringLiteral("123"))));
        QVERIFY(QDir(dir_.filePath(QStringLiteral("123"))).isEmpty()); // asking writes nothing
        const QString mixed = dir_.filePath(QStringLiteral("Mixed/Case Name"));
        QVERIFY(QDir().mkpath(mixed));
        QCOMPARE(platform::lowerCaseWhereIgnored(mixed), mixed);
        QCOMPARE(platform::lowerCaseWhereIgnored(mixed + QStringLiteral("/Not There")), mixed + QStringLiteral("/Not There"));
        QVERIFY(!platform::volumeIgnoresCase(dir_.filePath(QStringLiteral("missing"))));
    }
};

QTEST_GUILESS_MAIN(TestStartupPaths)
#include "tst_startuppaths.moc"
