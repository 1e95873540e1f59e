#pragma once
// The wizard's only window: the selection page (language, variant, documents, destination) and the
// copy page, with the copy run and the hand-off to install_zr.

#include "canvas.h"
#include "copyrules.h"

#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

class App;
class ListLabel;
class MainMenuBar;
class PictureBox;
class ProgressWheel;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTextEdit;
class QTimer;

class Window1 : public QWidget {
    Q_OBJECT
public:
    explicit Window1(App &app, QWidget *parent = nullptr);
    ~Window1() override;

    // Page state: 0 selecting, 1 copy requested, 2 copy run under way.
    int Stepn = 0;
    // Folder of each variant, entry i belonging to row i of ListINST.
    QStringList listainstallazioni;
    // Language index whose documents were last requested; -1 = never.
    int lastCARICO = -1;
    QString curreula;
    QString currprivacy;
    bool goeula = false;

    // Controls, under their names (also their object names).
    QLabel *Label1;
    QStackedWidget *PagePanel1;
    Canvas *base1;
    QLabel *LabelINIT;
    QLabel *Label5;
    QLabel *Label11;
    ProgressWheel *ProgressWheel1;
    ProgressWheel *ProgressWheel2;
    QTextEdit *TextArea1;
    QTextEdit *TextArea2;
    QLabel *Label2;
    QComboBox *ComboBox1;
    QLabel *Label7;
    PictureBox *ImageWell1;
    QComboBox *ListINST;
    QList<QRadioButton *> RadioButton1; // 0 licence accept, 1 refuse, 2 privacy accept, 3 refuse
    QLabel *Label6;
    QLabel *Label3;
    Canvas *Canvas3;
    Canvas *Canvas1;
    QLabel *Label8;
    QLabel *Label9;
    Canvas *Canvas2;
    Canvas *base2;
    QLabel *copiaX;
    Canvas *progressPIC;
    ListLabel *CopiaXT;
    Canvas *basepath;
    QLabel *Label4;
    QLineEdit *TextField1;
    QPushButton *PushButton2;
    QPushButton *PushButton1;
    QList<Canvas *> Tasti; // 0 Next, 1 Cancel
    QTimer *Timer1;
    QTimer *Timer2;
    MainMenuBar *menuBar;

    // Event handlers.
    void Open();
    void ComboBox1_Change(int index);
    void ListINST_Change(int index);
    void Timer2_Action();
    void RadioButton1_Action(int index);
    void Canvas3_MouseDown();
    void Canvas2_MouseDown();
    void Tasti_MouseDown(int index);
    void Tasti_MouseUp(int index);
    void PagePanel1_Change(int page);
    void Timer1_Action();
    void PushButton1_Action();
    void PushButton2_Action();

    // Methods.
    void carica_Testi();
    void carica_eula();
    void carica_privacy();
    QString getnamecustom() const;
    wizard::CopyResult CopyFileorFolder(const QString &source, const QString &destination);

    // Whether the wizard has asked to quit (Cancel, Quit, the end of the hand-off, a fatal start).
    bool quitting() const { return quitting_; }
    // The program's exit code once it quits: 1 after a fatal start, after a failure the wizard
    // reported (the user may cancel after it) and after an installer that failed; 0 otherwise.
    int exitCode() const { return exitCode_; }
    // The copy run stops when the user quit or the application is closing for another reason.
    bool stopping() const;

    // How often a long copy lets the window run its events (repaint, Cancel), in milliseconds of
    // copying; 0: after every file and every block of a large file.
    void setCopyEventInterval(int ms) { copyEventIntervalMs_ = ms; }

signals:
    // The wizard is done; the program ends its event loop on this.
    void quitRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildSelectionPage(QWidget *page);
    void buildCopyPage(QWidget *page);
    void buildDestinationStrip();
    void place(QWidget *control, int left, int top, int width, int height);
    void updateNext();
    void requestQuit();
    void stopOnFailure(const QString &message);
    void returnToSelection();
    void handOff(const QString &destination);

    App &app_;
    bool opened_ = false;
    bool quitting_ = false;
    int exitCode_ = 0;
    int copyEventIntervalMs_ = 20;
};
