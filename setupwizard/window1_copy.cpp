// Window1: the destination buttons, the copy run and the hand-off to install_zr.
#include "window1.h"

#include "copyrules.h"
#include "destination.h"
#include "dialogs.h"
#include "globals.h"
#include "localisation.h"
#include "platform.h"
#include "wait.h"

#include <QComboBox>
#include <QDir>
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
    if (destination && wizard::liesInside(*destination, DataPath)) {
        dialogs::message(QStringLiteral("The destination lies inside the distribution! - ") + *destination);
        returnToSelection();
        return;
    }
    if (!destination || wizard::prepareDestination(*destination) == wizard::DestinationState::CannotCreate) {
        dialogs::message(QStringLiteral("Unabled create folder! - ") + destination.value_or(TextField1->text()));
        returnToSelection();
        return;
    }

    CopyFileorFolder(DataPath, *destination);
    if (stopping())
        return;
    const int variant = ListINST->currentIndex();
    if (variant >= 0 && variant < listainstallazioni.size())
        CopyFileorFolder(listainstallazioni.at(variant), *destination);
    if (stopping())
        return;
    wizard::Scrivi_lingua(QDir(*destination).filePath(QStringLiteral("setlingas")), SiglaLingua);
    handOff(*destination);
}

// The destination could not be made: back to the selection page, ready for another try.
void Window1::returnToSelection()
{
    Stepn = 0;
    PagePanel1->setCurrentIndex(0);
    updateNext();
    Timer1->start();
}

void Window1::CopyFileorFolder(const QString &source, const QString &destination)
{
    if (!QFileInfo(source).isDir()) {
        wizard::copyFileInto(source, destination);
        return;
    }
    QDir().mkpath(destination);
    // The entries are listed again on each pass: the count is what the folder holds now.
    for (int i = 1;; ++i) {
        const QStringList entries = wizard::topLevelEntries(source);
        if (i > entries.size())
            break;
        const QString entry = entries.at(i - 1);
        const QString name = QFileInfo(entry).fileName();
        progressPIC->setBackdrop(drawnProgressBar(i, entries.size()));
        progressPIC->repaint();
        copiaX->setText(Scrivi(QStringLiteral("Copia File:")) + QLatin1Char(' ') + name);
        wait::runEventLoopFor(0);
        wait::runEventLoopFor(kPauseAfterEntryMs);
        wait::runEventLoopFor(0);
        if (stopping())
            return; // Cancel during the copy: what is copied stays, nothing more is done
        if (wizard::isModulePackage(name))
            CopiaXT->setText(CopiaXT->text() + wizard::moduleLine(name));
        wizard::copyTopLevelEntry(entry, destination);
    }
}

void Window1::handOff(const QString &destination)
{
    Tasti[0]->hide();
    Tasti[1]->hide();
    wait::processPendingEvents();

    // Started directly, without a shell: any character in the destination path is safe.
    auto *installer = new QProcess(this);
    installer->setProcessChannelMode(QProcess::ForwardedChannels);
    installer->setProgram(wizard::installerExecutable(destination));
    installer->setWorkingDirectory(destination);
    installer->start();
    wait::runEventLoopFor(kInstallerStartMs);
    // Brings the running installer to the front where the system knows bundles; never starts one.
    platform::openWithSystem(wizard::installerBundle(destination));
    wait::untilProcessEnds(*installer, [this] { return quitting_; });
    if (installer->state() != QProcess::NotRunning) {
        // The wizard was told to quit while the installer works: it must go on without the wizard,
        // and destroying the QProcess would end it.
        installer->setParent(nullptr);
    }
    requestQuit();
}
