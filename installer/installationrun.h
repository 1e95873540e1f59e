#pragma once
// The installation run: every module package of the installation folder extracted with 7za, one
// after the other, each deleted once 7za reported success, then the finishing steps. The window
// and the unattended update run the same code; what they show and ask goes through the hooks.

#include "extractor.h"
#include "packagescan.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringDecoder>

#include <functional>

class QProcess;

namespace installer {

struct InstallationHooks {
    std::function<void(const QString &text)> message;             // something the user must know
    std::function<void(const QList<Package> &packages)> found;    // the packages, before the first
    std::function<void(int j, int n)> packageStarts;              // package j of n (from 1)
    std::function<void(const QString &commandText)> extractorRan; // after each extraction's first try
    // After a failed extraction, with 7za's reason: true to run the same command again.
    std::function<bool(const QString &reason)> retryAfterFailure;
    std::function<void()> packageInstalled;
    std::function<void()> finish; // after the last package, while the folder is still held
};

enum class InstallationEnd {
    Installed,      // every package installed, the finishing steps done
    GaveUp,         // a package failed and was not tried again; it and those after it stay
    AlreadyRunning, // another run holds the folder
    Quitting,       // the program was told to quit while 7za worked
};

// Why a package counts as failed although 7za reported success: it held a file of its own name.
QString replacedPackageReason(const QString &packageName);

// Runs the installation in `folder` with `extractor` (its output merged, no input), writing every
// command and all output into `log`.
class InstallationRun : public QObject {
    Q_OBJECT
public:
    InstallationRun(QProcess &extractor, RunLog &log, QObject *parent = nullptr);

    InstallationEnd run(const QString &folder, const InstallationHooks &hooks);

private:
    ExtractorEnd runExtractor(const ExtractorCommand &command);
    void readOutput();

    QProcess &extractor_;
    RunLog &log_;
    QStringDecoder decoder_{QStringDecoder::Utf8};
    ExtractorEnd lastEnd_;
    QString startError_; // why the last extractor did not start, or empty
    bool ended_ = true;
};

} // namespace installer
