#pragma once
// The modules installed in a folder, as their version files name them.

#include "versionfile.h"

#include <QFileInfoList>
#include <QList>
#include <QString>

#include <optional>

namespace updater {

struct InstalledModule {
    QString versionFileName; // as the folder listing gives it: the row's name and the package's
    InstalledVersion version;
};

// The entries of the installation folder that count as version files, in the order the update
// manager lists them (by name, letter case ignored).
QFileInfoList versionFileEntries(const QString &installationFolder);

// What one version file says; nothing when it yields no row. While a module is installed from the
// Internet (`useDefault`) every file reads as the default content, readable or not.
std::optional<InstalledModule> readInstalledModule(const QString &path, const QString &name, bool useDefault);

// Every module that yields a row, in listing order.
QList<InstalledModule> installedModules(const QString &installationFolder, bool useDefault);

} // namespace updater
