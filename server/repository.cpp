/*
 * Maps the repository layout to names and reads published builds from it. The name helpers derive
 * module, version-file, hash-file and build-folder names from one another. readBuild checks one
 * build folder against its version file and collects its package and hash. Repository lists module
 * folders by key once when it is made, through a process-wide cache that depends on the folder's
 * file identity. It reads builds only when newestBuild or newestBuilds asks, trying build folders
 * from the highest number down.
 */
#include "repository.h"

#include "names.h"
#include "number.h"
#include "packagehash.h"
#include "platform.h"
#include "versionfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <mutex>
#include <utility>

namespace updateserver {

namespace {
const QString kVersionEnding = QStringLiteral(".ver");
const QString kHashEnding = QStringLiteral(".sha256");

QStringList visibleEntries(const QString &folder, QDir::Filters kind)
{
    // QDir::Hidden is requested so that dot-names are returned and then dropped by isHiddenName;
    // hiding depends only on the leading dot.
    QStringList names = QDir(folder).entryList(kind | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    names.erase(std::remove_if(names.begin(), names.end(), isHiddenName), names.end());
    return names;
}

// The build number a folder name stands for, when it is written the usual way.
std::optional<double> buildOfFolderName(const QString &name)
{
    bool ok = false;
    // A folder counts only when its name round-trips: "144" passes, while "0144" and "144.0" parse
    // but are written differently and are skipped.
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
    // The match ignores letter case, so "KR8_dm.VER" loses its ending too, while versionFileNameOf
    // always adds a lower-case ".ver".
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

QString hashFileNameOf(const QString &packageFile)
{
    return packageFile + kHashEnding;
}

Result<QString> readPackageHash(const QString &hashFile)
{
    QFile file(hashFile);
    if (!file.open(QIODevice::ReadOnly))
        return Result<QString>::failure(QStringLiteral("%1 cannot be read: %2").arg(hashFile, file.errorString()));
    // Reading one byte past the limit tells a file that is too long from one that is exactly at
    // the limit.
    const QByteArray bytes = file.read(kLargestHashFile + 1);
    if (bytes.size() > kLargestHashFile)
        return Result<QString>::failure(
            QStringLiteral("%1 is longer than %2 bytes: it holds no SHA-256").arg(hashFile).arg(kLargestHashFile));
    // simplified() trims and collapses whitespace, so the first word is the hash whether it stands
    // alone or is followed by the file name sha256sum prints.
    const QList<QByteArray> words = bytes.simplified().split(' ');
    const QString hash = QString::fromLatin1(words.first());
    if (!updater::isSha256Hex(hash))
        return Result<QString>::failure(
            QStringLiteral("%1 holds no SHA-256 (64 hex digits at its start)").arg(hashFile));
    return Result<QString>::success(hash.toLower());
}

QString PublishedBuild::packagePath() const
{
    // Uses "/" on every platform because the result is part of a download address.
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
    // A folder whose name disagrees with its version file is refused; for example, folder "145"
    // holding a version file that says build 144.
    if (buildFolderName(version->build) != buildFolder)
        return Result<PublishedBuild>::failure(
            QStringLiteral("%1 in %2 names build %3").arg(versionName, folder, buildFolderName(version->build)));

    // Beside the version file: the package, or the package and its hash file.
    QStringList files = visibleEntries(folder, QDir::Files);
    files.removeAll(versionName);
    QString package;
    QString hashFile;
    // Entries are sorted by name, but both orders of package and hash file are accepted; a third
    // file, or a second file that is not the hash file, refuses the build.
    if (files.size() == 1) {
        package = files.first();
    } else if (files.size() == 2 && files.at(1) == hashFileNameOf(files.at(0))) {
        package = files.at(0);
        hashFile = files.at(1);
    } else if (files.size() == 2 && files.at(0) == hashFileNameOf(files.at(1))) {
        package = files.at(1);
        hashFile = files.at(0);
    } else {
        return Result<PublishedBuild>::failure(
            QStringLiteral("%1 holds %2 files beside its version file, not one package and its hash file (%3)")
                .arg(folder)
                .arg(files.size())
                .arg(files.join(QStringLiteral(", "))));
    }
    // Names are checked again on read, so a folder edited by hand with a bad name is refused here
    // as well.
    const Outcome names = checkBuildNames(module, package, version->dateText);
    if (!names.ok())
        return Result<PublishedBuild>::failure(names.message());

    PublishedBuild build{module, version->build, version->dateText, package, QDir(folder).absolutePath(), {}, {}};
    // A bad hash file does not refuse the build: its reason goes into hashProblem and packageHash
    // stays empty.
    if (!hashFile.isEmpty()) {
        const Result<QString> hash = readPackageHash(QDir(folder).filePath(hashFile));
        if (hash.ok())
            build.packageHash = hash.value();
        else
            build.hashProblem = hash.message() + QStringLiteral("; the build is announced without its hash");
    }
    return Result<PublishedBuild>::success(build);
}

namespace {

// The module folders by key, as the modules folder held them when it was last listed. A status
// request asks for a few modules of a repository of hundreds: listing the whole folder for each
// request cost most of its time. Any folder added, removed or renamed in it changes the folder's
// own times, and then it is listed again. A file system may keep those times to a few
// milliseconds only, so a folder changed in the last second is listed every time.
QMultiMap<QString, QString> moduleFoldersByKey(const QString &folder)
{
    struct Listed {
        platform::FileIdentity identity;
        QMultiMap<QString, QString> foldersByKey;
    };
    // The cache is shared by all Repository objects in the process; the mutex guards the cache
    // only, and the listing runs outside it.
    static std::mutex mutex;
    static QHash<QString, Listed> listed;

    const platform::FileIdentity identity = platform::fileIdentity(folder);
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const auto it = listed.constFind(folder);
        // A cached listing is used only while the folder exists with the same identity it had when
        // the listing was stored.
        if (identity.exists && it != listed.constEnd() && it->identity == identity)
            return it->foldersByKey;
    }
    // The cutoff is one second before now, in nanoseconds, to compare with the folder's
    // modification and change times.
    const qint64 settledBeforeNs = (QDateTime::currentMSecsSinceEpoch() - 1000) * 1000000;
    QMultiMap<QString, QString> foldersByKey;
    for (const QString &module : visibleEntries(folder, QDir::Dirs))
        foldersByKey.insert(keyOfModule(module), module);
    // A listing is stored only when both times are older than the cutoff and the identity did not
    // change during the listing. Otherwise the fresh listing is returned but not cached.
    if (identity.exists && identity.modifiedNs < settledBeforeNs && identity.changedNs < settledBeforeNs &&
        platform::fileIdentity(folder) == identity) {
        const std::lock_guard<std::mutex> lock(mutex);
        listed.insert(folder, Listed{identity, foldersByKey});
    }
    return foldersByKey;
}

} // namespace

// The module folders are listed once, here; the builds are read later, on request.
Repository::Repository(const QString &root) : root_(root), foldersByKey_(moduleFoldersByKey(modulesFolder(root))) {}

std::optional<PublishedBuild> Repository::newestBuildIn(const QString &module) const
{
    QList<std::pair<double, QString>> builds;
    for (const QString &name : visibleEntries(QDir(modulesFolder(root_)).filePath(module), QDir::Dirs)) {
        if (const std::optional<double> build = buildOfFolderName(name))
            builds.append({*build, name});
    }
    // Sorted from the highest build number down, so the first folder that reads as valid is the
    // newest.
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
    // The key asked for is lower-cased before lookup. Several folders may share a key; the highest
    // build among them wins, and on a tie the build found first is kept.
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
    // uniqueKeys() returns the keys in ascending order, which gives the result its order.
    for (const QString &key : foldersByKey_.uniqueKeys()) {
        if (std::optional<PublishedBuild> build = newestBuild(key))
            builds.append(*build);
    }
    return builds;
}

QStringList Repository::otherFoldersWithKeyOf(const QString &moduleName) const
{
    // Removal compares exact names, so only folders spelled otherwise, for example in letter case,
    // remain.
    QStringList others = foldersByKey_.values(keyOfModule(moduleName));
    others.removeAll(moduleName);
    return others;
}

} // namespace updateserver
