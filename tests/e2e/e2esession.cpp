/*
 * Runs the end-to-end tests' child programs and a private Xvfb display, and drives that display
 * through short helper programs: xdotool for finding windows and for input, and import for
 * screenshots. Every wait polls with the test's event loop alive through waitUntil. Program wraps
 * one QProcess and gathers its output into a buffer before and after ending it. VirtualScreen owns
 * the Xvfb process and its display name, which environmentFor and every helper call put into
 * DISPLAY, so start must succeed before the window, input and screenshot calls can work.
 * installDemoProduct combines these: it copies the demo content into a folder, runs the copied
 * installer on the screen, and ends anything that installer left running from the folder.
 */
#include "e2esession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>

#include <csignal>
#include <sys/prctl.h>

namespace e2e {

namespace {

// Children die with the test, whatever ends it.
void dieWithParent(QProcess &process)
{
    // The modifier runs inside the child after the fork, so the Linux parent-death signal is set
    // on the child itself, and the child gets SIGKILL even when the test is killed without running
    // any destructor.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

// Runs a short helper program to its end; its standard output, or nothing when it failed.
std::optional<QByteArray> runHelper(const QString &program, const QStringList &arguments,
                                    const QProcessEnvironment &environment)
{
    QProcess helper;
    helper.setProcessEnvironment(environment);
    dieWithParent(helper);
    helper.start(program, arguments);
    // Both the start and the run are limited to kWindowMs (60 s).
    if (!helper.waitForStarted(kWindowMs))
        return std::nullopt;
    if (!helper.waitForFinished(kWindowMs)) {
        // On timeout the helper is killed and waited for again, so it is reaped before nothing is
        // returned.
        helper.kill();
        helper.waitForFinished(kWindowMs);
        return std::nullopt;
    }
    // A crash or any nonzero exit code counts as failure, so callers cannot tell an exit code of 1
    // from a crash or a timeout.
    if (helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0)
        return std::nullopt;
    // Only standard output is returned; standard error is dropped.
    return helper.readAllStandardOutput();
}

// A process that has ended but was not collected yet (a zombie) counts as ended.
bool processAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // A missing /proc entry means the process has gone or never existed.
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // "PID (NAME) STATE ...": the name may hold blanks and brackets, the state follows the last ')'.
    const int nameEnd = text.lastIndexOf(')');
    // For "1234 (my app) S 1 ...", lastIndexOf finds the ')' after "app", and +2 skips ") " to
    // land on 'S'. A 'Z' or a text with no ')' counts as ended.
    return nameEnd >= 0 && text.mid(nameEnd + 2, 1) != "Z";
}

} // namespace

// --- Program ---

Program::Program(QString name) : name_(std::move(name)) {}

Program::~Program()
{
    // Ends a running child when the object goes; the parent-death signal only covers the death of
    // the whole test.
    end();
}

bool Program::start(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
                    const QString &workingDirectory)
{
    // Any previous child is ended first. output_ is not cleared, so output() also holds what
    // earlier runs printed.
    end();
    process_ = std::make_unique<QProcess>();
    process_->setProcessEnvironment(environment);
    process_->setWorkingDirectory(workingDirectory);
    dieWithParent(*process_);
    process_->start(program, arguments);
    if (!process_->waitForStarted(kWindowMs)) {
        failure_ = name_ + QStringLiteral(" did not start: ") + process_->errorString();
        return false;
    }
    return true;
}

bool Program::running() const
{
    // False before the first start.
    return process_ && process_->state() != QProcess::NotRunning;
}

qint64 Program::pid() const
{
    // 0 before any start.
    return process_ ? process_->processId() : 0;
}

bool Program::waitForEnd(int ms)
{
    if (!process_)
        return false;
    // Polls the state through waitUntil, so QProcess can register the end while the event loop
    // runs.
    return waitUntil([this] { return process_->state() == QProcess::NotRunning; }, ms);
}

int Program::exitCode() const
{
    // A program killed by end()'s signal ends as a crash and gives -1, unless it handles SIGTERM
    // and exits normally.
    if (!process_ || process_->state() != QProcess::NotRunning || process_->exitStatus() != QProcess::NormalExit)
        return -1;
    return process_->exitCode();
}

QByteArray Program::output()
{
    if (process_) {
        // Reads drain QProcess's buffers into output_, so what was printed survives a later start.
        // Standard output and error are appended as two blocks, not in the order they were
        // printed.
        output_ += process_->readAllStandardOutput();
        output_ += process_->readAllStandardError();
    }
    return output_;
}

QByteArray Program::waitForLine(int ms)
{
    if (!process_)
        return {};
    QByteArray line;
    waitUntil(
        [&] {
            // Reads standard output directly, so these bytes never reach output_ and output() will
            // not show them.
            line += process_->readAllStandardOutput();
            return line.contains('\n') || process_->state() == QProcess::NotRunning;
        },
        ms);
    const int end = line.indexOf('\n');
    // Everything after the first newline is dropped: "ab\ncd" gives "ab". If the program ends with
    // no newline, the result is empty.
    return end < 0 ? QByteArray() : line.left(end);
}

void Program::end()
{
    if (!process_ || process_->state() == QProcess::NotRunning)
        return;
    // Output is collected before the signal and again after the end, so nothing buffered is lost.
    output();
    ::kill(pid_t(process_->processId()), SIGTERM);
    // SIGTERM lets the program shut down; after 10 s without an end it gets SIGKILL, with another
    // 10 s wait.
    if (!process_->waitForFinished(10000)) {
        ::kill(pid_t(process_->processId()), SIGKILL);
        process_->waitForFinished(10000);
    }
    output();
}

QList<qint64> processesRunningFrom(const QString &folder)
{
    QList<qint64> found;
    // canonicalFilePath is empty for a folder that does not exist, which leaves inside as "/". The
    // size check below then returns nothing instead of matching every process.
    const QString inside = QFileInfo(folder).canonicalFilePath() + QLatin1Char('/');
    if (inside.size() < 2)
        return found;
    // The test itself is skipped, since its own program file may lie inside the folder.
    const qint64 self = QCoreApplication::applicationPid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number || pid == self)
            continue;
        // When the exe link cannot be read (for example for other users' processes), the target is
        // empty and never matches.
        const QString program = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
        // Zombies are excluded, because a signal cannot end them and the wait below would time
        // out.
        if (program.startsWith(inside) && processAlive(pid))
            found << pid;
    }
    return found;
}

