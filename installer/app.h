#pragma once
// The application object of install_zr: start-up, the two values it keeps for the run, and the
// choice of the one window it opens.

#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

class App : public QObject {
    Q_OBJECT
public:
    App();
    ~App() override;

    // The running App; the windows read InstallINTERNET from it.
    static App *instance();

    // Start-up, run once when the application has opened: path globals, command line, launch
    // marker, then shows Gestione_driver or Install7z. `arguments` is the program's path followed by
    // its arguments. Returns the window it showed, or nothing when the program ends before a window
    // is shown.
    QWidget *opened(const QStringList &arguments);

    QString lineacomando;    // the command line that decided the mode
    QString InstallINTERNET; // module the update manager is asked to install, or empty
};
