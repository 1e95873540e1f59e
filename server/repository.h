#pragma once
// The module repository the update server serves from:
//
//   ROOT/modules/<Module>/<build>/<package file>          the package, named as it was published
//   ROOT/modules/<Module>/<build>/<package file>.sha256   its SHA-256, 64 lower-case hex digits
//   ROOT/modules/<Module>/<build>/<Module>.ver            the version file taken out of the package
//
// <Module> is the version file's name without ".ver"; <build> is the build number in its usual
// written form. Builds published before hashes were kept have no ".sha256" file and are announced
// without a hash. Names starting with "." are work in progress and never looked at.
//
//   ROOT/drivers/list.ini                          the driver list
//   ROOT/drivers/files/<path>                      the driver files the list names

#include "result.h"

#include <QList>
#include <QMultiMap>
#include <QString>

#include <optional>

namespace updateserver {

// ROOT/modules.
QString modulesFolder(const QString &root);

// The printer-driver catalogue: ROOT/drivers/list.ini is the driver list as it is sent, and the
// files it names lie below ROOT/drivers/files.
QString driverListFile(const QString &root);
QString driverFilesFolder(const QString &root);

// Whether a repository name is work in progress (or "." and ".."): it starts with a dot.
bool isHiddenName(const QString &name);

// The module folder named after a version file: "KR8_dm.ver" and "KR8_dm.VER" give "KR8_dm"; a name
// without a final ".ver" stays as it is.
QString moduleNameOf(const QString &versionFileName);

// The version file inside each build folder of a module: "<Module>.ver".
QString versionFileNameOf(const QString &moduleName);

// The key the update manager asks for a module folder by, as it derives it from its version file.
QString keyOfModule(const QString &moduleName);

// The folder name of a build: 144 gives "144", 12.5 gives "12.5".
QString buildFolderName(double build);

// The file beside a package that holds its SHA-256: "KR8_dm.7z" gives "KR8_dm.7z.sha256".
QString hashFileNameOf(const QString &packageFile);

// The largest hash file that is read; a hash file is one line.
constexpr qint64 kLargestHashFile = 4096;

// The SHA-256 a hash file holds, in lower case: its first word must be 64 hex digits (publish writes
// just them and a line end; the line sha256sum prints, with the file name after the hash, is taken
// too). Why not, when it holds no hash or cannot be read.
Result<QString> readPackageHash(const QString &hashFile);

// One published build of a module.
struct PublishedBuild {
    QString module;      // module folder name, "KR8_dm"
    double build = 0;    // as its version file says; its folder is named after it
    QString dateText;    // as its version file says
    QString packageFile; // the package's file name inside the build folder
    QString folder;      // absolute path of the build folder
    // The package's SHA-256 in lower-case hex, as its hash file says; empty when the build has no
    // hash file (published before hashes were kept) or one that holds no hash.
    QString packageHash;
    // Why a hash file beside the package was not taken; empty when there is none or it was taken.
    QString hashProblem;

    // "KR8_dm/144/KR8_dm.7z": where the package lies below the modules folder, and so below the
    // download address.
    QString packagePath() const;
    QString packageFilePath() const;
};

// A build folder and what it holds, or why it does not count as a build: its name must be the
// written form of the build number of its version file, and beside the version file it holds the
// package and, when it was published with one, the package's hash file, and no other file. A hash
// file that holds no hash leaves the build without a hash (see hashProblem); the build still counts.
Result<PublishedBuild> readBuild(const QString &root, const QString &module, const QString &buildFolder);

// The repository as the status request sees it. Module folders are listed once when it is made;
// builds are read when asked for, so a build published meanwhile is seen whole or not at all.
class Repository {
public:
    explicit Repository(const QString &root);

    // The newest build of the module the update manager knows by `key` (letter case ignored): the
    // valid build with the highest number. Nothing when the module is unknown or has no valid build.
    std::optional<PublishedBuild> newestBuild(const QString &key) const;

    // The newest build of every module, in the order of their keys.
    QList<PublishedBuild> newestBuilds() const;

    // Module folders whose key is the key of `moduleName` but which are named otherwise.
    QStringList otherFoldersWithKeyOf(const QString &moduleName) const;

private:
    std::optional<PublishedBuild> newestBuildIn(const QString &module) const;

    QString root_;
    QMultiMap<QString, QString> foldersByKey_; // key -> module folder name
};

} // namespace updateserver
