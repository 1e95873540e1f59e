/*
 * Builds the wizard window's two pages and its destination strip, then drives the selection page.
 * On the first show, Open fills the variant and language boxes. A language or variant change marks
 * the documents for loading, and Timer2 loads them on its next tick. The accept and refuse radios,
 * together with a selected variant, decide whether Next is visible. Next sets Stepn to 1 and shows
 * the copy page, where Timer1_Action starts the copy. Control positions are given in window
 * coordinates and converted by place.
 */
#include "window1.h"

#include "app.h"
#include "controls.h"
#include "dialogs.h"
#include "globals.h"
#include "listlabel.h"
#include "localisation.h"
#include "mainmenubar.h"
#include "picturebox.h"
#include "platform.h"
#include "progresswheel.h"
#include "selection.h"
#include "variants.h"
#include "windowtools.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>

namespace {

// Makes a label with white text on a transparent background, so the canvas behind it shows
// through; the size is in points, 13 unless given.
QLabel *label(QWidget *parent, const char *name, const QString &text, int points = 13)
{
    auto *control = named<QLabel>(parent, name);
    control->setText(text);
    control->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    setTextSize(control, points);
    return control;
}

// Makes a read-only document view with black text on white and a vertical scroll bar that is
// always shown; only the licence view gets a box frame.
QTextEdit *documentArea(QWidget *parent, const char *name, bool border)
{
    auto *area = named<QTextEdit>(parent, name);
    area->setReadOnly(true);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area->setFrameShape(border ? QFrame::Box : QFrame::NoFrame);
    area->setStyleSheet(QStringLiteral("QTextEdit { color: black; background: white; }"));
    setTextSize(area, 12);
    return area;
}

} // namespace

Window1::Window1(App &app, QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), app_(app)
{
    setObjectName(QStringLiteral("Window1"));
    setUpFixedWindow(this, QStringLiteral("Install"), QSize(910, 680), QColor(0x47, 0x47, 0x47));

    Label1 = label(this, "Label1", QStringLiteral("Installazione di"), 20);
    place(Label1, 60, 45, 806, 40);

    PagePanel1 = named<QStackedWidget>(this, "PagePanel1");
    place(PagePanel1, 0, 107, 944, 473);
    // The pages are added to the panel before they are built, so place can already count the
    // panel's offset when it positions their contents.
    auto *page0 = new QWidget;
    auto *page1 = new QWidget;
    PagePanel1->addWidget(page0);
    PagePanel1->addWidget(page1);
    PagePanel1->setCurrentIndex(0);
    buildSelectionPage(page0);
    buildCopyPage(page1);
    buildDestinationStrip();

    // Tasti[0] is Next and Tasti[1] is Cancel; Next starts hidden and only updateNext shows it.
    Tasti = {named<Canvas>(this, "Tasti"), named<Canvas>(this, "Tasti")};
    Tasti[0]->setBackdrop(picture(QStringLiteral("avanti_normal.jpg")));
    Tasti[1]->setBackdrop(picture(QStringLiteral("annulla_chiudi_normal.jpg")));
    place(Tasti[1], 763, 588, 49, 48);
    place(Tasti[0], 813, 588, 49, 48);
    Tasti[0]->hide();
    for (int i = 0; i < Tasti.size(); ++i) {
        Tasti[i]->setProperty("index", i);
        Tasti[i]->setCursor(Qt::PointingHandCursor);
        // i is captured by value, so each canvas reports its own index.
        connect(Tasti[i], &Canvas::mouseDown, this, [this, i] { Tasti_MouseDown(i); });
        connect(Tasti[i], &Canvas::mouseUp, this, [this, i] { Tasti_MouseUp(i); });
    }

    // These connections come after the pages are built, because ComboBox1 and ListINST exist only
    // once buildSelectionPage has run.
    connect(PagePanel1, &QStackedWidget::currentChanged, this, &Window1::PagePanel1_Change);
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &Window1::ComboBox1_Change);
    connect(ListINST, &QComboBox::currentIndexChanged, this, &Window1::ListINST_Change);

    // Both timers run from the moment the window exists; Timer1 switches itself off for the copy.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &Window1::Timer1_Action);
    // Timer1_Action does nothing until Stepn is 1, so the one-second tick acts only after Next.
    Timer1->start();
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(500);
    connect(Timer2, &QTimer::timeout, this, &Window1::Timer2_Action);
    // Timer2 checks goeula every half second and performs any pending document load.
    Timer2->start();

    // Without a parent the bar becomes the system menu bar where there is one; its shortcuts
    // work in this window everywhere.
    menuBar = new MainMenuBar;
    addActions(menuBar->FileMenu->actions());
    addActions(menuBar->EditMenu->actions());
    connect(menuBar->FileQuit, &QAction::triggered, this, &Window1::requestQuit);
}

