// The setup as a user goes through it, in a real X server: the wizard of the demo distribution is
// driven with the mouse and the keyboard, it copies the product, the module installer installs it,
// and the result is read from the file system. Then the same again over the installed product.

#include "e2esession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace e2e;

namespace {

// The wizard's window and where its controls lie in it.
const QSize kWizardSize(910, 680);
const QPoint kLanguageBox(69 + 84, 242 + 11);
const QPoint kVariantBox(69 + 85, 481 + 11);
const QPoint kLicenceAccept(300 + 9, 540 + 10);
const QPoint kPrivacyAccept(601 + 8, 540 + 10);
const QPoint kDestinationField(54 + 222, 601 + 11);
const QPoint kNextButton(813 + 24, 588 + 24);
// The installation window of install_zr.
const QSize kInstallationSize(656, 466);

QString wizardProgram()
{
    return demoDistribution() + QStringLiteral("/setupwizard.app/Contents/MacOS/setupwizard");
}

} // namespace

class TestEndToEndSetup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void freshSetup();
    void reinstallKeepsSettingsAndUserFiles();

private:
    // Picks the row `steps` below the current one of a combo box of the wizard: the click opens
    // its list, the arrow key moves, Return takes the row and closes the list.
    void chooseInBox(const WindowInfo &window, QPoint box, int steps);
    // The selection page filled in: language and variant rows below the first, both documents
    // accepted, the destination typed. With `screenshots`, the page as it opened (in Italian) and
    // as it was filled in (switched to English).
    void fillInSelectionPage(const WindowInfo &window, int languageSteps, int variantSteps, const QString &destination,
                             bool screenshots);
    void checkInstalledProduct(const QString &language);

    VirtualScreen screen_;
    QTemporaryDir scratch_{QDir::tempPath() + QStringLiteral("/e2e-setup-XXXXXX")};
    QString home_;
    QString destination_;
    qint64 wizardPid_ = 0;
};

void TestEndToEndSetup::initTestCase()
{
    QVERIFY(scratch_.isValid());
    QVERIFY2(QFileInfo::exists(wizardProgram()), "the demo distribution is not built");
    QVERIFY2(screen_.start(), qPrintable(screen_.failure()));
    home_ = scratch_.filePath(QStringLiteral("home"));
    // The installer puts its link on the desktop when the user has one.
    QVERIFY(QDir().mkpath(home_ + QStringLiteral("/Desktop")));
    // A typed destination with a blank and an apostrophe, outside the proposed Applications folder.
    destination_ = home_ + QStringLiteral("/Print Shop/Lumaro d'Arte");
}

void TestEndToEndSetup::cleanupTestCase()
{
    endProcessesRunningFrom(scratch_.path());
    screen_.stop();
}

void TestEndToEndSetup::chooseInBox(const WindowInfo &window, QPoint box, int steps)
{
    // The open list is a window of the wizard's own; the keys go to it once it is there.
    const auto listOpen = [&] {
        for (const WindowInfo &open : screen_.visibleWindows(wizardPid_)) {
            if (open.id != window.id)
                return true;
        }
        return false;
    };
    QVERIFY(screen_.click(window, box));
    QVERIFY2(waitUntil(listOpen, kWindowMs),
             qPrintable(QStringLiteral("the list of the box did not open; ") + screen_.describe()));
    for (int i = 0; i < steps; ++i)
        QVERIFY(screen_.key(QStringLiteral("Down")));
    QVERIFY(screen_.key(QStringLiteral("Return")));
    QVERIFY2(waitUntil([&] { return !listOpen(); }, kWindowMs), "the list of the box did not close");
}

void TestEndToEndSetup::fillInSelectionPage(const WindowInfo &window, int languageSteps, int variantSteps,
                                            const QString &destination, bool screenshots)
{
    if (screenshots) {
        settle(); // the documents load a moment after the window opens
        QVERIFY(screen_.screenshot(QStringLiteral("wizard-selection-it"), window.geometry));
    }
    if (languageSteps > 0)
        CHECKED(chooseInBox(window, kLanguageBox, languageSteps));
    if (variantSteps > 0)
        CHECKED(chooseInBox(window, kVariantBox, variantSteps));
    QVERIFY(screen_.click(window, kLicenceAccept));
    QVERIFY(screen_.click(window, kPrivacyAccept));
    QVERIFY(screen_.click(window, kDestinationField));
    QVERIFY(screen_.key(QStringLiteral("ctrl+a")));
    QVERIFY(screen_.type(destination));
    if (screenshots) {
        settle();
        QVERIFY(screen_.screenshot(QStringLiteral("wizard-selection-en"), window.geometry));
    }
}

