/*
 * Drives the module update window. Open runs SituazioneAggiornamenti, which reads each version
 * file in the installation folder into a row and sends the resulting module list to the update
 * server. It then fills each row's available date, build, package address and verdict from the
 * answer's items, matched by position. Ticking rows shows the install button, and Tasto_MouseUp(0)
 * downloads each ticked row's package through downloadfile one at a time. downloadfile waits until
 * the flags waitfine, riprovaM or StartedX change; FileDownload's ended signal, the reset button
 * and the abort dialog set them, and flagsChanged wakes the wait. When the run ends, handOver_
 * runs and the window closes without ending the program.
 */
#include "gestione_driver.h"

#include "canvas.h"
#include "controls.h"
#include "dialogs.h"
#include "globals.h"
#include "installedmodules.h"
#include "localisation.h"
#include "number.h"
#include "proxymanager.h"
#include "proxysettings.h"
#include "signature.h"
#include "statusrequest.h"
#include "transfer.h"
#include "updatestatus.h"
#include "versionfile.h"
#include "wait.h"
#include "windowtools.h"

#include <QAuthenticator>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPainter>
#include <QProgressBar>

namespace {

const QColor kWhite(255, 255, 255);
const QColor kDownloading(255, 255, 50);
const QColor kFailed(255, 50, 50);

// The column headings and verdict labels share this style: white text on the dark window, plain
// text only.
QLabel *heading(QWidget *parent, const char *name, const QRect &box, const QString &text)
{
    auto *control = named<QLabel>(parent, name);
    control->setText(text);
    control->setTextFormat(Qt::PlainText);
    control->setGeometry(box);
    setTextSize(control, 0, true);
    setTextColour(control, Qt::white);
    return control;
}

// The row fields: a border, black text on white, not read-only.
QLineEdit *rowField(QWidget *parent, const char *name, int index, const QRect &box)
{
    auto *field = named<QLineEdit>(parent, name);
    // The "index" property records each control's row, like the row number the row's handlers
    // capture.
    field->setProperty("index", index);
    field->setGeometry(box);
    setTextSize(field, 12);
    QPalette colours = field->palette();
    colours.setColor(QPalette::Base, kWhite);
    colours.setColor(QPalette::Text, Qt::black);
    field->setPalette(colours);
    // Editable when clicked, but the window does not open with a field taking the keyboard.
    field->setFocusPolicy(Qt::ClickFocus);
    return field;
}

// A field shows the start of its text, as a label would.
void setFieldText(QLineEdit *field, const QString &text)
{
    field->setText(text);
    // Without this, a long text set by code would show its end, where the cursor stands.
    field->setCursorPosition(0);
}

void setFieldBackground(QLineEdit *field, const QColor &colour)
{
    QPalette colours = field->palette();
    colours.setColor(QPalette::Base, colour);
    field->setPalette(colours);
}

} // namespace

