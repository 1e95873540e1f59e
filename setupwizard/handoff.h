#pragma once
// The end of the copy run: install_zr is started from the destination and the wizard waits for it.

#include <QString>

#include <functional>

class QProcess;

namespace wizard {

struct InstallerRun {
    enum class End {
        Finished,    // the installer ended; exitCode says how
        CannotStart, // it never ran; reason says why
        LeftRunning, // the wizard stopped waiting while it still runs
    };
    End end = End::Finished;
    int exitCode = -1; // Finished: the installer's exit code, -1 when it crashed
    QString reason;    // CannotStart: the system's words
};

// Starts the destination's install_zr in `process` directly (no shell, no arguments), gives it up
// to `startMs` to come up, then asks `bringForward` to bring its bundle to the front, but only
// while it still runs: where the system knows bundles, opening the bundle of an installer that has
// already ended starts a second installation. Then waits until the installer ends, or until
// `stop()` holds (LeftRunning).
InstallerRun runInstaller(QProcess &process, const QString &destination, int startMs,
                          const std::function<void(const QString &bundle)> &bringForward,
                          const std::function<bool()> &stop);

// What the wizard shows when the installer could not be started.
QString installerStartFailureMessage(const QString &destination, const QString &reason);

// The wizard's exit code after the hand-off: 0 when the installer succeeded or still runs after
// the user quit the wizard, 1 when it could not start, failed or crashed.
int exitCodeAfter(const InstallerRun &run);

} // namespace wizard
