// Opening, identifying and replacing files without trusting what kind of item a name stands for.

#include "platform.h"

#include "platform_os.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// Opens `native` for reading when it is a regular file or a link to one; -1 with the reason
// otherwise. `opened` gets the status of what was opened.
int openRegularDescriptor(const QByteArray &native, struct stat *opened, QString *reason)
{
    // Looked at before it is opened: opening some devices already does something.
    struct stat before {};
    if (::stat(native.constData(), &before) != 0) {
        fail(reason, systemReason(errno));
        return -1;
    }
    if (!S_ISREG(before.st_mode)) {
        fail(reason, notRegular());
        return -1;
    }
    // Without waiting, in case the name was given to a FIFO in the meantime; then checked again on
    // what was really opened.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        fail(reason, systemReason(errno));
        return -1;
    }
    if (::fstat(fd, opened) != 0 || !S_ISREG(opened->st_mode)) {
        ::close(fd);
        fail(reason, notRegular());
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd_; }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    // Closes now, with the system's verdict: a file system may report a failed write only here.
    bool close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// A name in `folder` that nothing has: ".~new-" and 16 random hex digits.
QByteArray temporaryName(const QByteArray &folder)
{
    return folder + "/.~new-" +
           QByteArray::number(QRandomGenerator::global()->generate64(), 16).rightJustified(16, '0');
}

// Opens a new file under a temporary name in `folder` with `mode` (less the umask); -1 with errno set.
int openTemporary(const QByteArray &folder, QByteArray *name, mode_t mode = 0600)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        *name = temporaryName(folder);
        const int fd = ::open(name->constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// The rest of `from` into `to` from their current offsets. The kernel copies where it can; where
// it cannot, or fails, the rest is read and written, which also tells which side failed.
std::optional<FileCopyFailure> copyContent(int from, int to, const BetweenBlocks &betweenBlocks)
{
    qint64 offset = 0;
    qint64 sinceAsked = 0;
    // Asked after each block: the writeback of a large file starts while the next block is copied.
    const auto blockDone = [&](qint64 bytes) {
        offset += bytes;
        sinceAsked += bytes;
        if (sinceAsked < kCopyBlockBytes)
            return true;
        os::startWriteback(to, offset - sinceAsked, sinceAsked);
        sinceAsked = 0;
        return !betweenBlocks || betweenBlocks();
    };
    for (;;) {
        const ssize_t copied = os::copyRange(from, to, size_t(kCopyBlockBytes));
        if (copied == 0)
            return std::nullopt;
        if (copied < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (!blockDone(copied))
            return FileCopyFailure{false, QString()};
    }
    static thread_local std::vector<char> buffer;
    buffer.resize(std::size_t(1) << 20);
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got == 0)
            return std::nullopt;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return FileCopyFailure{true, systemReason(errno)};
        }
        if (!writeAll(to, QByteArray::fromRawData(buffer.data(), int(got))))
            return FileCopyFailure{false, systemReason(errno)};
        if (!blockDone(got))
            return FileCopyFailure{false, QString()};
    }
}

} // namespace

std::filesystem::path nativePath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

bool openRegularFile(QFile &file, const QString &path, QString *reason)
{
    struct stat opened {};
    const int fd = openRegularDescriptor(QFile::encodeName(path), &opened, reason);
    if (fd < 0)
        return false;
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
    QByteArray temporary;
    // Readable as a file the program makes anew would be (the umask decides).
    const int fd = openTemporary(QFile::encodeName(target.absolutePath()), &temporary, 0666);
    if (fd < 0)
        return fail(reason, systemReason(errno));
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    const int writeError = errno;
    if (::close(fd) != 0 || !written) {
        const int closeError = errno;
        ::unlink(temporary.constData());
        return fail(reason, systemReason(written ? closeError : writeError));
    }
    // rename() replaces the name itself: a link of that name goes, its target stays as it is.
    if (::rename(temporary.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        const int renameError = errno;
        ::unlink(temporary.constData());
        return fail(reason, systemReason(renameError));
    }
    return true;
}

std::optional<FileCopyFailure> copyFile(const QString &source, const QString &target,
                                        const BetweenBlocks &betweenBlocks)
{
    QString reason;
    struct stat status {};
    const Descriptor from(openRegularDescriptor(QFile::encodeName(source), &status, &reason));
    if (from.get() < 0)
        return FileCopyFailure{true, reason};

    const QByteArray native = QFile::encodeName(target);
    const int slash = native.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : native.left(slash);
    QByteArray temporary; // the name the new file has while it is written, if any
    Descriptor to(os::openNameless(folder));
    if (to.get() < 0) {
        to.reset(openTemporary(folder, &temporary));
        if (to.get() < 0)
            return FileCopyFailure{false, systemReason(errno)};
    }
    const auto failed = [&](const QString &why) {
        if (!temporary.isEmpty())
            ::unlink(temporary.constData());
        return FileCopyFailure{false, why};
    };

    if (std::optional<FileCopyFailure> stopped = copyContent(from.get(), to.get(), betweenBlocks)) {
        if (!temporary.isEmpty())
            ::unlink(temporary.constData());
        return stopped;
    }
    if (::fchmod(to.get(), status.st_mode & 0777) != 0)
        return failed(systemReason(errno));
    if (temporary.isEmpty()) {
        if (os::nameNameless(to.get(), native))
            return to.close() ? std::nullopt : std::optional<FileCopyFailure>(failed(systemReason(errno)));
        if (errno != EEXIST)
            return failed(systemReason(errno));
        // The name is taken: the new file gets a temporary name and then replaces the old one.
        for (int attempt = 0; temporary.isEmpty() && attempt < 16; ++attempt) {
            const QByteArray name = temporaryName(folder);
            if (os::nameNameless(to.get(), name))
                temporary = name;
            else if (errno != EEXIST)
                return failed(systemReason(errno));
        }
        if (temporary.isEmpty())
            return failed(systemReason(EEXIST));
    }
    if (!to.close())
        return failed(systemReason(errno));
    // rename() replaces the name itself: a link of that name goes, its target stays as it is.
    if (::rename(temporary.constData(), native.constData()) != 0)
        return failed(systemReason(errno));
    return std::nullopt;
}

bool syncFileSystem(const QString &path, QString *reason)
{
    const Descriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0)
        return fail(reason, systemReason(errno));
    if (!os::syncFileSystemOf(fd.get()))
        return fail(reason, systemReason(errno));
    return true;
}

} // namespace platform
