#pragma once
// The pieces of the end-to-end tests: a virtual X server of the test's own, the programs run as
// child processes on it, the mouse and the keyboard driven with xdotool, windows found by their
// titles, and screenshots of what the user sees.

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

// Runs a helper that checks with QVERIFY and leaves the test function when it failed.
#define CHECKED(call)                                                                                                  \
    do {                                                                                                               \
        call;                                                                                                          \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

namespace e2e {

// Generous limits for conditions the tests wait for; nothing is measured against them.
constexpr int kWindowMs = 60000; // a window appearing or closing
constexpr int kRunMs = 180000;   // a whole setup, installation or update run
constexpr int kSettleMs = 1500;  // lets a window finish drawing before a screenshot

// A child process of the test. It is ended by its id when the object goes, also when a test fails
// half-way; should the test itself die, the system ends it (parent-death signal).
class Program {
public:
    explicit Program(QString name);
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    // Starts the program; false (with the reason in failure()) when it could not start.
    bool start(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
               const QString &workingDirectory);
    bool running() const;
    qint64 pid() const;
    // Waits, keeping the test's event loop alive, until the program has ended; false when the limit
    // passed first.
    bool waitForEnd(int ms = kRunMs);
    // Exit code of a normal end; -1 after a crash or while running.
    int exitCode() const;
    // Standard output and error so far, merged.
    QByteArray output();
    // Its first line on standard output, waited for (update_server's "listening on").
    QByteArray waitForLine(int ms = kWindowMs);
    // SIGTERM, then SIGKILL when it does not end.
    void end();
    QString failure() const { return failure_; }
    const QString &name() const { return name_; }

private:
    QString name_;
    std::unique_ptr<QProcess> process_;
    QByteArray output_;
    QString failure_;
};

// The processes whose program file lies inside `folder`.
QList<qint64> processesRunningFrom(const QString &folder);
// Ends, by their ids, the processes whose program file lies inside `folder`: what a program of the
// test started in turn (install_zr started by the wizard, 7za started by install_zr).
void endProcessesRunningFrom(const QString &folder);

struct WindowInfo {
    QString id; // X window id, decimal
    QString title;
    QRect geometry;
    bool valid() const { return !id.isEmpty(); }
};

// Xvfb started by the test, on a display number the server picks itself, ended by its id.
class VirtualScreen {
public:
    VirtualScreen();
    ~VirtualScreen();
    VirtualScreen(const VirtualScreen &) = delete;
    VirtualScreen &operator=(const VirtualScreen &) = delete;

    // Starts the server and waits until it takes clients; false with the reason in failure().
    bool start(int width = 1280, int height = 800);
    void stop();
    QString display() const { return display_; }
    QString failure() const { return failure_; }
    QSize size() const { return size_; }

    // The environment of a program on this screen: its display, the X platform of the windows,
    // and a scratch home (with its configuration, data, cache and runtime folders inside).
    QProcessEnvironment environmentFor(const QString &home) const;

    // Visible top-level windows (of the process `pid` when it is not 0), and those with this exact
    // title.
    QList<WindowInfo> visibleWindows(qint64 pid = 0) const;
    QList<WindowInfo> windows(const QString &title, qint64 pid = 0) const;
    // The visible windows with their titles and places, for failure messages.
    QString describe() const;
    // Waits for a visible window with this title (and this size, when given); invalid when none came.
    WindowInfo waitForWindow(const QString &title, qint64 pid = 0, QSize size = QSize(), int ms = kWindowMs,
                             const QStringList &exceptIds = {}) const;
    // Waits until no visible window with this id is left.
    bool waitForWindowGone(const QString &id, int ms = kWindowMs) const;

    // Mouse and keyboard, in screen coordinates.
    bool click(QPoint point) const;
    bool click(const WindowInfo &window, QPoint windowPoint) const;
    bool key(const QString &keys) const;  // "Return", "ctrl+a", "Down"
    bool type(const QString &text) const; // typed character by character

    // A screenshot of the screen cut to `area` (the whole screen when empty) into
    // <build>/screenshots/<name>.png; false when it could not be made.
    bool screenshot(const QString &name, QRect area = QRect()) const;

    // Runs xdotool with the arguments on this display; its standard output, or nothing on failure.
    std::optional<QByteArray> xdotool(const QStringList &arguments) const;

private:
    std::unique_ptr<QProcess> server_;
    QString display_;
    QString failure_;
    QSize size_;
};

// The top-left corner at which a window of `window` size is centred on a screen of `screen` size.
QPoint centredOrigin(QSize screen, QSize window);

// Waits, keeping the event loop alive, until `condition` holds or `ms` passed.
bool waitUntil(const std::function<bool()> &condition, int ms = kRunMs);
// Lets `ms` pass with the event loop alive (for windows to draw before a screenshot only).
void settle(int ms = kSettleMs);

// File helpers.
bool copyTree(const QString &source, const QString &destination);
QByteArray readFile(const QString &path);
QString lastLine(const QString &path);
QStringList filesIn(const QString &folder, const QStringList &patterns);

// Where the build left the programs, the demo and the screenshots.
QString demoDistribution();
QString demoRepository();
QString installZrProgram();
QString updateServerProgram();
QString screenshotFolder();

// An installed demo product in `folder`, made the way the wizard makes it (the common content
// and the variant "kr_<variant>" copied in) and installed by the real install_zr on `screen`.
bool installDemoProduct(const VirtualScreen &screen, const QString &folder, const QString &home, const QString &variant,
                        QString *failure);

} // namespace e2e
