#include "packagescan.h"

#include "pathext.h"

#include <QDir>

namespace installer {

bool isPackage(const QFileInfo &entry)
{
    // Only a regular file, or a link to one, is a package. isFile() follows links, so a link to a
    // folder is a folder; a bundle is a folder too. A FIFO or a device would hold 7za for ever.
    if (!entry.isFile())
        return false;
    const QString name = entry.fileName();
    if (name.startsWith(QLatin1Char('.')) || !name.toLower().contains(QLatin1String(".7z")))
        return false;
    return name.size() > 5;
}

QList<Package> scanPackages(const QString &installationFolder)
{
    QList<Package> packages;
    const QFileInfoList entries =
        QDir(installationFolder)
            .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                           QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        if (!isPackage(entry))
            continue;
        packages.append(Package{pathEXT(entry.absoluteFilePath()), entry.absoluteFilePath(), entry.fileName()});
    }
    return packages;
}

} // namespace installer
