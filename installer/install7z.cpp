/*
 * Drives an installation on screen: the first show centres the window and arms a one-shot timer,
 * whose handler gives the installation folder and a set of hooks to InstallationRun, which runs
 * 7za package by package through ShellORN and writes into tutto. The hooks fill the module list,
 * title and bar, put the command and log on the clipboard, and ask whether to retry after a
 * failure. Timer2 moves the animation every 150 ms; it is stopped while that question is open and
 * started again for a retry or after a package. How the run ends sets the exit code handed to
 * quit_.
 */
#include "install7z.h"

#include "animation.h"
#include "canvas.h"
#include "controls.h"
#include "dialogs.h"
#include "finishing.h"
#include "installationrun.h"
#include "listlabel.h"
#include "localisation.h"
#include "packagescan.h"
#include "pathext.h"
#include "platform.h"
#include "progress.h"
#include "wait.h"
#include "windowtools.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPaintEvent>
#include <QPalette>
#include <QProcess>
#include <QTimer>

namespace {

QLabel *label(QWidget *parent, const char *name, const QRect &geometry, const QString &text)
{
    auto *control = new QLabel(text, parent);
    control->setObjectName(QLatin1String(name));
    control->setGeometry(geometry);
    // Plain text, so a module or title containing "<" is shown as written and never read as
    // markup.
    control->setTextFormat(Qt::PlainText);
    return control;
}

} // namespace

Install7z::Install7z(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Install7z"));
    setUpFixedWindow(this, QStringLiteral("Install"), QSize(656, 466), QColor(71, 71, 71));
    // paintEvent covers the whole window with its colour and backdrop.
    setAutoFillBackground(false);
    // Qt does not clear the area before paintEvent, so paintEvent must draw every part of the
    // region it is given.
    setAttribute(Qt::WA_OpaquePaintEvent);

    Titolo = label(this, "Titolo", QRect(120, 36, 416, 20), QStringLiteral("Install"));
    setTextSize(Titolo, 14, true);
    Titolo->setAlignment(Qt::AlignCenter);
    setTextColour(Titolo, Qt::white);

    progressPIC = new Canvas(this);
    progressPIC->setObjectName(QStringLiteral("progressPIC"));
    progressPIC->setGeometry(118, 61, 421, 18);

    // Past about fifteen modules the earlier lines scroll away; the current one stays in sight.
    CopiaXT1 = new ListLabel(this);
    CopiaXT1->setObjectName(QStringLiteral("CopiaXT1"));
    CopiaXT1->setGeometry(195, 131, 324, 295);
    CopiaXT1->setText(QStringLiteral("- Module....."));
    setTextSize(CopiaXT1, 14, true);
    CopiaXT1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextColour(CopiaXT1, QColor(0, 255, 0));

    Canvas1 = new Canvas(this);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    Canvas1->setGeometry(65, 224, 109, 109);

    // Inside the animation, at 104, 268 of the window.
    Label1 = label(Canvas1, "Label1", QRect(104 - 65, 268 - 224, 31, 20), QStringLiteral("0%"));
    Label1->setAlignment(Qt::AlignCenter);
    setTextColour(Label1, Qt::white);

    Label2 = label(this, "Label2", QRect(551, 428, 82, 20), QStringLiteral("1.2"));
    setTextSize(Label2, 8, false);
    Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTextColour(Label2, QColor(200, 200, 200));

    // Lie outside the visible area: they hold the run's state without being seen. Hidden as well,
    // so that changing them lays nothing out and paints nothing.
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setGeometry(-231, 150, 175, 166);
    ListBox1->hide();

    StaticText1 = label(this, "StaticText1", QRect(-506, 49, 452, 20), QStringLiteral("senza titolo"));
    setTextSize(StaticText1, 0, true);
    StaticText1->hide();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // The run starts once, 1000 ms after the first show.
    Timer1->setSingleShot(true);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &Install7z::Timer1_Action);

    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(150);
    connect(Timer2, &QTimer::timeout, this, &Install7z::Timer2_Action);
    // The animation runs from construction on, before any package starts.
    Timer2->start();

    ShellORN = new QProcess(this);
    ShellORN->setObjectName(QStringLiteral("ShellORN"));
    // Both channels make up the extractor's output; no input, so a question can never stall it.
    ShellORN->setProcessChannelMode(QProcess::MergedChannels);
    ShellORN->setStandardInputFile(QProcess::nullDevice());
    // The run uses ShellORN as its extractor and writes all of its output into tutto, which the
    // clipboard hook reads.
    run_ = new installer::InstallationRun(*ShellORN, tutto, this);

    quit_ = [](int exitCode) { QCoreApplication::exit(exitCode); };
}

Install7z *Install7z::shared()
{
    static Install7z *window = new Install7z;
    return window;
}

QString Install7z::installationFolder() const
{
    return platform::bundleFolder();
}

void Install7z::setQuitAction(std::function<void(int)> quit)
{
    quit_ = std::move(quit);
}

