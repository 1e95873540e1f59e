#include "app.h"
#include "widgetdialogs.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("install_zr"));
    dialogs::useWidgetHandler();

    App app;
    QTimer::singleShot(0, &app, [&app] {
        // The program's full path, however it was started, then its arguments; only the arguments
        // can ask for the update manager.
        QStringList commandLine = QCoreApplication::arguments();
        if (!commandLine.isEmpty())
            commandLine.first() = QCoreApplication::applicationFilePath();
        app.opened(commandLine);
    });
    return application.exec();
}
