/*
 * Creates, reads and uses the server's signing key pair on top of the updater signature functions.
 * makeKeyPair checks both target paths first, generates a pair and writes each half as a base64
 * line through writeNewFile, removing the secret file if the public one cannot be written.
 * readSigningKey checks type, mode and content on one open descriptor and proves the key by
 * signing and verifying a probe. Buffers holding secret text are overwritten with zeros once used.
 */
#include "signingkey.h"

#include "signature.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace updateserver {

namespace {
// Decoded byte counts of the two halves; readSigningKey tells the files apart by which count the
// text decodes to.
constexpr int kSecretKeySize = 64;
constexpr int kPublicKeySize = 32;
constexpr mode_t kOwnerOnly = 0600;
constexpr mode_t kReadableByAll = 0644;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Writes `bytes` into a file that must not exist yet, with exactly `mode` whatever the umask.
Outcome writeNewFile(const QString &path, const QByteArray &bytes, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL also refuses a link standing where the file should be.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        if (errno == EEXIST)
            return Outcome::failure(
                QStringLiteral("%1 exists already; keygen never overwrites a key (move it away first)").arg(path));
        return Outcome::failure(QStringLiteral("cannot create %1: %2").arg(path, systemError(errno)));
    }
    QString error;
    // The umask may have taken bits away from the mode given to open, or (0) added none.
    if (::fchmod(fd, mode) != 0)
        error = QStringLiteral("cannot set the mode of %1: %2").arg(path, systemError(errno));
    qint64 written = 0;
    // write may take fewer bytes than asked, so the loop continues where it stopped; an
    // interrupted call is retried, and any other failure ends the loop with the errno text.
    while (error.isEmpty() && written < bytes.size()) {
        const ssize_t step = ::write(fd, bytes.constData() + written, std::size_t(bytes.size() - written));
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0)
            error = QStringLiteral("cannot write %1: %2").arg(path, systemError(errno));
        else
            written += step;
    }
    if (error.isEmpty() && ::fsync(fd) != 0)
        error = QStringLiteral("cannot sync %1: %2").arg(path, systemError(errno));
    if (::close(fd) != 0 && error.isEmpty())
        error = QStringLiteral("cannot write %1: %2").arg(path, systemError(errno));
    // The partly written file is removed, so a later keygen does not find a broken key standing in
    // its place and refuse.
    if (!error.isEmpty()) {
        ::unlink(name.constData());
        return Outcome::failure(error);
    }
    return succeeded();
}

// lstat looks at the name itself, so even a dangling link counts as taken.
bool pathTaken(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}
} // namespace

Result<QByteArray> makeKeyPair(const QString &secretFile, const QString &publicFile)
{
    using Made = Result<QByteArray>;
    // Both are looked at first, so that a refusal leaves no half pair behind.
    for (const QString &file : {secretFile, publicFile}) {
        if (pathTaken(file))
            return Made::failure(
                QStringLiteral("%1 exists already; keygen never overwrites a key (move it away first)").arg(file));
    }
    updater::KeyPair pair = updater::generateKeyPair();
    QByteArray secretLine = pair.secretKey.toBase64() + '\n';
    const QByteArray publicLine = pair.publicKey.toBase64();
    const Outcome secretWritten = writeNewFile(secretFile, secretLine, kOwnerOnly);
    // The secret text is zeroed before the outcome is checked, so neither return path keeps it.
    secretLine.fill('\0');
    pair.secretKey.fill('\0');
    if (!secretWritten.ok())
        return Made::failure(secretWritten.message());
    if (const Outcome written = writeNewFile(publicFile, publicLine + '\n', kReadableByAll); !written.ok()) {
        ::unlink(QFile::encodeName(secretFile).constData());
        return Made::failure(written.message());
    }
    return Made::success(publicLine);
}

Result<QByteArray> readSigningKey(const QString &secretFile)
{
    using Read = Result<QByteArray>;
    const int fd = ::open(QFile::encodeName(secretFile).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Read::failure(
            QStringLiteral("the signing key %1 cannot be opened: %2").arg(secretFile, systemError(errno)));
    // The file as opened is the one looked at: nothing can swap it in between.
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return Read::failure(QStringLiteral("the signing key %1 is not a file").arg(secretFile));
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Read::failure(QStringLiteral("the signing key %1 cannot be read").arg(secretFile));
    }
    // One byte past the limit is read so that an oversized file shows as a size above
    // kLargestKeyFile instead of being quietly cut.
    QByteArray text = file.read(kLargestKeyFile + 1);
    file.close();
    const bool fits = text.size() <= kLargestKeyFile;
    const std::optional<QByteArray> key = fits ? updater::decodeBase64(text, kSecretKeySize) : std::nullopt;
    // Text that decodes to 32 bytes but not 64 is taken for the public key keygen wrote beside the
    // secret one, so the message can name that mix-up.
    const bool publicKey = fits && !key && updater::decodeBase64(text, kPublicKeySize).has_value();
    text.fill('\0');

    if (publicKey)
        return Read::failure(QStringLiteral("%1 holds a public key; --signing-key takes the secret key keygen "
                                            "wrote beside it")
                                 .arg(secretFile));
    // Checked after the content, so a public key file (written 0644) gets the more telling
    // message; mode 0640 prints as "0640" (640 in octal, padded to four digits).
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return Read::failure(QStringLiteral("the signing key %1 is open to group or others (mode %2); make it "
                                            "readable by its owner only (chmod 600), and make a new key pair if "
                                            "someone else may have read it")
                                 .arg(secretFile)
                                 .arg(QString::number(info.st_mode & 07777, 8).rightJustified(4, QLatin1Char('0'))));
    if (!key)
        return Read::failure(QStringLiteral("the signing key %1 holds no secret key (one line of base64 of %2 "
                                            "bytes, as keygen writes it)")
                                 .arg(secretFile)
                                 .arg(kSecretKeySize));
    // A key damaged on the way signs nothing a client accepts: find out now rather than at every
    // client.
    const QByteArray probe = QByteArrayLiteral("update_server signing key check");
    if (!updater::verify(probe, updater::sign(probe, *key), updater::publicKeyOf(*key)))
        return Read::failure(
            QStringLiteral("the signing key %1 is damaged: its halves do not belong together").arg(secretFile));
    return Read::success(*key);
}

QByteArray publicKeyLineOf(const QByteArray &secretKey)
{
    return updater::publicKeyOf(secretKey).toBase64();
}

QByteArray statusSignatureHeader(const QByteArray &secretKey, const QString &moduleList, const QString &date,
                                 const QByteArray &body)
{
    // The signed message joins the decoded module list, the date value and the body, so the header
    // verifies only against those same three values.
    return updater::sign(updater::statusSignatureMessage(moduleList, date, body), secretKey).toBase64();
}

} // namespace updateserver
