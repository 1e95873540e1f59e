/*
 * Starts the destination's installer, waits for it to come up, brings its bundle forward, then
 * waits until it ends or the wizard stops waiting. The resulting InstallerRun becomes the wizard's
 * exit code through exitCodeAfter.
 */
#include "handoff.h"

#include "copyrules.h"
#include "wait.h"

#include <QProcess>
#include <QTimer>

namespace wizard {

InstallerRun runInstaller(QProcess &process, const QString &destination, int startMs,
                          const std::function<void(const QString &bundle)> &bringForward,
                          const std::function<bool()> &stop)
{
    // The installer's output goes to the wizard's own standard output and error.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setProgram(installerExecutable(destination));
    process.setWorkingDirectory(destination);
    process.start();
    // -1 waits for the start without a time limit.
    if (!process.waitForStarted(-1))
        return InstallerRun{InstallerRun::End::CannotStart, -1, process.errorString()};

    // The installer comes up; an installer that ends at once ends this wait too.
    QTimer startTime;
    startTime.setSingleShot(true);
    startTime.start(startMs);
    const bool waited =
        wait::Until().wakeOn(&process, &QProcess::finished).wakeOn(&startTime, &QTimer::timeout).run([&] {
            return process.state() == QProcess::NotRunning || !startTime.isActive() || stop();
        });
    // Brought forward only while the installer still runs and no stop was asked for.
    if (waited && process.state() != QProcess::NotRunning && !stop())
        bringForward(installerBundle(destination));

    wait::untilProcessEnds(process, stop);
    if (process.state() != QProcess::NotRunning)
        return InstallerRun{InstallerRun::End::LeftRunning, -1, QString()};
    // A crash reports -1, even if an exit code is set.
    const bool crashed = process.exitStatus() != QProcess::NormalExit;
    return InstallerRun{InstallerRun::End::Finished, crashed ? -1 : process.exitCode(), QString()};
}

QString installerStartFailureMessage(const QString &destination, const QString &reason)
{
    return QStringLiteral("install_zr could not be started! - ") + installerExecutable(destination) +
           QLatin1Char('\n') + reason;
}

int exitCodeAfter(const InstallerRun &run)
{
    // Finished with code 0 gives 0; code 3 or a crash (-1) gives 1.
    switch (run.end) {
    case InstallerRun::End::Finished:
        return run.exitCode == 0 ? 0 : 1;
    case InstallerRun::End::CannotStart:
        return 1;
    case InstallerRun::End::LeftRunning:
        break;
    }
    // The user quit the wizard while the installer works on: an orderly end.
    return 0;
}

} // namespace wizard
