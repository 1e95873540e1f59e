// The wizard window offscreen: layout, selection page, documents, navigation and destination.
#include "app.h"
#include "copyrules.h"
#include "folderstates.h"
#include "globals.h"
#include "listlabel.h"
#include "mainmenubar.h"
#include "picturebox.h"
#include "platform.h"
#include "progresswheel.h"
#include "selection.h"
#include "testsupport.h"
#include "window1.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <memory>

using testsupport::ScriptedDialogs;
using testsupport::writeFile;

namespace {

// Encodes a 20x10 red RGB32 image as PNG bytes in memory, so the logo written for kr_Alpha decodes
// to a real picture; startState and variantSwitchChangesLogo rely on ImageWell1 getting a non-null
// picture from it.
QByteArray pngBytes()
{
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A distribution in "dist" with the given variants (Alpha has a logo) and the product's
// translations; destinations go to a folder of their own beside it.
struct Distribution {
    // Removed with everything under it when the Distribution is destroyed; both "dist" and its
    // sibling "elsewhere" live here.
    QTemporaryDir root;
    // With an empty list only main_inf sits under data, and the window then lists no product at
    // all (see noProductInTheDistribution), so main_inf does not count as a variant.
    explicit Distribution(const QStringList &variants = {"kr_Alpha", "kr_Beta"})
    {
        QDir(root.path()).mkpath(QStringLiteral("dist/data/main_inf"));
        QDir(root.path()).mkpath(QStringLiteral("elsewhere"));
        // One byte "x": refusedDestination checks it is still there and unchanged, and
        // copyListsTheTopLevelOnce checks the copy has the same content.
        writeFile(path("data/7za"), "x");
        for (const QString &variant : variants)
            QDir(root.path()).mkpath(QStringLiteral("dist/data/") + variant);
        if (variants.contains(QStringLiteral("kr_Alpha")))
            writeFile(path("data/kr_Alpha/logo.png"), pngBytes());
        // The window reads its language names and translated texts from this database in bin;
        // startState shows it yields two languages, with Italiano first.
        testsupport::makeDatabase(path("bin/language.sqlite"), testsupport::productLanguageSql());
        // path(QString()) is the cleaned dist folder with no trailing slash; windows built after
        // this resolve DataPath and AppPath to dist/data and dist/bin under it, as startState
        // checks.
        platform::setBundleFolderForTesting(path(QString()));
    }
    // Clears the bundle folder so a later test does not resolve paths into this deleted temporary
    // folder.
    ~Distribution() { platform::setBundleFolderForTesting(QString()); }
    // Inside the distribution.
    QString path(const QString &relative) const { return QDir::cleanPath(root.filePath("dist/" + relative)); }
    // Beside it, where a destination may go.
    QString away(const QString &relative) const { return root.filePath("elsewhere/" + relative); }
    // install_zr in the distribution: a stand-in script.
    void putInstaller(const QByteArray &script) const
    {
        // Put where the copy picks it up with the rest of data; tests later expect it at
        // destination/install_zr.app/Contents/MacOS/install_zr.
        const QString program = path("data/install_zr.app/Contents/MacOS/install_zr");
        // The shebang makes the given body, such as "exit 1\n" or "kill -SEGV $$\n", run under
        // /bin/sh when the window starts the program.
        writeFile(program, "#!/bin/sh\n" + script);
        // Adds the owner execute bit to the existing permissions; copyListsTheTopLevelOnce checks
        // the copied program is still executable.
        QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    }
};

// Showing the window runs its start-up checks; a test that must spy on quitRequested during
// start-up builds Window1 itself, connects the spy, then calls show().
std::unique_ptr<Window1> openWindow(App &app)
{
    auto window = std::make_unique<Window1>(app);
    window->show();
    return window;
}

QPoint windowPosition(const QWidget *control)
{
    // Maps the control's origin into the top-level window, so controls nested in panels or
    // canvases, such as RadioButton1[2] inside Canvas1, compare against window coordinates.
    return control->mapTo(control->window(), QPoint(0, 0));
}

} // namespace

// Every test builds its own Distribution before App and Window1, so each window finds a fresh
// bundle; the _data slots supply rows that QFETCH reads in the matching test.
class TestWindow1 : public QObject {
    Q_OBJECT
private slots:
    void init();
    void layout_data();
    void layout();
    void frameAndGroups();
    void startState();
    void languageSwitch();
    void sameLanguageTwiceChangesNothing();
    void languageBoxWithoutRow();
    void variantSwitchReloadsLicence_data();
    void variantSwitchReloadsLicence();
    void variantSwitchChangesLogo();
    void acceptanceRule_data();
    void acceptanceRule();
    void noProductInTheDistribution();
    void documentButtons();
    void nextReleasedOutsideMovesOn();
    void cancelQuits();
    void quitMenuItemQuits();
    void defaultDestination_data();
    void defaultDestination();
    void chosenDestination();
    void missingFoldersAreFatal();
    void destinationThatCannotBeCreated();
    void cancelDuringCopyStopsIt();
    void refusedDestination_data();
    void refusedDestination();
    void copyFailureStopsTheRun_data();
    void copyFailureStopsTheRun();
    void installerThatCannotStartIsReported();
    void exitCodeFollowsTheInstaller_data();
    void exitCodeFollowsTheInstaller();
    void moduleListShowsTheNewestLines();
    void copyListsTheTopLevelOnce();
    void windowRunsItsEventsDuringALongCopy();

private:
    // Scripted dialogs: they record each message and folder request the window makes, and answer
    // folder requests from folderAnswers, with an empty queue acting as a cancelled dialog.
    std::unique_ptr<ScriptedDialogs> dialogs_;
};

void TestWindow1::init()
{
    dialogs_.reset(); // the old script hands the seam back before the new one takes it
    dialogs_ = std::make_unique<ScriptedDialogs>();
    // SiglaLingua is global, so it is cleared here; otherwise startState's check for "It" could
    // pass on a previous test's value.
    SiglaLingua.clear();
}

// Each row names a child by objectName and gives its origin in window coordinates plus its size,
// for example TextField1 at (54, 601), 445x22.
void TestWindow1::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("where");
    QTest::newRow("Label1") << "Label1" << QRect(60, 45, 806, 40);
    QTest::newRow("PagePanel1") << "PagePanel1" << QRect(0, 107, 944, 473);
    QTest::newRow("base1") << "base1" << QRect(0, 107, 896, 461);
    QTest::newRow("LabelINIT") << "LabelINIT" << QRect(60, 127, 797, 46);
    QTest::newRow("ProgressWheel2") << "ProgressWheel2" << QRect(841, 189, 16, 16);
    QTest::newRow("TextArea1") << "TextArea1" << QRect(263, 209, 290, 307);
    QTest::newRow("TextArea2") << "TextArea2" << QRect(567, 209, 290, 307);
    QTest::newRow("ComboBox1") << "ComboBox1" << QRect(69, 242, 169, 22);
    QTest::newRow("ImageWell1") << "ImageWell1" << QRect(69, 311, 171, 160);
    QTest::newRow("ListINST") << "ListINST" << QRect(69, 481, 171, 22);
    QTest::newRow("Canvas3") << "Canvas3" << QRect(263, 522, 32, 37);
    QTest::newRow("Canvas1") << "Canvas1" << QRect(597, 519, 260, 47);
    QTest::newRow("Label9") << "Label9" << QRect(622, 540, 78, 20);
    QTest::newRow("Canvas2") << "Canvas2" << QRect(565, 522, 32, 37);
    QTest::newRow("base2") << "base2" << QRect(0, 107, 896, 468);
    QTest::newRow("copiaX") << "copiaX" << QRect(52, 127, 602, 36);
    QTest::newRow("progressPIC") << "progressPIC" << QRect(52, 202, 421, 18);
    QTest::newRow("CopiaXT") << "CopiaXT" << QRect(52, 303, 778, 202);
    QTest::newRow("basepath") << "basepath" << QRect(34, 583, 687, 57);
    QTest::newRow("Label4") << "Label4" << QRect(54, 579, 395, 22);
    QTest::newRow("TextField1") << "TextField1" << QRect(54, 601, 445, 22);
    QTest::newRow("PushButton2") << "PushButton2" << QRect(506, 601, 26, 22);
    QTest::newRow("PushButton1") << "PushButton1" << QRect(536, 601, 76, 22);
}

