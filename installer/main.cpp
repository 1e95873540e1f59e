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
    QTimer::singleShot(0, &app, [&app] { app.opened(QCoreApplication::arguments()); });
    return application.exec();
}
