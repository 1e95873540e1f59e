#pragma once
// Waiting while the window stays alive. Every wait blocks on the event loop; none spins a core.

#include <QEventLoop>
#include <QObject>

#include <functional>

class QProcess;

namespace wait {

// Handles the events that are pending now, then returns.
void processPendingEvents();

// Runs the event loop for `ms` milliseconds (0: the pending events only). Returns at once once the
// application has been told to quit.
void runEventLoopFor(int ms);

// Whether the application has been told to quit while a wait was under way. From then on no wait
// handles events any more, so long work must stop instead of waiting for what will never come.
bool applicationQuitting();

// Runs the event loop until `done()` holds. `done` is checked again whenever one of the signals
// passed to wakeOn() fires; between them the thread sleeps in the event loop.
class Until {
public:
    template <typename Sender, typename Signal>
    Until &wakeOn(const Sender *sender, Signal signal)
    {
        QObject::connect(sender, signal, &loop_, &QEventLoop::quit, Qt::QueuedConnection);
        return *this;
    }

    // Also re-checks every `ms` milliseconds, for conditions no signal reports.
    Until &pollEvery(int ms);

    // True when done() holds; false when the application is quitting and done() may never hold.
    bool run(const std::function<bool()> &done);

private:
    QEventLoop loop_;
    int pollMs_ = 0;
};

// Runs the event loop until the started process has ended (or failed to start), or `stopEarly()`
// holds. False when the application is quitting first.
bool untilProcessEnds(const QProcess &process, const std::function<bool()> &stopEarly = {});

} // namespace wait
