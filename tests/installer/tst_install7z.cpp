// The installation window running whole installations in-process: real 7za, real packages made
// at test time, scripted answers to the error dialog, an observed quit instead of the real one.

#include "animation.h"
#include "archives.h"
#include "canvas.h"
#include "folderstates.h"
#include "globals.h"
#include "install7z.h"
#include "installationlock.h"
#include "installationrun.h"
#include "listlabel.h"
#include "localisation.h"
#include "pathext.h"
#include "platform.h"
#include "progress.h"
#include "testsupport.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

using testsupport::readFile;
using testsupport::writeFile;

namespace {

// The text with which every failure question starts, after its title.
const QString kErrorText =
    QStringLiteral("There was an error during installation, close all applications and try again!");

// Answers like ScriptedDialogs and lets the test look at the window while a question is open.
class WatchingDialogs : public testsupport::ScriptedDialogs {
public:
    // Called before the scripted answer is taken, while the question counts as open, so a test can
    // inspect the window or change files at that moment.
    std::function<void()> onQuestion;
    bool yesNo(const QString &text, const QString &title) override
    {
        if (onQuestion)
            onQuestion();
        return ScriptedDialogs::yesNo(text, title);
    }
};

// What the window showed when 7za was started.
struct Start {
    // The program, arguments and working directory that ShellORN held at the start.
    QString program;
    QStringList arguments;
    QString workingDirectory;
    QString titolo;
    QString copia;
    QString status;
    // Current row of ListBox1; -1 means no row was selected.
    int row = -1;
    // Filled part of the drawn progress bar in pixels, from barFillOf.
    int barFill = 0;
    double proggNN = 0;
};

// Right end of the green part of the drawn bar, along its middle row.
int barFillOf(const QPixmap &bar)
{
    // A column counts as green when its middle pixel's green exceeds its red by more than 60; the
    // result is one past the rightmost such column. If columns 0 to 139 are green it returns 140,
    // and gaps left of the last green column do not lower it.
    const QImage image = bar.toImage();
    int fill = 0;
    for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, image.height() / 2);
        if (c.green() > c.red() + 60)
            fill = x + 1;
    }
    return fill;
}

} // namespace

// Runs whole installations in the real window. Each install call makes a new Install7z, records
// what the window showed at every 7za start and waits for the quit action.
class TestInstall7z : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> root_;
    QString inst_;
    // Kept after install so the test can look at the finished window; destroyed in cleanup.
    std::unique_ptr<Install7z> window_;
    // One entry per 7za start, retries included, in order.
    QList<Start> starts_;
    bool quit_ = false;
    // -1 until the window asks to quit.
    int exitCode_ = -1;

    QString at(const QString &relative) const { return QDir(inst_).filePath(relative); }

    // An installation folder with 7za, the translation database and the main application.
    void layOut(const QString &folderName, bool with7za = true)
    {
        inst_ = root_->filePath(folderName);
        QVERIFY(QDir().mkpath(inst_));
        // Left out to test a missing extractor or to put a scripted 7za in its place.
        if (with7za)
            QVERIFY(archives::put7za(inst_));
        // "Attention" has a translation for install_zr's empty language code.
        QVERIFY(testsupport::makeDatabase(
            at(QStringLiteral("language.sqlite")),
            testsupport::productLanguageSql() +
                QStringLiteral("\nINSERT INTO Traduzioni VALUES ('', 'Attention', 'Attenzione');\n")));
        // A bundle with PkgInfo and an empty Resources folder, so the finishing steps have a
        // target.
        QVERIFY(writeFile(at(QStringLiteral("main_inf/kr_interface.app/Contents/PkgInfo")), "APPL????"));
        QVERIFY(QDir().mkpath(at(QStringLiteral("main_inf/kr_interface.app/Contents/Resources"))));
        // Points the bundle folder and the globals AppPath and AppTemp at this folder, so the
        // window installs here.
        platform::setBundleFolderForTesting(inst_);
        AppPath = inst_;
        AppTemp = inst_;
    }

    void package(const QString &name, const archives::Files &files) { QVERIFY(archives::make7z(at(name), files)); }

    // Shows a new window (after `prepare` has seen it) and waits until it asks to quit.
    void install(const std::function<void(Install7z *)> &prepare = {})
    {
        // The quit action only records the exit code, so the test process goes on running.
        window_ = std::make_unique<Install7z>();
        Install7z *w = window_.get();
        w->setQuitAction([this](int code) {
            quit_ = true;
            exitCode_ = code;
        });
        // The snapshot is taken on started, before 7za has written any output.
        connect(w->ShellORN, &QProcess::started, w, [this, w] {
            starts_ << Start{w->ShellORN->program(),
                             w->ShellORN->arguments(),
                             w->ShellORN->workingDirectory(),
                             w->Titolo->text(),
                             w->CopiaXT1->text(),
                             w->StaticText1->text(),
                             w->ListBox1->currentRow(),
                             barFillOf(w->progressPIC->backdrop()),
                             w->proggNN};
        });
        // prepare runs before show, so a zero-delay timer it starts fires once the window is
        // shown.
        if (prepare)
            prepare(w);
        w->show();
        // Spins the event loop for up to 120 s. On failure the macro returns only from install, so
        // each caller checks currentTestFailed.
        QTRY_VERIFY_WITH_TIMEOUT(quit_, 120000);
    }

