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

// A package is a file (not a folder, not a bundle) whose lower-cased absolute path contains ".7z"
// anywhere and whose name is longer than 5 characters.
bool isPackage(const QFileInfo &entry);

// The packages of the folder in listing order (by name, letter case ignored, so the order is the
// same on every volume). There is no limit on their number.
QList<Package> scanPackages(const QString &installationFolder);

} // namespace installer
