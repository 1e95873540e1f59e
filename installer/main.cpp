#include "app.h"
#include "globals.h"
#include "quietinstall.h"
#include "signature.h"
#include "unattended.h"
#include "widgetdialogs.h"

#include <QApplication>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

namespace {

// The update without a window: no display is needed, so a scheduler can run it.
int runUnattended(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("install_zr"));
    globals::applyInstallerStartupRule();
    updater::UnattendedSetup setup;
    setup.installationFolder = globals::resolve(AppPath);
    setup.host = globals::updateServerHost();
    setup.publicKey = updater::trustedPublicKey();
    // The packages are installed where they were downloaded, the installation folder.
    setup.install = [](const QString &folder, const std::function<void(const QString &)> &line) {
        return installer::installQuietly(folder, line);
    };
    QTextStream out(stdout), err(stderr);
    const int exitCode = updater::runUnattendedUpdate(setup, out, err);
    out.flush();
    err.flush();
    return exitCode;
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments; // the program's path, then its arguments
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (updater::asksForHelp(arguments)) {
        std::fputs(updater::unattendedUsage().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (updater::asksForUnattended(arguments))
        return runUnattended(argc, argv);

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