Gestione_driver::Gestione_driver(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Gestione_driver"));
    setUpFixedWindow(this, QStringLiteral("Module Update"), QSize(898, 534), QColor(71, 71, 71));
    // SitoOrncraft is the host for both the status request and the package addresses.
    SitoOrncraft = globals::updateServerHost();

    Label6 = heading(this, "Label6", QRect(44, 45, 550, 33), QStringLiteral("Updates form"));
    setTextSize(Label6, 18, true);
    Label6->setWordWrap(true);
    Label7 = heading(this, "Label7", QRect(55, 135, 177, 22), QStringLiteral("Installed Module"));
    Label8 = heading(this, "Label8", QRect(310, 135, 111, 22), QStringLiteral("Date"));
    Label9 = heading(this, "Label9", QRect(433, 135, 60, 22), QStringLiteral("Ver."));
    Label10 = heading(this, "Label10", QRect(512, 135, 111, 22), QStringLiteral("Available"));
    Label11 = heading(this, "Label11", QRect(635, 135, 60, 22), QStringLiteral("Ver."));
    Label1 = heading(this, "Label1", QRect(32, 413, 367, 20), QStringLiteral("Download Progress:"));
    setTextSize(Label1, 0, false);

    DownloadProgress = named<QProgressBar>(this, "DownloadProgress");
    DownloadProgress->setGeometry(32, 437, 367, 20);
    DownloadProgress->setRange(0, 100);
    DownloadProgress->setTextVisible(false);
    // The bar in the window's colours: a dark trough and the green of the verdicts.
    DownloadProgress->setStyleSheet(QStringLiteral(
        "QProgressBar { border: 1px solid rgb(120, 120, 120); border-radius: 4px; background: rgb(40, 40, 40); }"
        "QProgressBar::chunk { border-radius: 3px; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
        "stop:0 rgb(120, 230, 140), stop:1 rgb(40, 160, 70)); }"));
    // The bar only shows during downloadfile and is hidden again by SituazioneAggiornamenti.
    DownloadProgress->hide();

    Canvas1 = new PictureButton(this, QStringLiteral("bottone_reset_normale.png"),
                                QStringLiteral("bottone_reset_press.png"), QStringLiteral("bottone_reset_roll.png"));
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    Canvas1->setGeometry(402, 436, 25, 24);
    connect(Canvas1, &PictureButton::released, this, &Gestione_driver::Canvas1_MouseUp);

    // Tasto[0] is the install button and Tasto[1] the close button; Tasto_MouseUp tells them apart
    // by the index each lambda captures.
    Tasto = {new PictureButton(this, QStringLiteral("bottone_installa_normal.png"),
                               QStringLiteral("bottone_installa_press.png"),
                               QStringLiteral("bottone_installa_roll.png")),
             new PictureButton(this, QStringLiteral("bottone_chiudi_normal.png"),
                               QStringLiteral("bottone_chiudi_press.png"), QStringLiteral("bottone_chiudi_roll.png"))};
    Tasto[0]->setGeometry(786, 437, 77, 77);
    Tasto[1]->setGeometry(703, 437, 77, 77);
    // The install button stays hidden until CheckBox1_Action finds a ticked row.
    Tasto[0]->hide();
    for (int i = 0; i < Tasto.size(); ++i) {
        Tasto[i]->setObjectName(QStringLiteral("Tasto"));
        Tasto[i]->setProperty("index", i);
        Tasto[i]->setCursor(Qt::PointingHandCursor);
        connect(Tasto[i], &PictureButton::released, this, [this, i] { Tasto_MouseUp(i); });
    }
    Canvas1->setCursor(Qt::PointingHandCursor);

    // Row 0 exists before any version file is read; EstraidatiVer reuses it and adds rows past it.
    addModuleRow();
    Testo[0]->setText(QStringLiteral("Untitled"));
    buildCatalogue();

    // Requests go straight to the server until the user enters a proxy; the system's proxy
    // variables are not the user's choice for this program.
    Downloader = new QNetworkAccessManager(this);
    Downloader->setObjectName(QStringLiteral("Downloader"));
    Downloader->setProxy(QNetworkProxy::NoProxy);
    // No credentials are ever sent: the user sees what the server or the proxy asks for.
    connect(Downloader, &QNetworkAccessManager::authenticationRequired, this,
            [](QNetworkReply *, QAuthenticator *request) { dialogs::message(request->realm()); });
    connect(Downloader, &QNetworkAccessManager::proxyAuthenticationRequired, this,
            [](const QNetworkProxy &, QAuthenticator *request) { dialogs::message(request->realm()); });

    download_ = new updater::FileDownload(*Downloader, this);
    connect(download_, &updater::FileDownload::progress, this, &Gestione_driver::showProgress);
    // Completion sets waitfine, which ends the wait in downloadfile. The range is reset because
    // showProgress may have left the bar in busy mode (0, 0).
    connect(download_, &updater::FileDownload::ended, this, [this] {
        if (download_->state() == updater::FileDownload::State::Completed) {
            DownloadProgress->setRange(0, 100);
            DownloadProgress->setValue(DownloadProgress->maximum());
            waitfine = true;
        } else {
            showDownloadFailure(download_->failureReason());
        }
    });

    // Kept in members, so SituazioneAggiornamenti and quitProgram call through them; quitProgram
    // does nothing while quit_ is empty.
    showProxyDialog_ = [this] {
        ProxyManager dialog(this);
        dialog.exec();
    };
    quit_ = [](int exitCode) { QCoreApplication::exit(exitCode); };
}

