#pragma once
// What copying a file asks of the system it runs on: one implementation per system
// (platform_copy_linux.cpp, platform_copy_other.cpp), used by platform_files.cpp only.

#include <QByteArray>

#include <sys/types.h>

namespace platform::os {

// Copies up to `length` bytes from the current offset of `from` to the current offset of `to`
// inside the kernel, moving both offsets on: the number of bytes copied, 0 at the end of `from`, or
// -1 with errno set, also when the system or the pair of file systems cannot (the caller then reads
// and writes).
ssize_t copyRange(int from, int to, size_t length);

// Asks the system to start writing `length` bytes of `fd` from `offset` to the disk, without waiting
// for them: a large copy then leaves little for the flush at its end. Nothing where the system has
// no such request.
void startWriteback(int fd, off_t offset, off_t length);

// A new regular file without a name in `folder`, open for writing, with no permission for anyone
// but the owner yet; -1 with errno set where the system or the file system has no such files.
int openNameless(const QByteArray &folder);

// Gives the file `fd` of openNameless the name `target`; false with errno set (EEXIST when the name
// is taken).
bool nameNameless(int fd, const QByteArray &target);

// Writes everything held in memory for the file system of the open `fd` to the disk and waits for
// it; false with errno set.
bool syncFileSystemOf(int fd);

} // namespace platform::os
