/*
 * Publishes a 7z package as a new build folder in the repository. publish first checks the request
 * paths. It has 7za test and list the package and extract its one top-level version file, and
 * takes the module and build names from that file. It checks those names against the naming rules
 * and against existing folders. Then it puts a copy of the package, its hash file and the version
 * file in a hidden temporary folder under modules, syncs them, and renames that folder to the
 * build folder. A final readBuild confirms that the build reads back the way the status request
 * reads it.
 */
#include "publish.h"

#include "names.h"
#include "packagehash.h"
#include "sevenza.h"
#include "versionfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace updateserver {

namespace {
using Published = Result<PublishedBuild>;

// Owner read and write, everyone else read only, so any user can read a published file.
constexpr QFile::Permissions kReadableFile =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther; // 0644
// 0755: the same, plus search permission for all, which is needed to reach the files inside the
// folder.
constexpr QFile::Permissions kReadableFolder = kReadableFile | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;

// Reads errno, so it must be called right after the failing system call, before anything else can
// change errno.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Flushes a file or folder to the disk.
Outcome syncPath(const QString &path)
{
    // A folder is opened read-only as well; fsync on its descriptor flushes its entries, such as a
    // name that a rename created.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Outcome::failure(QStringLiteral("cannot open %1: %2").arg(path, systemError()));
    const bool synced = ::fsync(fd) == 0;
    // errno is saved before close(), which could overwrite it.
    const QString error = systemError();
    ::close(fd);
    if (!synced)
        return Outcome::failure(QStringLiteral("cannot sync %1: %2").arg(path, error));
    return succeeded();
}

// Renames a folder in one step, never over an existing build.
Outcome renameFolder(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
#ifdef RENAME_NOREPLACE
    // With RENAME_NOREPLACE, renameat2 fails with EEXIST when the target exists instead of
    // replacing it.
    int renamed = ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
    // On EINVAL or ENOSYS it falls back to rename(), which fails when the target is a folder that
    // is not empty.
    if (renamed != 0 && (errno == EINVAL || errno == ENOSYS)) // a file system that cannot promise it
        renamed = ::rename(source.constData(), target.constData());
#else
    // rename() replaces an empty folder only; a published build is never empty.
    const int renamed = ::rename(source.constData(), target.constData());
#endif
    if (renamed != 0)
        return Outcome::failure(QStringLiteral("cannot rename %1 to %2: %3").arg(from, to, systemError()));
    return succeeded();
}

// The one version file at the package's top level.
Result<ArchiveEntry> versionFileOf(const ArchiveListing &listing)
{
    QList<ArchiveEntry> found;
    for (const ArchiveEntry &entry : listing.entries) {
        // Only files whose archive path has no "/" count, so version files in subfolders are
        // ignored.
        if (!entry.folder && !entry.path.contains(QLatin1Char('/')) && updater::isVersionFileName(entry.path))
            found.append(entry);
    }
    if (found.isEmpty())
        return Result<ArchiveEntry>::failure(
            QStringLiteral("the package holds no version file (NAME.ver) at its top level"));
    // When there are several candidates none is picked; the message lists all their paths.
    if (found.size() > 1) {
        QStringList names;
        for (const ArchiveEntry &entry : found)
            names.append(entry.path);
        return Result<ArchiveEntry>::failure(QStringLiteral("the package holds %1 version files at its top level (%2); "
                                                            "it must hold exactly one")
                                                 .arg(found.size())
                                                 .arg(names.join(QStringLiteral(", "))));
    }
    return Result<ArchiveEntry>::success(found.first());
}

Outcome copyInto(const QString &package, const QString &target)
{
    // QFile::copy reads and writes in small blocks (or clones the file): a large package is never
    // held in memory.
    if (!QFile::copy(package, target))
        return Outcome::failure(QStringLiteral("cannot copy %1 to %2").arg(package, target));
    // The copy is set to 0644 whatever mode it was created with.
    if (!QFile::setPermissions(target, kReadableFile))
        return Outcome::failure(QStringLiteral("cannot make %1 readable").arg(target));
    return syncPath(target);
}

Outcome writeInto(const QByteArray &bytes, const QString &target)
{
    QFile file(target);
    // A short write or a failed flush counts as failure. The file is closed before the permissions
    // change and the fsync, so the written data is already in the file when it is synced.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        return Outcome::failure(QStringLiteral("cannot write %1: %2").arg(target, file.errorString()));
    file.close();
    if (!QFile::setPermissions(target, kReadableFile))
        return Outcome::failure(QStringLiteral("cannot make %1 readable").arg(target));
    return syncPath(target);
}
} // namespace

