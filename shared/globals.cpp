/*
 * Defines the process-wide path, language and mode globals and the rules that set the path globals
 * at start-up. Each rule is split into a pure function of a bundle folder and an apply function
 * that reads platform::bundleFolder() and writes the globals. debugBuildParent decides for both
 * programs whether to look one folder up, in a developer's build tree. The server hosts and key
 * come from environment variables, falling back to values fixed in the build.
 */
#include "globals.h"

#include "platform.h"

#include <QDir>
#include <QFileInfo>

QString AppPath;
QString AppTemp;
QString DataPath;
QString SiglaLingua;
bool TraduciALLDEBUG = false;
bool Proxychange = false;

namespace globals {

QString resolve(const QString &pathGlobal)
{
    return pathGlobal.isEmpty() ? platform::bundleFolder() : pathGlobal;
}

QString debugBuildParent(const QString &bundleFolder, const QString &needed)
{
    const QString absolute = QFileInfo(bundleFolder).absoluteFilePath();
    // The check is case-insensitive over the whole absolute path, not just the last folder name.
    if (!absolute.toLower().contains(QLatin1String("debug")))
        return QString();
    const QString parent = QFileInfo(absolute).absolutePath();
    // For "/src/build/Debug" and "data": when "/src/build/Debug/data" is missing and
    // "/src/build/data" exists, the result is "/src/build"; in every other case it is empty.
    if (QFileInfo::exists(QDir(absolute).filePath(needed)) || !QFileInfo::exists(QDir(parent).filePath(needed)))
        return QString();
    return parent;
}

QString installerAppPathFor(const QString &bundleFolder)
{
    return debugBuildParent(bundleFolder, QStringLiteral("language.sqlite"));
}

void applyInstallerStartupRule()
{
    AppPath = installerAppPathFor(platform::bundleFolder());
    // After start-up AppTemp is always equal to AppPath.
    AppTemp = AppPath;
}

WizardPaths wizardPathsFor(const QString &bundleFolder)
{
    WizardPaths paths;
    QString base = debugBuildParent(bundleFolder, QStringLiteral("data"));
    // Outside a build tree the folders are looked for beside the bundle itself.
    if (base.isEmpty())
        base = bundleFolder;
    const QDir baseDir(base);

    const QFileInfo data(baseDir.filePath(QStringLiteral("data")));
    if (data.exists())
        paths.dataPath = data.absoluteFilePath();
    else
        paths.fatalMessages << QStringLiteral("FATAL ERROR: Folder DATA not found!");

    const QFileInfo bin(baseDir.filePath(QStringLiteral("bin")));
    if (bin.exists())
        paths.appPath = bin.absoluteFilePath();
    else
        paths.fatalMessages << QStringLiteral("FATAL ERROR: Folder BIN not found!");
    return paths;
}

QStringList applyWizardStartupRule()
{
    const WizardPaths paths = wizardPathsFor(platform::bundleFolder());
    // AppPath is first set to the build-tree parent, empty meaning the bundle folder, and is then
    // replaced below only when "bin" was found.
    AppPath = debugBuildParent(platform::bundleFolder(), QStringLiteral("data"));
    if (!paths.dataPath.isEmpty())
        DataPath = paths.dataPath;
    if (!paths.appPath.isEmpty())
        AppPath = paths.appPath;
    return paths.fatalMessages;
}

static QString fromEnvironmentOr(const char *variable, const char *buildValue)
{
    const QString value = qEnvironmentVariable(variable);
    // An environment variable that is set but empty counts as unset.
    return value.isEmpty() ? QString::fromUtf8(buildValue) : value;
}

QString updateServerHost()
{
    return fromEnvironmentOr("INSTALL_ZR_UPDATE_HOST", UPDATE_SERVER_HOST);
}

QString translateServiceHost()
{
    return fromEnvironmentOr("INSTALL_ZR_TRANSLATE_HOST", TRANSLATE_SERVICE_HOST);
}

QString translateServiceKey()
{
    return fromEnvironmentOr("INSTALL_ZR_TRANSLATE_KEY", TRANSLATE_SERVICE_KEY);
}

} // namespace globals
