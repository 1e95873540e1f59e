// Opening, identifying and replacing files without trusting what kind of item a name stands for.

#include "platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool fail(QString *reason, const QString &why)
{
    if (reason)
        *reason = why;
    return false;
}

QString notRegular()
{
    return QStringLiteral("Not a regular file");
}

qint64 nanoseconds(const struct timespec &time)
{
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

#ifdef Q_OS_MACOS
qint64 modifiedNs(const struct stat &st)
{
    return nanoseconds(st.st_mtimespec);
}
qint64 changedNs(const struct stat &st)
{
    return nanoseconds(st.st_ctimespec);
}
#else
qint64 modifiedNs(const struct stat &st)
{
    return nanoseconds(st.st_mtim);
}
qint64 changedNs(const struct stat &st)
{
    return nanoseconds(st.st_ctim);
}
#endif

// Writes all of `bytes`; false with errno set when the disk refuses.
bool writeAll(int fd, const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += written;
    }
    return true;
}

} // namespace

bool openRegularFile(QFile &file, const QString &path, QString *reason)
{
    const QByteArray native = QFile::encodeName(path);
    // Looked at before it is opened: opening some devices already does something.
    struct stat before {};
    if (::stat(native.constData(), &before) != 0)
        return fail(reason, systemReason(errno));
    if (!S_ISREG(before.st_mode))
        return fail(reason, notRegular());
    // Without waiting, in case the name was given to a FIFO in the meantime; then checked again on
    // what was really opened.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(reason, systemReason(errno));
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return fail(reason, notRegular());
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    file.setFileName(path);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(reason, file.errorString());
    }
    return true;
}

FileIdentity fileIdentity(const QString &path)
{
    FileIdentity identity;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return identity;
    identity.exists = true;
    identity.device = quint64(st.st_dev);
    identity.inode = quint64(st.st_ino);
    identity.size = qint64(st.st_size);
    identity.modifiedNs = modifiedNs(st);
    identity.changedNs = changedNs(st);
    return identity;
}

bool replaceFile(const QString &path, const QByteArray &bytes, QString *reason)
{
    const QFileInfo target(path);
    const QDir folder(target.absolutePath());
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString temporary = folder.filePath(
            QStringLiteral(".~new-%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')));
        const QByteArray native = QFile::encodeName(temporary);
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return fail(reason, systemReason(errno));
        }
        const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
        const int writeError = errno;
        if (::close(fd) != 0 || !written) {
            ::unlink(native.constData());
            return fail(reason, systemReason(written ? errno : writeError));
        }
        // rename() replaces the name itself: a link of that name goes, its target stays as it is.
        if (::rename(native.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
            const int renameError = errno;
            ::unlink(native.constData());
            return fail(reason, systemReason(renameError));
        }
        return true;
    }
    return fail(reason, systemReason(EEXIST));
}

} // namespace platform