Window1::~Window1()
{
    // menuBar was created without a parent, so the window deletes it itself.
    delete menuBar;
}

void Window1::buildSelectionPage(QWidget *page)
{
    base1 = named<Canvas>(page, "base1");
    base1->setBackdrop(picture(QStringLiteral("backgrund_download_corpo.png")));
    // base1 is placed at window row 107, the same as PagePanel1, so it lands at the top-left
    // corner of its page.
    place(base1, 0, 107, 896, 461);

    LabelINIT = label(base1, "LabelINIT", QString(), 14);
    LabelINIT->setWordWrap(true);
    LabelINIT->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // With base1's origin at (0, 107), this label sits at (60, 20) inside base1.
    place(LabelINIT, 60, 127, 797, 46);
    Label5 = label(base1, "Label5", QStringLiteral("EULA"), 14);
    place(Label5, 263, 185, 179, 20);
    Label11 = label(base1, "Label11", QStringLiteral("Privacy"), 14);
    place(Label11, 569, 185, 179, 20);
    ProgressWheel1 = named<ProgressWheel>(base1, "ProgressWheel1");
    place(ProgressWheel1, 537, 188, 16, 16);
    ProgressWheel2 = named<ProgressWheel>(base1, "ProgressWheel2");
    place(ProgressWheel2, 841, 189, 16, 16);
    TextArea1 = documentArea(base1, "TextArea1", true);
    place(TextArea1, 263, 209, 290, 307);
    TextArea2 = documentArea(base1, "TextArea2", false);
    place(TextArea2, 567, 209, 290, 307);

    Label2 = label(base1, "Label2", QStringLiteral("Lingua"));
    place(Label2, 69, 221, 179, 20);
    ComboBox1 = named<QComboBox>(base1, "ComboBox1");
    place(ComboBox1, 69, 242, 169, 22);
    Label7 = label(base1, "Label7", QStringLiteral("Scegli un prodotto"));
    place(Label7, 69, 290, 179, 20);
    ImageWell1 = named<PictureBox>(base1, "ImageWell1");
    place(ImageWell1, 69, 311, 171, 160);
    ListINST = named<QComboBox>(base1, "ListINST");
    place(ListINST, 69, 481, 171, 22);

    // Radio buttons with one parent form one group: 0 and 1 on base1 (licence), 2 and 3 on Canvas1.
    RadioButton1 = {named<QRadioButton>(base1, "RadioButton1"), named<QRadioButton>(base1, "RadioButton1")};
    // Index 1 (refuse) sits above index 0 (accept), next to the Rifiuto and Accetto labels.
    place(RadioButton1[1], 300, 519, 16, 20);
    place(RadioButton1[0], 300, 540, 18, 20);
    Label6 = label(base1, "Label6", QStringLiteral("Rifiuto"));
    place(Label6, 321, 519, 91, 20);
    Label3 = label(base1, "Label3", QStringLiteral("Accetto"));
    place(Label3, 321, 540, 84, 20);
    Canvas3 = named<Canvas>(base1, "Canvas3");
    Canvas3->setBackdrop(picture(QStringLiteral("apridoc.png")));
    Canvas3->setCursor(Qt::PointingHandCursor);
    place(Canvas3, 263, 522, 32, 37);

    Canvas1 = named<Canvas>(base1, "Canvas1");
    place(Canvas1, 597, 519, 260, 47);
    // Indexes 2 and 3 are the privacy pair and are appended after the licence pair, so the indexes
    // in updateNext hold.
    RadioButton1 << named<QRadioButton>(Canvas1, "RadioButton1") << named<QRadioButton>(Canvas1, "RadioButton1");
    RadioButton1[2]->setText(QStringLiteral("Untitled"));
    RadioButton1[3]->setText(QStringLiteral("Untitled"));
    place(RadioButton1[3], 601, 519, 16, 20);
    place(RadioButton1[2], 601, 540, 16, 20);
    Label8 = label(Canvas1, "Label8", QStringLiteral("Rifiuto"));
    place(Label8, 622, 519, 78, 20);
    Label9 = label(Canvas1, "Label9", QStringLiteral("Accetto"));
    place(Label9, 622, 540, 78, 20);
    Canvas2 = named<Canvas>(base1, "Canvas2");
    Canvas2->setBackdrop(picture(QStringLiteral("apridoc.png")));
    Canvas2->setCursor(Qt::PointingHandCursor);
    place(Canvas2, 565, 522, 32, 37);

    // Both pairs start on refuse, so Next stays hidden until the user accepts both documents.
    RadioButton1[1]->setChecked(true);
    RadioButton1[3]->setChecked(true);
    for (int i = 0; i < RadioButton1.size(); ++i) {
        RadioButton1[i]->setProperty("index", i);
        // Every radio click, accept or refuse, recomputes whether Next shows.
        connect(RadioButton1[i], &QRadioButton::clicked, this, [this, i] { RadioButton1_Action(i); });
    }
    connect(Canvas3, &Canvas::mouseDown, this, &Window1::Canvas3_MouseDown);
    connect(Canvas2, &Canvas::mouseDown, this, &Window1::Canvas2_MouseDown);
}