void TestEndToEndSetup::checkInstalledProduct(const QString &language)
{
    const QDir installed(destination_);
    const QString data = demoDistribution() + QStringLiteral("/data");
    // Every module of the common content and of the chosen variant, none of the other variant.
    QCOMPARE(filesIn(installed.path(), {QStringLiteral("*.ver")}),
             QStringList({"KR8_conv.ver", "KR8_dm.ver", "KR8_hf.ver", "KR8_interface.ver", "KR8_samples.ver",
                          "KR8_studio.ver"}));
    QCOMPARE(lastLine(installed.filePath(QStringLiteral("KR8_dm.ver"))), QStringLiteral("12/05/17 - Build: 143"));
    QCOMPARE(lastLine(installed.filePath(QStringLiteral("KR8_studio.ver"))), QStringLiteral("14/11/18 - Build: 57"));
    QVERIFY(QFileInfo::exists(installed.filePath(QStringLiteral("main_inf/modules/plotter/studio.txt"))));
    QVERIFY(!QFileInfo::exists(installed.filePath(QStringLiteral("main_inf/modules/plotter/pro.txt"))));
    // Every package installed is gone.
    QCOMPARE(filesIn(installed.path(), {QStringLiteral("*.7z")}), QStringList());
    QCOMPARE(QString::fromUtf8(readFile(installed.filePath(QStringLiteral("setlingas")))).trimmed(), language);
    QVERIFY(QFileInfo(installed.filePath(QStringLiteral("7za"))).isExecutable());
    QVERIFY(QFileInfo(installed.filePath(QStringLiteral("install_zr.app/Contents/MacOS/install_zr"))).isExecutable());
    QCOMPARE(readFile(installed.filePath(QStringLiteral("logo.png"))),
             readFile(data + QStringLiteral("/kr_Lumaro Studio/logo.png")));

    // The main application, branded with the common branding and the variant's title.
    const QString bundle = installed.filePath(QStringLiteral("main_inf/kr_interface.app"));
    QVERIFY(QFileInfo(bundle + QStringLiteral("/Contents/MacOS/kr_interface")).isFile());
    QCOMPARE(readFile(bundle + QStringLiteral("/Contents/PkgInfo")),
             readFile(data + QStringLiteral("/main_inf/IconSC/PkgInfo")));
    QCOMPARE(readFile(bundle + QStringLiteral("/Contents/Resources/title.txt")),
             readFile(data + QStringLiteral("/kr_Lumaro Studio/main_inf/IconSC/title.txt")));
    QCOMPARE(readFile(bundle + QStringLiteral("/App.icns")),
             readFile(data + QStringLiteral("/main_inf/IconSC/App.icns")));
    QVERIFY(!readFile(bundle + QStringLiteral("/App.icns")).isEmpty());

    // The link on the desktop, named after the variant.
    const QFileInfo link(home_ + QStringLiteral("/Desktop/Lumaro Studio"));
    QVERIFY(link.isSymLink());
    QCOMPARE(link.symLinkTarget(), QFileInfo(bundle).absoluteFilePath());
}

