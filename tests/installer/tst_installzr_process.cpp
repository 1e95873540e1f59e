// install_zr as the setup leaves it: started without arguments in a real installation folder, it
// installs every package, deletes them, brands the main application, links it on the desktop
// and ends with exit code 0, with nobody at the keyboard.

#include "archives.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

using testsupport::readFile;
using testsupport::writeFile;

class TestInstallZrProcess : public QObject {
    Q_OBJECT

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
        QTemporaryDir root(QDir::tempPath() + QStringLiteral("/inst-XXXXXX"));
        QVERIFY(root.isValid());
        const QDir inst(root.filePath(folderName));
        QVERIFY(QDir().mkpath(inst.path()));

        // The program as a bundle in the installation folder, with its extractor and database.
        const QString program = inst.filePath(QStringLiteral("install_zr.app/Contents/MacOS/install_zr"));
        QVERIFY(QDir().mkpath(QFileInfo(program).path()));
        QVERIFY(QFile::copy(QStringLiteral(INSTALL_ZR_PROGRAM), program));
        QVERIFY(QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner));
        QVERIFY(archives::put7za(inst.path()));
        QVERIFY(QFile::copy(QStringLiteral(LANGUAGE_DB), inst.filePath(QStringLiteral("language.sqlite"))));

        QVERIFY(archives::make7z(inst.filePath(QStringLiteral("KR8_dm.7z")),
                                 {{"KR8_dm.ver", "8.2.1"}, {"modules/dm/driver.bin", "driver manager"}}));
        QVERIFY(archives::make7z(inst.filePath(QStringLiteral("KR8_hot.7z")),
                                 {{"KR8_hot.ver", "8.0.4"}, {"modules/hot/folder.bin", "hot folder"}}));

        const QString bundle = inst.filePath(QStringLiteral("main_inf/kr_interface.app"));
        QVERIFY(writeFile(bundle + QStringLiteral("/Contents/PkgInfo"), "APPL????"));
        QVERIFY(writeFile(bundle + QStringLiteral("/Contents/MacOS/kr_interface"), "program"));
        QVERIFY(QDir().mkpath(bundle + QStringLiteral("/Contents/Resources")));
        QVERIFY(writeFile(inst.filePath(QStringLiteral("main_inf/IconSC/App.icns")), "icon"));
        QVERIFY(writeFile(inst.filePath(QStringLiteral("main_inf/IconSC/PkgInfo")), "APPLKRIF"));
        QVERIFY(writeFile(inst.filePath(QStringLiteral("main_inf/IconSC/title.txt")), "Print Suite\n"));

        const QString home = root.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(home + QStringLiteral("/Desktop")));

        QProcess installZr;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        installZr.setProcessEnvironment(environment);
        installZr.setWorkingDirectory(root.path());
        installZr.setProcessChannelMode(QProcess::MergedChannels);
        installZr.start(program, QStringList());
        QVERIFY2(installZr.waitForFinished(120000), "install_zr did not end");
        const QByteArray output = installZr.readAll();
        QVERIFY2(installZr.exitStatus() == QProcess::NormalExit && installZr.exitCode() == 0, output.constData());

        // Every package installed and deleted.
        QCOMPARE(readFile(inst.filePath(QStringLiteral("KR8_dm.ver"))), QByteArray("8.2.1"));
        QCOMPARE(readFile(inst.filePath(QStringLiteral("modules/dm/driver.bin"))), QByteArray("driver manager"));
        QCOMPARE(readFile(inst.filePath(QStringLiteral("KR8_hot.ver"))), QByteArray("8.0.4"));
        QCOMPARE(readFile(inst.filePath(QStringLiteral("modules/hot/folder.bin"))), QByteArray("hot folder"));
        QVERIFY(!QFileInfo::exists(inst.filePath(QStringLiteral("KR8_dm.7z"))));
        QVERIFY(!QFileInfo::exists(inst.filePath(QStringLiteral("KR8_hot.7z"))));
        QVERIFY(QFileInfo::exists(program));

        // Branded and linked.
        QCOMPARE(readFile(bundle + QStringLiteral("/Contents/PkgInfo")), QByteArray("APPLKRIF"));
        QCOMPARE(readFile(bundle + QStringLiteral("/Contents/Resources/App.icns")), QByteArray("icon"));
        QCOMPARE(readFile(bundle + QStringLiteral("/App.icns")), QByteArray("icon"));
        const QFileInfo link(home + QStringLiteral("/Desktop/Print Suite"));
        QVERIFY(link.isSymLink());
        QCOMPARE(link.symLinkTarget(), QFileInfo(bundle).absoluteFilePath());

        for (const QString &name : {QStringLiteral("PWNED"), QStringLiteral("BT")}) {
            QVERIFY(!QFileInfo::exists(root.filePath(name)));
            QVERIFY(!QFileInfo::exists(inst.filePath(name)));
        }
    }
};

QTEST_GUILESS_MAIN(TestInstallZrProcess)
#include "tst_installzr_process.moc"
