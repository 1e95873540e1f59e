// A whole update against the real update_server: builds published with its publish command, the
// status and the packages served by it on 127.0.0.1, the update manager driven in-process, and the
// installation window extracting the downloads with the real 7za.

#include "archives.h"
#include "gestione_driver.h"
#include "globals.h"
#include "install7z.h"
#include "platform.h"
#include "serverfixture.h"
#include "signature.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using testsupport::readFile;
using testsupport::writeFile;

class TestUpdateEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void updateFromTheServer()
    {
        QTemporaryDir work;
        const QDir inst(work.filePath("Lumaro WPs"));
        const QString repo = work.filePath("repo");
        QVERIFY(QDir().mkpath(inst.path()) && QDir().mkpath(repo));
        // The installation folder gets the real 7za, a language database and three .ver files.
        // KR8_conv has no build published, so it needs no update.
        QVERIFY(archives::put7za(inst.path()));
        QVERIFY(testsupport::makeDatabase(inst.filePath("language.sqlite"), testsupport::productLanguageSql()));
        QVERIFY(writeFile(inst.filePath("KR8_dm.ver"), "Lumaro driver manager\n12/05/17 - Build: 143\n"));
        QVERIFY(writeFile(inst.filePath("KR8_hf.ver"), "Lumaro hot folder\n21/09/17 - Build: 88\n"));
        QVERIFY(writeFile(inst.filePath("KR8_conv.ver"), "03/02/18 - Build: 212\n"));

        // The vendor publishes two newer builds; the hot folder's package has a blank in its name.
        const QList<QPair<QString, archives::Files>> builds = {
            {"KR8_dm.7z",
             {{"KR8_dm.ver", "Lumaro driver manager\n03/12/26 - Build: 144\n"},
              {"main_inf/modules/drivermanager/drivers.txt", "build 144"}}},
            {"Hot Folder.7z",
             {{"KR8_hf.ver", "Lumaro hot folder\n28/11/26 - Build: 90\n"},
              {"main_inf/modules/hotfolder/hotfolder.txt", "build 90"}}},
        };
        // Each package is built with make7z and published into repo by the server program's
        // publish command, using SEVEN_ZA. On failure, its standard error is shown.
        for (const auto &[name, files] : builds) {
            const QString package = work.filePath(name);
            QVERIFY(archives::make7z(package, files));
            const serverfixture::Finished published =
                serverfixture::runProgram({"publish", "--root", repo, "--7za", SEVEN_ZA, package});
            QVERIFY2(published.exitCode == 0, published.errors.constData());
        }
        serverfixture::RunningServer server;
        QVERIFY2(server.start(repo), qPrintable(server.failure));

        platform::setBundleFolderForTesting(inst.path());
        AppPath.clear();
        AppTemp.clear();
        Install7z *installer = Install7z::shared();
        QList<int> installerExits;
        // Both the installer and the window record their exit codes instead of ending the test
        // process.
        installer->setQuitAction([&](int code) { installerExits << code; });

        Gestione_driver window;
        window.SitoOrncraft = QStringLiteral("127.0.0.1:%1").arg(server.port());
        QList<int> exits;
        window.setQuitAction([&](int code) { exits << code; });
        // After downloading, the window hands over by showing the shared installer. The test then
        // waits for the installer's recorded exit code.
        window.setHandOver([] { Install7z::shared()->show(); });
        QVERIFY(window.Open());
        window.show();

        QCOMPARE(window.nummodule, 2);
        const QStringList verdicts{window.Testo[0]->text(), window.Testo[1]->text(), window.Testo[2]->text()};
        // The module without a published build shows "-". The two with newer builds show "Need
        // update!" and come already checked.
        QCOMPARE(verdicts, (QStringList{"-", "Need update!", "Need update!"}));
        QVERIFY(window.CheckBox1[1]->isChecked() && window.CheckBox1[2]->isChecked());

        // The window must not quit while the installer is visible. The installer has up to 30000
        // ms to extract and exit with 0.
        window.Tasto_MouseUp(0);
        QVERIFY(exits.isEmpty());
        QVERIFY(installer->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(installerExits, QList<int>{0}, 30000);
        // The bundle folder is reset, and the shared installer is hidden, once it has finished.
        platform::setBundleFolderForTesting(QString());
        installer->hide();

        QCOMPARE(readFile(inst.filePath("KR8_dm.ver")), QByteArray("Lumaro driver manager\n03/12/26 - Build: 144\n"));
        QCOMPARE(readFile(inst.filePath("KR8_hf.ver")), QByteArray("Lumaro hot folder\n28/11/26 - Build: 90\n"));
        QCOMPARE(readFile(inst.filePath("main_inf/modules/hotfolder/hotfolder.txt")), QByteArray("build 90"));
        // After extraction, no downloaded package or partial download may remain in the
        // installation folder.
        QCOMPARE(inst.entryList({"*.7z", "*.download"}, QDir::Files), QStringList());
        const QByteArray log = server.log();
        // The server log must show the package requested with its blank percent-encoded, and
        // answered with 200.
        QVERIFY(log.contains("/UtilityASP/download/tundraQ7i/KR8_hf/90/Hot%20Folder.7z 200"));
    }

    void driverCatalogueFromTheServer()
    {
        QTemporaryDir work;
        const QDir inst(work.filePath("inst"));
        const QString repo = work.filePath("repo");
        QVERIFY(testsupport::makeDatabase(inst.filePath("language.sqlite"), testsupport::productLanguageSql()));
        // The list holds three drivers from two makers. Its entries are fields separated by ";"
        // and ended by "##", and the first combo box must show two entries.
        QVERIFY(writeFile(repo + "/drivers/list.ini", "Print;P24;Plain;PRINT/P24-PLAIN.DRV;15/10/26;4 MB##"
                                                      "NovaPrint;P24;Canvas;NOVAPRINT/P24-CANVAS.DRV;01/12/26;9.8 MB##"
                                                      "Print;P24;Film;PRINT/P24-FILM.DRV;15/10/26;4.5 MB##"));
        // The vendor named the files in other letter cases than the list.
        QVERIFY(writeFile(repo + "/drivers/files/Print/p24-plain.drv", "plain paper driver"));
        // The downloaded files are still saved under the spelling the list gives, as the temp
        // paths checked below show.
        QVERIFY(writeFile(repo + "/drivers/files/NOVAPRINT/P24-CANVAS.DRV", "canvas driver"));
        serverfixture::RunningServer server;
        QVERIFY2(server.start(repo), qPrintable(server.failure));

        // Both paths point at inst, so the drivers land under its temp folder.
        AppPath = inst.path();
        AppTemp = AppPath;
        Gestione_driver window;
        window.SitoOrncraft = QStringLiteral("127.0.0.1:%1").arg(server.port());
        QList<int> exits;
        window.setQuitAction([&](int code) { exits << code; });
        // PushButton1 loads the catalogue from the server.
        window.PushButton1->click();
        QCOMPARE(window.ComboBox1->count(), 2);
        window.ComboBox1->setCurrentIndex(0);
        // Lower-case "p24" still lists all three entries, in list order.
        window.ComboBox2->setEditText("p24");
        QStringList media;
        for (int i = 0; i < window.Listbox1->topLevelItemCount(); ++i)
            media << window.Listbox1->topLevelItem(i)->text(1);
        QCOMPARE(media, (QStringList{"PLAIN", "CANVAS", "FILM"}));
        window.Listbox1->topLevelItem(0)->setCheckState(0, Qt::Checked);
        window.Listbox1->topLevelItem(1)->setCheckState(0, Qt::Checked);
        // Only the first two are checked, so PushButton2 downloads those two, leaves FILM alone,
        // and quits with 0.
        window.PushButton2->click();
        QCOMPARE(readFile(inst.filePath("temp/PRINT/P24-PLAIN.DRV")), QByteArray("plain paper driver"));
        QCOMPARE(readFile(inst.filePath("temp/NOVAPRINT/P24-CANVAS.DRV")), QByteArray("canvas driver"));
        QVERIFY(!QFileInfo::exists(inst.filePath("temp/PRINT/P24-FILM.DRV")));
        QCOMPARE(exits, QList<int>{0});
    }

    void unattendedUpdates_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("exitCode");
        // A package altered after publishing must give exit 1. A different trusted key, or a
        // stopped server, must give exit 2.
        QTest::newRow("signed update") << "" << 0;
        QTest::newRow("package changed after publishing") << "package" << 1;
        QTest::newRow("client trusts another key") << "key" << 2;
        QTest::newRow("server down") << "down" << 2;
    }
    void unattendedUpdates()
    {
        // install_zr itself, without a display, against update_server signing its replies.
        QFETCH(QString, fault);
        QFETCH(int, exitCode);
        QTemporaryDir work;
        const QDir inst(work.filePath("inst"));
        const QString repo = work.filePath("repo");
        // The copied program sits inside inst, and all the checks below look at inst's files.
        const QString program = inst.filePath("install_zr.app/Contents/MacOS/install_zr");
        QVERIFY(QDir().mkpath(QFileInfo(program).absolutePath()) && QDir().mkpath(repo));
        QVERIFY(QFile::copy(QStringLiteral(INSTALL_ZR_PROGRAM), program));
        // The copy needs owner execute permission to be started.
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(archives::put7za(inst.path()));
        QVERIFY(writeFile(inst.filePath("KR8_dm.ver"), "12/05/17 - Build: 143\n"));
        QVERIFY(writeFile(inst.filePath("KR8_hf.ver"), "21/09/17 - Build: 88\n"));

        const QString package = work.filePath("KR8_dm.7z");
        QVERIFY(archives::make7z(package, {{"KR8_dm.ver", "03/12/26 - Build: 144\n"}, {"dm.txt", "144"}}));
        QCOMPARE(serverfixture::runProgram({"publish", "--root", repo, "--7za", SEVEN_ZA, package}).exitCode, 0);
        if (fault == "package")
            QVERIFY(writeFile(repo + "/modules/KR8_dm/144/KR8_dm.7z", readFile(package) + "tail"));
        const QString secret = work.filePath("update.secret"), pub = work.filePath("update.pub");
        // keygen writes a key pair, and the server is started with the secret key so that it signs
        // its replies.
        QCOMPARE(serverfixture::runProgram({"keygen", "--secret", secret, "--public", pub}).exitCode, 0);
        serverfixture::RunningServer server;
        QVERIFY2(server.start(repo, {"--signing-key", secret}), qPrintable(server.failure));

        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Removing DISPLAY and QT_QPA_PLATFORM makes the program run without a display. HOME
        // points into the work folder.
        environment.remove("DISPLAY");
        environment.remove("QT_QPA_PLATFORM");
        environment.insert("HOME", work.path());
        environment.insert("INSTALL_ZR_UPDATE_HOST", QStringLiteral("127.0.0.1:%1").arg(server.port()));
        // The public key is the trimmed content of the pub file, or, in the "key" fault, a freshly
        // generated one that cannot verify the replies.
        environment.insert("INSTALL_ZR_UPDATE_PUBLIC_KEY",
                           fault == "key" ? updater::generateKeyPair().publicKey.toBase64() : readFile(pub).trimmed());
        if (fault == "down") {
            // In the "down" fault, the server is killed before the run, so its port refuses
            // connections.
            server.process().kill();
            QVERIFY(server.process().waitForFinished(5000));
        }
        run.setProcessEnvironment(environment);
        run.start(program, {"check", "--unattended"});
        QVERIFY(run.waitForFinished(60000));
        const QByteArray output = run.readAllStandardOutput(), errors = run.readAllStandardError();
        // The program must exit normally with the expected code. Its output and errors are shown
        // if it does not.
        QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == exitCode, (output + errors).constData());
        if (exitCode == 0) {
            QCOMPARE(readFile(inst.filePath("KR8_dm.ver")), QByteArray("03/12/26 - Build: 144\n"));
            QCOMPARE(readFile(inst.filePath("dm.txt")), QByteArray("144"));
            QVERIFY(output.contains("Updated."));
        } else {
            // A failed run leaves the old .ver content, extracts nothing, and writes to standard
            // error.
            QCOMPARE(readFile(inst.filePath("KR8_dm.ver")), QByteArray("12/05/17 - Build: 143\n"));
            QVERIFY(!QFileInfo::exists(inst.filePath("dm.txt")));
            QVERIFY(!errors.isEmpty());
        }
        QCOMPARE(inst.entryList({"*.7z", "*.download"}, QDir::Files), QStringList());
    }
};

QTEST_MAIN(TestUpdateEndToEnd)
#include "tst_update_e2e.moc"
