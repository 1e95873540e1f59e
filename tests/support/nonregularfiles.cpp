#include "nonregularfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#if __has_include(<sys/sysmacros.h>)
#include <sys/sysmacros.h>
#endif
#include <sys/un.h>
#include <unistd.h>

namespace testsupport {

namespace {

bool makeFifo(const QString &path, QStringList *fifos)
{
    if (::mkfifo(QFile::encodeName(path).constData(), 0666) != 0)
        return false;
    if (fifos)
        *fifos << path;
    return true;
}

bool makeSocket(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address{};
    if (size_t(native.size()) >= sizeof(address.sun_path))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    address.sun_family = AF_UNIX;
    std::copy(native.cbegin(), native.cend(), address.sun_path);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0;
    // The socket file stays after the socket is closed; nobody listens on it.
    ::close(fd);
    return bound;
}

bool makeNullDevice(const QString &path)
{
    return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

} // namespace

bool canMakeDeviceNodes()
{
    QTemporaryDir dir;
    return dir.isValid() && makeNullDevice(dir.filePath(QStringLiteral("null")));
}

bool makeNonRegularFile(const QString &path, NonRegularKind kind, QStringList *fifos)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    switch (kind) {
    case NonRegularKind::Fifo:
        return makeFifo(path, fifos);
    case NonRegularKind::LinkToFifo:
        return makeFifo(path + QStringLiteral(".pipe"), fifos) && QFile::link(path + QStringLiteral(".pipe"), path);
    case NonRegularKind::Device:
        return makeNullDevice(path + QStringLiteral(".dev")) && QFile::link(path + QStringLiteral(".dev"), path);
    case NonRegularKind::Socket:
        // Kept short: a socket's path has a small limit.
        return makeSocket(path + QStringLiteral(".sock")) && QFile::link(path + QStringLiteral(".sock"), path);
    }
    return false;
}

HangGuard::HangGuard(QStringList fifos, int seconds) : fifos_(std::move(fifos))
{
    // A writer released by the guard writes into a pipe that nobody reads: that must be an error
    // for it, not the end of the test program.
    std::signal(SIGPIPE, SIG_IGN);
    thread_ = std::thread([this, seconds] { watch(seconds); });
}

HangGuard::~HangGuard()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    stopped_.notify_all();
    thread_.join();
}

void HangGuard::watch(int seconds)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (stopped_.wait_for(lock, std::chrono::seconds(seconds), [this] { return stop_; }))
        return;
    released_ = true;
    // Each opening from both sides at once lets a blocked open() return; closing again gives a
    // reader the end of the file. Repeated, in case the program opens the FIFO once more.
    while (!stopped_.wait_for(lock, std::chrono::milliseconds(200), [this] { return stop_; })) {
        for (const QString &fifo : std::as_const(fifos_)) {
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        }
    }
}

} // namespace testsupport