void TestWindow1::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, where);
    Distribution dist;
    App app;
    Window1 window(app);
    // The lookup is by objectName; QVERIFY2 prints the missing name rather than crashing on a null
    // pointer below.
    QWidget *control = window.findChild<QWidget *>(name);
    QVERIFY2(control, qPrintable(name));
    QCOMPARE(QRect(windowPosition(control), control->size()), where);
}

void TestWindow1::frameAndGroups()
{
    Distribution dist;
    App app;
    Window1 window(app);
    QCOMPARE(window.size(), QSize(910, 680));
    QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(window.windowTitle(), QStringLiteral("Install"));
    QCOMPARE(window.palette().color(QPalette::Window), QColor(0x47, 0x47, 0x47));

    // Four buttons share the objectName RadioButton1 and form two groups: 0 accepts and 1 refuses
    // the licence, 2 accepts and 3 refuses the privacy notice.
    const QList<QRadioButton *> radios = window.findChildren<QRadioButton *>(QStringLiteral("RadioButton1"));
    QCOMPARE(radios.size(), 4);
    QCOMPARE(window.RadioButton1[0]->parentWidget(), window.base1);
    QCOMPARE(window.RadioButton1[2]->parentWidget(), window.Canvas1);
    QCOMPARE(QRect(windowPosition(window.RadioButton1[1]), window.RadioButton1[1]->size()), QRect(300, 519, 16, 20));
    QCOMPARE(QRect(windowPosition(window.RadioButton1[2]), window.RadioButton1[2]->size()), QRect(601, 540, 16, 20));
    // Both groups start on refusal, which keeps the Next button hidden at start.
    QVERIFY(window.RadioButton1[1]->isChecked() && window.RadioButton1[3]->isChecked());
    // Accepting the licence leaves the privacy group alone.
    window.RadioButton1[0]->click();
    QVERIFY(window.RadioButton1[3]->isChecked());
    QVERIFY(!window.RadioButton1[1]->isChecked());

    // Tasti[0] is Next and Tasti[1] is Cancel; they sit side by side at the bottom right, with
    // Cancel to the right.
    QCOMPARE(window.findChildren<Canvas *>(QStringLiteral("Tasti")).size(), 2);
    QCOMPARE(QRect(windowPosition(window.Tasti[0]), window.Tasti[0]->size()), QRect(813, 588, 49, 48));
    QCOMPARE(QRect(windowPosition(window.Tasti[1]), window.Tasti[1]->size()), QRect(763, 588, 49, 48));
    // Timer1 (1000 ms) drives the copy step and Timer2 (500 ms) loads the documents; both run from
    // construction.
    QCOMPARE(window.Timer1->interval(), 1000);
    QCOMPARE(window.Timer2->interval(), 500);
    QVERIFY(window.Timer1->isActive() && window.Timer2->isActive());
    // progressPIC's backdrop has the bar's own size, 421x18.
    QCOMPARE(window.progressPIC->backdrop().size(), QSize(421, 18));
    QVERIFY(!window.base1->backdrop().isNull() && !window.base2->backdrop().isNull());
    QVERIFY(!window.Canvas2->backdrop().isNull());
}

