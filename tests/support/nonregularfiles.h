#pragma once
// Items that are no regular files, put where the programs expect one, and a guard that keeps a
// program that opens one of them from hanging a test for good.

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace testsupport {

enum class NonRegularKind {
    Fifo,       // a named pipe: opening it to read waits until something writes
    LinkToFifo, // a symbolic link to a named pipe beside it (name + ".pipe")
    Device,     // a symbolic link to a device node of the null device beside it (name + ".dev"), made
                // here, never one of the system's: a program that wrote through the link would
                // replace the node it leads to
    Socket,     // a symbolic link to a local socket beside it (name + ".sock"); open() refuses it
};

// Puts an item of that kind at `path` (its folder is created); the FIFOs made are added to `fifos`.
bool makeNonRegularFile(const QString &path, NonRegularKind kind, QStringList *fifos);

// Whether this process may make device nodes (root may, in most containers too).
bool canMakeDeviceNodes();

// Opens each FIFO from the other side once `seconds` have passed, again and again until it is
// destroyed: a program blocked in opening one of them to read gets an empty file, one blocked in
// writing gets an error, and the test goes on to report it. released() tells whether it had to.
// The time is only a bound for a hang: a program that does not open the FIFO never waits on it.
class HangGuard {
public:
    explicit HangGuard(QStringList fifos, int seconds = 60);
    ~HangGuard();
    HangGuard(const HangGuard &) = delete;
    HangGuard &operator=(const HangGuard &) = delete;
    bool released() const { return released_; }

private:
    void watch(int seconds);
    QStringList fifos_;
    std::atomic<bool> released_{false};
    bool stop_ = false;
    std::mutex mutex_;
    std::condition_variable stopped_;
    std::thread thread_;
};

} // namespace testsupport
