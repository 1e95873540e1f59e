#include "copyrules.h"

#include "textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>

namespace wizard {

namespace {

const QDir::Filters kAllEntries = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

std::filesystem::path nativePath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

bool isInside(const QString &inner, const QString &outer)
{
    return inner == outer || inner.startsWith(outer + QLatin1Char('/'));
}

// What a nested copy must not enter: the folder being filled (a destination inside the distribution
// would copy itself forever) and the folders it is already inside (a link back up the tree).
struct Guard {
    QString destination;
    QStringList enclosing;
};

void copyFolderInto(const QString &source, const QString &destination, Guard &guard);

void copyEntryInto(const QFileInfo &entry, const QString &destination, Guard &guard)
{
    if (isVariantName(entry.fileName()))
        return;
    if (entry.isDir())
        copyFolderInto(entry.absoluteFilePath(), destination, guard);
    else
        copyFileInto(entry.absoluteFilePath(), destination);
}

void copyFolderInto(const QString &source, const QString &destination, Guard &guard)
{
    const QString canonical = QFileInfo(source).canonicalFilePath();
    if (canonical.isEmpty() || isInside(guard.destination, canonical) || guard.enclosing.contains(canonical))
        return;
    const QString sub = QDir(destination).filePath(QFileInfo(source).fileName());
    if (!QDir().mkpath(sub))
        return;
    guard.enclosing.append(canonical);
    const QFileInfoList entries = QDir(source).entryInfoList(kAllEntries, QDir::Name);
    for (const QFileInfo &entry : entries)
        copyEntryInto(entry, sub, guard);
    guard.enclosing.removeLast();
}

} // namespace

Remover systemRemover()
{
    return [](const QString &path) {
        std::error_code error;
        std::filesystem::remove(nativePath(path), error);
        return error;
    };
}

int DeleteEntireFolder(const QString &folder, bool continueOnErrors, bool keepSubFolders, const Remover &remove)
{
    const QFileInfo info(folder);
    if (folder.isEmpty() || (!info.exists() && !info.isSymLink()))
        return 0;
    if (info.isSymLink() || !info.isDir()) {
        // Not a folder of its own: the item itself is what goes.
        return remove(folder).value();
    }

    QStringList files;
    QStringList folders;
    const QFileInfoList entries = QDir(folder).entryInfoList(kAllEntries, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir() && !entry.isSymLink()) {
            if (!keepSubFolders)
                folders << entry.absoluteFilePath();
        } else {
            files << entry.absoluteFilePath();
        }
    }

    int firstError = 0;
    // Remembers the first error; true when it ends the deletion at once.
    const auto stopsHere = [&](int error) {
        if (error != 0 && firstError == 0)
            firstError = error;
        return error != 0 && !continueOnErrors;
    };
    for (const QString &file : files) {
        if (stopsHere(remove(file).value()))
            return firstError;
    }
    for (const QString &sub : folders) {
        if (stopsHere(DeleteEntireFolder(sub, continueOnErrors, false, remove)))
            return firstError;
    }
    if (firstError != 0)
        return firstError;
    // With sub-folders kept this fails, leaving the folder and its sub-folders in place.
    return remove(folder).value();
}

bool isVariantName(const QString &name)
{
    return name.left(3).toLower() == QLatin1String("kr_");
}

bool copyFileInto(const QString &source, const QString &destination)
{
    const QString target = QDir(destination).filePath(QFileInfo(source).fileName());
    const QFileInfo existing(target);
    if (existing.exists() || existing.isSymLink()) {
        // The file itself: deleting it first would lose it.
        if (existing.exists() && existing.canonicalFilePath() == QFileInfo(source).canonicalFilePath())
            return true;
        // A folder of that name may hold the user's data: it is never given up for a file.
        if (existing.isDir() && !existing.isSymLink())
            return false;
        QFile::remove(target);
    }
    return QFile::copy(source, target);
}

void CopyFileorFolderR(const QString &source, const QString &destination)
{
    const QFileInfo entry(source);
    if (!entry.exists())
        return;
    QDir().mkpath(destination);
    Guard guard{QFileInfo(destination).canonicalFilePath(), {}};
    copyEntryInto(entry, destination, guard);
}

void copyTopLevelEntry(const QString &entry, const QString &target)
{
    const QFileInfo info(entry);
    if (info.isDir())
        CopyFileorFolderR(entry, target);
    else
        copyFileInto(entry, target);
}

QStringList topLevelEntries(const QString &folder)
{
    QStringList paths;
    const QFileInfoList entries = QDir(folder).entryInfoList(kAllEntries, QDir::Name);
    for (const QFileInfo &entry : entries)
        paths << entry.absoluteFilePath();
    return paths;
}

bool isModulePackage(const QString &displayName)
{
    return displayName.right(2).toLower() == QLatin1String("7z");
}

QString moduleLine(const QString &displayName)
{
    return QStringLiteral(" - Module......") + displayName + QStringLiteral("\r\n");
}


bool holdsEarlierInstallation(const QString &destination)
{
    return QFileInfo(installerBundle(destination)).isDir();
}

bool liesInside(const QString &destination, const QString &folder)
{
    const QString outer = QFileInfo(folder).canonicalFilePath();
    if (outer.isEmpty())
        return false;
    // The destination may not exist yet: its nearest existing ancestor tells where it would be.
    QString existing = QFileInfo(destination).absoluteFilePath();
    QString rest;
    while (!QFileInfo::exists(existing) && existing != QDir::rootPath()) {
        rest.prepend(QLatin1Char('/') + QFileInfo(existing).fileName());
        existing = QFileInfo(existing).absolutePath();
    }
    return isInside(QDir::cleanPath(QFileInfo(existing).canonicalFilePath() + rest), outer);
}

DestinationState prepareDestination(const QString &destination)
{
    const bool earlier = holdsEarlierInstallation(destination);
    DeleteEntireFolder(installerBundle(destination), true, false);
    if (!QDir().mkpath(destination) || !QFileInfo(destination).isDir())
        return DestinationState::CannotCreate;
    if (earlier)
        DeleteEntireFolder(destination, true, true);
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

bool Scrivi_lingua(const QString &file, const QString &siglaLingua)
{
    QFile::remove(file);
    return textfile::writeLine(file, siglaLingua);
}

} // namespace wizard
