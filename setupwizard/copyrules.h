#pragma once
// How the distribution reaches the destination: deleting, copying, the module-package list, the
// progress bar's width and the language file.

#include <QString>
#include <QStringList>

#include <functional>
#include <system_error>

namespace wizard {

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

// Copies the file `source` into the folder `destination`, replacing a same-named file there. A
// same-named folder is left alone (false), and a source that already is the target stays as it is.
bool copyFileInto(const QString &source, const QString &destination);

// Copies one entry into `destination` without display: a folder becomes a same-named sub-folder
// with all its content, a file is copied replacing a same-named one. An entry named "kr_..." is
// skipped together with everything inside it, and so is a folder that holds `destination` (a
// destination inside the distribution must not copy itself forever). Failures are skipped.
void CopyFileorFolderR(const QString &source, const QString &destination);

// One entry at the top level of a copy into `target`: a file is always copied (whatever its name),
// a folder goes through CopyFileorFolderR.
void copyTopLevelEntry(const QString &entry, const QString &target);

// The entries directly in `folder`, by name, aliases resolved.
QStringList topLevelEntries(const QString &folder);

// Whether a display name ends in "7z" in any letter case: such an entry is listed as a module.
bool isModulePackage(const QString &displayName);

// The line the copy page adds for a module package.
QString moduleLine(const QString &displayName);


// Whether the destination holds an earlier installation (an "install_zr.app"): only then are its
// top-level files the installation's own and cleared before the copy.
bool holdsEarlierInstallation(const QString &destination);

// Whether `destination` is `folder` or lies inside it, links resolved, also when it does not exist
// yet. A destination inside the distribution's data would clear and overwrite the distribution.
bool liesInside(const QString &destination, const QString &folder);

enum class DestinationState { Ready, CannotCreate };

// Clears the way for a new installation in `destination`: an earlier installer bundle goes
// entirely, the folder is created when missing, and only when it held an earlier installation its
// top-level files go too (its sub-folders, the settings in "main_inf" among them, stay; a folder
// left empty is removed and made again by the copy). A folder of the user's with no earlier
// installation keeps every file. CannotCreate when the folder cannot be made; nothing is written.
DestinationState prepareDestination(const QString &destination);

// The installer program inside a destination.
QString installerExecutable(const QString &destination);
QString installerBundle(const QString &destination);

// Writes the language code as the one line of `file`, replacing it. False when it cannot be written.
bool Scrivi_lingua(const QString &file, const QString &siglaLingua);

} // namespace wizard
