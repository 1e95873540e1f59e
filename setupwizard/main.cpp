#include "app.h"
#include "widgetdialogs.h"
#include "window1.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("setupwizard"));
    dialogs::useWidgetHandler();

    App app;
    Window1 window(app);
    // Scripted installs read the outcome from the exit code (README, "Exit codes").
    QObject::connect(
        &window, &Window1::quitRequested, &application, [&window] { QCoreApplication::exit(window.exitCode()); },
        Qt::QueuedConnection);
    // Shown once the event loop runs, so a fatal start can end it.
    QTimer::singleShot(0, &window, [&window] { window.show(); });
    return application.exec();
}