void endProcessesRunningFrom(const QString &folder)
{
    const QList<qint64> found = processesRunningFrom(folder);
    // All processes are signalled first so they shut down in parallel. Each is then waited for up
    // to 10 s before SIGKILL. Processes started after the /proc scan are not included.
    for (const qint64 pid : found)
        ::kill(pid_t(pid), SIGTERM);
    for (const qint64 pid : found) {
        if (!waitUntil([pid] { return !processAlive(pid); }, 10000))
            ::kill(pid_t(pid), SIGKILL);
    }
}

// --- VirtualScreen ---

VirtualScreen::VirtualScreen() = default;

VirtualScreen::~VirtualScreen()
{
    stop();
}

bool VirtualScreen::start(int width, int height)
{
    // Any earlier server is stopped, so one object holds at most one display.
    stop();
    server_ = std::make_unique<QProcess>();
    dieWithParent(*server_);
    // -displayfd: the server takes the first free display number itself (it checks the lock
    // files) and writes it to standard output once it takes clients.
    server_->start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("%1x%2x24").arg(width).arg(height), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp"), QStringLiteral("-noreset")});
    if (!server_->waitForStarted(kWindowMs)) {
        failure_ = QStringLiteral("Xvfb did not start (is the package xvfb installed?): ") + server_->errorString();
        return false;
    }
    QByteArray number;
    // Collects output until the number's newline arrives or the server exits.
    waitUntil(
        [&] {
            number += server_->readAllStandardOutput();
            return number.contains('\n') || server_->state() == QProcess::NotRunning;
        },
        kWindowMs);
    number = number.trimmed();
    bool ok = false;
    // Empty or non-numeric output, for example from a server that died, leaves ok false.
    number.toInt(&ok);
    if (!ok) {
        failure_ =
            QStringLiteral("Xvfb gave no display number: ") + QString::fromLocal8Bit(server_->readAllStandardError());
        stop();
        return false;
    }
    // An output of "5\n" gives the display ":5".
    display_ = QStringLiteral(":") + QString::fromLatin1(number);
    // size_ is what screenshot clips its area to.
    size_ = QSize(width, height);
    // The server takes clients now; one round trip makes sure of it.
    if (!xdotool({QStringLiteral("getdisplaygeometry")})) {
        failure_ = QStringLiteral("xdotool cannot reach the virtual screen (is the package xdotool installed?)");
        stop();
        return false;
    }
    return true;
}

