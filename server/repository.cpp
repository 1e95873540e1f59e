#include "repository.h"

#include "names.h"
#include "number.h"
#include "versionfile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace updateserver {

namespace {
const QString kVersionEnding = QStringLiteral(".ver");

QStringList visibleEntries(const QString &folder, QDir::Filters kind)
{
    QStringList names = QDir(folder).entryList(kind | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    names.erase(std::remove_if(names.begin(), names.end(), isHiddenName), names.end());
    return names;
}

// The build number a folder name stands for, when it is written the usual way.
std::optional<double> buildOfFolderName(const QString &name)
{
    bool ok = false;
    const double build = name.toDouble(&ok);
    if (!ok || buildFolderName(build) != name)
        return std::nullopt;
    return build;
}
} // namespace

QString modulesFolder(const QString &root)
{
    return QDir(root).filePath(QStringLiteral("modules"));
}

QString driverListFile(const QString &root)
{
    return QDir(root).filePath(QStringLiteral("drivers/list.ini"));
}

QString driverFilesFolder(const QString &root)
{
    return QDir(root).filePath(QStringLiteral("drivers/files"));
}

bool isHiddenName(const QString &name)
{
    return name.startsWith(QLatin1Char('.'));
}

QString moduleNameOf(const QString &versionFileName)
{
    if (versionFileName.endsWith(kVersionEnding, Qt::CaseInsensitive))
        return versionFileName.chopped(kVersionEnding.size());
    return versionFileName;
}

QString versionFileNameOf(const QString &moduleName)
{
    return moduleName + kVersionEnding;
}

QString keyOfModule(const QString &moduleName)
{
    return updater::moduleKey(versionFileNameOf(moduleName));
}

QString buildFolderName(double build)
{
    return updater::numberText(build);
}

QString PublishedBuild::packagePath() const
{
    return module + QLatin1Char('/') + buildFolderName(build) + QLatin1Char('/') + packageFile;
}

QString PublishedBuild::packageFilePath() const
{
    return QDir(folder).filePath(packageFile);
}

Result<PublishedBuild> readBuild(const QString &root, const QString &module, const QString &buildFolder)
{
    const QString folder = QDir(modulesFolder(root)).filePath(module + QLatin1Char('/') + buildFolder);
    const QString versionName = versionFileNameOf(module);
    const std::optional<QString> text = updater::readVersionFile(QDir(folder).filePath(versionName));
    if (!text)
        return Result<PublishedBuild>::failure(QStringLiteral("%1 holds no readable %2").arg(folder, versionName));
    const std::optional<updater::InstalledVersion> version = updater::parseVersionText(*text);
    if (!version)
        return Result<PublishedBuild>::failure(QStringLiteral("%1 names no build").arg(versionName));
    if (buildFolderName(version->build) != buildFolder)
        return Result<PublishedBuild>::failure(
            QStringLiteral("%1 in %2 names build %3").arg(versionName, folder, buildFolderName(version->build)));

    QStringList packages = visibleEntries(folder, QDir::Files);
    packages.removeAll(versionName);
    if (packages.size() != 1)
        return Result<PublishedBuild>::failure(
            QStringLiteral("%1 holds %2 files beside its version file, not one package")
                .arg(folder)
                .arg(packages.size()));
    const Outcome names = checkBuildNames(module, packages.first(), version->dateText);
    if (!names.ok())
        return Result<PublishedBuild>::failure(names.message());
    return Result<PublishedBuild>::success(
        PublishedBuild{module, version->build, version->dateText, packages.first(), QDir(folder).absolutePath()});
}

Repository::Repository(const QString &root) : root_(root)
{
    for (const QString &module : visibleEntries(modulesFolder(root), QDir::Dirs))
        foldersByKey_.insert(keyOfModule(module), module);
}

std::optional<PublishedBuild> Repository::newestBuildIn(const QString &module) const
{
    QList<std::pair<double, QString>> builds;
    for (const QString &name : visibleEntries(QDir(modulesFolder(root_)).filePath(module), QDir::Dirs)) {
        if (const std::optional<double> build = buildOfFolderName(name))
            builds.append({*build, name});
    }
    std::sort(builds.begin(), builds.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    // A broken newest folder (edited by hand) does not hide the build before it.
    for (const auto &build : builds) {
        Result<PublishedBuild> read = readBuild(root_, module, build.second);
        if (read.ok())
            return read.value();
    }
    return std::nullopt;
}

std::optional<PublishedBuild> Repository::newestBuild(const QString &key) const
{
    std::optional<PublishedBuild> newest;
    for (const QString &module : foldersByKey_.values(key.toLower())) {
        std::optional<PublishedBuild> build = newestBuildIn(module);
        if (build && (!newest || build->build > newest->build))
            newest = std::move(build);
    }
    return newest;
}

QList<PublishedBuild> Repository::newestBuilds() const
{
    QList<PublishedBuild> builds;
    for (const QString &key : foldersByKey_.uniqueKeys()) {
        if (std::optional<PublishedBuild> build = newestBuild(key))
            builds.append(*build);
    }
    return builds;
}

QStringList Repository::otherFoldersWithKeyOf(const QString &moduleName) const
{
    QStringList others = foldersByKey_.values(keyOfModule(moduleName));
    others.removeAll(moduleName);
    return others;
}

} // namespace updateserver
