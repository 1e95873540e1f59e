#pragma once
// The update without a window ("install_zr check --unattended"), for schedulers: the same rules as
// the update manager, one line per step on standard output, errors on standard error, and an exit
// code that says how it went.

#include <QByteArray>
#include <QString>

#include <functional>

class QTextStream;

namespace updater {

// Exit codes of the unattended update.
enum UnattendedExit {
    kUpdatedOrNothingToDo = 0,
    kDownloadOrInstallFailed = 1,
    kServerUnreachableOrNotVerified = 2,
};

struct UnattendedSetup {
    QString installationFolder;
    QString host;         // the update server, host[:port]
    QByteArray publicKey; // the trusted key; empty when replies are not signed
    int stallTimeoutMs = 30000;
    int attempts = 3; // per package; a failed transfer is resumed from what arrived
    // Installs every package lying in the folder with the installation's own code, writing its
    // steps as lines; the reason it failed, or an empty text when all went well.
    std::function<QString(const QString &folder, const std::function<void(const QString &)> &line)> install;
};

// Reads the version files, asks the server (through the saved proxy), downloads and checks every
// module that needs an update (optional ones are left alone) and installs them. When any download
// fails, nothing is installed and the packages of this run are removed again.
int runUnattendedUpdate(const UnattendedSetup &setup, QTextStream &out, QTextStream &err);

// Whether the command line (the program's path, then its arguments) asks for the unattended update
// or for the usage text, and that text.
bool asksForUnattended(const QStringList &arguments);
bool asksForHelp(const QStringList &arguments);
QString unattendedUsage();

} // namespace updater
