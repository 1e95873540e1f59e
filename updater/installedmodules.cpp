/*
 * Finds the version files in an installation folder and turns each one into an installed module.
 * versionFileEntries lists and filters the folder, readInstalledModule reads and parses one file,
 * and installedModules chains the two, keeping only the files that parse, in listing order.
 */
#include "installedmodules.h"

#include <QDir>

namespace updater {

QFileInfoList versionFileEntries(const QString &installationFolder)
{
    QFileInfoList versionFiles;
    // Hidden and system entries are listed too, so a version file counts whatever its attributes;
    // the case-insensitive name sort fixes the order of the rows.
    const QFileInfoList entries =
        QDir(installationFolder)
            .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                           QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        if (isVersionFileName(entry.fileName()))
            versionFiles.append(entry);
    }
    return versionFiles;
}

std::optional<InstalledModule> readInstalledModule(const QString &path, const QString &name, bool useDefault)
{
    const std::optional<QString> text = useDefault ? std::optional<QString>(QString()) : readVersionFile(path);
    if (!text)
        return std::nullopt;
    const std::optional<InstalledVersion> version = parseVersionText(*text, useDefault);
    if (!version)
        return std::nullopt;
    return InstalledModule{name, *version};
}

QList<InstalledModule> installedModules(const QString &installationFolder, bool useDefault)
{
    QList<InstalledModule> modules;
    for (const QFileInfo &entry : versionFileEntries(installationFolder)) {
        if (const std::optional<InstalledModule> module =
                readInstalledModule(entry.absoluteFilePath(), entry.fileName(), useDefault))
            modules.append(*module);
    }
    return modules;
}

} // namespace updater