Gestione_driver::~Gestione_driver() = default;

Gestione_driver *Gestione_driver::shared()
{
    // Built on the first call; later calls return the same window.
    static Gestione_driver *window = new Gestione_driver;
    return window;
}

void Gestione_driver::setStallTimeout(int ms)
{
    download_->setStallTimeout(ms);
}

QString Gestione_driver::installationFolder() const
{
    return globals::resolve(AppPath);
}

QString Gestione_driver::packageFileOf(int row) const
{
    // A row's hidden data holds the version file's name, so a row for NAME downloads to NAME.7z in
    // the installation folder.
    return QDir(installationFolder()).filePath(hiddenData(Moduli.at(row)) + QStringLiteral(".7z"));
}

void Gestione_driver::addModuleRow()
{
    const int n = Moduli.size();
    // Row n lies 27 points below row n - 1; from row 1 on the check box is level with the fields.
    const int top = n == 0 ? 159 : Moduli.at(n - 1)->y() + Moduli.at(n - 1)->height() + 5;
    const int boxTop = n == 0 ? 160 : top;

    auto *tick = named<QCheckBox>(this, "CheckBox1");
    tick->setProperty("index", n);
    tick->setGeometry(34, boxTop, 18, 20);
    // n is captured by value, so each box reports its own row even though CheckBox1_Action does
    // not use it.
    connect(tick, &QCheckBox::toggled, this, [this, n] { CheckBox1_Action(n); });
    CheckBox1 << tick;

    Moduli << rowField(this, "Moduli", n, QRect(55, top, 243, 22));
    datan << rowField(this, "datan", n, QRect(310, top, 111, 22));
    vern << rowField(this, "vern", n, QRect(433, top, 67, 22));
    dataf << rowField(this, "dataf", n, QRect(512, top, 111, 22));
    verf << rowField(this, "verf", n, QRect(635, top, 67, 22));

    auto *verdict = heading(this, "Testo", QRect(714, top, 149, 22), QStringLiteral("-"));
    verdict->setProperty("index", n);
    setTextSize(verdict, 14, true);
    setTextColour(verdict, updater::undecidedColour());
    Testo << verdict;

    // Children added to a window that is already shown stay hidden until shown one by one.
    if (isVisible()) {
        for (QWidget *control :
             {static_cast<QWidget *>(tick), static_cast<QWidget *>(Moduli.last()), static_cast<QWidget *>(datan.last()),
              static_cast<QWidget *>(vern.last()), static_cast<QWidget *>(dataf.last()),
              static_cast<QWidget *>(verf.last()), static_cast<QWidget *>(verdict)})
            control->show();
    }
}

bool Gestione_driver::Open()
{
    IteraControlli(this);
    centra(this);
    return SituazioneAggiornamenti();
}

