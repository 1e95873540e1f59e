/*
 * Runs a whole update from the command line. It lists the installed modules from their version
 * files and asks the update server once for their builds, with the signature checked when a key is
 * set. Modules whose verdict sets the tick are downloaded into the installation folder, and the
 * setup's install step runs only when every download succeeded. Each step writes a line to out and
 * flushes it, errors go to err, and the result is one of the UnattendedExit codes. The remaining
 * functions decide from the command line whether this mode or the usage text is wanted.
 */
#include "unattended.h"

#include "installedmodules.h"
#include "number.h"
#include "statusrequest.h"
#include "transfer.h"
#include "updatestatus.h"
#include "wait.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QStringList>
#include <QTextStream>

namespace updater {

namespace {

// One package to fetch: the version file name, which also names the target; the package address
// before escaping; and the announced SHA-256 in lower-case hex, empty when none came.
struct Wanted {
    QString versionFileName;
    QString address;
    QByteArray sha256;
};

// Downloads one package, resuming a failed transfer from what arrived; the reason it failed, or
// an empty text.
QString downloadPackage(QNetworkAccessManager &client, const UnattendedSetup &setup, const Wanted &wanted,
                        const QString &target, QTextStream &out)
{
    // With a trusted key, every package must carry a hash. Without a key, a package with no hash
    // is taken unchecked.
    if (!setup.publicKey.isEmpty() && wanted.sha256.isEmpty())
        return QStringLiteral("the server announced no SHA-256 for it, so it cannot be verified");
    // One FileDownload serves all attempts, so the partial file of a failed attempt is there for
    // the next one to resume.
    FileDownload transfer(client);
    transfer.setStallTimeout(setup.stallTimeoutMs);
    const QUrl url(requestAddress(wanted.address));
    QString reason;
    // With 3 attempts, attempt 1 starts the download, and attempt 2 resumes it if bytes were kept,
    // or else starts again; attempt 3 does the same.
    for (int attempt = 1; attempt <= setup.attempts; ++attempt) {
        if (attempt > 1 && transfer.canResume(url, target)) {
            out << "  resuming " << QFileInfo(target).fileName() << " (attempt " << attempt << ")\n";
            out.flush();
            transfer.resume();
        } else {
            transfer.start(url, target, wanted.sha256);
        }
        // If the wait returns while the transfer is still Running, the run counts as ending with
        // the program, and the reason says so.
        wait::Until().wakeOn(&transfer, &FileDownload::ended).run([&] {
            return transfer.state() != FileDownload::State::Running;
        });
        if (transfer.state() == FileDownload::State::Completed)
            return QString();
        reason = transfer.state() == FileDownload::State::Running ? QStringLiteral("the program is ending")
                                                                  : transfer.failureReason();
        // A failed check would fail the same way again, and a wait that was cut short has no next
        // attempt, so both stop the retries.
        if (transfer.verificationFailed() || transfer.state() == FileDownload::State::Running)
            break;
    }
    // Removes the partial file of the last failed attempt.
    transfer.cancel();
    return reason;
}

} // namespace

int runUnattendedUpdate(const UnattendedSetup &setup, QTextStream &out, QTextStream &err)
{
    const QDir folder(setup.installationFolder);
    const QList<InstalledModule> modules = installedModules(folder.absolutePath(), false);
    QString moduleList;
    for (const InstalledModule &module : modules)
        moduleList += moduleListEntry(module.versionFileName);
    out << "Installed modules in " << QDir::toNativeSeparators(folder.absolutePath()) << ": " << modules.size() << "\n";
    out.flush();

    QNetworkAccessManager client;
    // Starts with no proxy; requestStatus then applies the stored proxy.
    client.setProxy(QNetworkProxy::NoProxy);
    const StatusResult status = requestStatus(client, setup.host, moduleList, QDate::currentDate(), setup.publicKey);
    // An unverified answer and an unreachable server both end with exit code 2, each with its own
    // message.
    if (status.outcome == StatusResult::Outcome::NotVerified) {
        err << "The update server's answer could not be verified.\n";
        return kServerUnreachableOrNotVerified;
    }
    if (status.outcome == StatusResult::Outcome::NoAnswer) {
        err << "The update server http://" << setup.host
            << " cannot be reached (or gave no answer); a proxy set in the update manager is used when saved.\n";
        return kServerUnreachableOrNotVerified;
    }

    QList<Wanted> wanted;
    const QStringList items = statusItems(status.reply);
    for (int k = 0; k < modules.size(); ++k) {
        const InstalledModule &module = modules.at(k);
        // Item k answers module k. A module past the end of the reply, or an item with fewer than
        // four fields, counts as not offered.
        const std::optional<AvailableBuild> available = k < items.size() ? parseStatusItem(items.at(k)) : std::nullopt;
        const QString installed = numberText(module.version.build);
        if (!available) {
            out << module.versionFileName << ": installed " << installed << ", not offered by the server\n";
            continue;
        }
        // An installed date holding "[" gives the Optional verdict with the tick cleared, so
        // optional modules are never downloaded.
        const Verdict verdict = verdictFor(installed, available->buildText, module.version.dateText, false);
        out << module.versionFileName << ": installed " << installed << ", available " << available->buildText << ": "
            << verdict.text << "\n";
        // A download is added only when the tick is set and the server gave a package path.
        if (verdict.tick == Tick::Set && !available->packagePath.isEmpty())
            wanted.append(Wanted{module.versionFileName, packageAddress(setup.host, available->packagePath),
                                 available->packageSha256});
    }
    out.flush();
    if (wanted.isEmpty()) {
        out << "Nothing to update.\n";
        return kUpdatedOrNothingToDo;
    }

    QStringList downloaded;
    for (const Wanted &module : std::as_const(wanted)) {
        // Each package is saved in the installation folder as the version file name plus ".7z",
        // where the install step takes it from.
        const QString target = folder.filePath(module.versionFileName + QStringLiteral(".7z"));
        out << "Downloading " << module.versionFileName << " from " << requestAddress(module.address) << "\n";
        out.flush();
        // A package left from earlier is removed first, so after a failure no stale package of
        // this module stays in the folder.
        QFile::remove(target);
        const QString failure = downloadPackage(client, setup, module, target, out);
        if (!failure.isEmpty()) {
            err << "Download of " << module.versionFileName << " failed: " << failure << "\n";
            // Half an update is not installed: what this run fetched goes again.
            for (const QString &path : std::as_const(downloaded))
                QFile::remove(path);
            return kDownloadOrInstallFailed;
        }
        downloaded << target;
        out << "  done, " << QFileInfo(target).size() << " bytes"
            << (module.sha256.isEmpty() ? "" : ", SHA-256 checked") << "\n";
        out.flush();
    }

    out << "Installing " << downloaded.size() << (downloaded.size() == 1 ? " package\n" : " packages\n");
    out.flush();
    // Without an install function the run ends with exit 1 and "no installation step", and the
    // downloaded packages stay in the folder.
    const QString failure = setup.install ? setup.install(folder.absolutePath(),
                                                          [&out](const QString &line) {
                                                              // Each line from the install step is indented and
                                                              // flushed at once.
                                                              out << "  " << line << "\n";
                                                              out.flush();
                                                          })
                                          : QStringLiteral("no installation step");
    if (!failure.isEmpty()) {
        err << "Installation failed: " << failure << "\n";
        return kDownloadOrInstallFailed;
    }
    out << "Updated.\n";
    return kUpdatedOrNothingToDo;
}

bool asksForUnattended(const QStringList &arguments)
{
    // The update without a window is asked for like the update manager, with "check" in an
    // argument after the program's path (a path under "Checkout/" asks for nothing).
    const QStringList given = arguments.mid(1);
    // For "install_zr check --unattended" the joined text "check --unattended" contains "check",
    // which gives true. For "--unattended" alone there is no "check", which gives false. "CHECK"
    // also matches.
    return given.contains(QStringLiteral("--unattended")) &&
           given.join(QLatin1Char(' ')).contains(QLatin1String("check"), Qt::CaseInsensitive);
}

bool asksForHelp(const QStringList &arguments)
{
    // Only the arguments after the program's path count, so a path containing "-h" does not ask
    // for help.
    const QStringList given = arguments.mid(1);
    return given.contains(QStringLiteral("--help")) || given.contains(QStringLiteral("-h"));
}

QString unattendedUsage()
{
    return QStringLiteral(
        "Usage: install_zr                      install the module packages lying in the program's folder\n"
        "       install_zr check                open the update manager\n"
        "       install_zr check --unattended   update without a window\n"
        "\n"
        "The unattended update reads the installed modules' version files, asks the update server which\n"
        "builds are available (through the proxy saved in the update manager, if any), downloads every\n"
        "module that needs an update (optional modules are left alone), checks each package against the\n"
        "SHA-256 the server announced, and installs them. One line per step goes to standard output,\n"
        "errors to standard error.\n"
        "\n"
        "Exit codes:\n"
        "  0  updated, or nothing to update\n"
        "  1  a download, a package check or the installation failed (nothing is installed when a\n"
        "     download or a check fails)\n"
        "  2  the update server cannot be reached, or its answer could not be verified\n"
        "\n"
        "Environment: INSTALL_ZR_UPDATE_HOST (host[:port] of the update server),\n"
        "INSTALL_ZR_UPDATE_PUBLIC_KEY (base64 Ed25519 key its answers must be signed with).\n");
}

} // namespace updater
