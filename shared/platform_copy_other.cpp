// Copying files on systems other than Linux: the content is read and written by the caller, new
// files are written under a temporary name, and the flush covers the whole system.

#include "platform_os.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform::os {

ssize_t copyRange(int, int, size_t)
{
    errno = ENOSYS;
    return -1;
}

void startWriteback(int, off_t, off_t) {}

int openNameless(const QByteArray &)
{
    errno = ENOSYS;
    return -1;
}

bool nameNameless(int, const QByteArray &)
{
    errno = ENOSYS;
    return false;
}

bool syncFileSystemOf(int fd)
{
    ::sync();
#ifdef F_FULLFSYNC
    // sync() may return before the disk has the data; this waits until the drive has written it.
    return ::fcntl(fd, F_FULLFSYNC) != -1 || ::fsync(fd) == 0;
#else
    return ::fsync(fd) == 0;
#endif
}

} // namespace platform::os
