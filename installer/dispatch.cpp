/*
 * Decides at start-up whether install_zr opens the update manager. The choice rests on "check"
 * among the arguments and on the installof.txt marker in the installation folder. Taking the
 * marker reads its first line as a module name and then tries to delete it, collecting every
 * failure as a message for the user.
 */
#include "dispatch.h"

#include "textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace dispatch {

QString commandLineOf(const QStringList &arguments)
{
    return arguments.join(QLatin1Char(' '));
}

bool asksForUpdateManager(const QStringList &arguments, bool markerPresent)
{
    // mid(1) drops the program's path, so "/home/Checkout/install_zr" alone gives false while
    // "install_zr CHECK" gives true.
    return markerPresent || commandLineOf(arguments.mid(1)).contains(QLatin1String("check"), Qt::CaseInsensitive);
}

LaunchMarker takeLaunchMarker(const QString &installationFolder)
{
    LaunchMarker marker;
    const QString path = QDir(installationFolder).filePath(QStringLiteral("installof.txt"));
    const QFileInfo info(path);
    // A dangling symbolic link reports that it does not exist, yet it still counts as a marker
    // here.
    if (!info.exists() && !info.isSymLink())
        return marker;
    marker.present = true;

    // A folder is never read; an unreadable file leaves moduleName empty and adds a problem.
    const std::optional<QString> firstLine = info.isDir() ? std::nullopt : textfile::readFirstLine(path);
    if (firstLine)
        marker.moduleName = *firstLine;
    else
        marker.problems << QStringLiteral("The launch marker could not be read: ") + QDir::toNativeSeparators(path);

    // A folder of that name is the user's, not a marker: it is reported, never deleted.
    QFile file(path);
    if (info.isDir() || !file.remove())
        marker.problems << QStringLiteral("The launch marker could not be deleted: ") + QDir::toNativeSeparators(path);
    return marker;
}

QString markerCommandLine(const QString &realCommandLine)
{
    return QStringLiteral("check ") + realCommandLine;
}

} // namespace dispatch