void VirtualScreen::stop()
{
    if (!server_)
        return;
    // A server that already ended is not signalled, but its QProcess is still released.
    if (server_->state() != QProcess::NotRunning) {
        ::kill(pid_t(server_->processId()), SIGTERM);
        if (!server_->waitForFinished(10000)) {
            ::kill(pid_t(server_->processId()), SIGKILL);
            server_->waitForFinished(10000);
        }
    }
    server_.reset();
}

QProcessEnvironment VirtualScreen::environmentFor(const QString &home) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Nothing of the machine's desktop session, and no setting of the programs from outside.
    for (const QString &name : environment.keys()) {
        if (name.startsWith(QLatin1String("XDG_")) || name.startsWith(QLatin1String("INSTALL_ZR_")) ||
            name.startsWith(QLatin1String("QT_")) || name == QLatin1String("WAYLAND_DISPLAY") ||
            name == QLatin1String("DBUS_SESSION_BUS_ADDRESS") || name == QLatin1String("XAUTHORITY"))
            environment.remove(name);
    }
    environment.insert(QStringLiteral("DISPLAY"), display_);
    // Re-added after the QT_ removal above, so the program's windows use xcb on this display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("HOME"), home);
    const QString runtime = home + QStringLiteral("/.runtime");
    QDir().mkpath(runtime);
    // The runtime folder gets mode 0700, the owner-only access the XDG base directory rules
    // require of a runtime directory.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // Configuration, data and cache all live under the scratch home, so no settings come from the
    // machine's user.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    return environment;
}

std::optional<QByteArray> VirtualScreen::xdotool(const QStringList &arguments) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Helpers keep the full system environment except that DISPLAY points here and XAUTHORITY is
    // dropped.
    environment.insert(QStringLiteral("DISPLAY"), display_);
    environment.remove(QStringLiteral("XAUTHORITY"));
    return runHelper(QStringLiteral("xdotool"), arguments, environment);
}

QList<WindowInfo> VirtualScreen::visibleWindows(qint64 pid) const
{
    // Every visible window (of the process), then their titles: xdotool's own name match looks at
    // the old title property only, which Qt leaves empty for some windows.
    QStringList arguments{QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible")};
    // A pid of 0 searches windows of every process.
    if (pid != 0)
        arguments << QStringLiteral("--pid") << QString::number(pid);
    arguments << QStringLiteral("--name") << QStringLiteral(".*");
    // xdotool ends with 1 when nothing matched: no window.
    const std::optional<QByteArray> ids = xdotool(arguments);
    QList<WindowInfo> found;
    if (!ids)
        return found;
    // One decimal window id per line; the empty line after the last newline is skipped.
    for (const QByteArray &line : ids->split('\n')) {
        const QString id = QString::fromLatin1(line.trimmed());
        if (id.isEmpty())
            continue;
        // Each window costs two more xdotool runs. A window that closes after the search makes
        // them fail, and it is left out.
        const std::optional<QByteArray> title = xdotool({QStringLiteral("getwindowname"), id});
        const std::optional<QByteArray> shell =
            xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id});
        if (!title || !shell)
            continue; // gone meanwhile
        QMap<QByteArray, int> values;
        // --shell prints KEY=VALUE lines, so "WIDTH=640" stores 640 under "WIDTH". A missing key
        // reads as 0 below. Lines such as WINDOW and SCREEN are stored but not used.
        for (const QByteArray &pair : shell->split('\n')) {
            const int equals = pair.indexOf('=');
            if (equals > 0)
                values.insert(pair.left(equals), pair.mid(equals + 1).toInt());
        }
        found << WindowInfo{id, QString::fromUtf8(title->trimmed()),
                            QRect(values.value("X"), values.value("Y"), values.value("WIDTH"), values.value("HEIGHT"))};
    }
    return found;
}

