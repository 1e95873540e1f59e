// The platform layer: special folders, opening with the system, and waits on the event loop.

#include "platform.h"
#include "wait.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QProcess>
#include <QTimer>

// Tests the platform helpers and the wait helpers, which run the event loop until time passes, a
// condition holds or the application quits.
class TestPlatform : public QObject {
    Q_OBJECT

private slots:
    // Each folder is HOME joined with a fixed name, and the old HOME is put back afterwards.
    void specialFolders()
    {
        QTemporaryDir home;
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        QCOMPARE(platform::applicationsFolder(), home.filePath(QStringLiteral("Applications")));
        QCOMPARE(platform::desktopFolder(), home.filePath(QStringLiteral("Desktop")));
        QCOMPARE(platform::documentsFolder(), home.filePath(QStringLiteral("Documents")));
        qputenv("HOME", oldHome);
    }

    // Documents and folders reach the open handler, while paths ending in .app, in any letter
    // case, do not.
    void openWithSystem_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("opened");
        QTest::newRow("document") << "/dist/EULALumaro_it.rtf" << true;
        QTest::newRow("folder") << "/dist/data" << true;
        // Where the system has no bundles, opening one would have to start its program a second time.
        QTest::newRow("application bundle") << "/inst/install_zr.app" << false;
        QTest::newRow("bundle in capitals") << "/inst/Install_ZR.APP" << false;
    }
    void openWithSystem()
    {
        QFETCH(QString, path);
        QFETCH(bool, opened);
        QStringList asked;
        // The handler records paths instead of opening them, and it is reset to empty right after
        // the call.
        platform::setOpenHandlerForTesting([&asked](const QString &p) { asked << p; });
        platform::openWithSystem(path);
        platform::setOpenHandlerForTesting({});
        QCOMPARE(asked, opened ? QStringList{path} : QStringList());
    }

    void runEventLoopForDeliversTimers()
    {
        bool fired = false;
        QTimer::singleShot(20, this, [&fired] { fired = true; });
        // A wait of 0 ms does not deliver a 20 ms timer, while a wait of 300 ms does.
        wait::runEventLoopFor(0);
        QVERIFY(!fired);
        wait::runEventLoopFor(300);
        QVERIFY(fired);
    }

    void untilWakesOnSignal()
    {
        QTimer source;
        source.setInterval(10);
        int ticks = 0;
        connect(&source, &QTimer::timeout, this, [&ticks] { ++ticks; });
        source.start();
        // The condition is checked again on each timeout, and the wait returns once three ticks
        // have happened.
        wait::Until().wakeOn(&source, &QTimer::timeout).run([&ticks] { return ticks >= 3; });
        QVERIFY(ticks >= 3);
    }

    void untilReturnsAtOnceWhenDone()
    {
        QTimer never;
        // The condition is already true and the timer never starts, so run must return without
        // waiting for a signal.
        wait::Until().wakeOn(&never, &QTimer::timeout).run([] { return true; });
    }

    void untilPollsWithoutSignal()
    {
        int checks = 0;
        // The condition is checked every 5 ms and first holds on the fourth check, so exactly four
        // checks mean the wait stops as soon as it holds.
        wait::Until().pollEvery(5).run([&checks] { return ++checks == 4; });
        QCOMPARE(checks, 4);
    }

    // Must stay the last test: once the application is told to quit, no event loop runs again.
    void waitsEndWhenTheApplicationQuits()
    {
        QProcess sleeper;
        sleeper.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(sleeper.waitForStarted());
        // The application is told to quit after 50 ms, while the sleeper still has about 30
        // seconds to run.
        QTimer::singleShot(50, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
        const bool done = wait::Until()
                              .wakeOn(&sleeper, &QProcess::finished)
                              .run([&sleeper] { return sleeper.state() == QProcess::NotRunning; });
        // The wait returns false because the quit ended it before the process finished.
        QVERIFY(!done);
        QVERIFY(wait::applicationQuitting());
        QCOMPARE(sleeper.state(), QProcess::Running);
        // Once the application is quitting, every later wait returns at once.
        wait::runEventLoopFor(60000); // returns at once
        // Kills the process and collects it so it does not outlive the test.
        sleeper.kill();
        sleeper.waitForFinished(5000);
    }
};

// QTEST_GUILESS_MAIN is enough because this file builds no widgets.
QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
