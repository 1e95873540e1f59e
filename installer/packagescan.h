#pragma once
// Which entries of the installation folder are module packages.

#include <QFileInfo>
#include <QList>
#include <QString>

namespace installer {

struct Package {
    QString commandLinePath; // pathEXT of the package: what the extractor is given
    QString absolutePath;    // where it is deleted once installed
    QString name;            // file name with extension: the row of ListBox1 and the progress lines
};

// A package is a regular file or a link to one (not a folder, not a bundle, not a FIFO, device or
// socket, not a link that leads nowhere) whose lower-cased name contains ".7z" anywhere and is
// longer than 5 characters. The folders above it do not count ("Backup.7z-old/readme.txt" is
// no package), and neither does a name beginning with "." (the "._KR8_dm.7z" companion files that
// copies through other file systems leave are no archives).
bool isPackage(const QFileInfo &entry);

// The packages of the folder in listing order (by name, letter case ignored, so the order is the
// same on every volume). There is no limit on their number.
QList<Package> scanPackages(const QString &installationFolder);

} // namespace installer