QList<WindowInfo> VirtualScreen::windows(const QString &title, qint64 pid) const
{
    QList<WindowInfo> found = visibleWindows(pid);
    // The title must match exactly and with the same case, after the trimming done in
    // visibleWindows.
    found.erase(
        std::remove_if(found.begin(), found.end(), [&](const WindowInfo &window) { return window.title != title; }),
        found.end());
    return found;
}

QString VirtualScreen::describe() const
{
    QStringList lines;
    for (const WindowInfo &window : visibleWindows(0)) {
        const QRect &g = window.geometry;
        // One entry reads like `12345 "Setup" 640x480+320+160`: id, title, size, then position.
        lines << QStringLiteral("%1 \"%2\" %3x%4+%5+%6")
                     .arg(window.id, window.title)
                     .arg(g.width())
                     .arg(g.height())
                     .arg(g.x())
                     .arg(g.y());
    }
    return QStringLiteral("visible windows: ") + lines.join(QStringLiteral("; "));
}

WindowInfo VirtualScreen::waitForWindow(const QString &title, qint64 pid, QSize size, int ms,
                                        const QStringList &exceptIds) const
{
    // A default WindowInfo has an empty id, so valid() is false when the wait times out.
    WindowInfo window;
    waitUntil(
        [&] {
            for (const WindowInfo &candidate : windows(title, pid)) {
                // The first window in search order wins. exceptIds lets a caller skip windows it
                // already knows. The size is compared exactly, and only when one was given.
                if (exceptIds.contains(candidate.id) || (size.isValid() && candidate.geometry.size() != size))
                    continue;
                window = candidate;
                return true;
            }
            return false;
        },
        ms);
    return window;
}

bool VirtualScreen::waitForWindowGone(const QString &id, int ms) const
{
    return waitUntil(
        [&] {
            // A window that is gone has no state to ask for; one that is unmapped is not viewable.
            for (const WindowInfo &window : visibleWindows(0)) {
                if (window.id == id)
                    return false;
            }
            return true;
        },
        ms);
}

bool VirtualScreen::click(QPoint point) const
{
    // --sync waits until the pointer has really moved before button 1 is clicked.
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(point.x()),
                    QString::number(point.y()), QStringLiteral("click"), QStringLiteral("1")})
        .has_value();
}

bool VirtualScreen::click(const WindowInfo &window, QPoint windowPoint) const
{
    // A window at (320,160) clicked at (10,20) gives the screen point (330,180). The geometry is
    // the one seen when the window was found.
    return click(window.geometry.topLeft() + windowPoint);
}

bool VirtualScreen::key(const QString &keys) const
{
    // 50 ms pass between keys of a sequence.
    return xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("50"), keys}).has_value();
}

bool VirtualScreen::type(const QString &text) const
{
    // "--" keeps text that starts with '-' from being read as an option. Characters are typed 30
    // ms apart.
    return xdotool(
               {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("--"), text})
        .has_value();
}

bool VirtualScreen::screenshot(const QString &name, QRect area) const
{
    const QString folder = screenshotFolder();
    if (!QDir().mkpath(folder))
        return false;
    const QRect whole(QPoint(0, 0), size_);
    // An empty area means the whole screen. Any other area is clipped to it: (1200,700,200,200) on
    // 1280x800 crops 80x100+1200+700.
    const QRect cut = area.isEmpty() ? whole : area.intersected(whole);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("XAUTHORITY"));
    const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
    // Success needs the helper to exit with 0 and a non-empty file on disk.
    return runHelper(QStringLiteral("import"),
                     {QStringLiteral("-display"), display_, QStringLiteral("-window"), QStringLiteral("root"),
                      QStringLiteral("-crop"),
                      QStringLiteral("%1x%2+%3+%4").arg(cut.width()).arg(cut.height()).arg(cut.x()).arg(cut.y()),
                      QStringLiteral("+repage"), file},
                     environment)
               .has_value() &&
           QFileInfo(file).size() > 0;
}

QPoint centredOrigin(QSize screen, QSize window)
{
    // Integer halves: a 640x480 window on 1280x800 gives (320,160). A window larger than the
    // screen gives negative coordinates.
    return QPoint((screen.width() - window.width()) / 2, (screen.height() - window.height()) / 2);
}