bool Gestione_driver::SituazioneAggiornamenti()
{
    DownloadProgress->hide();
    const QDir folder(installationFolder());
    passaSTring.clear();
    if (!installINTERNET_.isEmpty()) {
        Label6->setText(Scrivi(QStringLiteral("Installing")) + QLatin1Char(' ') + installINTERNET_);
        Label7->setText(Scrivi(QStringLiteral("Module to download")));
    }
    // Rows are refilled from 0; rows left from an earlier pass stay but lie past nummodule, which
    // every later loop stops at.
    nummodule = -1;

    // Only version files are looked at; the event loop runs once after each.
    for (const QFileInfo &entry : updater::versionFileEntries(folder.absolutePath())) {
        // A file that yields no row stays out of the module list too, so the server's items,
        // which follow the list, stay matched to the rows.
        if (EstraidatiVer(entry.absoluteFilePath(), entry.fileName()))
            passaSTring += updater::moduleListEntry(entry.fileName());
        wait::processPendingEvents();
    }

    Label1->show();
    const QDate today = QDate::currentDate();
    const QByteArray publicKey = updater::trustedPublicKey();
    QString reply;
    // Any failure other than a failed verification hides the window and opens the proxy dialog.
    // The request is repeated only if Proxychange became true while the dialog ran; otherwise the
    // program ends with code 1.
    for (;;) {
        const updater::StatusResult status =
            updater::requestStatus(*Downloader, SitoOrncraft, passaSTring, today, publicKey);
        if (status.outcome == updater::StatusResult::Outcome::Answer) {
            reply = status.reply;
            break;
        }
        // A reply the server's key did not sign may come from anybody: nothing of it is used, and
        // another route through a proxy is not what is wrong.
        if (status.outcome == updater::StatusResult::Outcome::NotVerified) {
            hide();
            dialogs::message(Scrivi(QStringLiteral("The update server's answer could not be verified.")));
            quitProgram(2);
            return false;
        }
        Proxychange = false;
        hide();
        showProxyDialog_();
        if (!Proxychange) {
            quitProgram(1);
            return false;
        }
    }

    const QStringList items = updater::statusItems(reply);
    // k <= nummodule keeps extra items from reaching rows that were not filled in this pass.
    for (int k = 0; k < items.size() && k <= nummodule; ++k) {
        // An item without its four fields says nothing of the module: the row keeps its "-".
        const std::optional<updater::AvailableBuild> available = updater::parseStatusItem(items.at(k));
        if (available) {
            setFieldText(dataf[k], available->dateText);
            // An item that names no package leaves the row without an address: nothing to fetch.
            setHiddenData(verf[k], available->packagePath.isEmpty()
                                       ? QString()
                                       : updater::packageAddress(SitoOrncraft, available->packagePath));
            // Kept by row for downloadfile, which refuses a package that has no hash when a
            // trusted key is set.
            packageHashes_[k] = available->packageSha256;
            setFieldText(verf[k], available->buildText);
            applyVerdict(k, updater::verdictFor(vern[k]->text(), verf[k]->text(), datan[k]->text(),
                                                !installINTERNET_.isEmpty()));
        }
        wait::processPendingEvents();
    }
    return true;
}

void Gestione_driver::applyVerdict(int row, const updater::Verdict &verdict)
{
    Testo[row]->setText(Scrivi(verdict.text));
    setTextColour(Testo[row], verdict.colour);
    // Changing the tick emits toggled, so CheckBox1_Action shows or hides the install button to
    // match.
    if (verdict.tick != updater::Tick::Unchanged)
        CheckBox1[row]->setChecked(verdict.tick == updater::Tick::Set);
}

bool Gestione_driver::EstraidatiVer(const QString &path, const QString &name)
{
    const std::optional<updater::InstalledModule> module =
        updater::readInstalledModule(path, name, !installINTERNET_.isEmpty());
    if (!module)
        return false;
    const updater::InstalledVersion &version = module->version;

    // The row number grows only for a module that was read, which keeps rows, module list entries
    // and server items in the same order.
    const int n = ++nummodule;
    if (n >= Moduli.size())
        addModuleRow();
    setFieldText(Moduli[n], QStringLiteral("Module...") + name);
    setFieldText(datan[n], version.dateText);
    setFieldText(vern[n], updater::numberText(version.build));
    Testo[n]->setText(QStringLiteral("-"));
    // The bare file name is kept apart from the shown text, for packageFileOf.
    setHiddenData(Moduli[n], name);
    return true;
}

void Gestione_driver::CheckBox1_Action(int)
{
    // During a run the install button stays hidden: a second run cannot start.
    if (StartedX)
        return;
    // Only rows filled in the current pass count; one tick is enough to show the button.
    for (int i = 0; i <= nummodule; ++i) {
        if (CheckBox1[i]->isChecked()) {
            Tasto[0]->show();
            return;
        }
    }
    Tasto[0]->hide();
}

