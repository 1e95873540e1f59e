#include "install7z.h"

#include "animation.h"
#include "canvas.h"
#include "controls.h"
#include "dialogs.h"
#include "finishing.h"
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
#include <QPalette>
#include <QProcess>
#include <QTimer>

namespace {

QLabel *label(QWidget *parent, const char *name, const QRect &geometry, const QString &text)
{
    auto *control = new QLabel(text, parent);
    control->setObjectName(QLatin1String(name));
    control->setGeometry(geometry);
    control->setTextFormat(Qt::PlainText);
    return control;
}

} // namespace

Install7z::Install7z(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Install7z"));
    setUpFixedWindow(this, QStringLiteral("Install"), QSize(656, 466), QColor(71, 71, 71));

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

    // Lie outside the visible area: they hold the run's state without being seen.
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setGeometry(-231, 150, 175, 166);

    StaticText1 = label(this, "StaticText1", QRect(-506, 49, 452, 20), QStringLiteral("senza titolo"));
    setTextSize(StaticText1, 0, true);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &Install7z::Timer1_Action);

    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(150);
    connect(Timer2, &QTimer::timeout, this, &Install7z::Timer2_Action);
    Timer2->start();

    ShellORN = new QProcess(this);
    ShellORN->setObjectName(QStringLiteral("ShellORN"));
    // Both channels make up the extractor's output; no input, so a question can never stall it.
    ShellORN->setProcessChannelMode(QProcess::MergedChannels);
    ShellORN->setStandardInputFile(QProcess::nullDevice());
    connect(ShellORN, &QProcess::readyReadStandardOutput, this, &Install7z::readExtractorOutput);
    connect(ShellORN, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        lastEnd_ = installer::ExtractorEnd{status == QProcess::NormalExit, exitCode};
        extractorEnded_ = true;
    });
    connect(ShellORN, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            startError_ = ShellORN->errorString();
            extractorEnded_ = true;
        }
    });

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
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture(QStringLiteral("backgrund.png")));
}

void Install7z::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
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
    const QDir folder(installationFolder());
    // A second run in the same folder would have two extractors write the same files.
    lock_ = std::make_unique<installer::InstallationLock>(folder.absolutePath());
    if (!lock_->take()) {
        lock_.reset();
        dialogs::message(installer::alreadyRunningMessage());
        quitProgram(1);
        return;
    }

    const QString sevenZa = folder.filePath(QStringLiteral("7za"));
    if (!QFileInfo::exists(sevenZa))
        dialogs::message(QStringLiteral("7za.exe file missing!"));
    // A missing 7za keeps its full path, so a retry finds it once the user has put it back.
    const QString sevenZaOnCommandLine = QFileInfo::exists(sevenZa) ? pathEXT(sevenZa) : sevenZa;
    const QString outputFolder = pathEXT(folder.absolutePath());

    const QList<installer::Package> packages = installer::scanPackages(folder.absolutePath());
    packageNames_.clear();
    for (const installer::Package &package : packages) {
        packageNames_ << package.name;
        ListBox1->addItem(package.name);
    }
    const int n = packages.size();

    for (int j = 1; j <= n; ++j) {
        const installer::Package &package = packages.at(j - 1);
        showProgress(j, n);

        const installer::ExtractorCommand command =
            installer::extractorCommand(sevenZaOnCommandLine, package.commandLinePath, outputFolder);
        tutto.beginCommand(command.text);
        installer::ExtractorEnd end = runExtractor(command);
        // Told to quit while 7za works: its verdict will never come, and the package stays.
        if (wait::applicationQuitting())
            return;
        QGuiApplication::clipboard()->setText(command.text + tutto.text());

        while (!installer::extractionSucceeded(tutto.currentRunOutput(), end)) {
            Timer2->stop();
            // Beneath the message, what 7za said (a full disk, a read-only folder, a damaged
            // package); the clipboard keeps the whole log.
            const bool tryAgain = dialogs::yesNo(
                installer::failureText(
                    Scrivi(QStringLiteral(
                        "There was an error during installation, close all applications and try again!")),
                    installer::extractorErrorSummary(tutto.currentRunOutput(), end, startError_)),
                Scrivi(QStringLiteral("Attention")));
            if (!tryAgain) {
                // The failed package and those after it stay in the folder for a later run.
                quitProgram(1);
                return;
            }
            proggNN = 0;
            Timer2->start();
            tutto.beginRetry();
            end = runExtractor(command);
            if (wait::applicationQuitting())
                return;
        }

        proggNN = 0;
        if (!Timer2->isActive())
            Timer2->start();
        // Only now that 7za reported success is the package deleted.
        if (QFileInfo::exists(package.absolutePath) || QFileInfo(package.absolutePath).isSymLink())
            QFile::remove(package.absolutePath);
    }

    partemac();
    quitProgram(0);
}

void Install7z::showProgress(int j, int n)
{
    CopiaXT1->setText(installer::moduleList(packageNames_, j));
    Titolo->setText(installer::progressTitle(j, n));

    progressPIC->setBackdrop(drawnProgressBar(j, n));
    progressPIC->repaint();

    wait::processPendingEvents();
    wait::runEventLoopFor(100);
    wait::processPendingEvents();

    ListBox1->setCurrentRow(j - 1);
    StaticText1->setText(installer::statusLine(j));
}

installer::ExtractorEnd Install7z::runExtractor(const installer::ExtractorCommand &command)
{
    outputDecoder_ = QStringDecoder(QStringDecoder::Utf8);
    lastEnd_ = installer::ExtractorEnd{};
    startError_.clear();
    extractorEnded_ = false;
    ShellORN->start(command.program, command.arguments);
    // Sleeps in the event loop until 7za writes or ends; Timer2 keeps the animation going.
    wait::Until()
        .wakeOn(ShellORN, &QProcess::readyReadStandardOutput)
        .wakeOn(ShellORN, &QProcess::finished)
        .wakeOn(ShellORN, &QProcess::errorOccurred)
        .run([this] { return extractorEnded_; });
    // What the process wrote just before it ended may not have been announced yet.
    readExtractorOutput();
    return lastEnd_;
}

void Install7z::readExtractorOutput()
{
    const QByteArray bytes = ShellORN->readAllStandardOutput();
    if (!bytes.isEmpty())
        tutto.appendOutput(outputDecoder_.decode(bytes));
}

void Install7z::quitProgram(int exitCode)
{
    if (lock_)
        lock_->release();
    lock_.reset();
    if (quit_)
        quit_(exitCode);
}

void Install7z::partemac()
{
    if (installer::brandMainApplication(installationFolder()))
        crea_alias_mac();
}

void Install7z::crea_alias_mac()
{
    installer::makeDesktopLink(installer::desktopLinkPlan(installationFolder(), platform::desktopFolder()));
}

void Install7z::Timer2_Action()
{
    conta = installer::nextFrame(conta);
    proggNN = installer::nextPercentage(proggNN);
    Canvas1->setBackdrop(picture(installer::frameFileName(conta)));
    Label1->setText(installer::percentageText(proggNN));
}