void Window1::buildCopyPage(QWidget *page)
{
    base2 = named<Canvas>(page, "base2");
    base2->setBackdropPicture(QStringLiteral("backgrund_download_corpo2.png"));
    place(base2, 0, 107, 896, 468);
    copiaX = label(base2, "copiaX", QStringLiteral("Copia File:"), 16);
    place(copiaX, 52, 127, 602, 36);
    progressPIC = named<Canvas>(base2, "progressPIC");
    progressPIC->setBackdropPicture(QStringLiteral("progressbar_off.png"));
    place(progressPIC, 52, 202, 421, 18);
    // Past about fifteen packages the earlier lines scroll away; the newest stays in sight.
    CopiaXT = named<ListLabel>(base2, "CopiaXT");
    CopiaXT->setStyleSheet(QStringLiteral("color: #00FF00; background: transparent;"));
    setTextSize(CopiaXT, 16);
    CopiaXT->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(CopiaXT, 52, 303, 778, 202);
}

void Window1::buildDestinationStrip()
{
    basepath = named<Canvas>(this, "basepath");
    place(basepath, 34, 583, 687, 57);
    Label4 = label(basepath, "Label4", QStringLiteral("Percorso di installazione"));
    Label4->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    place(Label4, 54, 579, 395, 22);
    TextField1 = named<QLineEdit>(basepath, "TextField1");
    TextField1->setStyleSheet(QStringLiteral("QLineEdit { color: black; background: white; border: 1px solid #222; }"));
    place(TextField1, 54, 601, 445, 22);
    PushButton2 = named<QPushButton>(basepath, "PushButton2");
    PushButton2->setText(QStringLiteral("X"));
    place(PushButton2, 506, 601, 26, 22);
    PushButton1 = named<QPushButton>(basepath, "PushButton1");
    PushButton1->setText(QStringLiteral("Cambia"));
    place(PushButton1, 536, 601, 76, 22);
    // The X button restores the default destination and Cambia picks one with a folder dialog;
    // both write to TextField1.
    connect(PushButton2, &QPushButton::clicked, this, &Window1::PushButton2_Action);
    connect(PushButton1, &QPushButton::clicked, this, &Window1::PushButton1_Action);
}

// Positions are given in window coordinates whatever the control's parent.
void Window1::place(QWidget *control, int left, int top, int width, int height)
{
    QPoint origin;
    for (QWidget *up = control->parentWidget(); up && up != this; up = up->parentWidget())
        origin += up->pos();
    // For RadioButton1[3] at window (601, 519) on Canvas1, the positions of Canvas1, base1, page
    // and panel sum to (597, 519), giving (4, 0) inside Canvas1.
    control->setGeometry(left - origin.x(), top - origin.y(), width, height);
}