void Gestione_driver::Tasto_MouseUp(int index)
{
    // The close button asks before aborting a run and otherwise ends the program with code 0.
    if (index == 1) {
        if (StartedX)
            askAbort();
        else
            quitProgram(0);
        return;
    }
    if (StartedX)
        return;

    // The download run.
    Tasto[0]->hide();
    StartedX = true;
    // Ticks are frozen, so the rows the loop visits cannot change during the run.
    for (QCheckBox *tick : std::as_const(CheckBox1))
        tick->setEnabled(false);
    for (int i = 0; i <= nummodule; ++i) {
        // The previous row goes back to white before the next ticked row turns yellow.
        if (i > 0)
            setFieldBackground(Moduli[i - 1], kWhite);
        if (!CheckBox1[i]->isChecked())
            continue;
        setFieldBackground(Moduli[i], kDownloading);
        // Catches an abort answered while events ran between two rows.
        if (!StartedX) {
            quitProgram(1);
            return;
        }
        // A row the server said nothing of has no package to fetch.
        const QString address = hiddenData(verf[i]);
        if (address.isEmpty())
            continue;
        downloadRow_ = i;
        downloadHash_ = packageHashes_.value(i);
        DownloadEnd end;
        // A restart repeats the attempt for the same row, deleting any file or link at the target
        // before each try.
        do {
            const QString target = packageFileOf(i);
            if (QFileInfo(target).isFile() || QFileInfo(target).isSymLink())
                QFile::remove(target);
            end = downloadfile(address, target);
            // An abort or an interrupted wait ends the run here, without a hand-over.
            if (end == DownloadEnd::Quit)
                return;
        } while (end == DownloadEnd::Restart);
        downloadRow_ = -1;
        downloadHash_.clear();
        wait::processPendingEvents();
    }
    if (!StartedX) {
        quitProgram(1);
        return;
    }
    // Set before close, so closeEvent accepts without ending the program.
    handedOver_ = true;
    if (handOver_)
        handOver_();
    close();
}

Gestione_driver::DownloadEnd Gestione_driver::downloadfile(const QString &address, const QString &targetPath)
{
    // Tells a call inside the module run from one outside it: only outside a run does a failure
    // end the wait by itself.
    const bool runUnderWay = StartedX;
    // Both flags start false, so a restart or completion left from the previous row cannot end
    // this wait at once.
    riprovaM = false;
    DownloadProgress->setRange(0, 100);
    DownloadProgress->setValue(0);
    DownloadProgress->show();
    Label1->setText(Scrivi(QStringLiteral("Download Progress:")));
    Label1->show();
    waitfine = false;

    const QUrl url(updater::requestAddress(address));
    // downloadRow_ is -1 outside a module run, so the hash rule only holds for rows.
    if (downloadRow_ >= 0 && downloadHash_.isEmpty() && !updater::trustedPublicKey().isEmpty())
        // With a trusted key, a package the signed status gave no hash for cannot be checked.
        download_->refuseUnverifiable(targetPath, QStringLiteral("the server announced no SHA-256 for it"));
    else if (download_->canResume(url, targetPath))
        download_->resume();
    else
        download_->start(url, targetPath, downloadHash_);
    // Within a module run a failed transfer does not end the wait: the user restarts or aborts it.
    const auto failed = [this] { return download_->state() == updater::FileDownload::State::Failed; };
    const bool decided =
        wait::Until()
            .wakeOn(download_, &updater::FileDownload::ended)
            .wakeOn(this, &Gestione_driver::flagsChanged)
            .run([&] { return waitfine || riprovaM || (runUnderWay && !StartedX) || (!runUnderWay && failed()); });
    // decided is false when the wait ended without its condition holding; every such case falls
    // through to cancel and Quit without quitting the program.
    if (decided && waitfine) {
        DownloadProgress->hide();
        Label1->hide();
        return DownloadEnd::Completed;
    }
    if (decided && !runUnderWay && failed() && !riprovaM)
        return DownloadEnd::Failed;
    if (decided && riprovaM) {
        // A restart after a failure continues from what arrived; during a transfer it starts over.
        if (!failed())
            download_->cancel();
        // Puts back the verdict showDownloadFailure replaced, so the retried row does not keep
        // showing the failure.
        if (downloadRow_ >= 0 && !verdictBeforeFailure_.isNull()) {
            Testo[downloadRow_]->setText(verdictBeforeFailure_);
            setTextColour(Testo[downloadRow_], colourBeforeFailure_);
        }
        verdictBeforeFailure_.clear();
        return DownloadEnd::Restart;
    }
    // Reached on an abort during a run, which ends the program with code 1.
    download_->cancel();
    if (decided)
        quitProgram(1);
    return DownloadEnd::Quit;
}

