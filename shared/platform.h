#pragma once
// What the programs need from the operating system and Qt does not give directly.

#include <QString>

#include <functional>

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

} // namespace platform
