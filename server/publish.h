#pragma once
// Publishing a new build of a module: the package is tested and looked into with 7za, its version
// file says which module and build it is, and the build appears in the repository in one step.

#include "repository.h"
#include "result.h"

#include <QString>

#include <functional>

namespace updateserver {

// The largest version file a package may hold; a version file is a line or three.
constexpr qint64 kLargestVersionFile = 64 * 1024;

struct PublishRequest {
    QString root;    // the repository
    QString package; // the 7z package to publish
    QString sevenZa; // the 7za program
    // Called with the hidden work folder, complete, just before it becomes the build folder; tests
    // look at the repository at this moment.
    std::function<void(const QString &workFolder)> beforeCommit;
};

// Publishes the package as ROOT/modules/<Module>/<build>/<package file name> beside its version
// file and its hash file (<package file name>.sha256, the SHA-256 in lower-case hex and a line end). Refused (with the
// reason) when 7za cannot test it, when it holds no or several version files at its top level, when its version file
// names no build, when that build is already published, or when its names cannot be announced and downloaded. The
// package, hash and version file are written into a hidden work folder inside the modules folder, synced, and the
// folder is then renamed to the build folder: readers see the whole build or none of it.
Result<PublishedBuild> publish(const PublishRequest &request);

} // namespace updateserver