private slots:
    void init()
    {
        // A new temporary folder per test; assigning it deletes the previous test's folder.
        root_ = std::make_unique<QTemporaryDir>();
        QVERIFY(root_->isValid());
        // HOME and the configuration folder point into the temporary folder, so the desktop link
        // and any settings stay inside it.
        qputenv("HOME", QFile::encodeName(root_->filePath(QStringLiteral("home"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root_->filePath(QStringLiteral("home/.config"))));
        // The desktop must exist, since a missing desktop gets no link.
        QVERIFY(QDir().mkpath(root_->filePath(QStringLiteral("home/Desktop"))));
        localisation::forgetReportedDatabaseProblem();
        starts_.clear();
        quit_ = false;
        exitCode_ = -1;
    }

    void cleanup()
    {
        // The window goes first, before the next init deletes the folder it worked in; the bundle
        // folder override is then cleared.
        window_.reset();
        platform::setBundleFolderForTesting(QString());
    }

    void layout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry"); // relative to the window
        QTest::addColumn<QString>("text");
        QTest::newRow("Titolo") << "Titolo" << QRect(120, 36, 416, 20) << "Install";
        QTest::newRow("progressPIC") << "progressPIC" << QRect(118, 61, 421, 18) << "";
        QTest::newRow("CopiaXT1") << "CopiaXT1" << QRect(195, 131, 324, 295) << "- Module.....";
        QTest::newRow("Canvas1") << "Canvas1" << QRect(65, 224, 109, 109) << "";
        QTest::newRow("Label1") << "Label1" << QRect(104, 268, 31, 20) << "0%";
        QTest::newRow("Label2") << "Label2" << QRect(551, 428, 82, 20) << "1.2";
        // A negative x places ListBox1 and StaticText1 left of the window's edge, outside what is
        // shown.
        QTest::newRow("ListBox1") << "ListBox1" << QRect(-231, 150, 175, 166) << "";
        QTest::newRow("StaticText1") << "StaticText1" << QRect(-506, 49, 452, 20) << "senza titolo";
    }
    void layout()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        Install7z window;
        QCOMPARE(window.objectName(), QStringLiteral("Install7z"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Install"));
        QCOMPARE(window.size(), QSize(656, 466));
        // Equal minimum and maximum sizes fix the window at 656 by 466.
        QCOMPARE(window.minimumSize(), window.maximumSize());
        QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(window.palette().color(QPalette::Window), QColor(71, 71, 71));

        auto *control = window.findChild<QWidget *>(name);
        QVERIFY(control);
        QCOMPARE(QRect(control->mapTo(&window, QPoint(0, 0)), control->size()), geometry);
        if (auto *label = qobject_cast<QLabel *>(control))
            QCOMPARE(label->text(), text);
    }

    // Timer1 is a single-shot 1 s timer that is not yet running after construction, while Timer2
    // repeats every 150 ms from the start.
    void controls()
    {
        Install7z window;
        QCOMPARE(window.Label1->parentWidget(), window.Canvas1);
        QVERIFY(window.Titolo->font().bold());
        QCOMPARE(window.Titolo->font().pixelSize(), 14);
        QCOMPARE(window.Titolo->palette().color(QPalette::WindowText), QColor(Qt::white));
        QVERIFY(window.Titolo->alignment() & Qt::AlignHCenter);
        QVERIFY(window.CopiaXT1->font().bold());
        QCOMPARE(window.CopiaXT1->font().pixelSize(), 14);
        QCOMPARE(window.CopiaXT1->palette().color(QPalette::WindowText), QColor(0, 255, 0));
        QCOMPARE(window.Label1->palette().color(QPalette::WindowText), QColor(Qt::white));
        QCOMPARE(window.Label2->font().pixelSize(), 8);
        QVERIFY(window.Label2->alignment() & Qt::AlignRight);
        QVERIFY(window.StaticText1->font().bold());
        QCOMPARE(window.ListBox1->count(), 0);
        QCOMPARE(window.Timer1->objectName(), QStringLiteral("Timer1"));
        QVERIFY(window.Timer1->isSingleShot());
        QCOMPARE(window.Timer1->interval(), 1000);
        QVERIFY(!window.Timer1->isActive());
        QCOMPARE(window.Timer2->objectName(), QStringLiteral("Timer2"));
        QVERIFY(!window.Timer2->isSingleShot());
        QCOMPARE(window.Timer2->interval(), 150);
        QVERIFY(window.Timer2->isActive());
        QCOMPARE(window.ShellORN->objectName(), QStringLiteral("ShellORN"));
        QCOMPARE(window.installationFolder(), platform::bundleFolder());
    }

    void pictures()
    {
        const QPixmap &backdrop = picture(QStringLiteral("backgrund.png"));
        QCOMPARE(backdrop.size(), QSize(656, 466));
        QCOMPARE(picture(QStringLiteral("progressbar_off.png")).size(), QSize(421, 18));
        QCOMPARE(picture(QStringLiteral("progressbar_on.png")).size(), QSize(421, 18));
        QList<QImage> frames;
        // Frames are numbered from 1 to kAnimationFrames.
        for (int conta = 1; conta <= installer::kAnimationFrames; ++conta) {
            const QPixmap &frame = picture(installer::frameFileName(conta));
            QCOMPARE(frame.size(), QSize(109, 109));
            const QImage image = frame.toImage();
            // Each frame differs from every other: the animation turns instead of flickering.
            for (const QImage &earlier : frames)
                QVERIFY(earlier != image);
            frames << image;
        }
    }

    void animation()
    {
        Install7z window;
        // Timer2 is stopped so that only the direct calls below advance the animation.
        window.Timer2->stop();
        QList<int> shown;
        // Seventeen ticks, one more than the sixteen frames, so the wrap back to frame 1 is seen.
        for (int tick = 0; tick < 17; ++tick) {
            window.Timer2_Action();
            shown << window.conta;
            // Equal cache keys mean the canvas shows the very pixmap that picture returns for that
            // frame, not a fresh load.
            QCOMPARE(window.Canvas1->backdrop().cacheKey(), picture(installer::frameFileName(window.conta)).cacheKey());
        }
        QCOMPARE(shown, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 1}));
        QCOMPARE(window.proggNN, 17.0);
        QCOMPARE(window.Label1->text(), QStringLiteral("17%"));
        window.proggNN = 49;
        window.Timer2_Action();
        QCOMPARE(window.Label1->text(), QStringLiteral("51%"));
        window.proggNN = 98.95;
        window.Timer2_Action();
        QCOMPARE(window.Label1->text(), QStringLiteral("99%"));
    }

    void noPackages()
    {
        layOut(QStringLiteral("Inst"));
        QVERIFY(writeFile(at(QStringLiteral("readme.txt")), "not a package"));
        testsupport::ScriptedDialogs dialogs;
        // Right after opening, before Timer1 fires.
        QString titolo, copia, status;
        bool waiting = false;
        install([&](Install7z *w) {
            // A zero-delay timer fires on the first event-loop turn after show, before Timer1's
            // first second is over.
            QTimer::singleShot(0, w, [&, w] {
                titolo = w->Titolo->text();
                copia = w->CopiaXT1->text();
                status = w->StaticText1->text();
                waiting = w->Timer1->isActive();
            });
        });
        // A failure inside install returns only from install, so the test stops here rather than
        // checking a window that may not have quit.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(titolo, QStringLiteral("Prepare to install"));
        QCOMPARE(copia, QString());
        QCOMPARE(status, QString());
        QVERIFY(waiting);
        // With no packages the run still ends with code 0, and the file that is no package stays.
        QCOMPARE(exitCode_, 0);
        QCOMPARE(window_->Titolo->text(), QStringLiteral("Prepare to install"));
        QCOMPARE(window_->ListBox1->count(), 0);
        QCOMPARE(window_->tutto.text(), QString());
        QVERIFY(QFileInfo::exists(at(QStringLiteral("readme.txt"))));
        QVERIFY(dialogs.messages.isEmpty());
        QVERIFY(dialogs.questions.isEmpty());
    }

    void threePackages()
    {
        layOut(QStringLiteral("Inst"));
        package(QStringLiteral("KR8_a.7z"), {{"mod/a.txt", "A1"}, {"shared.txt", "from a"}});
        package(QStringLiteral("KR8_b.7z"), {{"shared.txt", "from b"}, {"KR8_b.ver", "8.1.2"}});
        package(QStringLiteral("KR8_c.7z"), {{"KR8_c.ver", "8.3.0"}});
        QVERIFY(writeFile(at(QStringLiteral("mod/a.txt")), "old version of a"));
        QVERIFY(writeFile(at(QStringLiteral("main_inf/IconSC/title.txt")), "Print Suite\n"));
        QVERIFY(writeFile(at(QStringLiteral("main_inf/IconSC/PkgInfo")), "APPLKRIF"));
        const QString packagePaths[] = {pathEXT(at(QStringLiteral("KR8_a.7z"))),
                                        pathEXT(at(QStringLiteral("KR8_b.7z"))),
                                        pathEXT(at(QStringLiteral("KR8_c.7z")))};
        testsupport::ScriptedDialogs dialogs;

        // When a package ends, the percentage stands high; the next package starts it again from 0.
        install([](Install7z *w) { QObject::connect(w->ShellORN, &QProcess::finished, w, [w] { w->proggNN = 42; }); });
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(exitCode_, 0);
        QVERIFY(dialogs.messages.isEmpty());
        QVERIFY(dialogs.questions.isEmpty());
        QCOMPARE(starts_.size(), 3);
        const QStringList names{"KR8_a.7z", "KR8_b.7z", "KR8_c.7z"};
        QCOMPARE(window_->ListBox1->count(), 3);
        for (int j = 1; j <= 3; ++j) {
            const Start &start = starts_.at(j - 1);
            QCOMPARE(window_->ListBox1->item(j - 1)->text(), names.at(j - 1));
            QCOMPARE(start.program, pathEXT(at(QStringLiteral("7za"))));
            // The 7-Zip switches: x extracts with full paths, -spd turns off wildcard matching, so
            // the package path is taken literally, -o. extracts into the working directory and
            // -aoa overwrites existing files.
            QCOMPARE(start.arguments, (QStringList{"x", "-spd", packagePaths[j - 1], "-o.", "-aoa"}));
            QCOMPARE(start.workingDirectory, pathEXT(inst_));
            QCOMPARE(start.titolo, QStringLiteral("Installing Module...%1/3").arg(j));
            QCOMPARE(start.status, QStringLiteral("Decompress file n. %1...").arg(j));
            QCOMPARE(start.row, j - 1);
            // The bar is filled to j thirds of its 421 pixels at start j, that is 140, 280 and
            // 421, within 3 pixels.
            QVERIFY2(qAbs(start.barFill - 421 * j / 3) <= 3, qPrintable(QString::number(start.barFill)));
            if (j > 1)
                QVERIFY2(start.proggNN < 42, qPrintable(QString::number(start.proggNN)));
        }
        // The module list grows by one line per package, each finished one marked INSTALLED, the
        // current one last.
        QCOMPARE(starts_.at(1).copia,
                 QStringLiteral("Module...KR8_a.7z...INSTALLED\r\nInstalling Module...KR8_b.7z\r\n"));
        QCOMPARE(starts_.at(2).copia, QStringLiteral("Module...KR8_a.7z...INSTALLED\r\n"
                                                     "Module...KR8_b.7z...INSTALLED\r\n"
                                                     "Installing Module...KR8_c.7z\r\n"));
        // After the last package the texts stay as they were.
        QCOMPARE(window_->Titolo->text(), QStringLiteral("Installing Module...3/3"));
        QCOMPARE(window_->CopiaXT1->text(), starts_.at(2).copia);

        // Extracted, overwritten, packages gone.
        QCOMPARE(readFile(at(QStringLiteral("mod/a.txt"))), QByteArray("A1"));
        QCOMPARE(readFile(at(QStringLiteral("shared.txt"))), QByteArray("from b"));
        QCOMPARE(readFile(at(QStringLiteral("KR8_b.ver"))), QByteArray("8.1.2"));
        QCOMPARE(readFile(at(QStringLiteral("KR8_c.ver"))), QByteArray("8.3.0"));
        for (const QString &name : names)
            QVERIFY2(!QFileInfo::exists(at(name)), qPrintable(name));

        // The log: each command line, two line ends, then its output; the clipboard got the last.
        const QString log = window_->tutto.text();
        QCOMPARE(log.count(QStringLiteral("\" x \"")), 3);
        QCOMPARE(log.count(QStringLiteral("Everything is Ok")), 3);
        // The logged command shows the output folder as -o with the quoted installation folder,
        // not the "-o." passed to 7za.
        const QString lastCommand = QLatin1Char('"') + pathEXT(at(QStringLiteral("7za"))) + QStringLiteral("\" x \"") +
                                    packagePaths[2] + QStringLiteral("\" -o\"") + pathEXT(inst_) +
                                    QStringLiteral("\" -aoa");
        QVERIFY(log.contains(lastCommand + QStringLiteral("\r\n\r\n")));
        // The clipboard holds the last command followed by the whole log.
        QCOMPARE(QGuiApplication::clipboard()->text(), lastCommand + log);

        // Finishing steps ran.
        QCOMPARE(readFile(at(QStringLiteral("main_inf/kr_interface.app/Contents/PkgInfo"))), QByteArray("APPLKRIF"));
        const QFileInfo link(root_->filePath(QStringLiteral("home/Desktop/Print Suite")));
        QVERIFY(link.isSymLink());
        QCOMPARE(link.symLinkTarget(), pathEXT(at(QStringLiteral("main_inf/kr_interface.app"))));
    }

    // b is damaged; the first answer retries it, the second gives up. The run must end with code
    // 1, leave b and c unextracted, and skip the finishing steps.
    void failingPackageYesThenNo()
    {
        layOut(QStringLiteral("Inst"));
        package(QStringLiteral("KR8_a.7z"), {{"a.txt", "A"}});
        QVERIFY(archives::makeCorrupt(at(QStringLiteral("KR8_b.7z"))));
        package(QStringLiteral("KR8_c.7z"), {{"c.txt", "C"}});
        QVERIFY(writeFile(at(QStringLiteral("main_inf/IconSC/title.txt")), "Print Suite\n"));
        WatchingDialogs dialogs;
        dialogs.yesNoAnswers = {true, false};
        QList<bool> animating;
        QString logAtFirstQuestion;
        dialogs.onQuestion = [&] {
            // Records whether the animation timer ran while each question was open.
            animating << window_->Timer2->isActive();
            if (logAtFirstQuestion.isEmpty())
                logAtFirstQuestion = window_->tutto.text();
        };
        install();
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(exitCode_, 1);
        // Beneath the message, what 7za said of the damaged package.
        QCOMPARE(dialogs.questions.size(), 2);
        for (const QString &question : std::as_const(dialogs.questions)) {
            // The recorded question is its title, a bar, then the text; the title is the
            // translation inserted in layOut.
            QVERIFY2(question.startsWith("Attenzione|" + kErrorText + "\n\n"), qPrintable(question));
            QVERIFY2(question.contains("Cannot open the file as [7z] archive"), qPrintable(question));
        }
        QCOMPARE(animating, (QList<bool>{false, false}));
        // a once, b twice with the same command, c never.
        QCOMPARE(starts_.size(), 3);
        // The second start is b; the third repeats it exactly.
        QCOMPARE(starts_.at(1).arguments.at(2), pathEXT(at(QStringLiteral("KR8_b.7z"))));
        QCOMPARE(starts_.at(2).program, starts_.at(1).program);
        QCOMPARE(starts_.at(2).arguments, starts_.at(1).arguments);
        QVERIFY(!QFileInfo::exists(at(QStringLiteral("KR8_a.7z"))));
        QCOMPARE(readFile(at(QStringLiteral("a.txt"))), QByteArray("A"));
        QVERIFY(QFileInfo::exists(at(QStringLiteral("KR8_b.7z"))));
        QVERIFY(QFileInfo::exists(at(QStringLiteral("KR8_c.7z"))));
        QVERIFY(!QFileInfo::exists(at(QStringLiteral("c.txt"))));
        // lost.txt lies in the damaged package, so it must never appear.
        QVERIFY(!QFileInfo::exists(at(QStringLiteral("lost.txt"))));
        // No finishing after giving up.
        QVERIFY(!QFileInfo::exists(root_->filePath(QStringLiteral("home/Desktop/Print Suite"))));

        // The command is logged once; the retry's output is logged but not put on the clipboard.
        const QString log = window_->tutto.text();
        // Though b runs twice, its command appears once in the log.
        QCOMPARE(log.count(QStringLiteral("KR8_b.7z\" -o")), 1);
        QVERIFY(log.size() > logAtFirstQuestion.size());
        QVERIFY(log.startsWith(logAtFirstQuestion));
        // The clipboard got the log as it stood at the first question; the retry's output reaches
        // the log only.
        QVERIFY(QGuiApplication::clipboard()->text().endsWith(logAtFirstQuestion));
        QVERIFY(!QGuiApplication::clipboard()->text().endsWith(log));
    }

    void failingPackageRetriedSucceeds()
    {
        layOut(QStringLiteral("Inst"));
        QVERIFY(archives::makeCorrupt(at(QStringLiteral("KR8_a.7z"))));
        package(QStringLiteral("KR8_b.7z"), {{"b.txt", "B"}});
        WatchingDialogs dialogs;
        dialogs.yesNoAnswers = {true};
        // While the question is open the user puts a sound package in place.
        dialogs.onQuestion = [this] {
            // Replaces the damaged a with a sound package before the retry answer is taken.
            QVERIFY(QFile::remove(at(QStringLiteral("KR8_a.7z"))));
            package(QStringLiteral("KR8_a.7z"), {{"a.txt", "A"}});
        };
        install();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(exitCode_, 0);
        QCOMPARE(dialogs.questions.size(), 1);
        // Three starts: a, a again and b.
        QCOMPARE(starts_.size(), 3);
        QCOMPARE(starts_.at(1).arguments, starts_.at(0).arguments);
        QCOMPARE(readFile(at(QStringLiteral("a.txt"))), QByteArray("A"));
        QCOMPARE(readFile(at(QStringLiteral("b.txt"))), QByteArray("B"));
        QVERIFY(!QFileInfo::exists(at(QStringLiteral("KR8_a.7z"))));
        QVERIFY(!QFileInfo::exists(at(QStringLiteral("KR8_b.7z"))));
        // After the question the animation runs again.
        QVERIFY(window_->Timer2->isActive());
    }

    void missingExtractor()
    {
        layOut(QStringLiteral("Inst"), false);
        package(QStringLiteral("KR8_a.7z"), {{"a.txt", "A"}});
        testsupport::ScriptedDialogs dialogs;
        install();
        if (QTest::currentTestFailed())
            return;
        // The missing extractor is reported in a message first, then in the error question with
        // the reason the start failed.
        QCOMPARE(dialogs.messages, QStringList{"7za.exe file missing!"});
        QCOMPARE(dialogs.questions.size(), 1);
        QVERIFY2(
            dialogs.questions.constFirst().startsWith("Attenzione|" + kErrorText + "\n\n7za could not be started: "),
            qPrintable(dialogs.questions.constFirst()));
        QVERIFY(dialogs.questions.constFirst().contains("No such file or directory"));
        QCOMPARE(exitCode_, 1);
        QVERIFY(QFileInfo::exists(at(QStringLiteral("KR8_a.7z"))));
        QVERIFY(!QFileInfo::exists(at(QStringLiteral("a.txt"))));
        // The log starts with the quoted command even though 7za never ran.
        QVERIFY(window_->tutto.text().startsWith(QLatin1Char('"') + at(QStringLiteral("7za")) + QLatin1Char('"')));
    }

    void extractionFailureShowsTheReason_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QStringList>("reasons"); // the question holds one of them
        QTest::newRow("damaged package") << "damaged" << QStringList{"Cannot open the file as [7z] archive"};
        QTest::newRow("read-only installation folder")
            << "read-only"
            << QStringList{"Cannot open output file : errno=1 : Operation not permitted",
                           "Cannot open output file : errno=13 : Permission denied"};
        QTest::newRow("full disk") << "full" << QStringList{"No space left on device"};
    }
    void extractionFailureShowsTheReason()
    {
        QFETCH(QString, condition);
        QFETCH(QStringList, reasons);
        std::unique_ptr<testsupport::SmallVolume> volume;
        if (condition == QLatin1String("full")) {
            // 7za and the database fit; what the package holds does not.
            QVERIFY(QDir().mkpath(root_->filePath(QStringLiteral("Inst"))));
            // The small volume is made on Inst before layOut, so 7za and the database are written
            // into it.
            volume = std::make_unique<testsupport::SmallVolume>(root_->filePath(QStringLiteral("Inst")), 3 * 1024);
            if (!volume->ok())
                QSKIP("mounting a small volume needs root");
        }
        layOut(QStringLiteral("Inst"));
        if (condition == QLatin1String("damaged"))
            QVERIFY(archives::makeCorrupt(at(QStringLiteral("KR8_a.7z"))));
        else
            package(QStringLiteral("KR8_a.7z"), {{"a.txt", QByteArray(16 * 1024 * 1024, '\0')}});
        std::unique_ptr<testsupport::UnwritableFolder> unwritable;
        if (condition == QLatin1String("read-only")) {
            // The folder is made unwritable only after the package is in it.
            unwritable = std::make_unique<testsupport::UnwritableFolder>(inst_);
            if (!unwritable->ok())
                QSKIP("this system cannot make a folder unwritable");
        }
        testsupport::ScriptedDialogs dialogs;
        install();
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(exitCode_, 1);
        QCOMPARE(dialogs.questions.size(), 1);
        const QString question = dialogs.questions.constFirst();
        QVERIFY2(question.startsWith("Attenzione|" + kErrorText + "\n\n"), qPrintable(question));
        // Passes when the question holds any one of the listed reasons, since the exact wording
        // differs between systems.
        QVERIFY2(std::any_of(reasons.cbegin(), reasons.cend(), [&](const QString &r) { return question.contains(r); }),
                 qPrintable(question));
        // The clipboard keeps the whole log; the package stays for a later run.
        QVERIFY(QGuiApplication::clipboard()->text().endsWith(window_->tutto.text()));
        QVERIFY(QFileInfo::exists(at(QStringLiteral("KR8_a.7z"))));
        // The window is destroyed here, before the locals unwritable and volume are destroyed at
        // the end of the function.
        window_.reset();
    }

    void secondRunInTheSameFolder()
    {
        layOut(QStringLiteral("Inst"));
        package(QStringLiteral("KR8_a.7z"), {{"a.txt", "A"}});
        // A run that is under way holds the folder.
        installer::InstallationLock running(inst_);
        // While this lock is held, the window must report a running installation and quit with 1
        // without starting 7za.
        QVERIFY(running.take());
        testsupport::ScriptedDialogs dialogs;
        install();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(dialogs.messages, QStringList{"Installation already running"});
        QCOMPARE(exitCode_, 1);
        QVERIFY(starts_.isEmpty());
        QVERIFY(QFileInfo::exists(at(QStringLiteral("KR8_a.7z"))));
        QVERIFY(!QFileInfo::exists(at(QStringLiteral("a.txt"))));

        // Once that run has ended, the next one installs and leaves the folder free again.
        running.release();
        // quit_ must be cleared, or the second install would return at once.
        quit_ = false;
        install();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(exitCode_, 0);
        QCOMPARE(readFile(at(QStringLiteral("a.txt"))), QByteArray("A"));
        // Taking the lock again after the run shows the window released it.
        installer::InstallationLock after(inst_);
        QVERIFY(after.take());
    }

    // The package replaces itself with the file of its own name while 7za extracts it: 7za reports
    // success, but what then lies under the package's name was never installed and must not go.
    void packageHoldingItsOwnNameFails()
    {
        layOut(QStringLiteral("Inst"));
        package(QStringLiteral("KR8_a.7z"), {{"a.txt", "A"}});
        package(QStringLiteral("KR8_self.7z"), {{"KR8_self.7z", "a file, no package"}, {"self.txt", "S"}});
        package(QStringLiteral("KR8_z.7z"), {{"z.txt", "Z"}});
        testsupport::ScriptedDialogs dialogs;
        install();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(exitCode_, 1);
        QCOMPARE(dialogs.questions.size(), 1);
        QVERIFY2(dialogs.questions.constFirst().startsWith("Attenzione|" + kErrorText + "\n\n" +
                                                           installer::replacedPackageReason("KR8_self.7z")),
                 qPrintable(dialogs.questions.constFirst()));
        // The file left under the package's name is kept, since it was never installed.
        QCOMPARE(readFile(at(QStringLiteral("KR8_self.7z"))), QByteArray("a file, no package"));
        // The package before it was installed and removed as usual.
        QVERIFY(!QFileInfo::exists(at(QStringLiteral("KR8_a.7z"))));
        QCOMPARE(readFile(at(QStringLiteral("a.txt"))), QByteArray("A"));
        // The packages after it stay for a later run.
        QVERIFY(QFileInfo::exists(at(QStringLiteral("KR8_z.7z"))));
        QVERIFY(!QFileInfo::exists(at(QStringLiteral("z.txt"))));
    }

    // An extractor that writes without end (here 64 MiB, then its verdict): the log and the
    // clipboard keep its beginning and its end, a few megabytes, and the verdict still counts.
    void endlessExtractorOutputIsBounded()
    {
        layOut(QStringLiteral("Inst"), false);
        // A scripted 7za: one line, 64 MiB of "x" without a line end, a line end, then the success
        // line.
        QVERIFY(writeFile(at(QStringLiteral("7za")), "#!/bin/sh\n"
                                                     "echo \"7-Zip start of the output\"\n"
                                                     "head -c 67108864 /dev/zero | tr '\\0' 'x'\n"
                                                     "echo\n"
                                                     "echo \"Everything is Ok\"\n"));
        QVERIFY(QFile::setPermissions(at(QStringLiteral("7za")),
                                      QFile::permissions(at(QStringLiteral("7za"))) | QFileDevice::ExeOwner));
        // Any file under this name is taken for a package, whatever it holds.
        QVERIFY(writeFile(at(QStringLiteral("KR8_a.7z")), "taken for a package"));
        testsupport::ScriptedDialogs dialogs;
        install();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(exitCode_, 0);
        QVERIFY(dialogs.questions.isEmpty());
        const QString log = window_->tutto.text();
        // The log keeps at most kKeptChars of the beginning and of the end; 1000 characters leave
        // room for the command and the note on what was left out.
        const qsizetype bound = 2 * installer::RunLog::kKeptChars + 1000;
        QVERIFY2(log.size() < bound, qPrintable(QString::number(log.size())));
        QVERIFY(log.startsWith(QLatin1Char('"') + at(QStringLiteral("7za")) + QLatin1Char('"')));
        QVERIFY(log.contains(QLatin1String("7-Zip start of the output")));
        QVERIFY(log.contains(QLatin1String("characters left out")));
        // The end of the output is kept exactly, so the success line at its end still counts.
        QVERIFY(log.endsWith(QLatin1String("xxx\nEverything is Ok\n")));
        const QString clipboard = QGuiApplication::clipboard()->text();
        // The clipboard adds the command before the log, hence the extra 1000.
        QVERIFY2(clipboard.size() < bound + 1000, qPrintable(QString::number(clipboard.size())));
        QVERIFY(clipboard.endsWith(QLatin1String("Everything is Ok\n")));
    }

    void moduleListShowsTheNewestLines()
    {
        Install7z window;
        QStringList names;
        for (int i = 1; i <= 25; ++i)
            names << QStringLiteral("KR8_module_%1.7z").arg(i);
        // 25 names, the last in progress, are more lines than CopiaXT1 can show.
        window.CopiaXT1->setText(installer::moduleList(names, 25));
        const QStringList shown = window.CopiaXT1->visibleLines();
        const QFontMetrics metrics = window.CopiaXT1->fontMetrics();
        QCOMPARE(window.CopiaXT1->font().pixelSize(), 14);
        QVERIFY(shown.size() > 1 && shown.size() < 25);
        // n lines take n line spacings less one leading, which must fit within the label's height.
        QVERIFY(shown.size() * metrics.lineSpacing() - metrics.leading() <= window.CopiaXT1->height());
        // The module in progress is the last line, whole; earlier ones scrolled away.
        QCOMPARE(shown.constLast(), QStringLiteral("Installing Module...KR8_module_25.7z"));
        QCOMPARE(shown.at(shown.size() - 2), QStringLiteral("Module...KR8_module_24.7z...INSTALLED"));
    }

    void wordsOfSuccessInThePathDoNotCount()
    {
        // 7za repeats the package's path in its output; here the path holds "is Ok".
        layOut(QStringLiteral("Louis Ok"));
        package(QStringLiteral("KR8_a.7z"), {{"a.txt", "A"}});
        QVERIFY(archives::makeCorrupt(at(QStringLiteral("KR8_b.7z"))));
        testsupport::ScriptedDialogs dialogs;
        install();
        if (QTest::currentTestFailed())
            return;
        // The damaged b must still count as a failure even though its path, in 7za's output, holds
        // "is Ok".
        QCOMPARE(exitCode_, 1);
        QCOMPARE(dialogs.questions.size(), 1);
        QVERIFY(!QFileInfo::exists(at(QStringLiteral("KR8_a.7z"))));
        QVERIFY(QFileInfo::exists(at(QStringLiteral("KR8_b.7z"))));
    }

    void shellCharactersInFolderName()
    {
        // A folder name full of characters a shell would act on: quotes, $( ), backticks, &, ; and
        // '.
        layOut(QStringLiteral("Print \"Tools\" $(touch PWNED) `touch BT` & Co; 'x'"));
        package(QStringLiteral("KR8_Mod.7z"), {{"Sub Dir/File.TXT", "content"}});
        testsupport::ScriptedDialogs dialogs;
        install();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(exitCode_, 0);
        QVERIFY(dialogs.questions.isEmpty());
        QCOMPARE(readFile(at(QStringLiteral("Sub Dir/File.TXT"))), QByteArray("content"));
        QVERIFY(!QFileInfo::exists(at(QStringLiteral("KR8_Mod.7z"))));
        // Case is kept on this case-sensitive volume, and the log shows the real names.
        QVERIFY(window_->tutto.text().contains(
            QStringLiteral("Print \"Tools\" $(touch PWNED) `touch BT` & Co; 'x'/KR8_Mod.7z")));
        // PWNED or BT in the current folder, the test's folder or the installation would mean a
        // command from the folder name had run.
        for (const QString &folder : {QDir::currentPath(), root_->path(), inst_})
            for (const QString &name : {QStringLiteral("PWNED"), QStringLiteral("BT")})
                QVERIFY2(!QFileInfo::exists(QDir(folder).filePath(name)), qPrintable(folder + "/" + name));
    }
};

// A full application, since the window and the clipboard need a GUI.
QTEST_MAIN(TestInstall7z)
#include "tst_install7z.moc"