void TestWindow1::startState()
{
    Distribution dist;
    App app;
    auto window = openWindow(app);
    QCOMPARE(window->ComboBox1->count(), 2);
    QCOMPARE(window->ComboBox1->currentText(), QStringLiteral("Italiano"));
    QCOMPARE(SiglaLingua, QStringLiteral("It"));
    QVERIFY(window->LabelINIT->text().startsWith(QLatin1String("Leggere ed accettare")));
    QCOMPARE(window->ListINST->count(), 2);
    QCOMPARE(window->ListINST->currentText(), QStringLiteral("Alpha"));
    QCOMPARE(window->listainstallazioni.value(0), QFileInfo(dist.path("data/kr_Alpha")).absoluteFilePath());
    QVERIFY(!window->ImageWell1->picture().isNull());
    QCOMPARE(window->Label1->text(), QStringLiteral("Installazione di Alpha"));
    QVERIFY(window->Tasti[0]->isHidden());
    QVERIFY(!window->Tasti[1]->isHidden());
    QCOMPARE(window->Stepn, 0);
    QCOMPARE(DataPath, QFileInfo(dist.path("data")).absoluteFilePath());
    QCOMPARE(AppPath, QFileInfo(dist.path("bin")).absoluteFilePath());

    // The documents wait for the next Timer2 tick, behind the busy indicators.
    QVERIFY(window->goeula);
    QVERIFY(window->TextArea1->isHidden());
    QVERIFY(window->ProgressWheel1->isVisible());
    // QTRY_VERIFY keeps spinning the event loop, so the 500 ms Timer2 can fire; the 10 s ceiling
    // only bounds a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(!window->goeula, 10000);
    QVERIFY(window->TextArea1->toPlainText().startsWith(QLatin1String("CONTRATTO DI LICENZA")));
    // The licence text names the selected product, Alpha here.
    QVERIFY(window->TextArea1->toPlainText().contains(QLatin1String("Alpha")));
    QVERIFY(window->TextArea2->toPlainText().startsWith(QLatin1String("INFORMATIVA")));
    QVERIFY(window->ProgressWheel1->isHidden());
    QVERIFY(window->TextArea2->isVisible());
}

void TestWindow1::languageSwitch()
{
    Distribution dist;
    App app;
    auto window = openWindow(app);
    // Calling Timer2_Action directly loads the documents at once instead of waiting for a tick.
    window->Timer2_Action();

    // Changing the index emits the change signal: labels are translated at once, while the
    // documents fall back to "Loading..." behind ProgressWheel2 until the next Timer2_Action.
    window->ComboBox1->setCurrentIndex(1);
    // The chosen index is also stored on App as linguapartenza.
    QCOMPARE(app.linguapartenza, 1);
    QCOMPARE(SiglaLingua, QStringLiteral("En"));
    QCOMPARE(window->Label2->text(), QStringLiteral("Language"));
    QCOMPARE(window->Label3->text(), QStringLiteral("I accept"));
    QCOMPARE(window->PushButton1->text(), QStringLiteral("Change"));
    QCOMPARE(window->Label1->text(), QStringLiteral("Installation of Alpha"));
    QVERIFY(window->LabelINIT->text().startsWith(QLatin1String("Read and accept")));
    QCOMPARE(window->TextArea1->toPlainText(), QStringLiteral("Loading..."));
    QVERIFY(window->ProgressWheel2->isVisible());

    window->Timer2_Action();
    QVERIFY(window->TextArea1->toPlainText().startsWith(QLatin1String("END USER LICENCE AGREEMENT")));
    QVERIFY(window->TextArea2->toPlainText().startsWith(QLatin1String("PRIVACY NOTICE")));
    // The English documents are the _en files at the distribution root; curreula and currprivacy
    // keep the paths last loaded.
    QVERIFY(window->curreula.endsWith(QLatin1String("/EULALumaro_en.rtf")));
    QVERIFY(window->currprivacy.endsWith(QLatin1String("/GDPR_ORN_en.rtf")));

    // Going back to 0 retranslates every label, including ones on the copy page such as copiaX.
    window->ComboBox1->setCurrentIndex(0);
    QCOMPARE(window->Label2->text(), QStringLiteral("Lingua"));
    QCOMPARE(window->Label6->text(), QStringLiteral("Rifiuto"));
    QCOMPARE(window->copiaX->text(), QStringLiteral("Copia File:"));
    QCOMPARE(window->Label1->text(), QStringLiteral("Installazione di Alpha"));
}

void TestWindow1::sameLanguageTwiceChangesNothing()
{
    Distribution dist;
    App app;
    auto window = openWindow(app);
    window->Timer2_Action();
    const QString licence = window->TextArea1->toPlainText();
    // ComboBox1_Change with the language already shown starts no new load: goeula stays false, and
    // the text stays loaded and visible.
    window->ComboBox1_Change(0);
    QVERIFY(!window->goeula);
    QCOMPARE(window->TextArea1->toPlainText(), licence);
    QVERIFY(window->TextArea1->isVisible());
}

void TestWindow1::languageBoxWithoutRow()
{
    Distribution dist;
    App app;
    auto window = openWindow(app);
    window->ComboBox1->setCurrentIndex(1);
    window->Timer2_Action();
    // Index -1 (no row) falls back to Italian: SiglaLingua becomes "It" and lastCARICO -1, but the
    // labels keep their English text.
    window->ComboBox1->setCurrentIndex(-1);
    QCOMPARE(SiglaLingua, QStringLiteral("It"));
    QCOMPARE(window->lastCARICO, -1);
    QVERIFY(window->LabelINIT->text().startsWith(QLatin1String("Read and accept")));
    // The next tick still loads the Italian documents, because the fallback language decides what
    // is loaded.
    window->Timer2_Action();
    QVERIFY(window->TextArea1->toPlainText().startsWith(QLatin1String("CONTRATTO DI LICENZA")));
    QVERIFY(window->curreula.endsWith(QLatin1String("/EULALumaro_it.rtf")));
}

void TestWindow1::variantSwitchReloadsLicence_data()
{
    QTest::addColumn<QStringList>("variants");
    // Rows pair two variant folders with the product name of the second one.
    QTest::addColumn<QString>("other");             // the variant chosen second
    QTest::addColumn<bool>("acceptanceAskedAgain"); // the licence text changed
    QTest::newRow("another product name") << QStringList{"kr_Alpha", "kr_Beta"} << "Beta" << true;
    // Both folders yield the product name Alpha, differing only in the case of the prefix, so the
    // licence text does not change and the acceptance is kept.
    QTest::newRow("the same product name") << QStringList{"KR_Alpha", "kr_Alpha"} << "Alpha" << false;
}

