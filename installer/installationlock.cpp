#include "installationlock.h"

#include <QDir>

namespace installer {

QString alreadyRunningMessage()
{
    return QStringLiteral("Installation already running");
}

InstallationLock::InstallationLock(const QString &installationFolder)
    : file_(QDir(installationFolder).filePath(QStringLiteral(".install_zr.lock")))
{
    // An installation may run for many minutes: only a lock whose process is gone is stale.
    file_.setStaleLockTime(0);
}

bool InstallationLock::take()
{
    if (file_.tryLock(0))
        return true;
    return file_.error() != QLockFile::LockFailedError;
}

void InstallationLock::release()
{
    file_.unlock();
}

} // namespace installer
