/*
 * Finds the folder that holds the running program's bundle, and opens files or bundles with the
 * system's default application. Both calls have a test hook: a function-local static holding a
 * folder or an open handler, which takes precedence while it is non-empty.
 */
#include "platform.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace platform {

namespace {
QString &bundleFolderOverride()
{
    static QString folder;
    return folder;
}

std::function<void(const QString &)> &openHandler()
{
    static std::function<void(const QString &)> handler;
    return handler;
}
} // namespace

QString bundleFolderOfExecutableDir(const QString &executableDir)
{
    const QString absolute = QDir::cleanPath(QFileInfo(executableDir).absoluteFilePath());
    const QStringList parts = absolute.split(QLatin1Char('/'));
    const int n = parts.size();
    // Needs at least four parts, e.g. "/Users/a/X.app/Contents/MacOS" splits into 6 parts, and
    // parts 0 to 2 join back to "/Users/a".
    if (n >= 4 && parts.at(n - 1) == QLatin1String("MacOS") && parts.at(n - 2) == QLatin1String("Contents")
        && parts.at(n - 3).endsWith(QLatin1String(".app"), Qt::CaseInsensitive)) {
        const QString folder = parts.mid(0, n - 3).join(QLatin1Char('/'));
        // "/X.app/Contents/MacOS" leaves only the empty first part, which joins to "", so the root
        // is returned as "/".
        return folder.isEmpty() ? QStringLiteral("/") : folder;
    }
    return absolute;
}

QString bundleFolder()
{
    if (!bundleFolderOverride().isEmpty())
        return bundleFolderOverride();
    return bundleFolderOfExecutableDir(QCoreApplication::applicationDirPath());
}

void setBundleFolderForTesting(const QString &folder)
{
    bundleFolderOverride() = folder;
}

QString applicationsFolder()
{
#ifdef Q_OS_MACOS
    return QStringLiteral("/Applications");
#else
    return QDir::homePath() + QStringLiteral("/Applications");
#endif
}

QString desktopFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

QString documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

void openWithSystem(const QString &path)
{
#ifndef Q_OS_MACOS
    // Checked before the test handler, so a recorder never sees ".app" paths either.
    if (QFileInfo(path).fileName().endsWith(QLatin1String(".app"), Qt::CaseInsensitive))
        return;
#endif
    if (openHandler()) {
        openHandler()(path);
        return;
    }
    // Made absolute first, because a URL from a relative local path does not name the file.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

void setOpenHandlerForTesting(std::function<void(const QString &)> handler)
{
    openHandler() = std::move(handler);
}

} // namespace platform
