#include "app.h"

#include "dialogs.h"
#include "dispatch.h"
#include "gestione_driver.h"
#include "globals.h"
#include "install7z.h"

namespace {
App *running = nullptr;
}

App::App()
{
    running = this;
}

App::~App()
{
    if (running == this)
        running = nullptr;
}

App *App::instance()
{
    return running;
}

QWidget *App::opened(const QStringList &arguments)
{
    globals::applyInstallerStartupRule();
    lineacomando = dispatch::commandLineOf(arguments);

    const dispatch::LaunchMarker marker = dispatch::takeLaunchMarker(globals::resolve(AppPath));
    if (marker.present) {
        InstallINTERNET = marker.moduleName;
        lineacomando = dispatch::markerCommandLine(lineacomando);
        for (const QString &problem : marker.problems)
            dialogs::message(problem);
    }

    lineacomando = lineacomando.toLower();
    QWidget *window = dispatch::asksForUpdateManager(lineacomando) ? static_cast<QWidget *>(Gestione_driver::shared())
                                                                   : static_cast<QWidget *>(Install7z::shared());
    window->show();
    return window;
}