Result<PublishedBuild> publish(const PublishRequest &request)
{
    // The cheap checks on the request paths run before 7za is started.
    if (!QFileInfo(request.root).isDir())
        return Published::failure(QStringLiteral("the repository %1 is not a folder").arg(request.root));
    const QFileInfo packageInfo(request.package);
    if (!packageInfo.isFile())
        return Published::failure(QStringLiteral("the package %1 is not a file").arg(request.package));

    const SevenZa sevenZa(request.sevenZa);
    // The archive is tested before it is listed, so a damaged package is refused before its
    // listing is used.
    if (const Outcome tested = sevenZa.test(request.package); !tested.ok())
        return Published::failure(tested.message());
    const Result<ArchiveListing> listing = sevenZa.list(request.package);
    if (!listing.ok())
        return Published::failure(listing.message());
    // The listed type must be exactly "7z"; any other format 7za can read is refused.
    if (listing.value().type != QLatin1String("7z"))
        return Published::failure(
            QStringLiteral("the package is a %1 archive, not a 7z archive").arg(listing.value().type));
    const Result<ArchiveEntry> versionEntry = versionFileOf(listing.value());
    if (!versionEntry.ok())
        return Published::failure(versionEntry.message());
    // kLargestVersionFile is passed as the limit on the extracted bytes.
    const Result<QByteArray> versionBytes = sevenZa.extract(request.package, versionEntry.value(), kLargestVersionFile);
    if (!versionBytes.ok())
        return Published::failure(versionBytes.message());

    const QString versionText = QString::fromUtf8(versionBytes.value());
    const std::optional<updater::InstalledVersion> version = updater::parseVersionText(versionText);
    // The version file is refused if either the parser or namesABuild rejects its text.
    if (!version || !updater::namesABuild(versionText))
        return Published::failure(
            QStringLiteral("the version file %1 names no build (no line \"DATE - Build: NUMBER\" among its last "
                           "three lines)")
                .arg(versionEntry.value().path));

    // Example: a top-level entry "KR8_dm.ver" with build 144 gives module "KR8_dm" and build
    // folder "144".
    const QString module = moduleNameOf(versionEntry.value().path);
    const QString build = buildFolderName(version->build);
    if (const Outcome names = checkBuildNames(module, packageInfo.fileName(), version->dateText); !names.ok())
        return Published::failure(names.message());
    // The key derived from "<Module>.ver" must equal the key derived from the version file's
    // actual name. This matters when they differ, as with an ending of ".VER".
    if (keyOfModule(module) != updater::moduleKey(versionEntry.value().path))
        return Published::failure(QStringLiteral("the version file name %1 gives a module key that its folder "
                                                 "name %2 would not give")
                                      .arg(versionEntry.value().path, module));
    // A package named "<Module>.ver" would take the same name as the version file written into the
    // work folder.
    if (packageInfo.fileName() == versionFileNameOf(module))
        return Published::failure(
            QStringLiteral("the package is named like its version file, %1").arg(packageInfo.fileName()));

    const QString modules = modulesFolder(request.root);
    // A folder with the same key but another name, such as a different letter case, blocks
    // publishing, so each key keeps one folder.
    const QStringList others = Repository(request.root).otherFoldersWithKeyOf(module);
    if (!others.isEmpty())
        return Published::failure(QStringLiteral("the module %1 is already published as %2; publish it under "
                                                 "that name (letter case) or remove that folder")
                                      .arg(module, others.join(QStringLiteral(", "))));
    const QString moduleFolder = QDir(modules).filePath(module);
    const QString buildFolder = QDir(moduleFolder).filePath(build);
    // This early check only gives a clear message; the no-replace rename below is what refuses a
    // build that was published at the same time.
    if (QFileInfo::exists(buildFolder))
        return Published::failure(QStringLiteral("build %1 of %2 is already published (%3)")
                                      .arg(build, module, QDir(buildFolder).absolutePath()));

    if (!QDir().mkpath(modules))
        return Published::failure(QStringLiteral("cannot create %1").arg(modules));
    // Inside the modules folder, so that the last step is a rename on one file system; hidden, so
    // that no reader looks at it before then. It is removed again if anything fails.
    QTemporaryDir work(QDir(modules).filePath(QStringLiteral(".incoming-XXXXXX")));
    if (!work.isValid())
        return Published::failure(
            QStringLiteral("cannot create a work folder in %1: %2").arg(modules, work.errorString()));
    const QString packageCopy = work.filePath(packageInfo.fileName());
    if (const Outcome copied = copyInto(request.package, packageCopy); !copied.ok())
        return Published::failure(copied.message());
    // The hash of the copy, which is what will be served. Computed once here: the status request
    // only reads it back, however large the package.
    const std::optional<QByteArray> hash = updater::sha256HexOfFile(packageCopy);
    if (!hash)
        return Published::failure(QStringLiteral("cannot read %1 back to hash it").arg(packageCopy));
    // The hash file, "<package>.sha256", holds the hex digest followed by a newline.
    if (const Outcome written = writeInto(*hash + '\n', work.filePath(hashFileNameOf(packageInfo.fileName())));
        !written.ok())
        return Published::failure(written.message());
    // The version file is written from the extracted bytes under the module's name, so it is
    // always "<Module>.ver".
    if (const Outcome written = writeInto(versionBytes.value(), work.filePath(versionFileNameOf(module)));
        !written.ok())
        return Published::failure(written.message());
    // QTemporaryDir creates the folder for its owner only; it is opened up here so others can read
    // the build.
    if (!QFile::setPermissions(work.path(), kReadableFolder))
        return Published::failure(QStringLiteral("cannot make %1 readable").arg(work.path()));
    // Syncing the folder makes its new entries durable before the rename makes them visible.
    if (const Outcome synced = syncPath(work.path()); !synced.ok())
        return Published::failure(synced.message());

    if (request.beforeCommit)
        request.beforeCommit(work.path());
    // The module folder is created only here, so any earlier failure leaves no module folder
    // behind for a first build.
    if (!QDir().mkpath(moduleFolder))
        return Published::failure(QStringLiteral("cannot create %1").arg(moduleFolder));
    if (const Outcome renamed = renameFolder(work.path(), buildFolder); !renamed.ok()) {
        QDir().rmdir(moduleFolder); // only when it is empty: a first build that failed leaves nothing
        // If the target exists after a failed rename, another publisher got there first; otherwise
        // the rename error itself is reported.
        if (QFileInfo::exists(buildFolder))
            return Published::failure(
                QStringLiteral("build %1 of %2 was published by someone else meanwhile").arg(build, module));
        return Published::failure(renamed.message());
    }
    // After the rename the work path no longer exists, so auto-removal is turned off and the
    // destructor leaves it alone.
    work.setAutoRemove(false);
    // Syncing the module folder makes the rename itself durable.
    if (const Outcome synced = syncPath(moduleFolder); !synced.ok())
        return Published::failure(synced.message());

    // A failure here is reported even though the build stays published.
    const Result<PublishedBuild> published = readBuild(request.root, module, build);
    if (!published.ok())
        return Published::failure(QStringLiteral("published, but it does not read back: %1").arg(published.message()));
    // An empty hash means the hash file written above did not read back.
    if (published.value().packageHash.isEmpty())
        return Published::failure(
            QStringLiteral("published, but its hash does not read back: %1").arg(published.value().hashProblem));
    return published;
}

} // namespace updateserver
