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
    // A folder ending in "<name>.app/Contents/MacOS" maps to the folder that holds the bundle, and
    // ".APP" in capitals matches as well. Other folders, "Contents/MacOS" without a bundle among
    // them, are returned unchanged.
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

    // databaseIn says where language.sqlite is placed. By these rows, the parent is taken only
    // when the path holds "debug" in any letter case, the parent has the database and the folder
    // itself does not. For example, "src/build/Debug" with the database in the parent gives the
    // parent, while "Apps/kr" gives an empty string.
    void installerAppPath_data()
    {
        QTest::addColumn<QString>("bundleFolder");
        QTest::addColumn<QString>("databaseIn"); // "own", "parent", "both" or "none"
        QTest::addColumn<bool>("parentTaken");
        QTest::newRow("ordinary installation") << "Applications/orncraft7i"
                                               << "own" << false;
        QTest::newRow("debug build folder, database in the parent") << "src/build/Debug"
                                                                    << "parent" << true;
        QTest::newRow("mixed case, database in the parent") << "Volumes/deBuG disk/kr"
                                                            << "parent" << true;
        QTest::newRow("DEBUG in a user name, installation complete") << "Users/DEBUGGER/Apps/kr"
                                                                     << "own" << false;
        QTest::newRow("Debugging folder holding its installation") << "Debugging/kr"
                                                                   << "own" << false;
        QTest::newRow("debug folder, database in both") << "Debugger/kr"
                                                        << "both" << false;
        QTest::newRow("debug folder, database nowhere") << "Debugger/kr"
                                                        << "none" << false;
        QTest::newRow("no debug, database only in the parent") << "Apps/kr"
                                                               << "parent" << false;
    }
    void installerAppPath()
    {
        QFETCH(QString, bundleFolder);
        QFETCH(QString, databaseIn);
        QFETCH(bool, parentTaken);
        // A fresh root for each row, so the database files of one row cannot affect another.
        QTemporaryDir root;
        const QString folder = root.filePath(bundleFolder);
        // The folder above the bundle folder, where a "parent" database is placed.
        const QString parent = QFileInfo(folder).absolutePath();
        QVERIFY(QDir().mkpath(folder));
        if (databaseIn == QLatin1String("own") || databaseIn == QLatin1String("both"))
            QVERIFY(testsupport::writeFile(folder + QStringLiteral("/language.sqlite"), ""));
        if (databaseIn == QLatin1String("parent") || databaseIn == QLatin1String("both"))
            QVERIFY(testsupport::writeFile(parent + QStringLiteral("/language.sqlite"), ""));
        // An empty string means the parent is not taken.
        QCOMPARE(globals::installerAppPathFor(folder), parentTaken ? parent : QString());
    }

    void installerRuleSetsAppTempToAppPath()
    {
        QVERIFY(testsupport::writeFile(dir_.filePath(QStringLiteral("language.sqlite")), ""));
        // A "Build-Debug" folder whose parent, dir_, holds language.sqlite: the conditions under
        // which the parent is taken.
        const QString folder = dir_.filePath(QStringLiteral("Build-Debug"));
        platform::setBundleFolderForTesting(folder);
        // The rule sets both AppPath and AppTemp to dir_.
        globals::applyInstallerStartupRule();
        QCOMPARE(AppPath, dir_.path());
        QCOMPARE(AppTemp, AppPath);
        // A bundle folder without "debug" in its path makes the rule leave both globals empty.
        platform::setBundleFolderForTesting(dir_.filePath(QStringLiteral("inst")));
        globals::applyInstallerStartupRule();
        QCOMPARE(AppPath, QString());
        QCOMPARE(AppTemp, QString());
        // An empty AppPath resolves to the bundle folder.
        QCOMPARE(globals::resolve(AppPath), dir_.filePath(QStringLiteral("inst")));
        // The testing override is cleared so that later tests do not inherit this bundle folder.
        platform::setBundleFolderForTesting(QString());
    }

    // Each missing folder adds its own fatal message. When both are missing, the DATA message
    // comes before the BIN message.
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
        // A fresh folder for each row, holding only the folders that row asks for.
        QTemporaryDir dist;
        if (hasData)
            QVERIFY(QDir(dist.path()).mkdir(QStringLiteral("data")));
        if (hasBin)
            QVERIFY(QDir(dist.path()).mkdir(QStringLiteral("bin")));
        const globals::WizardPaths paths = globals::wizardPathsFor(dist.path());
        QCOMPARE(paths.fatalMessages, messages);
        // A missing folder leaves its path empty rather than pointing at a folder that is not
        // there.
        QCOMPARE(paths.dataPath, hasData ? QDir(dist.path()).filePath(QStringLiteral("data")) : QString());
        QCOMPARE(paths.appPath, hasBin ? QDir(dist.path()).filePath(QStringLiteral("bin")) : QString());
    }

    // "base" is relative to the temporary root.
    void wizardInDebugFolder_data()
    {
        QTest::addColumn<QString>("bundleFolder");
        QTest::addColumn<QString>("base"); // where data and bin are found
        // A developer runs the wizard from build/Debug: data and bin lie one level up.
        QTest::newRow("build folder without data") << "dist/Debug"
                                                   << "dist";
        // A distribution copied into a folder that happens to hold the word keeps its own folders.
        QTest::newRow("distribution in a Debugger folder") << "Debugger/dist"
                                                           << "Debugger/dist";
    }
    void wizardInDebugFolder()
    {
        QFETCH(QString, bundleFolder);
        QFETCH(QString, base);
        QTemporaryDir root;
        // Both "data"/"bin" pairs are created, one in base and one in the bundle folder's parent.
        // In the first row these are the same folders. In the second row the parent, "Debugger",
        // holds decoys that must not be chosen.
        QVERIFY(QDir(root.path()).mkpath(bundleFolder));
        QVERIFY(QDir(root.path()).mkpath(base + QStringLiteral("/data")));
        QVERIFY(QDir(root.path()).mkpath(base + QStringLiteral("/bin")));
        // The parent of the bundle folder holds folders of those names too.
        QVERIFY(QDir(root.path()).mkpath(QFileInfo(bundleFolder).path() + QStringLiteral("/data")));
        QVERIFY(QDir(root.path()).mkpath(QFileInfo(bundleFolder).path() + QStringLiteral("/bin")));
        platform::setBundleFolderForTesting(root.filePath(bundleFolder));
        // An empty list means no fatal message, as in wizardFolders.
        QVERIFY(globals::applyWizardStartupRule().isEmpty());
        // The override is cleared before the comparisons, because a failing QCOMPARE returns at
        // once and would otherwise leave it set.
        platform::setBundleFolderForTesting(QString());
        // The rule stores its choice in the DataPath and AppPath globals.
        QCOMPARE(DataPath, root.filePath(base + QStringLiteral("/data")));
        QCOMPARE(AppPath, root.filePath(base + QStringLiteral("/bin")));
    }

    void letterCaseOfTheVolume()
    {
        // The test machine's temporary folder lies on a case-sensitive volume.
        QVERIFY(testsupport::writeFile(dir_.filePath(QStringLiteral("Probe.txt")), "x"));
        // A regular file is asked about.
        QVERIFY(!platform::volumeIgnoresCase(dir_.filePath(QStringLiteral("Probe.txt"))));
        QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("123")));
        // A folder whose name has no letters.
        QVERIFY(!platform::volumeIgnoresCase(dir_.filePath(QStringLiteral("123"))));
        // The folder is still empty after the question, so the check wrote nothing into it.
        QVERIFY(QDir(dir_.filePath(QStringLiteral("123"))).isEmpty()); // asking writes nothing
        const QString mixed = dir_.filePath(QStringLiteral("Mixed/Case Name"));
        QVERIFY(QDir().mkpath(mixed));
        // On a case-sensitive volume the mixed-case path comes back unchanged, including when its
        // last part does not exist.
        QCOMPARE(platform::lowerCaseWhereIgnored(mixed), mixed);
        QCOMPARE(platform::lowerCaseWhereIgnored(mixed + QStringLiteral("/Not There")), mixed + QStringLiteral("/Not There"));
        // A path that does not exist is reported as not ignoring case.
        QVERIFY(!platform::volumeIgnoresCase(dir_.filePath(QStringLiteral("missing"))));
    }
};

// A core application only.
QTEST_GUILESS_MAIN(TestStartupPaths)
#include "tst_startuppaths.moc"