void Window1::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The window paints its backdrop on every paint event, and the pages and canvases draw over
    // it.
    painter.drawPixmap(0, 0, picture(QStringLiteral("backgrund_download.png")));
}

void Window1::showEvent(QShowEvent *)
{
    // Open runs on the first show only; later shows after a hide leave the boxes as they are.
    if (opened_)
        return;
    opened_ = true;
    Open();
}

void Window1::Open()
{
    // Any message from the startup rule is fatal: each one is shown, then the wizard quits with
    // exit code 1.
    const QStringList fatal = globals::applyWizardStartupRule();
    if (!fatal.isEmpty()) {
        for (const QString &text : fatal)
            dialogs::message(text);
        exitCode_ = 1;
        requestQuit();
        return;
    }

    const QList<wizard::Variant> variants = wizard::variantsIn(DataPath);
    if (variants.isEmpty()) {
        // Nothing could be installed: the window would wait for a Next that never comes.
        dialogs::message(QStringLiteral("No product found in this distribution"));
        exitCode_ = 1;
        requestQuit();
        return;
    }
    for (const wizard::Variant &variant : variants) {
        // The folder is appended before its row is added, so when the first addItem runs
        // ListINST_Change(0), listainstallazioni already holds entry 0.
        listainstallazioni << variant.folder;
        ListINST->addItem(variant.displayName);
    }
    // Adding the first row selects it, which runs ListINST_Change.
    if (ListINST->count() > 0 && ListINST->currentIndex() != 0)
        ListINST->setCurrentIndex(0);

    {
        const QSignalBlocker quiet(ComboBox1); // the language is set below, once
        for (int i = 0; i < wizard::kLanguageCount; ++i)
            ComboBox1->addItem(wizard::languageRowName(i));
        // Leaving the box at -1 makes the next selection a real change, so ComboBox1_Change runs
        // for index 0 or 1 alike.
        ComboBox1->setCurrentIndex(-1);
    }
    // This selection runs ComboBox1_Change, which stores the language back into app_ and starts
    // the document load.
    ComboBox1->setCurrentIndex(app_.linguapartenza);
    centra(this);
    // Fills TextField1 with the default destination through PushButton2_Action.
    PushButton2->click();
}

void Window1::ComboBox1_Change(int index)
{
    // The language is kept in app_ and as SiglaLingua, the code the copy run later writes into the
    // destination's setlingas file.
    app_.linguapartenza = index;
    SiglaLingua = wizard::siglaLinguaFor(index);
    IteraControlli(this);
    // A new load starts only when the language differs from the last one requested.
    carica_Testi();
    Label1->setText(Scrivi(QStringLiteral("Installazione di")) + QLatin1Char(' ') + ListINST->currentText());
}

void Window1::ListINST_Change(int index)
{
    // The picture and Next are reset before the index check, so an index of -1 leaves no logo and
    // no Next.
    ImageWell1->setPicture(QPixmap());
    updateNext();
    if (index < 0)
        return;
    Label1->setText(Scrivi(QStringLiteral("Installazione di")) + QLatin1Char(' ') + ListINST->currentText());
    // During Open, ComboBox1 is still empty with index -1, equal to lastCARICO's initial -1, so
    // this call returns without loading.
    carica_Testi();
    // The licence names the variant, so it follows the variant at once (a pending load shows the
    // current variant anyway). An acceptance given to another text is asked again.
    if (!goeula) {
        // The text shown before the reload is kept for the comparison; if the reload changes it,
        // for example through the variant name inside it, the licence radio goes back to refuse.
        const QString accepted = TextArea1->toPlainText();
        carica_eula();
        if (!wizard::licenceAcceptanceStands(accepted, TextArea1->toPlainText())) {
            RadioButton1[1]->setChecked(true);
            updateNext();
        }
    }
    // A variant folder without a logo.png file keeps the picture box empty, as cleared above.
    const QString logo = QDir(listainstallazioni.value(index)).filePath(QStringLiteral("logo.png"));
    if (QFileInfo(logo).isFile())
        ImageWell1->setPicture(QPixmap(logo));
}

