#pragma once
// The installation window: installs every module package lying in the installation folder, one
// after the other with 7za, then brands the main application and links it on the desktop.

#include "extractor.h"

#include <QPixmap>
#include <QString>
#include <QStringDecoder>
#include <QWidget>

#include <functional>
#include <memory>

namespace installer {
class InstallationRun;
}

class Canvas;
class ListLabel;
class QLabel;
class QListWidget;
class QProcess;
class QTimer;

class Install7z : public QWidget {
    Q_OBJECT
public:
    explicit Install7z(QWidget *parent = nullptr);

    // The window's single instance, created on first use.
    static Install7z *shared();

    // The folder that holds the install_zr bundle: packages, 7za and "main_inf" lie here.
    QString installationFolder() const;

    // How the window ends the program (exit code 0 after the finishing steps, 1 when the user gives
    // up after a failed package or another run holds the folder). The program's own quit unless
    // replaced, as tests do.
    void setQuitAction(std::function<void(int exitCode)> quit);

    // Handlers.
    void Timer1_Action(); // the whole installation run
    void Timer2_Action(); // one step of the animation
    void partemac();      // branding of the main application, then crea_alias_mac
    void crea_alias_mac();

    // Controls.
    QLabel *Titolo;
    Canvas *progressPIC;
    ListLabel *CopiaXT1;
    Canvas *Canvas1;
    QLabel *Label1;
    QLabel *Label2;
    QListWidget *ListBox1;
    QLabel *StaticText1;
    QTimer *Timer1;
    QTimer *Timer2;
    QProcess *ShellORN;

    // Properties.
    installer::RunLog tutto; // command lines and all extractor output of the run
    double proggNN = 0;      // the percentage shown in Label1
    int conta = 0;           // animation frame shown last (1..16)

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void showProgress(int j, int n);
    void quitProgram(int exitCode);

    QStringList packageNames_;
    QString moduleText_; // what CopiaXT1 shows, kept here to be changed line by line
    QPixmap backdrop_;   // the window's colour with "backgrund.png" on it
    installer::InstallationRun *run_;
    bool opened_ = false;
    std::function<void(int)> quit_;
};
