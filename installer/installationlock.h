#pragma once
// One installation run at a time in an installation folder: two runs would have two extractors
// write the same files and take each other's packages away.

#include <QLockFile>
#include <QString>

namespace installer {

// The message of a start while another run holds the folder.
QString alreadyRunningMessage();

// The lock file ".install_zr.lock" in the installation folder, held for the whole run. A lock left
// behind by a run that no longer exists is taken over.
class InstallationLock {
public:
    explicit InstallationLock(const QString &installationFolder);

    // False only when another run holds the folder. Where no lock file can be made at all (a
    // read-only folder) the run goes on: nothing can be installed there either, and the extractor
    // tells why.
    bool take();
    void release();

private:
    QLockFile file_;
};

} // namespace installer
