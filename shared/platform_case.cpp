// Letter case of file names on the volume that holds a path.

#include "platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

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
    // Ask the volume itself: the same name in the other letter case either names this item or not.
    const QString name = info.fileName();
    if (name != swapCase(name))
        return sameItem(info.absoluteFilePath(), info.absolutePath() + QLatin1Char('/') + swapCase(name));

    // No letters in the name: probe with a short-lived file in the folder.
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    const QString probeName = QStringLiteral("case-probe-") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    QFile probe(folder + QLatin1Char('/') + probeName);
    if (!probe.open(QIODevice::WriteOnly))
        return false;
    probe.close();
    const bool ignores = sameItem(probe.fileName(), folder + QLatin1Char('/') + swapCase(probeName));
    probe.remove();
    return ignores;
}

} // namespace platform
