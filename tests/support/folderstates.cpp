/*
 * Puts a folder into a state a user can meet, unwritable or on a tiny volume of its own, by
 * changing permissions or running system tools. Each destructor undoes the state only when the
 * constructor reported success in ok_.
 */
#include "folderstates.h"

#include <QFile>
#include <QProcess>

#include <unistd.h>

namespace testsupport {

namespace {
// Output goes to the test's own channels. Success means the program finished within 60 seconds
// with a normal exit and code 0; a start failure, crash or timeout all give false.
bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
} // namespace

// root_ is fixed here, so set() applies and undoes the state by the same method.
UnwritableFolder::UnwritableFolder(const QString &path) : path_(path), root_(::geteuid() == 0)
{
    ok_ = set(true);
}

UnwritableFolder::~UnwritableFolder()
{
    if (ok_)
        set(false);
}

bool UnwritableFolder::set(bool on) const
{
    // For root, chattr +i and -i are used, because permissions do not stop root.
    if (root_)
        return run(QStringLiteral("chattr"), {on ? QStringLiteral("+i") : QStringLiteral("-i"), path_});
    const QFileDevice::Permissions readOnly = QFile::ReadOwner | QFile::ExeOwner;
    return QFile::setPermissions(path_, on ? readOnly : readOnly | QFile::WriteOwner);
}

SmallVolume::SmallVolume(const QString &path, int kilobytes) : path_(path)
{
    if (::geteuid() != 0)
        return;
    ok_ = run(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                        QStringLiteral("size=%1k").arg(kilobytes), QStringLiteral("tmpfs"), path_});
}

SmallVolume::~SmallVolume()
{
    if (ok_)
        run(QStringLiteral("umount"), {path_});
}

} // namespace testsupport