bool waitUntil(const std::function<bool()> &condition, int ms)
{
    // qWaitFor checks the condition repeatedly while processing events, and returns whether it
    // held in the end.
    return QTest::qWaitFor(condition, ms);
}

void settle(int ms)
{
    QTest::qWait(ms);
}

// --- files ---

bool copyTree(const QString &source, const QString &destination)
{
    const QFileInfo info(source);
    // Directories are copied recursively, hidden and system entries included. The first failure
    // stops the copy and leaves a partial tree behind.
    if (info.isDir()) {
        if (!QDir().mkpath(destination))
            return false;
        const QFileInfoList entries =
            QDir(source).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo &entry : entries) {
            if (!copyTree(entry.filePath(), QDir(destination).filePath(entry.fileName())))
                return false;
        }
        return true;
    }
    // The parent folder is created first.
    if (!QDir().mkpath(QFileInfo(destination).absolutePath()))
        return false;
    // The old file is removed because QFile::copy does not overwrite an existing destination.
    QFile::remove(destination);
    return QFile::copy(source, destination);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives the same empty result as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString lastLine(const QString &path)
{
    // Carriage returns are removed so CRLF files work. The search runs from the end, and the first
    // non-blank line is returned untrimmed, or an empty string when there is none.
    const QStringList lines = QString::fromUtf8(readFile(path)).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        if (!it->trimmed().isEmpty())
            return *it;
    }
    return {};
}

QStringList filesIn(const QString &folder, const QStringList &patterns)
{
    // Only file names, not paths, sorted by name; hidden files included, folders excluded.
    QStringList names = QDir(folder).entryList(patterns, QDir::Files | QDir::Hidden, QDir::Name);
    return names;
}

QString demoDistribution()
{
    // These paths are fixed when the code is compiled, by macros the build defines.
    return QStringLiteral(PROJECT_BINARY_DIR "/demo/dist");
}

QString demoRepository()
{
    return QStringLiteral(PROJECT_BINARY_DIR "/demo/repo");
}

QString installZrProgram()
{
    return QStringLiteral(INSTALL_ZR_PROGRAM);
}

QString updateServerProgram()
{
    return QStringLiteral(UPDATE_SERVER_PROGRAM);
}

QString screenshotFolder()
{
    return QStringLiteral(PROJECT_BINARY_DIR "/screenshots");
}

bool installDemoProduct(const VirtualScreen &screen, const QString &folder, const QString &home, const QString &variant,
                        QString *failure)
{
    // failure must point to a string; each failing path writes it.
    const QDir data(demoDistribution() + QStringLiteral("/data"));
    for (const QFileInfo &entry : data.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        // Every variant folder is skipped here, whatever the case of its "kr_" prefix.
        if (entry.fileName().startsWith(QLatin1String("kr_"), Qt::CaseInsensitive))
            continue;
        if (!copyTree(entry.filePath(), QDir(folder).filePath(entry.fileName()))) {
            *failure = QStringLiteral("cannot copy ") + entry.filePath();
            return false;
        }
    }
    // Only the chosen variant's contents are merged into the folder itself: the variant "abc"
    // copies data/kr_abc into folder.
    if (!copyTree(data.filePath(QStringLiteral("kr_") + variant), folder)) {
        *failure = QStringLiteral("cannot copy the variant ") + variant;
        return false;
    }
    Program installer(QStringLiteral("install_zr"));
    // The installer is the copy inside the folder, run with that folder as its working directory,
    // on the screen with the scratch home.
    if (!installer.start(folder + QStringLiteral("/install_zr.app/Contents/MacOS/install_zr"), {},
                         screen.environmentFor(home), folder)) {
        *failure = installer.failure();
        return false;
    }
    // A timeout of kRunMs, a crash or a nonzero exit all count as failure. On a timeout the
    // installer object's destructor ends it.
    if (!installer.waitForEnd() || installer.exitCode() != 0) {
        *failure =
            QStringLiteral("install_zr did not install the product: ") + QString::fromLocal8Bit(installer.output());
        // Programs the installer started from the folder are ended too, so nothing keeps running
        // after a failure.
        endProcessesRunningFrom(folder);
        return false;
    }
    return true;
}

} // namespace e2e