void TestWindow1::variantSwitchReloadsLicence()
{
    QFETCH(QStringList, variants);
    QFETCH(QString, other);
    QFETCH(bool, acceptanceAskedAgain);
    Distribution dist(variants);
    App app;
    auto window = openWindow(app);
    window->Timer2_Action();
    const QString privacy = window->TextArea2->toPlainText();
    // Accepting both groups shows Next before the switch.
    window->RadioButton1[0]->click();
    window->RadioButton1[2]->click();
    QVERIFY(window->Tasti[0]->isVisible());

    // Index 1 selects the second variant; its licence is rebuilt in place and equals
    // wizard::licenceTextFor with the new product name.
    window->ListINST->setCurrentIndex(1);
    QCOMPARE(window->Label1->text(), QStringLiteral("Installazione di ") + other);
    // The licence the user accepts names the product being installed, without a new loading cycle.
    QVERIFY(!window->goeula);
    QVERIFY(window->TextArea1->toPlainText().contains(other));
    QCOMPARE(window->TextArea1->toPlainText(), wizard::licenceTextFor(0, other));
    QCOMPARE(window->TextArea2->toPlainText(), privacy);
    // The licence acceptance is reset only when the licence text changed, and Next then hides
    // again; the privacy acceptance is kept in both rows.
    QCOMPARE(window->RadioButton1[0]->isChecked(), !acceptanceAskedAgain);
    QCOMPARE(window->RadioButton1[1]->isChecked(), acceptanceAskedAgain);
    QVERIFY(window->RadioButton1[2]->isChecked());
    QCOMPARE(window->Tasti[0]->isVisible(), !acceptanceAskedAgain);
}

void TestWindow1::variantSwitchChangesLogo()
{
    Distribution dist;
    App app;
    auto window = openWindow(app);
    window->Timer2_Action();
    // Beta was given no logo, so the well is emptied rather than left showing Alpha's.
    window->ListINST->setCurrentIndex(1);
    QVERIFY(window->ImageWell1->picture().isNull());
    window->ListINST->setCurrentIndex(0);
    QVERIFY(!window->ImageWell1->picture().isNull());
    // With no row selected the well is cleared, but the title keeps the last product name.
    window->ListINST->setCurrentIndex(-1);
    QVERIFY(window->ImageWell1->picture().isNull());
    QCOMPARE(window->Label1->text(), QStringLiteral("Installazione di Alpha"));
}

void TestWindow1::acceptanceRule_data()
{
    // Each click is an index into RadioButton1, applied in order; Next shows only when 0 and 2 are
    // both checked at the end.
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<bool>("nextVisible");
    QTest::newRow("nothing accepted") << QList<int>{} << false;
    QTest::newRow("licence only") << QList<int>{0} << false;
    QTest::newRow("privacy only") << QList<int>{2} << false;
    QTest::newRow("both") << QList<int>{0, 2} << true;
    QTest::newRow("both, then licence refused") << QList<int>{0, 2, 1} << false;
    QTest::newRow("both, then privacy refused") << QList<int>{2, 0, 3} << false;
    // Refusing privacy with 3 and accepting again with 2 brings Next back, so the rule looks only
    // at the current state.
    QTest::newRow("refused and accepted again") << QList<int>{0, 2, 3, 2} << true;
}

void TestWindow1::acceptanceRule()
{
    QFETCH(QList<int>, clicks);
    QFETCH(bool, nextVisible);
    Distribution dist;
    App app;
    auto window = openWindow(app);
    for (int index : clicks)
        window->RadioButton1[index]->click();
    QCOMPARE(window->Tasti[0]->isVisible(), nextVisible);
}

void TestWindow1::noProductInTheDistribution()
{
    Distribution dist(QStringList{});
    App app;
    Window1 window(app);
    // Connected before show(), because the quit request is made during start-up.
    QSignalSpy quit(&window, &Window1::quitRequested);
    window.show();
    // With no variant folder the window reports it once, asks to quit with exit code 1, and keeps
    // Next hidden.
    QCOMPARE(dialogs_->messages, QStringList{QStringLiteral("No product found in this distribution")});
    QCOMPARE(quit.count(), 1);
    QCOMPARE(window.exitCode(), 1);
    QCOMPARE(window.ListINST->count(), 0);
    QVERIFY(window.Tasti[0]->isHidden());
}

void TestWindow1::documentButtons()
{
    Distribution dist;
    QStringList opened;
    // The handler captures the local list by reference, so it is removed below before this
    // function returns and the list goes away.
    platform::setOpenHandlerForTesting([&opened](const QString &path) { opened << path; });
    App app;
    auto window = openWindow(app);
    window->Timer2_Action();
    // A press followed by a release is needed; Canvas3 opens the licence and Canvas2 the privacy
    // notice, the Italian files at the distribution root.
    QTest::mousePress(window->Canvas3, Qt::LeftButton);
    QTest::mouseRelease(window->Canvas3, Qt::LeftButton);
    QTest::mousePress(window->Canvas2, Qt::LeftButton);
    QTest::mouseRelease(window->Canvas2, Qt::LeftButton);
    platform::setOpenHandlerForTesting(nullptr);
    QCOMPARE(opened, (QStringList{dist.path("EULALumaro_it.rtf"), dist.path("GDPR_ORN_it.rtf")}));
}

