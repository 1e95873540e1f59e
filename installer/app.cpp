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
    if (!dispatch::asksForUpdateManager(arguments, marker.present)) {
        Install7z::shared()->show();
        return Install7z::shared();
    }

    Gestione_driver *updates = Gestione_driver::shared();
    updates->setInstallINTERNET(InstallINTERNET);
    // After the downloads the installation window installs the packages.
    updates->setHandOver([] { Install7z::shared()->show(); });
    // The window is shown once its status is known; the user may have ended the program first.
    if (!updates->Open())
        return nullptr;
    updates->show();
    return updates;
}
