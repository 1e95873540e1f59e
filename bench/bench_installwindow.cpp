// What the installation window costs besides 7za: one tick of its animation and one package's
// step of progress, each with the repaint it causes. Offscreen, so only our own drawing is timed.
// Run: QT_QPA_PLATFORM=offscreen build/bench/bench_installwindow [-callgrind]

#include "canvas.h"
#include "install7z.h"
#include "listlabel.h"
#include "progress.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QPaintEvent>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

// Counts the paint events of the objects it watches.
class PaintCount : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Nanoseconds this thread has run, as the scheduler counts them.
double runNs()
{
    QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    return stat.readAll().split(' ').value(0).toDouble();
}

class BenchInstallWindow : public QObject {
    Q_OBJECT

    Install7z *window_ = nullptr;
    QStringList names_;

private slots:
    void initTestCase()
    {
        window_ = new Install7z;
        window_->Timer1->blockSignals(true); // no installation run: the steps are driven from here
        window_->Timer2->stop();
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_));
        for (int i = 0; i < 1000; ++i)
            names_ << QStringLiteral("KR8_module%1.7z").arg(i, 4, 10, QLatin1Char('0'));
    }

    void animationTick()
    {
        PaintCount count;
        window_->Canvas1->installEventFilter(&count);
        window_->Timer2_Action();
        QCoreApplication::processEvents();
        QVERIFY(count.paints > 0); // what is timed below includes the repaint
        QBENCHMARK
        {
            // From 0 on, as after each package: the percentage changes on every tick.
            if (window_->proggNN >= 40)
                window_->proggNN = 0;
            window_->Timer2_Action();
            QCoreApplication::processEvents();
        }
    }

    void packageStep()
    {
        QString text;
        int j = 0;
        PaintCount count;
        window_->installEventFilter(&count);
        QBENCHMARK
        {
            j = j % int(names_.size()) + 1;
            installer::advanceModuleList(text, names_, j);
            window_->CopiaXT1->setText(text);
            window_->Titolo->setText(installer::progressTitle(j, int(names_.size())));
            window_->progressPIC->setBackdrop(drawnProgressBar(j, int(names_.size())));
            QCoreApplication::processEvents();
        }
        QVERIFY(count.paints > 0);
    }

    // The animation as it runs: its own timer for a few seconds, and the processor time it took.
    void animationOverSeconds()
    {
        window_->proggNN = 0;
        const double runBefore = runNs();
        rusage before{};
        ::getrusage(RUSAGE_SELF, &before);
        window_->Timer2->start();
        // A plain event loop, as the window waits during a run (QTest::qWait would wake every 10 ms).
        QEventLoop loop;
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        window_->Timer2->stop();
        rusage after{};
        ::getrusage(RUSAGE_SELF, &after);
        const double run = (runNs() - runBefore) / 1e6;
        const auto ms = [](const timeval &t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
        const double used = ms(after.ru_utime) + ms(after.ru_stime) - ms(before.ru_utime) - ms(before.ru_stime);
        qInfo("animation for 5 s: %.1f ms of processor time (%.2f %% of a core), %.1f ms of it on the main thread",
              used, used / 50, run);
    }

    void cleanupTestCase() { delete window_; }
};

QTEST_MAIN(BenchInstallWindow)
#include "bench_installwindow.moc"
