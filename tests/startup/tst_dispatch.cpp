// How install_zr chooses its window: the command line, the launch marker, and the start-up itself.

#include "app.h"
#include "dispatch.h"
#include "gestione_driver.h"
#include "globals.h"
#include "install7z.h"
#include "platform.h"
#include "testsupport.h"
#include "textfile.h"

#include <QDir>
#include <QFileInfo>
#include <QHttpServer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <unistd.h>

using testsupport::ScriptedDialogs;

class TestDispatch : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // A local HTTP server that stands in as the update server for the windows opened during these
    // tests.
    QHttpServer updateServer_;
    // The launch marker lies in dir_, which init makes the bundle folder.
    QString markerPath() const { return dir_.filePath(QStringLiteral("installof.txt")); }

private slots:
    void initTestCase()
    {
        // The update manager asks its server as it opens: this one knows no module.
        updateServer_.route(QStringLiteral("/UtilityASP/download/tundraQ7i/status.asp"),
                            [] { return QStringLiteral("__"); });
        // Port 0 lets the system choose a free port. listen returns 0 on failure, which the next
        // check catches.
        const quint16 port = updateServer_.listen(QHostAddress::LocalHost, 0);
        QVERIFY(port != 0);
        // The update host is set before any window is opened.
        qputenv("INSTALL_ZR_UPDATE_HOST", "127.0.0.1:" + QByteArray::number(port));
    }

    void init()
    {
        QVERIFY(dir_.isValid());
        // Each test starts with dir_ as the bundle folder, so the marker is looked for there.
        platform::setBundleFolderForTesting(dir_.path());
        QFile::remove(markerPath());
        // A marker left by an earlier test may be a file or a folder, so both removals are tried.
        QDir(markerPath()).removeRecursively();
    }

    void cleanup()
    {
        // Only the choice of window is tested here: the installation run must not start.
        Install7z::shared()->Timer1->stop();
        // The shared windows outlive each test. Hiding them keeps the next isVisible check from
        // seeing a window shown earlier.
        Install7z::shared()->hide();
        Gestione_driver::shared()->hide();
        platform::setBundleFolderForTesting(QString());
    }

    // Per these rows, "check" anywhere inside an argument after the program path chooses the
    // update manager, in any letter case. Text in the program path itself does not count, and
    // neither does the word split across two arguments.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("updateManager");
        const QString program = QStringLiteral("/Applications/orncraft7i/install_zr.app/Contents/MacOS/install_zr");
        QTest::newRow("no arguments") << QStringList{program} << false;
        QTest::newRow("check") << QStringList{program, "check"} << true;
        QTest::newRow("upper case") << QStringList{program, "CHECK"} << true;
        QTest::newRow("mixed case inside a longer argument") << QStringList{program, "--reCheckNow"} << true;
        QTest::newRow("split over arguments does not count") << QStringList{program, "ch", "eck"} << false;
        QTest::newRow("other arguments") << QStringList{program, "-install", "KR8_dm"} << false;
        // An installation under a folder that holds the word still installs.
        QTest::newRow("in the program's own path only")
            << QStringList{"/Users/x/Checkout/orn/install_zr.app/Contents/MacOS/install_zr"} << false;
        QTest::newRow("relative path through a check folder") << QStringList{"./CHECKS/install_zr"} << false;
        QTest::newRow("check folder and check argument")
            << QStringList{"/Users/x/Checkout/orn/install_zr", "check"} << true;
    }
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, updateManager);
        QCOMPARE(dispatch::asksForUpdateManager(arguments, false), updateManager);

        // The same choice made by the start-up, window and all.
        App app;
        // opened returns the window that the start-up showed.
        QWidget *shown = app.opened(arguments);
        QCOMPARE(shown == Gestione_driver::shared(), updateManager);
        QCOMPARE(shown == Install7z::shared(), !updateManager);
        QVERIFY(shown->isVisible());
        // lineacomando holds the command line in lower case.
        QCOMPARE(app.lineacomando, dispatch::commandLineOf(arguments).toLower());
        // Without a marker there is no module to install.
        QCOMPARE(app.InstallINTERNET, QString());
        QCOMPARE(App::instance(), &app);
    }

    // The module name is the marker's first line, ended by LF, CR or CR LF. An empty first line or
    // an empty file gives an empty name, yet the update manager is still chosen.
    void marker_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("module");
        QTest::newRow("one line") << QByteArray("KR8_dm\n") << "KR8_dm";
        QTest::newRow("several lines, CR LF") << QByteArray("KR8_hf\r\nsecond\r\n") << "KR8_hf";
        QTest::newRow("CR only") << QByteArray("KR8_pe\rsecond") << "KR8_pe";
        QTest::newRow("no line end") << QByteArray("KR8_x") << "KR8_x";
        QTest::newRow("empty first line") << QByteArray("\nKR8_dm\n") << "";
        QTest::newRow("empty file") << QByteArray() << "";
    }
    void marker()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, module);
        QVERIFY(testsupport::writeFile(markerPath(), content));
        ScriptedDialogs dialogs;
        App app;
        // The program path holds no "check", so only the marker can choose the update manager.
        QWidget *shown = app.opened({QStringLiteral("/opt/kr/install_zr.app/Contents/MacOS/install_zr")});
        QCOMPARE(shown, static_cast<QWidget *>(Gestione_driver::shared()));
        QCOMPARE(app.InstallINTERNET, module);
        // With a marker present, lineacomando begins with "check".
        QVERIFY(app.lineacomando.startsWith(QStringLiteral("check")));
        // The marker is deleted once read, without any message.
        QVERIFY(!QFileInfo::exists(markerPath()));
        QVERIFY(dialogs.messages.isEmpty());

        // The marker is used once: the next start installs.
        shown->hide();
        App next;
        QCOMPARE(next.opened({QStringLiteral("/opt/kr/install_zr")}), static_cast<QWidget *>(Install7z::shared()));
    }

    void markerInTheDebugParentFolder()
    {
        // A developer's build: the program lies in a "Debug" folder, the marker and the database in
        // its parent.
        QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral("Debug")));
        const QString database = dir_.filePath(QStringLiteral("language.sqlite"));
        // A real database is made because the debug rule takes the parent only when
        // language.sqlite is there.
        QVERIFY(testsupport::makeDatabase(database, testsupport::productLanguageSql()));
        platform::setBundleFolderForTesting(dir_.filePath(QStringLiteral("Debug")));
        QVERIFY(testsupport::writeFile(markerPath(), "KR8_dm"));
        App app;
        QCOMPARE(app.opened({QStringLiteral("x")}), static_cast<QWidget *>(Gestione_driver::shared()));
        QCOMPARE(app.InstallINTERNET, QStringLiteral("KR8_dm"));
        // The debug rule moved AppPath to the parent, which is where the marker was found.
        QCOMPARE(AppPath, dir_.path());
        QCOMPARE(AppTemp, AppPath);
        // Removed so that later tests start without a database in dir_.
        QFile::remove(database);
    }

    void markerThatIsAFolderIsReportedAndKept()
    {
        // A folder with content cannot be read as a file or removed as one.
        QVERIFY(QDir().mkpath(markerPath() + QStringLiteral("/inside")));
        ScriptedDialogs dialogs;
        App app;
        QCOMPARE(app.opened({QStringLiteral("x")}), static_cast<QWidget *>(Gestione_driver::shared()));
        QCOMPARE(app.InstallINTERNET, QString());
        // Two messages, one for reading and one for deleting, in that order, yet the update
        // manager is still chosen with no module.
        QCOMPARE(dialogs.messages.size(), 2);
        QVERIFY(dialogs.messages[0].startsWith(QStringLiteral("The launch marker could not be read: ")));
        QVERIFY(dialogs.messages[1].startsWith(QStringLiteral("The launch marker could not be deleted: ")));
        QVERIFY(QFileInfo(markerPath() + QStringLiteral("/inside")).isDir());
    }

    void markerThatCannotBeDeleted()
    {
        // The folder is made read-only; for root, whom permissions do not stop, it is made immutable.
        QVERIFY(testsupport::writeFile(markerPath(), "KR8_dm\n"));
        // The effective user is checked because root is not stopped by permissions.
        const bool root = ::geteuid() == 0;
        auto lock = [this, root](bool on) {
            if (root)
                return QProcess::execute(QStringLiteral("chattr"),
                                         {on ? QStringLiteral("+i") : QStringLiteral("-i"), dir_.path()}) == 0;
            // Without write permission on the folder, no entry in it can be deleted.
            return QFile::setPermissions(dir_.path(), on ? QFile::ReadOwner | QFile::ExeOwner
                                                         : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        };
        if (!lock(true))
            QSKIP("this volume cannot make a folder undeletable");
        ScriptedDialogs dialogs;
        App app;
        QWidget *shown = app.opened({QStringLiteral("x")});
        // Unlocked before any check, because a failing QCOMPARE returns at once and would leave
        // dir_ locked for the tests that follow and for its own removal.
        lock(false);
        QCOMPARE(shown, static_cast<QWidget *>(Gestione_driver::shared()));
        // The module is still read, and the only message is about deleting.
        QCOMPARE(app.InstallINTERNET, QStringLiteral("KR8_dm"));
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY(dialogs.messages[0].startsWith(QStringLiteral("The launch marker could not be deleted: ")));
        QVERIFY(QFileInfo::exists(markerPath()));
    }

    void windowFrames()
    {
        Gestione_driver *update = Gestione_driver::shared();
        QCOMPARE(update->windowTitle(), QStringLiteral("Module Update"));
        QCOMPARE(update->size(), QSize(898, 534));
        // Equal minimum and maximum sizes keep the window from being resized.
        QCOMPARE(update->minimumSize(), update->maximumSize());
        QCOMPARE(update->palette().color(QPalette::Window), QColor(71, 71, 71));
        QVERIFY(update->windowFlags() & Qt::WindowCloseButtonHint);
        // The update window has a close button but neither a minimize nor a maximize button.
        QVERIFY(!(update->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));

        Install7z *install = Install7z::shared();
        QCOMPARE(install->windowTitle(), QStringLiteral("Install"));
        QCOMPARE(install->size(), QSize(656, 466));
        QCOMPARE(install->palette().color(QPalette::Window), QColor(71, 71, 71));
        // The install window has no frame.
        QVERIFY(install->windowFlags() & Qt::FramelessWindowHint);
    }

    void hugeMarkerIsReadOnlyAsFarAsItsFirstLine()
    {
        // 64 MiB without a line end: only a bounded prefix is read, and the marker still goes.
        {
            // The file is written in a block of its own so that it is closed, and its data
            // flushed, before the marker is taken.
            QFile marker(markerPath());
            QVERIFY(marker.open(QIODevice::WriteOnly));
            // 64 blocks of 1 MiB each, with no line end.
            const QByteArray block(1024 * 1024, 'm');
            for (int i = 0; i < 64; ++i)
                QCOMPARE(marker.write(block), qint64(block.size()));
        }
        // The marker is taken directly, without opening a window.
        const dispatch::LaunchMarker taken = dispatch::takeLaunchMarker(dir_.path());
        QVERIFY(taken.present);
        QVERIFY(taken.problems.isEmpty());
        // Exactly kLongestFirstLine characters are read, the same bound as for settings.
        QCOMPARE(taken.moduleName, QString(textfile::kLongestFirstLine, QLatin1Char('m')));
        QVERIFY(!QFileInfo::exists(markerPath()));
    }

    void danglingLinkMarkerIsTakenAway()
    {
        // A marker that is a link to nothing cannot be read, but it is removed like any marker.
        QVERIFY(QFile::link(dir_.filePath(QStringLiteral("nowhere")), markerPath()));
        const dispatch::LaunchMarker taken = dispatch::takeLaunchMarker(dir_.path());
        QVERIFY(taken.present);
        QCOMPARE(taken.problems.size(), 1);
        // exists() follows links and reports false for a dangling one, so isSymLink is what shows
        // that the link itself is gone.
        QVERIFY(!QFileInfo(markerPath()).isSymLink());
    }
};

// A full application object, because these tests create windows.
QTEST_MAIN(TestDispatch)
#include "tst_dispatch.moc"