void TestWindow1::nextReleasedOutsideMovesOn()
{
    Distribution dist;
    App app;
    auto window = openWindow(app);
    // Stopped so no Timer1 tick starts copying while Next moves to step 1.
    window->Timer1->stop(); // the copy itself is not this test's business
    window->RadioButton1[0]->click();
    window->RadioButton1[2]->click();
    // The destination row (basepath) is visible only on the first page.
    QVERIFY(window->basepath->isVisible());

    QTest::mousePress(window->Tasti[0], Qt::LeftButton, {}, QPoint(20, 20));
    // Comparing cacheKey checks that the very pixmap from picture() is shown, not merely one with
    // equal pixels.
    QCOMPARE(window->Tasti[0]->backdrop().cacheKey(), picture(QStringLiteral("avanti_press.jpg")).cacheKey());
    QCOMPARE(window->Stepn, 0);
    // Released at (-300, -200), well outside the 49x48 button, the release still moves on and
    // restores the normal image.
    QTest::mouseRelease(window->Tasti[0], Qt::LeftButton, {}, QPoint(-300, -200));
    QCOMPARE(window->Tasti[0]->backdrop().cacheKey(), picture(QStringLiteral("avanti_normal.jpg")).cacheKey());
    QCOMPARE(window->Stepn, 1);
    // Step 1 shows the copy page (index 1) and hides the destination row.
    QCOMPARE(window->PagePanel1->currentIndex(), 1);
    QVERIFY(window->basepath->isHidden());

    // Next does nothing once the copy is requested.
    window->Stepn = 2;
    window->Tasti_MouseUp(0);
    QCOMPARE(window->Stepn, 2);
}

void TestWindow1::cancelQuits()
{
    Distribution dist;
    App app;
    auto window = openWindow(app);
    QSignalSpy quit(window.get(), &Window1::quitRequested);
    QTest::mousePress(window->Tasti[1], Qt::LeftButton);
    // The press only swaps the image; the quit request comes on release.
    QCOMPARE(window->Tasti[1]->backdrop().cacheKey(), picture(QStringLiteral("annulla_chiudi_press.jpg")).cacheKey());
    QCOMPARE(quit.count(), 0);
    QTest::mouseRelease(window->Tasti[1], Qt::LeftButton);
    QCOMPARE(quit.count(), 1);
    QVERIFY(window->quitting());
    // Cancelling before any install asks to quit with exit code 0.
    QCOMPARE(window->exitCode(), 0);
}