void Window1::carica_Testi()
{
    const int index = ComboBox1->currentIndex();
    // lastCARICO starts at -1, so the first real language index always passes.
    if (lastCARICO == index)
        return;
    lastCARICO = index;
    LabelINIT->setText(wizard::instructionFor(index));
    TextArea1->hide();
    TextArea2->hide();
    // The views stay hidden and the wheels spin until Timer2_Action swaps in the documents, at
    // most 500 ms later.
    TextArea1->setPlainText(QStringLiteral("Loading..."));
    TextArea2->setPlainText(QStringLiteral("Loading..."));
    ProgressWheel1->show();
    ProgressWheel2->show();
    goeula = true;
}

void Window1::Timer2_Action()
{
    // goeula makes each request load only once, however many ticks pass.
    if (!goeula)
        return;
    goeula = false;
    carica_privacy();
    // The privacy notice loads first, then the licence, which takes the current variant's name.
    carica_eula();
    ProgressWheel1->hide();
    ProgressWheel2->hide();
    TextArea1->show();
    TextArea2->show();
    // repaint paints the views at once rather than at the next pass of the event loop.
    TextArea1->repaint();
    TextArea2->repaint();
}

void Window1::carica_eula()
{
    const int index = ComboBox1->currentIndex();
    // For index 1 and variant "Pro", this is licence_en.txt with the product title replaced by
    // "Pro".
    TextArea1->setPlainText(wizard::licenceTextFor(index, ListINST->currentText()));
    // curreula names the companion document in the bundle folder, which a click on Canvas3 opens.
    curreula = QDir(platform::bundleFolder()).filePath(wizard::licenceDocumentFor(index));
}

void Window1::carica_privacy()
{
    const int index = ComboBox1->currentIndex();
    TextArea2->setPlainText(wizard::privacyTextFor(index));
    // currprivacy is the privacy companion document, which a click on Canvas2 opens.
    currprivacy = QDir(platform::bundleFolder()).filePath(wizard::privacyDocumentFor(index));
}

void Window1::RadioButton1_Action(int)
{
    updateNext();
}

void Window1::updateNext()
{
    // Next shows only when licence accept (0), privacy accept (2) and a variant row are all set;
    // otherwise it is hidden.
    Tasti[0]->setVisible(
        wizard::nextAllowed(RadioButton1[0]->isChecked(), RadioButton1[2]->isChecked(), ListINST->currentIndex() >= 0));
}

void Window1::Canvas3_MouseDown()
{
    // curreula stays empty until the first licence load, so an earlier click does nothing.
    if (!curreula.isEmpty())
        platform::openWithSystem(curreula);
}

void Window1::Canvas2_MouseDown()
{
    if (!currprivacy.isEmpty())
        platform::openWithSystem(currprivacy);
}

void Window1::Tasti_MouseDown(int index)
{
    // The pressed picture shows while the button is held and is replaced on release.
    Tasti[index]->setBackdrop(
        picture(index == 0 ? QStringLiteral("avanti_press.jpg") : QStringLiteral("annulla_chiudi_press.jpg")));
}

void Window1::Tasti_MouseUp(int index)
{
    Tasti[index]->setBackdrop(
        picture(index == 0 ? QStringLiteral("avanti_normal.jpg") : QStringLiteral("annulla_chiudi_normal.jpg")));
    // Next advances only from Stepn 0; Stepn 1 is what Timer1_Action waits for before it starts
    // the copy.
    if (index == 0 && Stepn == 0 && ListINST->currentIndex() >= 0) {
        PagePanel1->setCurrentIndex(1);
        Stepn = 1;
    }
    // Cancel quits at any step.
    if (index == 1)
        requestQuit();
}

void Window1::PagePanel1_Change(int page)
{
    // The destination strip shows only on the selection page.
    basepath->setVisible(page == 0);
}

void Window1::requestQuit()
{
    // quitting_ is set first, so stopping() halts a copy in progress at its next check.
    quitting_ = true;
    emit quitRequested();
}
