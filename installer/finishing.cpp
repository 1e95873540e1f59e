#include "finishing.h"

#include "pathext.h"
#include "platform.h"
#include "textfile.h"
#include "wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <filesystem>
#include <system_error>

namespace installer {

namespace {

using platform::nativePath;

bool present(const QString &path)
{
    const QFileInfo item(path);
    return item.exists() || item.isSymLink();
}

// A link is removed as a link; what it points to is left alone.
void removeItem(const QString &path)
{
    const QFileInfo item(path);
    if (item.isDir() && !item.isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

void replaceItem(const QString &destination)
{
    if (!present(destination))
        return;
    removeItem(destination);
    // Removal can fail half-way (a file busy for a moment); one more try, as the files are small.
    if (present(destination))
        removeItem(destination);
}

// Qt copies single files only; branding items may be folders (localised resources). A link is
// copied as a link, with the same target text, and never followed: a link back to a folder above
// would make the copy go round for ever. FIFOs, devices and sockets are no branding and are left out.
bool copyItem(const QString &source, const QString &destination)
{
    const QFileInfo item(source);
    if (item.isSymLink()) {
        std::error_code error;
        const std::filesystem::path target = std::filesystem::read_symlink(nativePath(source), error);
        if (!error)
            std::filesystem::create_symlink(target, nativePath(destination), error);
        return !error;
    }
    if (item.isFile())
        return QFile::copy(source, destination);
    if (!item.isDir())
        return false;
    if (!QDir().mkpath(destination))
        return false;
    bool all = true;
    const QFileInfoList children =
        QDir(source).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &child : children)
        all = copyItem(child.absoluteFilePath(), QDir(destination).filePath(child.fileName())) && all;
    return all;
}

// A file, a folder or a link; a FIFO, a device or a socket is none, and what it replaces stays.
bool isBrandingItem(const QFileInfo &item)
{
    return item.isSymLink() || item.isFile() || item.isDir();
}

// The path with links resolved, also for a name that does not exist yet (its folder's, then the name).
QString resolved(const QString &path)
{
    const QFileInfo item(path);
    const QString canonical = item.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const QString folder = QFileInfo(item.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(item.fileName());
}

bool liesIn(const QString &inner, const QString &outer)
{
    return !inner.isEmpty() && !outer.isEmpty() && (inner == outer || inner.startsWith(outer + QLatin1Char('/')));
}

bool isPlainName(const QString &name)
{
    return !name.contains(QLatin1Char('/')) && name != QLatin1String(".") && name != QLatin1String("..");
}

} // namespace

QString brandingFolder(const QString &installationFolder)
{
    return QDir(installationFolder).filePath(QStringLiteral("main_inf/IconSC"));
}

QString mainApplicationBundle(const QString &installationFolder)
{
    return QDir(installationFolder).filePath(QStringLiteral("main_inf/kr_interface.app"));
}

bool brandMainApplication(const QString &installationFolder)
{
    const QString branding = brandingFolder(installationFolder);
    const QString bundle = mainApplicationBundle(installationFolder);
    if (!QFileInfo(branding).isDir() || !QFileInfo::exists(bundle))
        return false;
    // Links may lead the branding folder, the bundle or the folders inside it elsewhere: the copy
    // stays inside the installation, and never copies the bundle into itself or the branding folder
    // into itself.
    const QString installation = resolved(installationFolder);
    const QString realBranding = resolved(branding);
    const QString realBundle = resolved(bundle);
    if (!liesIn(realBranding, installation) || !liesIn(realBundle, installation) || liesIn(realBranding, realBundle) ||
        liesIn(realBundle, realBranding))
        return false;

    const QDir contents(QDir(bundle).filePath(QStringLiteral("Contents")));
    const QDir resources(contents.filePath(QStringLiteral("Resources")));
    // Where a folder inside the bundle leads elsewhere, nothing is put there.
    const auto staysInBundle = [&](const QString &destination) {
        const QString where = resolved(QFileInfo(destination).absolutePath());
        return liesIn(where, realBundle) && !liesIn(where, realBranding);
    };
    const QFileInfoList items = QDir(branding).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &item : items) {
        if (!isBrandingItem(item))
            continue;
        const QString name = item.fileName();
        const bool bundleType = name.toLower() == QLatin1String("pkginfo");
        const QString destination = bundleType ? contents.filePath(name) : resources.filePath(name);
        if (!staysInBundle(destination))
            continue;
        replaceItem(destination);
        copyItem(item.absoluteFilePath(), destination);
    }

    const QString icon = QDir(branding).filePath(QStringLiteral("App.icns"));
    if (isBrandingItem(QFileInfo(icon))) {
        const QString topLevelIcon = QDir(bundle).filePath(QStringLiteral("App.icns"));
        replaceItem(topLevelIcon);
        copyItem(icon, topLevelIcon);
    }
    return true;
}

DesktopLinkPlan desktopLinkPlan(const QString &installationFolder, const QString &desktopFolder)
{
    DesktopLinkPlan plan;
    const QString branding = brandingFolder(installationFolder);
    if (!QFileInfo(branding).isDir()) {
        plan.reason = QStringLiteral("no branding folder");
        return plan;
    }
    const std::optional<QString> title = textfile::readFirstLine(QDir(branding).filePath(QStringLiteral("title.txt")));
    if (!title) {
        plan.reason = QStringLiteral("no title.txt");
        return plan;
    }
    if (title->size() <= 3) {
        plan.reason = QStringLiteral("title of 3 characters or fewer");
        return plan;
    }
    if (!isPlainName(*title)) {
        plan.reason = QStringLiteral("title is no plain name");
        return plan;
    }
    plan.target = pathEXT(mainApplicationBundle(installationFolder));
    if (plan.target.isEmpty()) {
        plan.reason = QStringLiteral("no main application bundle");
        return plan;
    }
    const QString desktop = pathEXT(desktopFolder);
    if (desktop.isEmpty() || !QFileInfo(desktop).isDir()) {
        plan.reason = QStringLiteral("no desktop folder");
        return plan;
    }
    // The link does not exist yet, so its form follows the desktop folder's volume.
    const QString name = platform::volumeIgnoresCase(desktop) ? title->toLower() : *title;
    plan.link = QDir(desktop).filePath(name);

    const QFileInfo existing(plan.link);
    if (existing.isSymLink()) {
        plan.replacesLink = true;
    } else if (existing.exists()) {
        plan.reason = QStringLiteral("the desktop already holds an item of that name");
        return plan;
    }
    plan.make = true;
    return plan;
}

bool makeDesktopLink(const DesktopLinkPlan &plan)
{
    if (!plan.make)
        return false;
    if (plan.replacesLink && !QFile::remove(plan.link))
        return false;

    QProcess ln;
    ln.setStandardInputFile(QProcess::nullDevice());
    ln.start(QStringLiteral("ln"), QStringList{QStringLiteral("-s"), plan.target, plan.link});
    wait::untilProcessEnds(ln);
    return QFileInfo(plan.link).isSymLink();
}

} // namespace installer
