// Start-up to the first window: the program's first window built and shown as the program does it,
// ending as soon as it has been painted once; "hello" is Qt's hello world (a window with that text) for comparison. Built once
// per program (the two programs each have their own App):
//   first_window_setupwizard hello|window DISTRIBUTION
//   first_window_install_zr hello|window INSTALLATION_FOLDER

#include "app.h"
#include "platform.h"
#ifdef FIRST_WINDOW_OF_WIZARD
#include "window1.h"
#else
#include "install7z.h"
#endif

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// Ends the program once `window` has been painted.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        return false;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QString which = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (argc > 2)
        platform::setBundleFolderForTesting(QString::fromLocal8Bit(argv[2]));
    FirstPaint watcher;
    std::unique_ptr<QWidget> window;
    if (which == QLatin1String("hello")) {
        // Hello world: a window that says so, and so also starts the fonts, as every window with text.
        window = std::make_unique<QLabel>(QStringLiteral("Hello, world!"));
        window->resize(656, 466);
    } else if (which == QLatin1String("window")) {
#ifdef FIRST_WINDOW_OF_WIZARD
        static App app;
        window = std::make_unique<Window1>(app);
#else
        Install7z *installer = Install7z::shared();
        installer->setQuitAction([](int) {});
        installer->installEventFilter(&watcher);
        QTimer::singleShot(0, installer, [installer] { installer->show(); });
        return application.exec();
#endif
    } else {
        std::fprintf(stderr, "usage: first_window_<program> hello|window FOLDER\n");
        return 2;
    }
    window->installEventFilter(&watcher);
    QTimer::singleShot(0, window.get(), [&window] { window->show(); });
    return application.exec();
}
