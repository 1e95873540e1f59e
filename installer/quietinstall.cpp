/*
 * Runs the shared installation run with hooks that write its steps as lines and never retry, then
 * maps how the run ended to an empty text or a reason. The found hook keeps the package list so
 * packageStarts can name package j.
 */
#include "quietinstall.h"

#include "finishing.h"
#include "installationlock.h"
#include "installationrun.h"
#include "platform.h"

#include <QProcess>

namespace installer {

QString installQuietly(const QString &folder, const std::function<void(const QString &)> &line)
{
    QProcess extractor;
    // Both channels make up the extractor's output; no input, so a question can never stall it.
    extractor.setProcessChannelMode(QProcess::MergedChannels);
    extractor.setStandardInputFile(QProcess::nullDevice());
    RunLog log;
    InstallationRun run(extractor, log);

    QString failure;
    QList<Package> packages;
    InstallationHooks hooks;
    hooks.message = [&](const QString &text) { line(text); };
    hooks.found = [&](const QList<Package> &found) { packages = found; };
    hooks.packageStarts = [&](int j, int n) {
        line(QStringLiteral("%1 of %2: %3").arg(j).arg(n).arg(packages.at(j - 1).name));
    };
    hooks.retryAfterFailure = [&](const QString &reason) {
        // An empty reason still gives a non-empty failure, so a run that gave up never returns an
        // empty text.
        failure = reason.isEmpty() ? QStringLiteral("7za failed") : reason;
        return false;
    };
    hooks.finish = [&] {
        // The line is written only when branding and the desktop link both succeed; their failures
        // stay silent.
        if (brandMainApplication(folder) && makeDesktopLink(desktopLinkPlan(folder, platform::desktopFolder())))
            line(QStringLiteral("main application branded and linked on the desktop"));
    };
    switch (run.run(folder, hooks)) {
    case InstallationEnd::Installed:
        return QString();
    case InstallationEnd::AlreadyRunning:
        return alreadyRunningMessage();
    case InstallationEnd::Quitting:
        return QStringLiteral("the program was told to quit");
    case InstallationEnd::GaveUp:
        // Only GaveUp reaches the end, returning the reason the retry hook recorded.
        break;
    }
    return failure;
}

} // namespace installer
