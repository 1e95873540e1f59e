/*
 * Wraps one read-only descriptor of a regular file: open refuses anything else, the size is taken
 * from fstat at opening, readAt reads at an offset with pread, and the destructor closes the
 * descriptor.
 */
#include "streamedfile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace updateserver {

Result<std::shared_ptr<StreamedFile>> StreamedFile::open(const QString &path)
{
    using Opened = Result<std::shared_ptr<StreamedFile>>;
    // Not blocking: a FIFO put where a package should be must not hold a worker for good.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0)
        return Opened::failure(
            QStringLiteral("cannot open %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return Opened::failure(QStringLiteral("%1 is not a regular file").arg(path));
    }
    return Opened::success(std::shared_ptr<StreamedFile>(new StreamedFile(fd, std::uint64_t(status.st_size))));
}

StreamedFile::~StreamedFile()
{
    ::close(fd_);
}

std::int64_t StreamedFile::readAt(std::uint64_t offset, char *buffer, std::size_t length) const
{
    ssize_t got;
    do {
        // pread leaves the file offset alone, so calls at different offsets do not depend on one
        // another; an interrupted call is retried.
        got = ::pread(fd_, buffer, length, off_t(offset));
    } while (got < 0 && errno == EINTR);
    return got;
}

} // namespace updateserver
