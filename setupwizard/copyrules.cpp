/*
 * Checks, clears and fills an installation destination from a distribution folder. A copy starts
 * at CopyFileorFolderR or copyTopLevelEntry, which pass entries down through copyEntryInto and
 * copyFolderInto and each file to copyFileInto and platform::copyFile. A Guard shared by the whole
 * walk holds the destination's canonical path and a stack of the folders being copied, pushed
 * before a folder's entries and popped after. Every failure travels up as a CopyError inside a
 * CopyResult, and the first one ends the walk. Before any copy, destinationRefusal judges the
 * destination, and prepareDestination uses DeleteEntireFolder, distributedFileNames and
 * isProductFile to remove what an earlier installation left.
 */
#include "copyrules.h"

#include "packagescan.h"
#include "platform.h"
#include "variants.h"
#include "versionfile.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <filesystem>

namespace wizard {

namespace {

// Hidden and system entries are listed so that neither a copy nor a delete misses them; "." and
// ".." are left out, or the walks would enter the folder itself and its parent.
const QDir::Filters kAllEntries = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

using platform::nativePath;

QString reasonOf(const std::error_code &error)
{
    return QString::fromLocal8Bit(error.message().c_str());
}

// The added "/" keeps a sibling with a longer name outside: inner "/a/b/c" with outer "/a/b" is
// inside, "/a/bc" is not. Both paths must be in the same cleaned or canonical form.
bool isInside(const QString &inner, const QString &outer)
{
    return inner == outer || inner.startsWith(outer + QLatin1Char('/'));
}

// Where `path` is or would be, links resolved: the nearest existing folder above it, resolved, with
// the names that do not exist yet.
QString resolvedPath(const QString &path)
{
    QString existing = QFileInfo(path).absoluteFilePath();
    QString rest;
    // Example: for "/Users/a/New/Sub" where only "/Users/a" exists, two passes give rest
    // "/New/Sub" and existing "/Users/a". The loop ends at the root when nothing above exists.
    while (!QFileInfo::exists(existing) && existing != QDir::rootPath()) {
        rest.prepend(QLatin1Char('/') + QFileInfo(existing).fileName());
        existing = QFileInfo(existing).absolutePath();
    }
    return QDir::cleanPath(QFileInfo(existing).canonicalFilePath() + rest);
}

// The entries of a folder to copy, by name; an error when the folder cannot be read.
std::optional<QFileInfoList> entriesToCopy(const QString &folder, CopyError *error)
{
    std::error_code listError;
    // The iterator only tests whether the folder can be read, because QDir's listing below gives
    // no reason when it fails; the error text becomes the CopyError's reason.
    const std::filesystem::directory_iterator probe(nativePath(folder), listError);
    if (listError) {
        *error = CopyError{folder, reasonOf(listError)};
        return std::nullopt;
    }
    QFileInfoList entries;
    // Sorting by name keeps the copy order the same from run to run.
    for (const QFileInfo &entry : QDir(folder).entryInfoList(kAllEntries, QDir::Name)) {
        if (!isCopyLeftover(entry.fileName()))
            entries << entry;
    }
    return entries;
}

// What a nested copy must not enter: the folder being filled (a destination inside the distribution
// would copy itself forever) and the folders it is already inside (a link back up the tree).
struct Guard {
    // Canonical path of the top destination, against which every source folder is tested.
    QString destination;
    // Canonical paths of the folders from the top of the walk down to the current one.
    QStringList enclosing;
    // A reference, so a Guard must not outlive the KeepGoing it was built from.
    const KeepGoing &keepGoing;
};

CopyResult copyFolderInto(const QString &source, const QString &destination, Guard &guard);

// The "kr_" check comes first, so such a folder is skipped without being listed. isDir follows
// links, so a link to a folder is copied as a folder, and the Guard stops it from looping.
CopyResult copyEntryInto(const QFileInfo &entry, const QString &destination, Guard &guard)
{
    if (isVariantName(entry.fileName()))
        return std::nullopt;
    if (entry.isDir())
        return copyFolderInto(entry.absoluteFilePath(), destination, guard);
    return copyFileInto(entry.absoluteFilePath(), destination, guard.keepGoing);
}

CopyResult copyFolderInto(const QString &source, const QString &destination, Guard &guard)
{
    // An empty canonical path (the source has vanished, or a link points nowhere) is skipped
    // without error. Example: with enclosing ["/d", "/d/a"], a link "/d/a/up" pointing to "/d" is
    // skipped.
    const QString canonical = QFileInfo(source).canonicalFilePath();
    if (canonical.isEmpty() || isInside(guard.destination, canonical) || guard.enclosing.contains(canonical))
        return std::nullopt;
    CopyError error;
    // Listing before makeFolder means an unreadable source leaves no empty folder in the
    // destination.
    const std::optional<QFileInfoList> entries = entriesToCopy(source, &error);
    if (!entries)
        return error;
    // The sub-folder takes the source's own name, not its canonical one, so a link is copied under
    // the link's name.
    const QString sub = QDir(destination).filePath(QFileInfo(source).fileName());
    if (CopyResult failed = makeFolder(sub))
        return failed;
    // Pushed before the entries are walked and popped after them, so the stack always matches the
    // folders still open.
    guard.enclosing.append(canonical);
    for (const QFileInfo &entry : *entries) {
        if (CopyResult failed = copyEntryInto(entry, sub, guard))
            return failed;
    }
    guard.enclosing.removeLast();
    return std::nullopt;
}

} // namespace

QString copyFailureMessage(const CopyError &error)
{
    return QStringLiteral("Copy failed! - ") + error.path + QLatin1Char('\n') + error.reason;
}

Remover systemRemover()
{
    // The error_code overload throws nothing. A path that does not exist gives a zero code, so
    // removing an absent item counts as success.
    return [](const QString &path) {
        std::error_code error;
        std::filesystem::remove(nativePath(path), error);
        return error;
    };
}

int DeleteEntireFolder(const QString &folder, bool continueOnErrors, bool keepSubFolders, const Remover &remove)
{
    const QFileInfo info(folder);
    // exists() is false for a link that points nowhere, so isSymLink is tested as well, or such a
    // link would never be removed.
    if (folder.isEmpty() || (!info.exists() && !info.isSymLink()))
        return 0;
    // A link to a folder is removed as the link, so its target is never entered.
    if (info.isSymLink() || !info.isDir()) {
        // Not a folder of its own: the item itself is what goes.
        return remove(folder).value();
    }

    QStringList files;
    QStringList folders;
    const QFileInfoList entries = QDir(folder).entryInfoList(kAllEntries, QDir::Name);
    for (const QFileInfo &entry : entries) {
        // A link to a folder goes into the file list, so only the link is removed.
        if (entry.isDir() && !entry.isSymLink()) {
            if (!keepSubFolders)
                folders << entry.absoluteFilePath();
        } else {
            files << entry.absoluteFilePath();
        }
    }

    // Example: with continueOnErrors, failures with codes 13 and then 2 are both attempted past,
    // and 13 is returned.
    int firstError = 0;
    // Remembers the first error; true when it ends the deletion at once.
    const auto stopsHere = [&](int error) {
        if (error != 0 && firstError == 0)
            firstError = error;
        return error != 0 && !continueOnErrors;
    };
    // Files go first, then sub-folders, then the folder itself, which can only be removed once it
    // is empty.
    for (const QString &file : files) {
        if (stopsHere(remove(file).value()))
            return firstError;
    }
    for (const QString &sub : folders) {
        // keepSubFolders is not passed down: a sub-folder that is deleted goes with all of its
        // content.
        if (stopsHere(DeleteEntireFolder(sub, continueOnErrors, false, remove)))
            return firstError;
    }
    // After any failure the folder cannot be empty, so removing it is not attempted.
    if (firstError != 0)
        return firstError;
    // With sub-folders kept this fails, leaving the folder and its sub-folders in place.
    return remove(folder).value();
}

bool isVariantName(const QString &name)
{
    // left(3) also works on short names: "kr" stays "kr" and does not match. "KR_extra" matches.
    return name.left(3).toLower() == QLatin1String("kr_");
}

bool isCopyLeftover(const QString &name)
{
    return name.startsWith(QLatin1String("._")) || name == QLatin1String(".DS_Store");
}

CopyResult makeFolder(const QString &path)
{
    const QFileInfo existing(path);
    // isDir follows links, so an existing folder, or a link to one, counts as made.
    if (existing.isDir())
        return std::nullopt;
    // A file, or a link that points nowhere, stands where the folder should go.
    if (existing.exists() || existing.isSymLink())
        return CopyError{path, QStringLiteral("A file of this name is in the way")};
    std::error_code error;
    std::filesystem::create_directories(nativePath(path), error);
    if (error)
        return CopyError{path, reasonOf(error)};
    return std::nullopt;
}

CopyResult copyFileInto(const QString &source, const QString &destination, const KeepGoing &keepGoing)
{
    const QString target = QDir(destination).filePath(QFileInfo(source).fileName());
    // Into a new folder nothing is in the way: one look at the name, without following a link.
    std::error_code notThere;
    // symlink_status does not follow links, so a link that points nowhere also counts as something
    // in the way. Only the not_found result skips both checks.
    if (std::filesystem::symlink_status(nativePath(target), notThere).type() != std::filesystem::file_type::not_found) {
        const QFileInfo existing(target);
        // The file itself: replacing it would copy it onto itself.
        if (existing.exists() && existing.canonicalFilePath() == QFileInfo(source).canonicalFilePath())
            return std::nullopt;
        // A folder of that name may hold the user's data: it is never given up for a file.
        if (existing.isDir() && !existing.isSymLink())
            return CopyError{target, QStringLiteral("A folder of this name is in the way")};
    }
    // A failure with an empty reason is reported as a stop (stopped set). Otherwise atSource
    // chooses whether the message names the source or the target.
    if (const std::optional<platform::FileCopyFailure> failed = platform::copyFile(source, target, keepGoing)) {
        if (failed->reason.isEmpty())
            return CopyError{target, QString(), true};
        return CopyError{failed->atSource ? source : target, failed->reason};
    }
    // Asked once more after the file is in place, so a stop takes effect between files as well.
    if (keepGoing && !keepGoing())
        return CopyError{target, QString(), true};
    return std::nullopt;
}

CopyResult CopyFileorFolderR(const QString &source, const QString &destination, const KeepGoing &keepGoing)
{
    const QFileInfo entry(source);
    // A source that is missing, and is not even a link, is not an error.
    if (!entry.exists() && !entry.isSymLink())
        return std::nullopt;
    // The destination is made first because a missing folder has an empty canonical path, which
    // would leave the Guard with nothing to test against.
    if (CopyResult failed = makeFolder(destination))
        return failed;
    Guard guard{QFileInfo(destination).canonicalFilePath(), {}, keepGoing};
    return copyEntryInto(entry, destination, guard);
}

CopyResult copyTopLevelEntry(const QString &entry, const QString &target, const KeepGoing &keepGoing)
{
    const QFileInfo info(entry);
    if (info.isDir())
        return CopyFileorFolderR(entry, target, keepGoing);
    // A top-level file goes straight to copyFileInto and so is never tested against isVariantName.
    return copyFileInto(entry, target, keepGoing);
}

CopyResult syncDestination(const QString &destination)
{
    QString reason;
    if (!platform::syncFileSystem(destination, &reason))
        return CopyError{destination, reason};
    return std::nullopt;
}

QStringList topLevelEntries(const QString &folder)
{
    QStringList paths;
    const QFileInfoList entries = QDir(folder).entryInfoList(kAllEntries, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (!isCopyLeftover(entry.fileName()))
            paths << entry.absoluteFilePath();
    }
    return paths;
}

bool isModulePackage(const QString &displayName)
{
    // Only the last two characters are compared: "Base.7Z" matches, and so does "x7z", which has
    // no dot.
    return displayName.right(2).toLower() == QLatin1String("7z");
}

QString moduleLine(const QString &displayName)
{
    // The line ends in "\r\n" whatever the platform.
    return QStringLiteral(" - Module......") + displayName + QStringLiteral("\r\n");
}

bool holdsEarlierInstallation(const QString &destination)
{
    return QFileInfo(installerBundle(destination)).isDir();
}

QStringList distributedFileNames(const QString &dataPath)
{
    QStringList folders{dataPath};
    // The distribution folder comes first, then each variant folder; a file name found in several
    // of them is listed once.
    for (const Variant &variant : variantsIn(dataPath))
        folders << variant.folder;
    QStringList names;
    for (const QString &folder : std::as_const(folders)) {
        for (const QString &entry : topLevelEntries(folder)) {
            const QFileInfo info(entry);
            // Only files and links to files count, since sub-folders are never cleared from an
            // earlier installation.
            if (!info.isDir() && !names.contains(info.fileName()))
                names << info.fileName();
        }
    }
    return names;
}

bool isProductFile(const QFileInfo &entry, const QStringList &distributed)
{
    const QString name = entry.fileName();
    // A distributed name, or "setlingas", is a product file even when it starts with ".".
    if (distributed.contains(name) || name == QLatin1String("setlingas"))
        return true;
    if (name.startsWith(QLatin1Char('.')))
        return false;
    return installer::isPackage(entry) || updater::isVersionFileName(name);
}

bool liesInside(const QString &destination, const QString &folder)
{
    const QString outer = QFileInfo(folder).canonicalFilePath();
    // A folder that does not exist has an empty canonical path, so nothing lies inside it.
    if (outer.isEmpty())
        return false;
    return isInside(resolvedPath(destination), outer);
}

std::optional<QString> destinationRefusal(const QString &destination, const QString &distributionFolder)
{
    // Both directions are tested, so a destination that holds the distribution is refused as well
    // as one inside it.
    if (liesInside(destination, distributionFolder) || liesInside(distributionFolder, destination))
        return QStringLiteral("The destination must lie outside the distribution! - ") + destination;
    const QString where = resolvedPath(destination);
    const QString home = QFileInfo(QDir::homePath()).canonicalFilePath();
    const QFileInfo folder(where);
    // Example: an existing "/Applications" is refused unless it holds install_zr.app, while a new
    // "/Foo" is not yet a folder and is allowed.
    const bool systemFolder =
        folder.absolutePath() == QDir::rootPath() && folder.isDir() && !holdsEarlierInstallation(where);
    if (where == QDir::rootPath() || where == home || systemFolder)
        return QStringLiteral("The destination must be a folder of its own, not the home folder or a system "
                              "folder! - ") +
               destination;
    return std::nullopt;
}

DestinationState prepareDestination(const QString &destination, const QString &dataPath)
{
    // Measured before the bundle is deleted, because that deletion removes the very sign being
    // looked for.
    const bool earlier = holdsEarlierInstallation(destination);
    // Errors are passed over and the result is ignored: whatever of the old bundle stays is
    // overwritten by the copy.
    DeleteEntireFolder(installerBundle(destination), true, false);
    if (!QDir().mkpath(destination) || !QFileInfo(destination).isDir())
        return DestinationState::CannotCreate;
    if (!earlier)
        return DestinationState::Ready;
    const QStringList distributed = distributedFileNames(dataPath);
    for (const QFileInfo &entry : QDir(destination).entryInfoList(kAllEntries, QDir::Name)) {
        // Only top-level files and links are tested; sub-folders always stay.
        if ((!entry.isDir() || entry.isSymLink()) && isProductFile(entry, distributed))
            systemRemover()(entry.absoluteFilePath());
    }
    // Only an empty folder goes; the copy makes it again.
    systemRemover()(destination);
    return DestinationState::Ready;
}

QString installerBundle(const QString &destination)
{
    return QDir(destination).filePath(QStringLiteral("install_zr.app"));
}

QString installerExecutable(const QString &destination)
{
    return QDir(destination).filePath(QStringLiteral("install_zr.app/Contents/MacOS/install_zr"));
}

CopyResult Scrivi_lingua(const QString &file, const QString &siglaLingua)
{
    // An earlier file (or a link of that name) goes; the new one is written to a temporary file
    // and renamed, so a failed write never leaves half a line.
    QFile::remove(file);
    // QSaveFile writes to a temporary file and renames it onto the target in commit().
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return CopyError{file, out.errorString()};
    out.write(siglaLingua.toUtf8() + '\n');
    if (!out.commit())
        return CopyError{file, out.errorString()};
    return std::nullopt;
}

} // namespace wizard
