// Window1: the destination buttons, the copy run and the hand-off to install_zr.
#include "window1.h"

#include "copyrules.h"
#include "destination.h"
#include "dialogs.h"
#include "globals.h"
#include "handoff.h"
#include "listlabel.h"
#include "localisation.h"
#include "platform.h"
#include "wait.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QStackedWidget>
#include <QTimer>

namespace {
constexpr int kPauseAfterEntryMs = 500;
constexpr int kInstallerStartMs = 2000;
} // namespace

bool Window1::stopping() const
{
    return quitting_ || wait::applicationQuitting();
}

QString Window1::getnamecustom() const
{
    return wizard::getnamecustom(platform::bundleFolder());
}

void Window1::PushButton2_Action()
{
    const QString name = wizard::productFolderName(getnamecustom());
    TextField1->setText(wizard::defaultDestination(platform::applicationsFolder(), name));
}

void Window1::PushButton1_Action()
{
    const std::optional<QString> chosen =
        dialogs::chooseFolder({QStringLiteral("Select"), QStringLiteral("Title Property"),
                               QStringLiteral("Prompt Text"), platform::documentsFolder()});
    const QString name = wizard::productFolderName(getnamecustom());
    if (!chosen)
        return;
    // Lower-cased name by name where the volume ignores case, so the path still names the folder.
    const QString folder = platform::lowerCaseWhereIgnored(QFileInfo(*chosen).absoluteFilePath());
    TextField1->setText(wizard::chosenDestination(folder, name, false));
}

void Window1::Timer1_Action()
{
    if (Stepn != 1)
        return;
    Timer1->stop();
    Stepn = 2;

    const std::optional<QString> destination = wizard::resolveDestination(TextField1->text());
    if (!destination) {
        stopOnFailure(QStringLiteral("Unabled create folder! - ") + TextField1->text());
        return;
    }
    const QString distribution = QFileInfo(DataPath).absolutePath();
    if (const std::optional<QString> refusal = wizard::destinationRefusal(*destination, distribution)) {
        stopOnFailure(*refusal);
        return;
    }
    if (wizard::prepareDestination(*destination, DataPath) == wizard::DestinationState::CannotCreate) {
        stopOnFailure(QStringLiteral("Unabled create folder! - ") + *destination);
        return;
    }

    wizard::CopyResult failed = CopyFileorFolder(DataPath, *destination);
    if (stopping())
        return;
    const int variant = ListINST->currentIndex();
    if (!failed && variant >= 0 && variant < listainstallazioni.size())
        failed = CopyFileorFolder(listainstallazioni.at(variant), *destination);
    if (stopping())
        return;
    if (!failed)
        failed = wizard::Scrivi_lingua(QDir(*destination).filePath(QStringLiteral("setlingas")), SiglaLingua);
    // The files went in without a flush each; one flush of the destination puts them all on the
    // disk before the installer starts.
    if (!failed)
        failed = wizard::syncDestination(*destination);
    if (failed) {
        stopOnFailure(wizard::copyFailureMessage(*failed));
        return;
    }
    handOff(*destination);
}

// The run stops with its reason; back on the selection page the user may try again or cancel.
void Window1::stopOnFailure(const QString &message)
{
    dialogs::message(message);
    exitCode_ = 1;
    returnToSelection();
}

void Window1::returnToSelection()
{
    Stepn = 0;
    PagePanel1->setCurrentIndex(0);
    CopiaXT->clear();
    Tasti[1]->show();
    updateNext();
    Timer1->start();
}

wizard::CopyResult Window1::CopyFileorFolder(const QString &source, const QString &destination)
{
    if (!QFileInfo(source).isDir())
        return wizard::copyFileInto(source, destination);
    if (wizard::CopyResult failed = wizard::makeFolder(destination))
        return failed;
    // Between the files of an entry, and the blocks of a large one, the window runs its events
    // every few milliseconds: it repaints, and Cancel stops the copy there.
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    const wizard::KeepGoing keepGoing = [this, &sinceEvents] {
        if (sinceEvents.elapsed() >= copyEventIntervalMs_) {
            wait::processPendingEvents();
            sinceEvents.restart();
        }
        return !stopping();
    };
    // Listed once: the entries the folder holds as the copy starts.
    const QStringList entries = wizard::topLevelEntries(source);
    for (int i = 1; i <= entries.size(); ++i) {
        const QString &entry = entries.at(i - 1);
        const QString name = QFileInfo(entry).fileName();
        progressPIC->setBackdrop(drawnProgressBar(i, entries.size()));
        copiaX->setText(Scrivi(QStringLiteral("Copia File:")) + QLatin1Char(' ') + name);
        wait::runEventLoopFor(0);
        wait::runEventLoopFor(kPauseAfterEntryMs);
        wait::runEventLoopFor(0);
        if (stopping())
            return std::nullopt; // Cancel during the copy: what is copied stays, nothing more is done
        if (wizard::isModulePackage(name))
            CopiaXT->setText(CopiaXT->text() + wizard::moduleLine(name));
        sinceEvents.restart();
        if (wizard::CopyResult failed = wizard::copyTopLevelEntry(entry, destination, keepGoing))
            return failed->stopped ? std::nullopt : failed;
    }
    return std::nullopt;
}

void Window1::handOff(const QString &destination)
{
    Tasti[0]->hide();
    Tasti[1]->hide();
    wait::processPendingEvents();

    // Started directly, without a shell: any character in the destination path is safe.
    auto *installer = new QProcess(this);
    // Where the system knows bundles, opening the installer's bundle brings the running installer to
    // the front; it is never asked once the installer has ended.
    const wizard::InstallerRun run = wizard::runInstaller(
        *installer, destination, kInstallerStartMs, [](const QString &bundle) { platform::openWithSystem(bundle); },
        [this] { return quitting_; });
    if (run.end == wizard::InstallerRun::End::CannotStart) {
        installer->deleteLater();
        stopOnFailure(wizard::installerStartFailureMessage(destination, run.reason));
        return;
    }
    if (run.end == wizard::InstallerRun::End::LeftRunning) {
        // The wizard was told to quit while the installer works: it must go on without the wizard,
        // and destroying the QProcess would end it.
        installer->setParent(nullptr);
    }
    if (!quitting_)
        exitCode_ = wizard::exitCodeAfter(run);
    requestQuit();
}
