// Letter case of file names on the volume that holds a path.

#include "platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool sameItem(const QString &a, const QString &b)
{
    struct stat sa {};
    struct stat sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

QString swapCase(const QString &name)
{
    QString swapped = name;
    for (QChar &c : swapped)
        c = c.isUpper() ? c.toLower() : c.toUpper();
    return swapped;
}

} // namespace

// Whether the folder holding the existing item `path` finds it under its name in the other case.
// A name without letters cannot tell.
bool nameCaseIgnored(const QString &path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (name == swapCase(name))
        return false;
    return sameItem(info.absoluteFilePath(), info.absolutePath() + QLatin1Char('/') + swapCase(name));
}

bool volumeIgnoresCase(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
#if defined(Q_OS_MACOS) && defined(_PC_CASE_SENSITIVE)
    const long sensitive = ::pathconf(QFile::encodeName(info.absoluteFilePath()).constData(), _PC_CASE_SENSITIVE);
    if (sensitive >= 0)
        return sensitive == 0;
#endif
    if (nameCaseIgnored(info.absoluteFilePath()))
        return true;
    // No letters in the name: ask with a child of the folder that has some (read only).
    if (info.fileName() == swapCase(info.fileName()) && info.isDir()) {
        const QFileInfoList children = QDir(info.absoluteFilePath()).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QFileInfo &child : children) {
            if (child.fileName() != swapCase(child.fileName()))
                return nameCaseIgnored(child.absoluteFilePath());
        }
    }
    return false;
}

QString lowerCaseNames(const QString &absolutePath, const std::function<bool(const QString &)> &caseIgnored)
{
    const QStringList names = QDir::cleanPath(absolutePath).split(QLatin1Char('/'));
    QString item;   // the path so far, as it names the items on disk
    QString result; // the same path with the names lowered where case does not matter
    for (int i = 0; i < names.size(); ++i) {
        if (i > 0) {
            item += QLatin1Char('/');
            result += QLatin1Char('/');
        }
        item += names.at(i);
        result += (!names.at(i).isEmpty() && caseIgnored(item)) ? names.at(i).toLower() : names.at(i);
    }
    return result;
}

QString lowerCaseWhereIgnored(const QString &absolutePath)
{
    return lowerCaseNames(absolutePath, [](const QString &item) {
#if defined(Q_OS_MACOS) && defined(_PC_CASE_SENSITIVE)
        const QString folder = QFileInfo(item).absolutePath();
        const long sensitive = ::pathconf(QFile::encodeName(folder).constData(), _PC_CASE_SENSITIVE);
        if (sensitive >= 0)
            return sensitive == 0;
#endif
        return QFileInfo::exists(item) && nameCaseIgnored(item);
    });
}

} // namespace platform
