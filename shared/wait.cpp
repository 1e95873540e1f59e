/*
 * Blocking waits built on nested QEventLoop runs, so callers wait for a timer, signals or a
 * process while events are still handled. runLoop sets the shared quitSeen flag once a nested loop
 * returns -1. From then on Until::run returns false instead of looping, and applicationQuitting
 * reports the flag.
 */
#include "wait.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>

namespace wait {

namespace {
// An event loop started after QCoreApplication::exit() returns -1 at once without handling events.
bool quitSeen = false;

void runLoop(QEventLoop &loop)
{
    if (loop.exec() == -1)
        quitSeen = true;
}
} // namespace

bool applicationQuitting()
{
    return quitSeen;
}

void processPendingEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void runEventLoopFor(int ms)
{
    if (ms <= 0) {
        processPendingEvents();
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    runLoop(loop);
}

Until &Until::pollEvery(int ms)
{
    pollMs_ = ms;
    return *this;
}

bool Until::run(const std::function<bool()> &done)
{
    QTimer poll;
    if (pollMs_ > 0) {
        QObject::connect(&poll, &QTimer::timeout, &loop_, &QEventLoop::quit);
        poll.start(pollMs_);
    }
    // done() is checked before the first loop run, so a condition that already holds returns true
    // without handling any events.
    while (!done()) {
        if (quitSeen)
            return false;
        runLoop(loop_);
    }
    return true;
}

bool untilProcessEnds(const QProcess &process, const std::function<bool()> &stopEarly)
{
    return Until()
        .wakeOn(&process, &QProcess::finished)
        .wakeOn(&process, &QProcess::errorOccurred)
        .run([&] { return process.state() == QProcess::NotRunning || (stopEarly && stopEarly()); });
}

} // namespace wait