void Gestione_driver::showProgress(qint64 received, qint64 total)
{
    const QString done = Scrivi(QStringLiteral("Download Progress:")) + QLatin1Char(' ') + QString::number(received);
    if (total > 0) {
        DownloadProgress->setRange(0, 100);
        // A compressed body may arrive longer than announced: the bar stays full.
        DownloadProgress->setValue(static_cast<int>(qMin<qint64>(received * 100 / total, 100)));
        Label1->setText(done + QStringLiteral(" / ") + QString::number(total));
    } else {
        // No size announced: the bar shows that work goes on, the text what has arrived.
        DownloadProgress->setRange(0, 0);
        Label1->setText(done);
    }
}

void Gestione_driver::showDownloadFailure(const QString &reason)
{
    const QString failed = Scrivi(download_->verificationFailed() ? QStringLiteral("Verification failed!")
                                                                  : QStringLiteral("Download failed!"));
    DownloadProgress->setRange(0, 100);
    Label1->setText(failed + QLatin1Char(' ') + reason);
    Label1->setToolTip(Label1->text());
    if (downloadRow_ < 0)
        return;
    QLabel *verdict = Testo[downloadRow_];
    // Only the first failure saves the verdict; a failed retry would otherwise save the failure
    // text as the one to restore.
    if (verdictBeforeFailure_.isNull()) {
        verdictBeforeFailure_ = verdict->text();
        colourBeforeFailure_ = verdict->palette().color(QPalette::WindowText);
    }
    verdict->setText(failed);
    setTextColour(verdict, kFailed);
}

void Gestione_driver::Canvas1_MouseUp()
{
    // The answer only sets riprovaM; flagsChanged wakes the wait in downloadfile, which then
    // decides how to restart.
    if (dialogs::yesNo(Scrivi(QStringLiteral("Do you really want to restart download?")),
                       Scrivi(QStringLiteral("Attention")))) {
        riprovaM = true;
        emit flagsChanged();
    }
}

void Gestione_driver::askAbort()
{
    if (dialogs::yesNo(Scrivi(QStringLiteral("Do you really want to abort the download?")),
                       Scrivi(QStringLiteral("Attention")))) {
        // Clearing StartedX makes the waiting downloadfile cancel and end the program with code 1.
        StartedX = false;
        emit flagsChanged();
    }
}

void Gestione_driver::closeEvent(QCloseEvent *event)
{
    // After the hand-over the window closes quietly and the program goes on.
    if (handedOver_) {
        event->accept();
        return;
    }
    // The close box during a run asks like the close button; the run then ends the program.
    if (StartedX) {
        event->ignore();
        askAbort();
        return;
    }
    event->accept();
    quitProgram(0);
}

void Gestione_driver::quitProgram(int exitCode)
{
    if (quit_)
        quit_(exitCode);
}

void Gestione_driver::paintEvent(QPaintEvent *event)
{
    // The background is drawn on the window itself, so the child controls paint over it.
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture(QStringLiteral("backgrund_updateORI.png")));
}
