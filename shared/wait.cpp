#include "wait.h"

#include <QCoreApplication>
#include <QTimer>

namespace wait {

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
    loop.exec();
}

Until &Until::pollEvery(int ms)
{
    pollMs_ = ms;
    return *this;
}

void Until::run(const std::function<bool()> &done)
{
    QTimer poll;
    if (pollMs_ > 0) {
        QObject::connect(&poll, &QTimer::timeout, &loop_, &QEventLoop::quit);
        poll.start(pollMs_);
    }
    while (!done())
        loop_.exec();
}

} // namespace wait