void TestWindow1::quitMenuItemQuits()
{
    Distribution dist;
    App app;
    auto window = openWindow(app);
    QSignalSpy quit(window.get(), &Window1::quitRequested);
    QVERIFY(window->menuBar->findChild<QAction *>(QStringLiteral("EditSelectAll")));
    QCOMPARE(window->menuBar->FileQuit->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    // The Edit menu holds 8 actions, including one named EditSelectAll; FileQuit carries Ctrl+Q.
    QCOMPARE(window->menuBar->EditMenu->actions().size(), 8);
    window->menuBar->FileQuit->trigger();
    QCOMPARE(quit.count(), 1);
}

void TestWindow1::defaultDestination_data()
{
    // Content of defp.ini, or empty for no file at all.
    QTest::addColumn<QByteArray>("defp");
    QTest::addColumn<QString>("name");
    QTest::newRow("no defp.ini") << QByteArray() << "orncraft7i";
    QTest::newRow("3 characters") << QByteArray("abc\n") << "orncraft7i";
    // Only the first line counts, with its CR removed, and it must have at least 4 characters:
    // "abc" falls back to the default name, "abcd\r\nrest" gives "abcd".
    QTest::newRow("4 characters") << QByteArray("abcd\r\nrest") << "abcd";
}

void TestWindow1::defaultDestination()
{
    QFETCH(QByteArray, defp);
    QFETCH(QString, name);
    Distribution dist;
    if (!defp.isEmpty())
        writeFile(dist.path("defp.ini"), defp);
    App app;
    auto window = openWindow(app);
    // The default destination is the applications folder plus the name from defp.ini or the
    // default one.
    QCOMPARE(window->TextField1->text(), platform::applicationsFolder() + QLatin1Char('/') + name);
    window->TextField1->setText(QStringLiteral("/somewhere/else"));
    // PushButton2 puts the default back, replacing any edited text.
    window->PushButton2->click();
    QCOMPARE(window->TextField1->text(), platform::applicationsFolder() + QLatin1Char('/') + name);
}

void TestWindow1::chosenDestination()
{
    Distribution dist;
    writeFile(dist.path("defp.ini"), "Lumaro WPs\n");
    App app;
    auto window = openWindow(app);
    const QString before = window->TextField1->text();

    // No answer is queued, so the scripted dialog acts as cancelled and the field keeps its value.
    window->PushButton1->click(); // cancelled
    QCOMPARE(window->TextField1->text(), before);
    QCOMPARE(dialogs_->folderRequests.size(), 1);
    const dialogs::FolderRequest request = dialogs_->folderRequests.constFirst();
    QCOMPARE(request.actionCaption, QStringLiteral("Select"));
    QCOMPARE(request.title, QStringLiteral("Title Property"));
    QCOMPARE(request.prompt, QStringLiteral("Prompt Text"));
    // The folder dialog starts in the documents folder, with the captions as given.
    QCOMPARE(request.startFolder, platform::documentsFolder());

    const QString chosen = dist.path("Chosen Folder");
    QDir().mkpath(chosen);
    dialogs_->folderAnswers << chosen;
    window->PushButton1->click();
    // On a case-insensitive volume the window lowercases the chosen path, so the expected text is
    // lowercased too.
    const QString expected = platform::volumeIgnoresCase(chosen) ? chosen.toLower() : chosen;
    // The name from defp.ini is appended to the chosen folder.
    QCOMPARE(window->TextField1->text(), expected + QStringLiteral("/Lumaro WPs"));

    // A chosen folder that already ends in that name gets it only once.
    dialogs_->folderAnswers << chosen + QStringLiteral("/Lumaro WPs");
    window->PushButton1->click();
    QCOMPARE(window->TextField1->text(), expected + QStringLiteral("/Lumaro WPs"));
}

void TestWindow1::missingFoldersAreFatal()
{
    QTemporaryDir empty;
    // No Distribution here, so the bundle folder is set and cleared by hand around the start-up.
    platform::setBundleFolderForTesting(empty.path());
    App app;
    Window1 window(app);
    QSignalSpy quit(&window, &Window1::quitRequested);
    window.show();
    platform::setBundleFolderForTesting(QString());
    // Both missing folders are reported, DATA before BIN, and a single quit request with exit code
    // 1 follows.
    QCOMPARE(dialogs_->messages, (QStringList{QStringLiteral("FATAL ERROR: Folder DATA not found!"),
                                              QStringLiteral("FATAL ERROR: Folder BIN not found!")}));
    QCOMPARE(quit.count(), 1);
    QCOMPARE(window.exitCode(), 1);
    QCOMPARE(window.ListINST->count(), 0);
}

void TestWindow1::destinationThatCannotBeCreated()
{
    Distribution dist;
    // A regular file where a folder of the destination path must go makes creating blocker/product
    // fail.
    writeFile(dist.away("blocker"), "a file where the folder should be");
    App app;
    auto window = openWindow(app);
    window->RadioButton1[0]->click();
    window->RadioButton1[2]->click();
    window->TextField1->setText(dist.away("blocker/product"));
    // Next moves to step 1, and Timer1_Action runs the copy step at once.
    window->Tasti_MouseUp(0);
    QCOMPARE(window->Stepn, 1);
    window->Timer1_Action();

    QCOMPARE(dialogs_->messages,
             QStringList{QStringLiteral("Unabled create folder! - ") + dist.away("blocker/product")});
    // A failed creation returns to the first page with Next visible and Timer1 still running, so
    // the user can choose again; the blocking file keeps its content.
    QCOMPARE(window->Stepn, 0);
    QCOMPARE(window->PagePanel1->currentIndex(), 0);
    QVERIFY(window->basepath->isVisible());
    QVERIFY(window->Tasti[0]->isVisible());
    QVERIFY(window->Timer1->isActive());
    QCOMPARE(testsupport::readFile(dist.away("blocker")), QByteArray("a file where the folder should be"));
    QVERIFY(!window->quitting());
}

void TestWindow1::cancelDuringCopyStopsIt()
{
    Distribution dist;
    App app;
    auto window = openWindow(app);
    QSignalSpy quit(window.get(), &Window1::quitRequested);
    window->RadioButton1[0]->click();
    window->RadioButton1[2]->click();
    const QString destination = dist.away("dest");
    window->TextField1->setText(destination);
    window->Tasti_MouseUp(0);
    // This fires 200 ms in, while Timer1_Action is still copying, because the copy runs the
    // window's events (see windowRunsItsEventsDuringALongCopy).
    QTimer::singleShot(200, window.get(), [&window] { window->Tasti_MouseUp(1); });
    window->Timer1_Action();

    QCOMPARE(quit.count(), 1);
    QVERIFY(window->Timer1->isActive() == false);
    // Cancelling stops the copy before setlingas and 7za are written, and stops Timer1.
    QVERIFY(!QFileInfo::exists(destination + QStringLiteral("/setlingas")));
    QVERIFY(!QFileInfo::exists(destination + QStringLiteral("/7za")));
}

void TestWindow1::refusedDestination_data()
{
    // Placeholders are replaced in the test; each message ends with the cleaned path of the
    // refused destination.
    QTest::addColumn<QString>("destination"); // $DIST: the distribution folder, $HOME: the home folder
    QTest::addColumn<QString>("message");
    const QString distribution = QStringLiteral("The destination must lie outside the distribution! - ");
    QTest::newRow("a variant") << "$DIST/data/kr_Alpha" << distribution;
    QTest::newRow("the distribution folder") << "$DIST" << distribution;
    // "$DIST/.." is the temporary root, which holds the distribution, so it is refused like the
    // distribution itself.
    QTest::newRow("a folder that holds the distribution") << "$DIST/.." << distribution;
    QTest::newRow("the home folder")
        << "$HOME"
        << "The destination must be a folder of its own, not the home folder or a system folder! - ";
}

void TestWindow1::refusedDestination()
{
    QFETCH(QString, destination);
    QFETCH(QString, message);
    Distribution dist;
    writeFile(dist.path("defp.ini"), "Lumaro WPs\n");
    writeFile(dist.path("EULALumaro_it.rtf"), "licenza");
    const QString home = dist.away("home");
    QVERIFY(QDir().mkpath(home));
    writeFile(home + "/thesis.docx", "years of work");
    const QByteArray oldHome = qgetenv("HOME");
    // HOME points at a temporary folder, so the home-folder row never touches the real one, and is
    // restored after the copy step.
    qputenv("HOME", QFile::encodeName(home));
    // dist.path(QString()) has no trailing slash, so "$DIST/data/kr_Alpha" becomes a plain path;
    // resolved cleans away the ".." of the third row.
    destination.replace("$DIST", dist.path(QString())).replace("$HOME", home);
    const QString resolved = QDir::cleanPath(destination);

    App app;
    auto window = openWindow(app);
    window->RadioButton1[0]->click();
    window->RadioButton1[2]->click();
    window->TextField1->setText(destination);
    window->Tasti_MouseUp(0);
    window->Timer1_Action();
    qputenv("HOME", oldHome);

    // Exactly one message and a return to the first page, without quitting.
    QCOMPARE(dialogs_->messages, QStringList{message + resolved});
    QCOMPARE(window->Stepn, 0);
    QCOMPARE(window->PagePanel1->currentIndex(), 0);
    QVERIFY(!window->quitting());
    // Nothing of the distribution or the user's is touched, nothing is written.
    QCOMPARE(testsupport::readFile(dist.path("data/7za")), QByteArray("x"));
    QCOMPARE(testsupport::readFile(dist.path("defp.ini")), QByteArray("Lumaro WPs\n"));
    QCOMPARE(testsupport::readFile(dist.path("EULALumaro_it.rtf")), QByteArray("licenza"));
    QVERIFY(QFileInfo::exists(dist.path("data/kr_Alpha/logo.png")));
    QCOMPARE(testsupport::readFile(home + "/thesis.docx"), QByteArray("years of work"));
    QVERIFY(!QFileInfo::exists(resolved + "/setlingas"));
}

void TestWindow1::copyFailureStopsTheRun_data()
{
    // Placeholders are replaced once the folders exist; the message names the item with its full
    // path.
    QTest::addColumn<QString>("failedItem");  // $DEST: the destination, $DIST: the distribution
    // Either reason is accepted, since the error text for a write refused by folder permissions
    // can be either.
    QTest::addColumn<QStringList>("reasons"); // the message holds one of them
    QTest::newRow("a destination that cannot be written")
        << "$DEST/7za" << QStringList{"Operation not permitted", "Permission denied"};
    QTest::newRow("a full disk") << "$DEST/big.bin" << QStringList{"No space left on device"};
    QTest::newRow("a file of the distribution that cannot be read")
        << "$DIST/data/broken" << QStringList{"No such file or directory"};
}

void TestWindow1::copyFailureStopsTheRun()
{
    QFETCH(QString, failedItem);
    QFETCH(QStringList, reasons);
    Distribution dist;
    const QString destination = dist.away("dest");
    QVERIFY(QDir().mkpath(destination));
    writeFile(destination + "/thesis.docx", "years of work");
    std::unique_ptr<testsupport::UnwritableFolder> unwritable;
    std::unique_ptr<testsupport::SmallVolume> volume;
    if (failedItem == QLatin1String("$DEST/7za")) {
        // The destination is made unwritable after thesis.docx is put in it; the test is skipped
        // where that cannot be done.
        unwritable = std::make_unique<testsupport::UnwritableFolder>(destination);
        if (!unwritable->ok())
            QSKIP("this system cannot make a folder unwritable");
    } else if (failedItem == QLatin1String("$DEST/big.bin")) {
        // thesis.docx is removed before the small volume is set up at the destination and written
        // again afterwards, so the final check reads it from the volume the copy fills.
        QVERIFY(QFile::remove(destination + "/thesis.docx"));
        volume = std::make_unique<testsupport::SmallVolume>(destination, 64);
        if (!volume->ok())
            QSKIP("mounting a small volume needs root");
        writeFile(destination + "/thesis.docx", "years of work");
        // 300 * 1024 = 307200 bytes of 'x' in data, which the small volume cannot take.
        writeFile(dist.path("data/big.bin"), QByteArray(300 * 1024, 'x'));
    } else {
        // A symbolic link to a target that does not exist: listed in data but unreadable when
        // copied.
        QVERIFY(QFile::link(dist.away("nowhere"), dist.path("data/broken")));
    }
    failedItem.replace("$DEST", destination).replace("$DIST", dist.path(QString()));

    App app;
    auto window = openWindow(app);
    QSignalSpy quit(window.get(), &Window1::quitRequested);
    window->RadioButton1[0]->click();
    window->RadioButton1[2]->click();
    window->TextField1->setText(destination);
    window->Tasti_MouseUp(0);
    window->Timer1_Action();

    // The bar filled and the list appeared, but nothing was installed: the run says so and why.
    QCOMPARE(dialogs_->messages.size(), 1);
    const QString message = dialogs_->messages.constFirst();
    // The message is "Copy failed! - ", the item's path, a newline, then the system's reason.
    QVERIFY2(message.startsWith("Copy failed! - " + failedItem + "\n"), qPrintable(message));
    QVERIFY2(std::any_of(reasons.cbegin(), reasons.cend(), [&](const QString &r) { return message.contains(r); }),
             qPrintable(message));
    QCOMPARE(quit.count(), 0);
    QCOMPARE(window->Stepn, 0);
    QCOMPARE(window->PagePanel1->currentIndex(), 0);
    QVERIFY(window->Tasti[0]->isVisible() && window->Tasti[1]->isVisible());
    // After a failed copy the window is back on the first page with both buttons and Timer1
    // running, no setlingas written, and the user's file untouched.
    QVERIFY(window->Timer1->isActive());
    QVERIFY(!QFileInfo::exists(destination + "/setlingas"));
    QCOMPARE(testsupport::readFile(destination + "/thesis.docx"), QByteArray("years of work"));
    // Given up after the failure: the exit code says the product was not installed.
    window->Tasti_MouseUp(1);
    QCOMPARE(quit.count(), 1);
    QCOMPARE(window->exitCode(), 1);
}

void TestWindow1::installerThatCannotStartIsReported()
{
    Distribution dist; // holds no install_zr
    App app;
    auto window = openWindow(app);
    QSignalSpy quit(window.get(), &Window1::quitRequested);
    window->RadioButton1[0]->click();
    window->RadioButton1[2]->click();
    const QString destination = dist.away("dest");
    window->TextField1->setText(destination);
    window->Tasti_MouseUp(0);
    window->Timer1_Action();

    QCOMPARE(dialogs_->messages.size(), 1);
    // After the copy the window starts install_zr from the destination, not from the distribution;
    // a missing program is reported with the system's reason.
    QVERIFY2(dialogs_->messages.constFirst().startsWith("install_zr could not be started! - " + destination +
                                                        "/install_zr.app/Contents/MacOS/install_zr\n"),
             qPrintable(dialogs_->messages.constFirst()));
    QVERIFY(dialogs_->messages.constFirst().contains("No such file or directory"));
    QCOMPARE(quit.count(), 0);
    QCOMPARE(window->Stepn, 0);
    QVERIFY(window->Tasti[1]->isVisible());
    window->Tasti_MouseUp(1);
    // Cancelling after this failure also gives exit code 1.
    QCOMPARE(window->exitCode(), 1);
}

void TestWindow1::exitCodeFollowsTheInstaller_data()
{
    QTest::addColumn<QByteArray>("installer");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("installer succeeded") << QByteArray("exit 0\n") << 0;
    QTest::newRow("installer failed (answered No)") << QByteArray("exit 1\n") << 1;
    // A program killed by a signal counts as failed, giving exit code 1 like "exit 1".
    QTest::newRow("installer crashed") << QByteArray("kill -SEGV $$\n") << 1;
}

void TestWindow1::exitCodeFollowsTheInstaller()
{
    QFETCH(QByteArray, installer);
    QFETCH(int, exitCode);
    Distribution dist;
    dist.putInstaller(installer);
    App app;
    auto window = openWindow(app);
    QSignalSpy quit(window.get(), &Window1::quitRequested);
    window->RadioButton1[0]->click();
    window->RadioButton1[2]->click();
    window->TextField1->setText(dist.away("dest"));
    window->Tasti_MouseUp(0);
    // When the installer ends, the window asks to quit by itself with no message, and takes its
    // exit code from how the installer ended.
    window->Timer1_Action();
    QVERIFY(dialogs_->messages.isEmpty());
    QCOMPARE(quit.count(), 1);
    QCOMPARE(window->exitCode(), exitCode);
}

void TestWindow1::moduleListShowsTheNewestLines()
{
    Distribution dist;
    App app;
    Window1 window(app);
    QString text;
    // 31 lines in all: 30 numbered modules, then one whose name is over 200 characters.
    for (int i = 1; i <= 30; ++i)
        text += wizard::moduleLine(QStringLiteral("KR8_module_%1.7z").arg(i));
    const QString longName = QStringLiteral("KR8_") + QString(200, QLatin1Char('x')) + QStringLiteral(".7z");
    text += wizard::moduleLine(longName);
    window.CopiaXT->setText(text);

    // CopiaXT shows only as many of the newest lines as fit its height, for 16-pixel text.
    const QStringList shown = window.CopiaXT->visibleLines();
    const QFontMetrics metrics = window.CopiaXT->fontMetrics();
    QCOMPARE(window.CopiaXT->font().pixelSize(), 16);
    QVERIFY(shown.size() > 1);
    // n lines take n line spacings minus one leading, which must not exceed the height.
    QVERIFY(shown.size() * metrics.lineSpacing() - metrics.leading() <= window.CopiaXT->height());
    QCOMPARE(shown.at(shown.size() - 2), QStringLiteral(" - Module......KR8_module_30.7z"));
    QVERIFY(shown.constLast().startsWith(QStringLiteral(" - Module......KR8_xxx")));
    // The over-long last line is cut to the width and ends in an ellipsis (U+2026), while the line
    // before it is shown whole.
    QVERIFY(shown.constLast().endsWith(QChar(0x2026)));
    QVERIFY(metrics.horizontalAdvance(shown.constLast()) <= window.CopiaXT->width());
}

void TestWindow1::copyListsTheTopLevelOnce()
{
    Distribution dist;
    dist.putInstaller("exit 0\n");
    // Three .7z packages at the top level of data, beside 7za, main_inf, the variant folders and
    // install_zr.app.
    for (int i = 0; i < 3; ++i)
        writeFile(dist.path(QStringLiteral("data/KR8_m%1.7z").arg(i)), "package");
    App app;
    auto window = openWindow(app);
    window->RadioButton1[0]->click();
    window->RadioButton1[2]->click();
    const QString destination = dist.away("dest");
    window->TextField1->setText(destination);
    window->Tasti_MouseUp(0);
    // A file that appears while the copy runs is not part of the listing it started from.
    QTimer::singleShot(100, window.get(), [&dist] { writeFile(dist.path("data/KR8_late.7z"), "late"); });
    window->Timer1_Action();

    QVERIFY(dialogs_->messages.isEmpty());
    for (int i = 0; i < 3; ++i)
        QCOMPARE(testsupport::readFile(destination + QStringLiteral("/KR8_m%1.7z").arg(i)), QByteArray("package"));
    QCOMPARE(testsupport::readFile(destination + "/7za"), QByteArray("x"));
    // The installer keeps its execute permission, and the logo of the chosen variant is copied to
    // the top of the destination.
    QVERIFY(QFileInfo(destination + "/install_zr.app/Contents/MacOS/install_zr").isExecutable());
    QCOMPARE(testsupport::readFile(destination + "/logo.png"),
             testsupport::readFile(dist.path("data/kr_Alpha/logo.png")));
    QVERIFY(!QFileInfo::exists(destination + "/KR8_late.7z"));
    // The module list names each top-level .7z once, in order, and nothing else that was copied.
    QCOMPARE(window->CopiaXT->text(),
             wizard::moduleLine("KR8_m0.7z") + wizard::moduleLine("KR8_m1.7z") + wizard::moduleLine("KR8_m2.7z"));
}

void TestWindow1::windowRunsItsEventsDuringALongCopy()
{
    Distribution dist;
    dist.putInstaller("exit 0\n");
    constexpr int kFiles = 20;
    for (int i = 0; i < kFiles; ++i)
        writeFile(dist.path(QStringLiteral("data/main_inf/modules/m%1.bin").arg(i)), "module");
    App app;
    auto window = openWindow(app);
    // Interval 0 lets the window run its events as often as it can while copying.
    window->setCopyEventInterval(0);
    window->RadioButton1[0]->click();
    window->RadioButton1[2]->click();
    const QString destination = dist.away("dest");
    window->TextField1->setText(destination);
    window->Tasti_MouseUp(0);
    // On each pass of the event loop: how many files of the one top-level entry "main_inf" are in.
    QSet<int> seen;
    QTimer pass;
    // A zero-interval timer fires on each pass of the event loop, recording how many module files
    // have arrived so far.
    pass.setInterval(0);
    connect(&pass, &QTimer::timeout, window.get(),
            [&] { seen << int(QDir(destination + "/main_inf/modules").entryList(QDir::Files).size()); });
    pass.start();
    window->Timer1_Action();
    pass.stop();

    QVERIFY(dialogs_->messages.isEmpty());
    // The window ran its events while that entry was half copied, not only before and after it.
    QVERIFY(std::any_of(seen.cbegin(), seen.cend(), [](int n) { return n > 0 && n < kFiles; }));
    QCOMPARE(QDir(destination + "/main_inf/modules").entryList(QDir::Files).size(), kFiles);
}

QTEST_MAIN(TestWindow1)
#include "tst_window1.moc"
