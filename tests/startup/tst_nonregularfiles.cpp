// Special files where the programs expect a regular one: a FIFO, a link to a FIFO, a link to a
// device, a link to a socket. Each is treated as a file that cannot be read, with that file's own
// outcome, and nothing waits on it. A guard opens the FIFOs from the other side if the program
// under test still waits after a generous time, so a hang ends as a failed test.

#include "copyrules.h"
#include "destination.h"
#include "dispatch.h"
#include "finishing.h"
#include "globals.h"
#include "localisation.h"
#include "packagescan.h"
#include "settings.h"
#include "nonregularfiles.h"
#include "testsupport.h"
#include "textfile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using testsupport::readFile;
using testsupport::NonRegularKind;
using testsupport::writeFile;

Q_DECLARE_METATYPE(testsupport::NonRegularKind)

class TestNonRegularFiles : public QObject {
    Q_OBJECT

private slots:
    void init() { localisation::forgetReportedDatabaseProblem(); }

    void treatedAsUnreadable_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<NonRegularKind>("kind");
        const QList<QPair<const char *, NonRegularKind>> kinds = {{"FIFO", NonRegularKind::Fifo},
                                                               {"link to a FIFO", NonRegularKind::LinkToFifo},
                                                               {"link to a device", NonRegularKind::Device},
                                                               {"link to a socket", NonRegularKind::Socket}};
        for (const char *role : {"installof.txt", "title.txt", "language.sqlite", "language.sqlite-journal", "defp.ini",
                                 "setting", "file of the distribution", "branding item", "package"}) {
            for (const auto &kind : kinds)
                QTest::addRow("%s, %s", role, kind.first) << QString::fromLatin1(role) << kind.second;
        }
    }
    void treatedAsUnreadable()
    {
        QFETCH(QString, role);
        QFETCH(NonRegularKind, kind);
        if (kind == NonRegularKind::Device && !testsupport::canMakeDeviceNodes())
            QSKIP("making a device node needs the right to");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QDir inst(dir.filePath(QStringLiteral("inst")));
        QVERIFY(QDir().mkpath(inst.path()));
        AppPath = inst.path();
        testsupport::ScriptedDialogs dialogs;
        QStringList fifos;
        const auto plant = [&](const QString &path) { QVERIFY(testsupport::makeNonRegularFile(path, kind, &fifos)); };

        if (role == QLatin1String("installof.txt")) {
            plant(inst.filePath(role));
            testsupport::HangGuard guard(fifos);
            const dispatch::LaunchMarker marker = dispatch::takeLaunchMarker(inst.path());
            QVERIFY(!guard.released());
            // The update manager is still asked for; the marker is reported and taken away.
            QVERIFY(marker.present);
            QCOMPARE(marker.moduleName, QString());
            QCOMPARE(marker.problems.size(), 1);
            QVERIFY2(marker.problems.constFirst().startsWith("The launch marker could not be read"),
                     qPrintable(marker.problems.constFirst()));
            QVERIFY(!QFileInfo(inst.filePath(role)).isSymLink() && !QFileInfo::exists(inst.filePath(role)));
        } else if (role == QLatin1String("title.txt")) {
            QVERIFY(writeFile(inst.filePath(QStringLiteral("main_inf/kr_interface.app/Contents/PkgInfo")), "APPL"));
            plant(inst.filePath(QStringLiteral("main_inf/IconSC/title.txt")));
            const QString desktop = dir.filePath(QStringLiteral("Desktop"));
            QVERIFY(QDir().mkpath(desktop));
            testsupport::HangGuard guard(fifos);
            const installer::DesktopLinkPlan plan = installer::desktopLinkPlan(inst.path(), desktop);
            QVERIFY(!guard.released());
            // As without "title.txt": no link.
            QVERIFY(!plan.make);
            QCOMPARE(plan.reason, QStringLiteral("no title.txt"));
        } else if (role == QLatin1String("language.sqlite")) {
            plant(inst.filePath(role));
            testsupport::HangGuard guard(fifos);
            const QString shown = Scrivi(QStringLiteral("Attention"));
            QVERIFY(!guard.released());
            // As a database that cannot be opened: reported once, the text shown untranslated.
            QCOMPARE(shown, QStringLiteral("Attention"));
            QCOMPARE(dialogs.messages.size(), 1);
            QVERIFY2(dialogs.messages.constFirst().startsWith("The database couldn't be opened. Error: "),
                     qPrintable(dialogs.messages.constFirst()));
        } else if (role == QLatin1String("language.sqlite-journal")) {
            // Beside a good database, a journal of its name is not looked at: the product's
            // database is only read.
            QVERIFY(testsupport::makeDatabase(
                inst.filePath(QStringLiteral("language.sqlite")),
                testsupport::productLanguageSql() +
                    QStringLiteral("\nINSERT INTO Traduzioni VALUES ('', 'Attention', 'Attenzione');\n")));
            plant(inst.filePath(role));
            testsupport::HangGuard guard(fifos);
            const QString shown = Scrivi(QStringLiteral("Attention"));
            QVERIFY(!guard.released());
            QCOMPARE(shown, QStringLiteral("Attenzione"));
            QVERIFY(dialogs.messages.isEmpty());
        } else if (role == QLatin1String("defp.ini")) {
            plant(dir.filePath(role));
            testsupport::HangGuard guard(fifos);
            const QString custom = wizard::getnamecustom(dir.path());
            QVERIFY(!guard.released());
            // As without "defp.ini": the product's own folder name.
            QCOMPARE(custom, QString());
            QCOMPARE(wizard::productFolderName(custom), QStringLiteral("orncraft7i"));
        } else if (role == QLatin1String("setting")) {
            const QString file = inst.filePath(QStringLiteral("main_inf/settingslocal/data_set/proxy0"));
            plant(file);
            testsupport::HangGuard guard(fifos);
            const QString read = GetSetting(QStringLiteral("proxy0"), QStringLiteral("dflt"));
            // Saving puts a plain file in its place; the FIFO a link led to stays as it is.
            SaveSetting(QStringLiteral("proxy0"), QStringLiteral("proxy.example"));
            QVERIFY(!guard.released());
            QCOMPARE(read, QStringLiteral("dflt"));
            QVERIFY(QFileInfo(file).isFile() && !QFileInfo(file).isSymLink());
            QCOMPARE(GetSetting(QStringLiteral("proxy0"), QString()), QStringLiteral("proxy.example"));
            for (const QString &fifo : std::as_const(fifos)) {
                if (fifo != file)
                    QVERIFY(QFileInfo::exists(fifo) && !QFileInfo(fifo).isFile());
            }
        } else if (role == QLatin1String("file of the distribution")) {
            const QString data = dir.filePath(QStringLiteral("data"));
            QVERIFY(writeFile(data + QStringLiteral("/a.txt"), "a"));
            plant(data + QStringLiteral("/main_inf/b.txt"));
            const QString destination = dir.filePath(QStringLiteral("dest"));
            testsupport::HangGuard guard(fifos);
            const wizard::CopyResult failed = wizard::CopyFileorFolderR(data, destination);
            QVERIFY(!guard.released());
            // The copy stops there with the item and why, as for any file it cannot read.
            QVERIFY(failed);
            QCOMPARE(failed->path, data + QStringLiteral("/main_inf/b.txt"));
            QCOMPARE(failed->reason, QStringLiteral("Not a regular file"));
            QCOMPARE(readFile(destination + QStringLiteral("/data/a.txt")), QByteArray("a"));
            QVERIFY(!QFileInfo(destination + QStringLiteral("/data/main_inf/b.txt")).exists());
        } else if (role == QLatin1String("branding item")) {
            const QString bundle = inst.filePath(QStringLiteral("main_inf/kr_interface.app"));
            QVERIFY(writeFile(bundle + QStringLiteral("/Contents/Resources/App.icns"), "old icon"));
            QVERIFY(writeFile(inst.filePath(QStringLiteral("main_inf/IconSC/PkgInfo")), "APPLKRIF"));
            plant(inst.filePath(QStringLiteral("main_inf/IconSC/App.icns")));
            testsupport::HangGuard guard(fifos);
            const bool branded = installer::brandMainApplication(inst.path());
            QVERIFY(!guard.released());
            // The rest of the branding goes in.
            QVERIFY(branded);
            QCOMPARE(readFile(bundle + QStringLiteral("/Contents/PkgInfo")), QByteArray("APPLKRIF"));
            const QFileInfo item(inst.filePath(QStringLiteral("main_inf/IconSC/App.icns")));
            if (item.isSymLink()) {
                // A link goes in as a link to the same target, never opened.
                for (const QString &copy :
                     {QStringLiteral("/Contents/Resources/App.icns"), QStringLiteral("/App.icns")}) {
                    QVERIFY(QFileInfo(bundle + copy).isSymLink());
                    QCOMPARE(QFileInfo(bundle + copy).symLinkTarget(), item.symLinkTarget());
                }
            } else {
                // The FIFO itself is left out; what it would have replaced stays.
                QCOMPARE(readFile(bundle + QStringLiteral("/Contents/Resources/App.icns")), QByteArray("old icon"));
                QVERIFY(!QFileInfo::exists(bundle + QStringLiteral("/App.icns")));
            }
        } else if (role == QLatin1String("package")) {
            plant(inst.filePath(QStringLiteral("KR8_pipe.7z")));
            QVERIFY(writeFile(inst.filePath(QStringLiteral("KR8_real.7z")), "x"));
            // 7za would wait on it for ever: it is no package.
            QStringList names;
            for (const installer::Package &package : installer::scanPackages(inst.path()))
                names << package.name;
            QCOMPARE(names, QStringList{"KR8_real.7z"});
        } else {
            QFAIL("unknown role");
        }
    }

    // A link to a regular file is read like the file.
    void linksToRegularFilesAreRead()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(writeFile(dir.filePath(QStringLiteral("real.txt")), "Print Suite\nsecond\n"));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("real.txt")), dir.filePath(QStringLiteral("defp.ini"))));
        QCOMPARE(wizard::getnamecustom(dir.path()), QStringLiteral("Print Suite"));
        QCOMPARE(textfile::readFirstLine(dir.filePath(QStringLiteral("defp.ini"))),
                 std::optional<QString>(QStringLiteral("Print Suite")));
    }
};

QTEST_GUILESS_MAIN(TestNonRegularFiles)
#include "tst_nonregularfiles.moc"
