#pragma once
// What the programs need from the operating system and Qt does not give directly.

#include <QByteArray>
#include <QString>

#include <filesystem>
#include <functional>
#include <optional>

class QFile;

namespace platform {

// The folder that holds the running program's application bundle: for an executable inside
// X.app/Contents/MacOS/ the folder that holds X.app, otherwise the executable's own folder.
QString bundleFolder();

// The same rule for a given executable folder (pure; used by bundleFolder()).
QString bundleFolderOfExecutableDir(const QString &executableDir);

// Tests run the programs' logic in a test executable: this makes bundleFolder() answer
// `folder` instead (an empty string restores the real answer).
void setBundleFolderForTesting(const QString &folder);

// The user's Applications folder (/Applications on macOS, $HOME/Applications elsewhere),
// Desktop and Documents folders. None of them is created here.
QString applicationsFolder();
QString desktopFolder();
QString documentsFolder();

// Opens a file or bundle with its default application, brought to the front. An ".app" bundle on
// a system without bundles is left alone: it must never start a second copy of a program.
void openWithSystem(const QString &path);

// Tests replace the system's opener with a recorder; an empty function restores it.
void setOpenHandlerForTesting(std::function<void(const QString &)> handler);

// Whether the volume that holds `path` (an existing file or folder) treats names that differ only
// by letter case as the same name. Never writes anything; false when it cannot tell.
bool volumeIgnoresCase(const QString &path);

// `absolutePath` with each name lower-cased where the folder that holds it ignores letter case, and
// kept as it is elsewhere (a case-insensitive stick mounted under a case-sensitive system keeps the
// case of the mount point's own path). Names of items that do not exist keep their case.
QString lowerCaseWhereIgnored(const QString &absolutePath);

// The rule behind lowerCaseWhereIgnored: `caseIgnored(item)` tells for each item along the path
// whether its folder ignores the case of its name.
QString lowerCaseNames(const QString &absolutePath, const std::function<bool(const QString &item)> &caseIgnored);

// The path as the system's file functions take it (the file-name encoding of QFile), for
// std::filesystem where Qt has no counterpart (links, removal of trees).
std::filesystem::path nativePath(const QString &path);

// Files whose names come from outside the program: the installation folder, a package, the
// distribution. Only regular files are opened; a FIFO would block the opening thread until some
// other program writes to it, and a device may never end.

// Opens `file` on `path` for reading when `path` is a regular file or a link to one. Anything else,
// and anything that cannot be opened, gives false with the reason in `reason`. Opening never waits.
bool openRegularFile(QFile &file, const QString &path, QString *reason = nullptr);

// What tells one version of a file from another that took its name: the item on the disk, its
// size and when its content and its status last changed. Links are followed.
struct FileIdentity {
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;

    friend bool operator==(const FileIdentity &a, const FileIdentity &b)
    {
        return a.exists == b.exists && a.device == b.device && a.inode == b.inode && a.size == b.size &&
               a.modifiedNs == b.modifiedNs && a.changedNs == b.changedNs;
    }
    friend bool operator!=(const FileIdentity &a, const FileIdentity &b) { return !(a == b); }
};

FileIdentity fileIdentity(const QString &path);

// Puts a new regular file holding `bytes` at `path` in one step: written under a temporary name in
// the same folder, flushed to the disk, then renamed over `path`. Whatever had the name before (a
// file, a symbolic link, a FIFO) is replaced itself, never written through; a folder of that name
// stays and the write fails. False, with the reason, when nothing was replaced.
bool replaceFile(const QString &path, const QByteArray &bytes, QString *reason = nullptr);

// Copying files of the distribution into the destination.

// Why a file copy stopped: which side failed, and the system's words. An empty reason: the copy was
// stopped between two blocks.
struct FileCopyFailure {
    bool atSource = false; // reading the source; otherwise making or writing the target
    QString reason;
};

// Asked between two blocks of a large file; false stops the copy.
using BetweenBlocks = std::function<bool()>;

// Copies the regular file `source` to `target` with the source's permission bits; anything else at
// `source` (a FIFO, a device, a socket) is refused as by openRegularFile. The kernel copies the
// content where the system can, otherwise it is read and written in blocks. The new file is written
// without a name, or under a temporary one in the target's folder, and takes the name `target` only
// once it is whole: a half-written file never carries the name, and a failed or stopped copy leaves
// nothing behind. A file or link that had the name is replaced in that one step; a folder stays and
// the copy fails. Nothing is flushed to the disk here, so that many files cost one flush of the
// whole destination at the end (syncFileSystem).
std::optional<FileCopyFailure> copyFile(const QString &source, const QString &target,
                                        const BetweenBlocks &betweenBlocks = {});

// The size of the blocks between which copyFile asks `betweenBlocks`.
constexpr qint64 kCopyBlockBytes = qint64(8) << 20;

// Writes everything the system holds in memory for the file system of `path` (an existing file or
// folder) to the disk, and returns once it is there. False, with the reason, when the system
// reports a failed write.
bool syncFileSystem(const QString &path, QString *reason = nullptr);

} // namespace platform
