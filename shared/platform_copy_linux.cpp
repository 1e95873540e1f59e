// Copying files on Linux: the kernel copies the content (copy_file_range), new files are made
// without a name (O_TMPFILE) and linked once whole, and one syncfs flushes a whole destination.

#include "platform_os.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace platform::os {

ssize_t copyRange(int from, int to, size_t length)
{
    return ::copy_file_range(from, nullptr, to, nullptr, length, 0);
}

void startWriteback(int fd, off_t offset, off_t length)
{
    ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
}

int openNameless(const QByteArray &folder)
{
    return ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
}

bool nameNameless(int fd, const QByteArray &target)
{
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, self, AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (errno != ENOENT)
        return false;
    // Without /proc a privileged process can still name the file by its descriptor.
    const int procError = errno;
    if (::linkat(fd, "", AT_FDCWD, target.constData(), AT_EMPTY_PATH) == 0)
        return true;
    if (errno != EEXIST)
        errno = procError;
    return false;
}

bool syncFileSystemOf(int fd)
{
    return ::syncfs(fd) == 0;
}

} // namespace platform::os
