#include "installationrun.h"

#include "installationlock.h"
#include "pathext.h"
#include "platform.h"
#include "wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace installer {

QString replacedPackageReason(const QString &packageName)
{
    return QStringLiteral("The package %1 holds a file of its own name, which replaced it during the extraction; "
                          "what now lies under that name was not deleted.")
        .arg(packageName);
}

InstallationRun::InstallationRun(QProcess &extractor, RunLog &log, QObject *parent)
    : QObject(parent), extractor_(extractor), log_(log)
{
    connect(&extractor_, &QProcess::readyReadStandardOutput, this, &InstallationRun::readOutput);
    connect(&extractor_, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        lastEnd_ = ExtractorEnd{status == QProcess::NormalExit, exitCode};
        ended_ = true;
    });
    connect(&extractor_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            startError_ = extractor_.errorString();
            ended_ = true;
        }
    });
}

InstallationEnd InstallationRun::run(const QString &folderPath, const InstallationHooks &hooks)
{
    const QDir folder(folderPath);
    // A second run in the same folder would have two extractors write the same files.
    InstallationLock lock(folder.absolutePath());
    if (!lock.take()) {
        if (hooks.message)
            hooks.message(alreadyRunningMessage());
        return InstallationEnd::AlreadyRunning;
    }

    const QString sevenZa = folder.filePath(QStringLiteral("7za"));
    if (!QFileInfo::exists(sevenZa) && hooks.message)
        hooks.message(QStringLiteral("7za.exe file missing!"));
    // A missing 7za keeps its full path, so a retry finds it once the user has put it back.
    const QString sevenZaOnCommandLine = QFileInfo::exists(sevenZa) ? pathEXT(sevenZa) : sevenZa;
    const QString outputFolder = pathEXT(folder.absolutePath());

    const QList<Package> packages = scanPackages(folder.absolutePath());
    if (hooks.found)
        hooks.found(packages);
    const int n = packages.size();
    for (int j = 1; j <= n; ++j) {
        const Package &package = packages.at(j - 1);
        if (hooks.packageStarts)
            hooks.packageStarts(j, n);

        const ExtractorCommand command = extractorCommand(sevenZaOnCommandLine, package.commandLinePath, outputFolder);
        log_.beginCommand(command.text);
        // The package as it is before 7za runs: a package that holds a file of its own name
        // replaces itself, and what then lies under its name is no package that was installed.
        platform::FileIdentity before = platform::fileIdentity(package.absolutePath);
        ExtractorEnd end = runExtractor(command);
        // Told to quit while 7za works: its verdict will never come, and the package stays.
        if (wait::applicationQuitting())
            return InstallationEnd::Quitting;
        if (hooks.extractorRan)
            hooks.extractorRan(command.text);

        for (;;) {
            const bool replaced = platform::fileIdentity(package.absolutePath) != before;
            if (extractionSucceeded(log_, end) && !replaced)
                break;
            // What 7za said (a full disk, a read-only folder, a damaged package) goes with the question.
            const QString reason = replaced ? replacedPackageReason(package.name)
                                            : extractorErrorSummary(log_.currentRunOutput(), end, startError_);
            if (!hooks.retryAfterFailure || !hooks.retryAfterFailure(reason))
                return InstallationEnd::GaveUp; // the failed package and those after it stay
            log_.beginRetry();
            before = platform::fileIdentity(package.absolutePath);
            end = runExtractor(command);
            if (wait::applicationQuitting())
                return InstallationEnd::Quitting;
        }

        if (hooks.packageInstalled)
            hooks.packageInstalled();
        // Only now that 7za reported success, and the file is still the package it ran on, is the
        // package deleted.
        if (QFileInfo::exists(package.absolutePath) || QFileInfo(package.absolutePath).isSymLink())
            QFile::remove(package.absolutePath);
    }

    if (hooks.finish)
        hooks.finish();
    return InstallationEnd::Installed;
}

ExtractorEnd InstallationRun::runExtractor(const ExtractorCommand &command)
{
    decoder_ = QStringDecoder(QStringDecoder::Utf8);
    lastEnd_ = ExtractorEnd{};
    startError_.clear();
    ended_ = false;
    extractor_.setWorkingDirectory(command.workingDirectory);
    extractor_.start(command.program, command.arguments);
    // Sleeps in the event loop until 7za writes or ends; the window's animation goes on meanwhile.
    wait::Until()
        .wakeOn(&extractor_, &QProcess::readyReadStandardOutput)
        .wakeOn(&extractor_, &QProcess::finished)
        .wakeOn(&extractor_, &QProcess::errorOccurred)
        .run([this] { return ended_; });
    // What the process wrote just before it ended may not have been announced yet.
    readOutput();
    return lastEnd_;
}

void InstallationRun::readOutput()
{
    const QByteArray bytes = extractor_.readAllStandardOutput();
    if (!bytes.isEmpty())
        log_.appendOutput(decoder_.decode(bytes));
}

} // namespace installer