void Install7z::paintEvent(QPaintEvent *event)
{
    // The window's colour with its backdrop on it, composed once: each repaint of a changed
    // control then copies that part of one opaque picture.
    if (backdrop_.isNull()) {
        // Sized in device pixels, so the backdrop stays sharp: 656 x 466 at a ratio of 2 gives
        // 1312 x 932.
        backdrop_ = QPixmap(size() * devicePixelRatioF());
        backdrop_.setDevicePixelRatio(devicePixelRatioF());
        backdrop_.fill(palette().color(QPalette::Window));
        QPainter composing(&backdrop_);
        composing.drawPixmap(0, 0, picture(QStringLiteral("backgrund.png")));
    }
    // Only the parts that changed: the animation, the bar and the list are small beside the window.
    QPainter painter(this);
    // The source rectangle is scaled by the same ratio: a part at (10, 20) of size 30 x 40 is read
    // from (20, 40) of size 60 x 80 at ratio 2.
    for (const QRect &part : event->region())
        painter.drawPixmap(part, backdrop_,
                           QRectF(part.topLeft() * devicePixelRatioF(), part.size() * devicePixelRatioF()));
}

void Install7z::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Showing the window again after hiding it does not start a second run.
    if (opened_)
        return;
    opened_ = true;
    StaticText1->clear();
    CopiaXT1->clear();
    Titolo->setText(QStringLiteral("Prepare to install"));
    centra(this);
    Timer1->start();
}

void Install7z::Timer1_Action()
{
    installer::InstallationHooks hooks;
    hooks.message = [](const QString &text) { dialogs::message(text); };
    hooks.found = [this](const QList<installer::Package> &packages) {
        // The names and the module text start empty for each run; ListBox1 is not cleared, so its
        // items are only added to.
        packageNames_.clear();
        moduleText_.clear();
        for (const installer::Package &package : packages)
            packageNames_ << package.name;
        ListBox1->addItems(packageNames_);
    };
    hooks.packageStarts = [this](int j, int n) { showProgress(j, n); };
    hooks.extractorRan = [this](const QString &commandText) {
        // The log already begins with the first command line written by beginCommand, so the
        // clipboard holds this command and then everything so far.
        QGuiApplication::clipboard()->setText(commandText + tutto.text());
    };
    hooks.retryAfterFailure = [this](const QString &reason) {
        // The animation stands still while the question is open.
        Timer2->stop();
        // Beneath the message, what 7za said; the clipboard keeps the whole log.
        const bool tryAgain = dialogs::yesNo(
            installer::failureText(
                Scrivi(QStringLiteral("There was an error during installation, close all applications and try again!")),
                reason),
            Scrivi(QStringLiteral("Attention")));
        if (tryAgain) {
            // A retry shows its percentage from 0 again.
            proggNN = 0;
            Timer2->start();
        }
        return tryAgain;
    };
    hooks.packageInstalled = [this] {
        proggNN = 0;
        // Timer2 is only stopped by the failure question, so it is started again only after a
        // retry.
        if (!Timer2->isActive())
            Timer2->start();
    };
    hooks.finish = [this] { partemac(); };

    // The run returns only when every package is done or it stops; for Quitting the exit already
    // under way ends the program, so nothing is called here.
    switch (run_->run(installationFolder(), hooks)) {
    case installer::InstallationEnd::Installed:
        quitProgram(0);
        break;
    case installer::InstallationEnd::GaveUp:
    case installer::InstallationEnd::AlreadyRunning:
        quitProgram(1);
        break;
    case installer::InstallationEnd::Quitting:
        break;
    }
}

void Install7z::showProgress(int j, int n)
{
    installer::advanceModuleList(moduleText_, packageNames_, j);
    CopiaXT1->setText(moduleText_);
    Titolo->setText(installer::progressTitle(j, n));

    // Painted by the pending events below, with the texts, in one pass over what changed.
    progressPIC->setBackdrop(drawnProgressBar(j, n));

    // New texts and the bar reach the screen, and stay a moment, before this package's extractor
    // is started.
    wait::processPendingEvents();
    wait::runEventLoopFor(100);
    wait::processPendingEvents();

    // Rows count from 0: package j = 1 selects row 0.
    ListBox1->setCurrentRow(j - 1);
    StaticText1->setText(installer::statusLine(j));
}

void Install7z::quitProgram(int exitCode)
{
    // A quit action replaced by an empty function makes the window end nothing.
    if (quit_)
        quit_(exitCode);
}

void Install7z::partemac()
{
    // The desktop link is made only when branding found both the branding folder and the bundle
    // inside the installation.
    if (installer::brandMainApplication(installationFolder()))
        crea_alias_mac();
}

void Install7z::crea_alias_mac()
{
    installer::makeDesktopLink(installer::desktopLinkPlan(installationFolder(), platform::desktopFolder()));
}

void Install7z::Timer2_Action()
{
    // Each tick moves the frame (1..16) and the percentage on, whatever the extractor is doing.
    conta = installer::nextFrame(conta);
    proggNN = installer::nextPercentage(proggNN);
    Canvas1->setBackdrop(picture(installer::frameFileName(conta)));
    Label1->setText(installer::percentageText(proggNN));
}
