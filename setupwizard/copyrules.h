#pragma once
// How the distribution reaches the destination: deleting, copying, the module-package list, the
// progress bar's width and the language file.

#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <system_error>

namespace wizard {

// Why a copy or write stopped: the item that could not be read or written, and the system's words.
struct CopyError {
    QString path;
    QString reason;
    bool stopped = false; // the copy was told to stop (KeepGoing gave false); nothing failed
};

// Nothing when everything was copied or written.
using CopyResult = std::optional<CopyError>;

// What the wizard shows when a copy or write failed: the path, and beneath it the reason.
QString copyFailureMessage(const CopyError &error);

// Removes one file, link or empty folder; gives the error code (0 on success). Tests replace it.
using Remover = std::function<std::error_code(const QString &path)>;
Remover systemRemover();

// Deletes `folder` with its content. A link is deleted as itself, never its target. With
// `keepSubFolders` only the files directly in the folder go, and the folder itself only when it has
// no sub-folder (otherwise the code of that failed attempt is returned). Returns 0, or the first
// error code: at once unless `continueOnErrors`, in which case everything else is still tried and
// the folder itself is kept. A missing folder gives 0.
int DeleteEntireFolder(const QString &folder, bool continueOnErrors, bool keepSubFolders,
                       const Remover &remove = systemRemover());

// Whether a name is skipped below the top level of a copy: it starts with "kr_" in any letter case.
bool isVariantName(const QString &name);

// Whether a name is one that copies through other file systems leave beside the real files: a
// "._" companion file or the folder settings ".DS_Store". Such entries are never copied.
bool isCopyLeftover(const QString &name);

// Asked after each file a copy has put in place and between the blocks of a large file, so that a
// window can run its events during a long copy; false stops the copy (the file in progress is not
// left behind).
using KeepGoing = std::function<bool()>;

// Creates the folder with the folders above it; an error when it cannot be made.
CopyResult makeFolder(const QString &path);

// Copies the file `source` into the folder `destination`, replacing a same-named file there in one
// step once the copy is whole (platform::copyFile). A same-named folder (it may hold the user's
// data) is never replaced: that is an error. A source that already is the target stays as it is.
// Nothing is flushed to the disk: the run flushes the destination once (syncDestination).
CopyResult copyFileInto(const QString &source, const QString &destination, const KeepGoing &keepGoing = {});

// Copies one entry into `destination` without display: a folder becomes a same-named sub-folder
// with all its content, a file is copied replacing a same-named one. An entry named "kr_..." is
// skipped together with everything inside it, and so is a folder that holds `destination` (a
// destination inside the distribution must not copy itself forever). Stops at the first item that
// cannot be read or written: a module missing from an installation that looks finished is worse
// than a message. A FIFO, device or socket is such an item (platform::openRegularFile).
CopyResult CopyFileorFolderR(const QString &source, const QString &destination, const KeepGoing &keepGoing = {});

// One entry at the top level of a copy into `target`: a file is always copied (whatever its name),
// a folder goes through CopyFileorFolderR.
CopyResult copyTopLevelEntry(const QString &entry, const QString &target, const KeepGoing &keepGoing = {});

// Flushes what the copies put into `destination` to the disk, once for all of them: after it, a
// power cut loses nothing of the installation.
CopyResult syncDestination(const QString &destination);

// The entries directly in `folder`, by name, aliases resolved, without copy leftovers.
QStringList topLevelEntries(const QString &folder);

// Whether a display name ends in "7z" in any letter case: such an entry is listed as a module.
bool isModulePackage(const QString &displayName);

// The line the copy page adds for a module package.
QString moduleLine(const QString &displayName);

// Whether the destination holds an earlier installation (an "install_zr.app"): only then are
// top-level files of the product's own cleared before the copy.
bool holdsEarlierInstallation(const QString &destination);

// The names of the files a copy puts directly into the destination: the files directly in
// `dataPath` and directly in each of its variant folders.
QStringList distributedFileNames(const QString &dataPath);

// Whether a file directly in an earlier installation is one the product put there: a name in
// `distributed`, a module package or a module version file, or "setlingas". Anything else is the
// user's and stays; so do names beginning with "." that the distribution does not hold.
bool isProductFile(const QFileInfo &entry, const QStringList &distributed);

// Whether `destination` is `folder` or lies inside it, links resolved, also when it does not exist
// yet.
bool liesInside(const QString &destination, const QString &folder);

// Why the product must not go to `destination`, as the message to show, or nothing when it may. A
// destination that is, holds or lies inside the distribution folder would clear and overwrite the
// distribution. "/", the home folder itself and the folders directly in "/" hold the user's and the
// system's files, which the installer would take for its own: a folder directly in "/" may only be
// one the product made (it holds an earlier installation) or a new one.
std::optional<QString> destinationRefusal(const QString &destination, const QString &distributionFolder);

enum class DestinationState { Ready, CannotCreate };

// Clears the way for a new installation in `destination`: an earlier installer bundle goes
// entirely, the folder is created when missing, and only when it held an earlier installation the
// top-level files the product put there go too (isProductFile with the names the distribution at
// `dataPath` puts there); the user's files and every sub-folder, the settings in "main_inf" among
// them, stay, and a folder left empty is removed and made again by the copy. CannotCreate when the
// folder cannot be made; nothing is written.
DestinationState prepareDestination(const QString &destination, const QString &dataPath);

// The installer program inside a destination.
QString installerExecutable(const QString &destination);
QString installerBundle(const QString &destination);

// Writes the language code as the one line of `file`, replacing it; an error when it cannot be
// written.
CopyResult Scrivi_lingua(const QString &file, const QString &siglaLingua);

} // namespace wizard