void TestEndToEndSetup::freshSetup()
{
    Program wizard(QStringLiteral("setupwizard"));
    QVERIFY2(wizard.start(wizardProgram(), {}, screen_.environmentFor(home_), demoDistribution()),
             qPrintable(wizard.failure()));
    wizardPid_ = wizard.pid();
    const WindowInfo window = screen_.waitForWindow(QStringLiteral("Install"), wizard.pid(), kWizardSize);
    QVERIFY2(window.valid(), qPrintable(QStringLiteral("the wizard's window did not appear; ") + screen_.describe()));
    QCOMPARE(window.geometry.topLeft(), centredOrigin(screen_.size(), kWizardSize));

    // English, the second variant, both documents accepted, the destination typed.
    CHECKED(fillInSelectionPage(window, 1, 1, destination_, true));
    QVERIFY(screen_.click(window, kNextButton));

    // The copy page while the copy runs.
    QVERIFY2(waitUntil([&] { return QFileInfo::exists(destination_ + QStringLiteral("/7za")); }),
             "the copy did not start");
    settle(700);
    QVERIFY(screen_.screenshot(QStringLiteral("wizard-copy"), window.geometry));

    // The installation window of install_zr, started by the wizard, while it installs.
    const WindowInfo installation = screen_.waitForWindow(QStringLiteral("Install"), 0, kInstallationSize, kRunMs);
    QVERIFY2(installation.valid(),
             qPrintable(QStringLiteral("the installation window did not appear; ") + screen_.describe()));
    QCOMPARE(installation.geometry.topLeft(), centredOrigin(screen_.size(), kInstallationSize));
    QVERIFY2(waitUntil([&] { return !filesIn(destination_, {QStringLiteral("*.ver")}).isEmpty(); }),
             "no module was installed");
    QVERIFY(screen_.screenshot(QStringLiteral("installation"), installation.geometry));

    // Both programs end by themselves: the wizard ends with 0 only when install_zr did.
    QVERIFY2(wizard.waitForEnd(), "the wizard did not end");
    QVERIFY2(wizard.exitCode() == 0, wizard.output().constData());
    QVERIFY(screen_.waitForWindowGone(installation.id));
    QCOMPARE(processesRunningFrom(destination_), QList<qint64>());
    checkInstalledProduct(QStringLiteral("En"));
}

void TestEndToEndSetup::reinstallKeepsSettingsAndUserFiles()
{
    QVERIFY2(QFileInfo::exists(destination_ + QStringLiteral("/install_zr.app")), "needs the product of freshSetup");
    // The user's own work beside the product, the settings the product keeps, and a file of the
    // user inside main_inf.
    {
        QFile thesis(destination_ + QStringLiteral("/thesis.docx"));
        QVERIFY(thesis.open(QIODevice::WriteOnly));
        thesis.write("three years of work");
    }
    const QString settings = destination_ + QStringLiteral("/main_inf/settingslocal/data_set");
    QVERIFY(QDir().mkpath(settings));
    {
        QFile proxy(settings + QStringLiteral("/proxy0"));
        QVERIFY(proxy.open(QIODevice::WriteOnly));
        proxy.write("proxy.lumaro.example\n");
        QFile notes(destination_ + QStringLiteral("/main_inf/notes.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("calibration of the plotter");
    }

    Program wizard(QStringLiteral("setupwizard"));
    QVERIFY2(wizard.start(wizardProgram(), {}, screen_.environmentFor(home_), demoDistribution()),
             qPrintable(wizard.failure()));
    wizardPid_ = wizard.pid();
    const WindowInfo window = screen_.waitForWindow(QStringLiteral("Install"), wizard.pid(), kWizardSize);
    QVERIFY2(window.valid(), qPrintable(QStringLiteral("the wizard's window did not appear; ") + screen_.describe()));
    // Italian this time, the same variant and destination.
    CHECKED(fillInSelectionPage(window, 0, 1, destination_, false));
    QVERIFY(screen_.click(window, kNextButton));
    QVERIFY2(wizard.waitForEnd(), "the wizard did not end");
    QVERIFY2(wizard.exitCode() == 0, wizard.output().constData());

    CHECKED(checkInstalledProduct(QStringLiteral("It")));
    QCOMPARE(readFile(destination_ + QStringLiteral("/thesis.docx")), QByteArray("three years of work"));
    QCOMPARE(readFile(settings + QStringLiteral("/proxy0")), QByteArray("proxy.lumaro.example\n"));
    QCOMPARE(readFile(destination_ + QStringLiteral("/main_inf/notes.txt")), QByteArray("calibration of the plotter"));
}

QTEST_GUILESS_MAIN(TestEndToEndSetup)
#include "tst_e2e_setup.moc"
