// The rules of the installation run: command-line paths, the package scan, the extractor command,
// the success test on this run's output, the progress texts and the animation.

#include "animation.h"
#include "archives.h"
#include "extractor.h"
#include "folderstates.h"
#include "installationlock.h"
#include "packagescan.h"
#include "pathext.h"
#include "platform.h"
#include "progress.h"
#include "progressbar.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace installer;

// Qt Test suite for the installer's rules; each private slot is a test, and each slot ending in
// _data supplies the rows that the slot of the same name without it reads with QFETCH.
class TestInstallerLogic : public QObject {
    Q_OBJECT

private slots:
    void pathForm_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("caseIgnoredBelow"); // names below this folder ignore case
        QTest::addColumn<QString>("expected");
        // An empty caseIgnoredBelow means the root: every absolute path starts with "/", so the
        // predicate holds for every item and the whole path comes back in lower case.
        QTest::newRow("whole system ignores case") << "/Applications/Print Tools/KR8_dm.7z"
                                                   << ""
                                                   << "/applications/print tools/kr8_dm.7z";
        // "-" makes the predicate false for every item, so lowerCaseNames returns the path
        // unchanged.
        QTest::newRow("case-sensitive volume keeps case") << "/Applications/Print Tools/KR8_dm.7z"
                                                          << "-"
                                                          << "/Applications/Print Tools/KR8_dm.7z";
        // Only items whose path starts with the mount folder plus "/" ignore case, so the mount
        // folder keeps its case while "Inst" and the package name below it become "inst" and
        // "kr8_dm.7z".
        QTest::newRow("stick mounted under a case-sensitive system") << "/media/Ann/USBSTICK/Inst/KR8_dm.7z"
                                                                     << "/media/Ann/USBSTICK"
                                                                     << "/media/Ann/USBSTICK/inst/kr8_dm.7z";
        // Quotes and backslashes come back unescaped; lowerCaseNames only changes letter case and
        // never quotes for a shell.
        QTest::newRow("quotes and backslashes survive") << "/opt/My \"Q\" a\\b/x.7z"
                                                        << "-"
                                                        << "/opt/My \"Q\" a\\b/x.7z";
        // With every item ignoring case, only the letters are lowered; "$(", backquotes and "&"
        // are kept as they are.
        QTest::newRow("shell characters survive") << "/opt/$(X) `y` & Z"
                                                  << ""
                                                  << "/opt/$(x) `y` & z";
    }
    void pathForm()
    {
        QFETCH(QString, path);
        QFETCH(QString, caseIgnoredBelow);
        QFETCH(QString, expected);
        // The predicate is called with a path to an item, and "-" is the sentinel for "nothing
        // ignores case".
        const auto caseIgnored = [&caseIgnoredBelow](const QString &item) {
            return caseIgnoredBelow != QLatin1String("-") && item.startsWith(caseIgnoredBelow + QLatin1Char('/'));
        };
        QCOMPARE(platform::lowerCaseNames(path, caseIgnored), expected);
    }

    // pathEXT gives the path of an item that exists, in the form the file system reports.
    void pathOfRealItems()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Mixed Case.7z"));
        QVERIFY(testsupport::writeFile(file, "x"));
        // The test machine's temporary folder is on a case-sensitive volume.
        QCOMPARE(pathEXT(file), file);
        // A "/./" step is resolved, so two spellings of one file give the same path.
        QCOMPARE(pathEXT(dir.path() + QStringLiteral("/./Mixed Case.7z")), file);
        // A missing item gives an empty string rather than the path it was asked about.
        QCOMPARE(pathEXT(dir.filePath(QStringLiteral("missing.7z"))), QString());
    }

    void scan_data()
    {
        QTest::addColumn<QString>("folderName");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QStringList>("expected");
        // Expected names are in case-insensitive order (Suite.7Z after pack, before x), and ".7z"
        // is matched in any case and not only at the end of a name; "ab.7z" and "a.7z" are still
        // left out while "abc.7z" is kept, so these rows fix exactly which names count.
        QTest::newRow("names and extensions")
            << "Inst"
            << QStringList{"ab.7z", "abc.7z", "Suite.7Z", "pack.7z.part", "x.7zip", "readme.txt", "7za", "a.7z"}
            << QStringList{} << QStringList{"abc.7z", "pack.7z.part", "Suite.7Z", "x.7zip"};
        // Directory entries never count, even with a .7z name, and neither does a .app bundle.
        QTest::newRow("folders and bundles are never packages")
            << "Inst" << QStringList{"KR8_dm.7z"} << QStringList{"modules.7z", "Tool.7z.app", "install_zr.app"}
            << QStringList{"KR8_dm.7z"};
        // Only the entry's own name counts, not the folders above it.
        QTest::newRow("installation folder path holding .7z")
            << "Backup.7z-old" << QStringList{"readme.txt", "a.txt", "KR8_dm.7z", "7za", "language.sqlite"}
            << QStringList{"main_inf"} << QStringList{"KR8_dm.7z"};
        // Names beginning with "." are never packages, whether "._" resource files or other hidden
        // files.
        QTest::newRow("hidden names are never packages")
            << "Inst" << QStringList{"._KR8_dm.7z", ".KR8_hidden.7z", "._KR8_dm.ver", "KR8_dm.7z"} << QStringList{}
            << QStringList{"KR8_dm.7z"};
        // With no matching name the scan gives an empty list rather than failing.
        QTest::newRow("nothing") << "Inst" << QStringList{"readme.txt"} << QStringList{"main_inf"} << QStringList{};
    }
    void scan()
    {
        QFETCH(QString, folderName);
        QFETCH(QStringList, files);
        QFETCH(QStringList, folders);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        // The installation folder is made inside the temporary folder so that its own name, as in
        // the Backup.7z-old row, is part of every path the scan sees.
        const QDir folder(dir.filePath(folderName));
        QVERIFY(QDir().mkpath(folder.path()));
        for (const QString &name : files)
            QVERIFY(testsupport::writeFile(folder.filePath(name), "x"));
        for (const QString &name : folders)
            QVERIFY(folder.mkpath(name + QStringLiteral("/Contents")));

        const QList<Package> packages = scanPackages(folder.path());
        QStringList names;
        for (const Package &package : packages) {
            names << package.name;
            // Each package's absolutePath is the folder's path joined with the package's name, and
            // commandLinePath is pathEXT of that path, so both forms come from one scan.
            QCOMPARE(package.absolutePath, folder.absoluteFilePath(package.name));
            QCOMPARE(package.commandLinePath, pathEXT(package.absolutePath));
        }
        // Comparing whole lists checks order as well as contents.
        QCOMPARE(names, expected);
    }

    // Symbolic links are judged by their target: a .7z link to a folder is left out, a .7z link to
    // a file is kept.
    void linksAreJudgedByWhatTheyNameScan()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("elsewhere/folder")));
        QVERIFY(testsupport::writeFile(dir.filePath(QStringLiteral("elsewhere/real.bin")), "x"));
        QVERIFY(
            QFile::link(dir.filePath(QStringLiteral("elsewhere/folder")), dir.filePath(QStringLiteral("dirlink.7z"))));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("elsewhere/real.bin")),
                            dir.filePath(QStringLiteral("filelink.7z"))));
        const QList<Package> packages = scanPackages(dir.path());
        QCOMPARE(packages.size(), 1);
        QCOMPARE(packages.first().name, QStringLiteral("filelink.7z"));
    }

    // 1200 files check that the scan has no smaller limit on how many entries it returns.
    void manyPackagesAllFound()
    {
        QTemporaryDir dir;
        for (int i = 0; i < 1200; ++i)
            QVERIFY(
                testsupport::writeFile(dir.filePath(QStringLiteral("mod%1.7z").arg(i, 4, 10, QLatin1Char('0'))), ""));
        const QList<Package> packages = scanPackages(dir.path());
        QCOMPARE(packages.size(), 1200);
        QCOMPARE(packages.first().name, QStringLiteral("mod0000.7z"));
        QCOMPARE(packages.last().name, QStringLiteral("mod1199.7z"));
    }

    void extractorCommandLine()
    {
        // The arguments are the extractor's path, the package's path and the output folder, in
        // that order.
        const ExtractorCommand command = extractorCommand(QStringLiteral("/applications/print tools/7za"),
                                                          QStringLiteral("/applications/print tools/kr8_dm.7z"),
                                                          QStringLiteral("/applications/print tools"));
        // The display text quotes each path and joins the output folder directly to -o; -aoa makes
        // 7-Zip overwrite files that already exist without asking.
        QCOMPARE(command.text,
                 QStringLiteral("\"/applications/print tools/7za\" x \"/applications/print tools/kr8_dm.7z\""
                                " -o\"/applications/print tools\" -aoa"));
        QCOMPARE(command.program, QStringLiteral("/applications/print tools/7za"));
        // 7za runs in the output folder and reads no wildcards in the package's path.
        QCOMPARE(command.arguments, (QStringList{"x", "-spd", "/applications/print tools/kr8_dm.7z", "-o.", "-aoa"}));
        // The working directory is the output folder, so "-o." extracts into it.
        QCOMPARE(command.workingDirectory, QStringLiteral("/applications/print tools"));
    }

    void successTest_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("exitedNormally");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("succeeded");
        // Success needs all three: a normal exit, exit code 0, and the phrase "everything is ok"
        // in any letter case somewhere in the output.
        QTest::newRow("7za's own words") << "Extracting archive: a.7z\n\nEverything is Ok\n" << true << 0 << true;
        QTest::newRow("upper case") << "EVERYTHING IS OK" << true << 0 << true;
        QTest::newRow("lower case") << "everything is ok" << true << 0 << true;
        // Exit code 0 alone is not enough; without the phrase the run counts as failed.
        QTest::newRow("no such words") << "ERROR: a.7z\nCan't open as archive: 1" << true << 0 << false;
        QTest::newRow("empty output") << "" << true << 0 << false;
        // Output that holds pieces of the phrase but not the phrase itself fails, and exit code 2
        // fails on its own as well.
        QTest::newRow("words from a path, extractor failed")
            << "Extracting archive: /Users/Louis Ok/a.7z\nERROR: a.7z" << true << 2 << false;
        // The phrase does not help when the process did not exit normally.
        QTest::newRow("crashed after the words") << "Everything is Ok" << false << 0 << false;
        // A process that never started gives no output and exit code -1.
        QTest::newRow("never started") << "" << false << -1 << false;
    }
    void successTest()
    {
        QFETCH(QString, output);
        QFETCH(bool, exitedNormally);
        QFETCH(int, exitCode);
        QFETCH(bool, succeeded);
        QCOMPARE(extractionSucceeded(output, ExtractorEnd{exitedNormally, exitCode}), succeeded);
    }

    void failureReason_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("startError");
        QTest::addColumn<QString>("reason");
        // The banner and counting lines are printed by 7za on every run; none of them ever appear
        // in a reason.
        const QString banner = QStringLiteral("\n7-Zip (a) [64] 16.02 : Copyright (c) 1999-2016 Igor Pavlov\n\n"
                                              "Scanning the drive for archives:\n1 file, 100 bytes (1 KiB)\n\n"
                                              "Extracting archive: /inst/kr8_b.7z\n");
        // 7za's words for the failures a user meets, as it writes them (errors on its error channel).
        QTest::newRow("damaged package")
            << banner + "ERROR: /inst/kr8_b.7z\n/inst/kr8_b.7z\nOpen ERROR: Cannot open the file as [7z] archive\n\n\n"
                        "ERRORS:\nUnexpected end of archive\n\nCan't open as archive: 1\nFiles: 0\n"
            << 2 << ""
            << "/inst/kr8_b.7z\nCannot open the file as [7z] archive\nUnexpected end of archive";
        // A single "ERROR: " line becomes the reason with its label removed.
        QTest::newRow("read-only folder")
            << banner + "ERROR: Cannot open output file : errno=13 : Permission denied : /inst/a.txt\n"
                        "\nSub items Errors: 1\n\nArchives with Errors: 1\n"
            << 2 << ""
            << "Cannot open output file : errno=13 : Permission denied : /inst/a.txt";
        // The text on the line after "System ERROR:" becomes the reason; the banner, "Path =" and
        // "Type =" lines are dropped.
        QTest::newRow("full disk") << banner + "--\nPath = /inst/kr8_b.7z\nType = 7z\n\n\nSystem ERROR:\n"
                                               "errno=28 : No space left on device\n"
                                   << 2 << ""
                                   << "errno=28 : No space left on device";
        // Lines ending in CR LF give the same reason as LF lines, with no stray carriage return.
        QTest::newRow("CR LF line ends") << "ERRORS:\r\nIs not archive\r\n"
                                         << 2 << ""
                                         << "Is not archive";
        // The repeated /inst/a line is kept once; after four distinct lines the rest is replaced
        // by a single "…" line.
        QTest::newRow("many files, shortened to four lines")
            << "ERROR: Cannot open output file : errno=1 : Operation not permitted : /inst/a\n"
               "ERROR: Cannot open output file : errno=1 : Operation not permitted : /inst/b\n"
               "ERROR: Cannot open output file : errno=1 : Operation not permitted : /inst/a\n"
               "ERROR: Cannot open output file : errno=1 : Operation not permitted : /inst/c\n"
               "ERROR: Cannot open output file : errno=1 : Operation not permitted : /inst/d\n"
               "ERROR: Cannot open output file : errno=1 : Operation not permitted : /inst/e\n"
            << 2 << ""
            << "Cannot open output file : errno=1 : Operation not permitted : /inst/a\n"
               "Cannot open output file : errno=1 : Operation not permitted : /inst/b\n"
               "Cannot open output file : errno=1 : Operation not permitted : /inst/c\n"
               "Cannot open output file : errno=1 : Operation not permitted : /inst/d\n\u2026";
        // The 200-character line becomes 120 characters: the first 59, "…", then the last 60.
        QTest::newRow("a long line is shortened in its middle")
            << "ERROR: " + QString(100, QLatin1Char('a')) + QString(100, QLatin1Char('b')) << 2 << ""
            << QString(59, QLatin1Char('a')) + QStringLiteral("\u2026") + QString(60, QLatin1Char('b'));
        // Without a start the reason is "7za could not be started: " followed by the process's
        // start error.
        QTest::newRow("never started") << "" << -1 << "execvp: Permission denied"
                                       << "7za could not be started: execvp: Permission denied";
        // Without any error lines the reason falls back to the exit code.
        QTest::newRow("no words of its own") << "" << 7 << ""
                                             << "7za ended with code 7";
        // A successful run gives an empty reason.
        QTest::newRow("success") << banner + "Everything is Ok\n"
                                 << 0 << ""
                                 << "";
    }
    void failureReason()
    {
        QFETCH(QString, output);
        QFETCH(int, exitCode);
        QFETCH(QString, startError);
        QFETCH(QString, reason);
        // A negative exit code in a row stands for a process that did not exit normally, matching
        // the "never started" row.
        const ExtractorEnd end{exitCode >= 0, exitCode};
        QCOMPARE(extractorErrorSummary(output, end, startError), reason);
        const QString message = QStringLiteral("There was an error during installation");
        // failureText adds the reason after a blank line, or gives the message alone when the
        // reason is empty.
        QCOMPARE(failureText(message, reason), reason.isEmpty() ? message : message + "\n\n" + reason);
    }

    void oneInstallationRunPerFolder()
    {
        QTemporaryDir dir;
        // Two locks on one folder stand for two installation runs aiming at the same place.
        InstallationLock first(dir.path());
        InstallationLock second(dir.path());
        QVERIFY(first.take());
        // While the first lock is held, the second cannot be taken.
        QVERIFY(!second.take());
        QCOMPARE(alreadyRunningMessage(), QStringLiteral("Installation already running"));
        first.release();
        // Release makes the lock available again to another holder in the same process.
        QVERIFY(second.take());
        second.release();

        // Where no lock can be made at all, nothing else can install either: the run goes on and
        // the extractor says why it cannot write.
        testsupport::UnwritableFolder unwritable(dir.path());
        // Systems where the folder stays writable skip the rest of the test instead of failing it.
        if (!unwritable.ok())
            QSKIP("this system cannot make a folder unwritable");
        InstallationLock third(dir.path());
        // take() reports success here even though no lock could be made, so an unwritable folder
        // never blocks a run.
        QVERIFY(third.take());
    }

    void runLogKeepsEachRunApart()
    {
        // RunLog keeps the whole text of all commands together with the output of the current run
        // alone.
        RunLog tutto;
        tutto.beginCommand(QStringLiteral("cmd one"));
        tutto.appendOutput(QStringLiteral("part "));
        tutto.appendOutput(QStringLiteral("Everything is Ok\n"));
        // Appended pieces are joined with no separator.
        QCOMPARE(tutto.currentRunOutput(), QStringLiteral("part Everything is Ok\n"));

        // The next package's output alone decides; the earlier "is Ok" never counts for it.
        tutto.beginCommand(QStringLiteral("cmd two"));
        QCOMPARE(tutto.currentRunOutput(), QString());
        // An empty run with exit code 0 still fails, because the phrase is missing.
        QVERIFY(!extractionSucceeded(tutto.currentRunOutput(), ExtractorEnd{true, 0}));
        tutto.appendOutput(QStringLiteral("ERROR"));
        QCOMPARE(tutto.currentRunOutput(), QStringLiteral("ERROR"));

        // A retry starts a new run without writing the command again.
        tutto.beginRetry();
        tutto.appendOutput(QStringLiteral("Everything is Ok"));
        QCOMPARE(tutto.currentRunOutput(), QStringLiteral("Everything is Ok"));
        // Each command is written followed by CR LF CR LF; run output follows with no separator,
        // and the next command comes right after it.
        QCOMPARE(tutto.text(),
                 QStringLiteral("cmd one\r\n\r\npart Everything is Ok\ncmd two\r\n\r\nERROREverything is Ok"));
    }

    // 7za's output without end: the log keeps the first and the last kKeptChars characters.
    void runLogIsBounded()
    {
        // Kept equal to RunLog::kKeptChars by hand, since the test checks that the log keeps the
        // first and last kept characters.
        const qsizetype kept = 1024 * 1024; // RunLog::kKeptChars
        RunLog tutto;
        tutto.beginCommand(QStringLiteral("cmd one"));
        const QString piece(64 * 1024, QLatin1Char('x'));
        tutto.appendOutput(QStringLiteral("first words"));
        // 200 pieces of 64 Ki characters are 12.5 Mi characters, far more than twice the kept
        // amount.
        for (int i = 0; i < 200; ++i) // 12.5 Mi characters
            tutto.appendOutput(piece);
        tutto.appendOutput(QStringLiteral("last words"));

        const QString text = tutto.text();
        // The 100 characters of room allow for the command line and the gap marker around the two
        // kept ends.
        QVERIFY2(text.size() <= 2 * kept + 100, qPrintable(QString::number(text.size())));
        QVERIFY(text.startsWith(QStringLiteral("cmd one\r\n\r\nfirst words")));
        QVERIFY(text.endsWith(QStringLiteral("xlast words")));
        const QString run = tutto.currentRunOutput();
        QVERIFY2(run.size() <= 2 * kept + 100, qPrintable(QString::number(run.size())));
        QVERIFY(run.startsWith(QStringLiteral("first words")));
        // The current run is cut the same way, keeping its own beginning and end.
        QVERIFY(run.endsWith(QStringLiteral("xlast words")));

        // The next run's output is there whole, after the gap.
        tutto.beginCommand(QStringLiteral("cmd two"));
        tutto.appendOutput(QStringLiteral("ERROR: disk full"));
        QCOMPARE(tutto.currentRunOutput(), QStringLiteral("ERROR: disk full"));
        // New text joins the kept end directly, so the tail of the earlier run runs straight into
        // the next command.
        QVERIFY(tutto.text().endsWith(QStringLiteral("xlast wordscmd two\r\n\r\nERROR: disk full")));
        QVERIFY(tutto.text().size() <= 2 * kept + 100);
    }

    void runLogCountsWhatItLeavesOut()
    {
        RunLog tutto;
        tutto.beginCommand(QStringLiteral("cmd"));
        // The verdict split between two pieces, in the middle of what is left out.
        tutto.appendOutput(QString(2 * RunLog::kKeptChars, QLatin1Char('y')));
        tutto.appendOutput(QStringLiteral("Everything is "));
        // The phrase is split between two appends; currentRunSaysOk must still find it across
        // them.
        tutto.appendOutput(QStringLiteral("Ok\n"));
        // 3 × kKeptChars characters after the phrase push it out of the kept end as well.
        tutto.appendOutput(QString(3 * RunLog::kKeptChars, QLatin1Char('y')));
        QVERIFY(!tutto.currentRunOutput().contains(QLatin1String("is Ok")));
        QVERIFY(tutto.currentRunSaysOk());
        // The overload that takes the RunLog uses the verdict found while output was appended, not
        // the shortened text; the exit code is still checked.
        QVERIFY(extractionSucceeded(tutto, ExtractorEnd{true, 0}));
        QVERIFY(!extractionSucceeded(tutto, ExtractorEnd{true, 2}));
        // 7 is "cmd\r\n\r\n", 17 is "Everything is " (14) plus "Ok\n" (3), and the filler is 2 + 3
        // kKeptChars.
        QCOMPARE(tutto.written(), 7 + 17 + 5 * RunLog::kKeptChars); // "cmd\r\n\r\n", the verdict, the rest
        // Everything but the first and last kKeptChars characters written is left out, and the gap
        // marker is not counted in written().
        QCOMPARE(tutto.leftOut(), tutto.written() - 2 * RunLog::kKeptChars);
        // The marker names how many characters were left out, so the log shows how large the gap
        // is.
        QVERIFY(tutto.text().contains(QStringLiteral("[... %1 characters left out ...]").arg(tutto.leftOut())));

        // A retry starts without the verdict of the run before.
        tutto.beginRetry();
        QVERIFY(!tutto.currentRunSaysOk());
        tutto.appendOutput(QStringLiteral("ERROR: no"));
        QVERIFY(!extractionSucceeded(tutto, ExtractorEnd{true, 0}));
        QCOMPARE(tutto.currentRunOutput(), QStringLiteral("ERROR: no"));
    }

    // Indexes are 1-based: moduleList(names, j) marks the first j - 1 names INSTALLED and the j-th
    // as installing, each line ending in CR LF.
    void progressTexts()
    {
        const QStringList names{"KR8_dm.7z", "KR8_hot.7z", "Suite.7Z"};
        QCOMPARE(moduleList(names, 1), QStringLiteral("Installing Module...KR8_dm.7z\r\n"));
        QCOMPARE(moduleList(names, 3), QStringLiteral("Module...KR8_dm.7z...INSTALLED\r\n"
                                                      "Module...KR8_hot.7z...INSTALLED\r\n"
                                                      "Installing Module...Suite.7Z\r\n"));
        QCOMPARE(progressTitle(2, 5), QStringLiteral("Installing Module...2/5"));
        // Neither number is padded; 12 of 1200 shows as "12/1200".
        QCOMPARE(progressTitle(12, 1200), QStringLiteral("Installing Module...12/1200"));
        QCOMPARE(statusLine(3), QStringLiteral("Decompress file n. 3..."));
    }

    void moduleListGrowsLineByLine()
    {
        // Two packages of one name, and a name that holds the text of a line.
        const QStringList names{"KR8_dm.7z", "KR8_dm.7z", "Installing Module...x.7z", "Suite.7Z"};
        // Starting from empty text, each step must give exactly what moduleList builds from
        // scratch.
        QString text;
        for (int j = 1; j <= names.size(); ++j) {
            // Two lines that look the same and a name holding "Installing Module..." must not
            // confuse the step that turns the last line into an INSTALLED line.
            advanceModuleList(text, names, j);
            QCOMPARE(text, moduleList(names, j));
        }
        // A list that is not the one of the package before is made anew.
        text = QStringLiteral("something else\r\n");
        // Text that is not the list for package 2 is dropped and replaced by the full list for
        // package 3.
        advanceModuleList(text, names, 3);
        QCOMPARE(text, moduleList(names, 3));
    }

    void barWidth_data()
    {
        QTest::addColumn<int>("j");
        QTest::addColumn<int>("n");
        QTest::addColumn<double>("width");
        // The filled width is the bar's width times j / n: 421 × 1 / 3 for the first of three.
        QTest::newRow("1/3") << 1 << 3 << 421.0 / 3;
        QTest::newRow("2/3") << 2 << 3 << 842.0 / 3;
        QTest::newRow("3/3") << 3 << 3 << 421.0;
        QTest::newRow("1/1") << 1 << 1 << 421.0;
        // With zero packages the width is 0 instead of a division by zero.
        QTest::newRow("none") << 0 << 0 << 0.0;
    }
    void barWidth()
    {
        QFETCH(int, j);
        QFETCH(int, n);
        QFETCH(double, width);
        QCOMPARE(::progressFilledWidth(421, j, n), width);
    }

    void percentageStep_data()
    {
        QTest::addColumn<double>("before");
        QTest::addColumn<double>("after");
        // Below 50 a tick adds 1, from 50 to below 60 it adds 0.5, from 60 to below 70 it adds
        // 0.2, and from 70 it adds 0.1.
        QTest::newRow("start") << 0.0 << 1.0;
        QTest::newRow("below 50") << 48.0 << 49.0;
        // The band tests run in turn on the updated value: 49 + 1 = 50, which then passes the 50
        // test and gets 0.5 more, giving 50.5.
        QTest::newRow("49 passes two tests") << 49.0 << 50.5;
        QTest::newRow("50 to 60") << 55.0 << 55.5;
        // 59.5 + 0.5 = 60, then + 0.2 = 60.2; likewise 69.9 + 0.2 = 70.1, then + 0.1 = 70.2.
        QTest::newRow("59.5 passes two tests") << 59.5 << 60.2;
        QTest::newRow("60 to 70") << 65.0 << 65.2;
        QTest::newRow("69.9 passes two tests") << 69.9 << 70.2;
        QTest::newRow("70 and above") << 80.0 << 80.1;
        // 98.95 + 0.1 = 99.05, which is held down to 99.
        QTest::newRow("capped") << 98.95 << 99.0;
        QTest::newRow("stays at 99") << 99.0 << 99.0;
    }
    void percentageStep()
    {
        QFETCH(double, before);
        QFETCH(double, after);
        // Compared with a tolerance because sums of steps such as 0.2 are not exact in binary
        // floating point.
        QVERIFY2(qAbs(nextPercentage(before) - after) < 1e-9, qPrintable(QString::number(nextPercentage(before))));
    }

    void percentageClimbsToNinetyNine()
    {
        // 150 ms a tick: about 7.5 s to 50, 3 s more to 60, 7.5 s more to 70 and 43.5 s more to 99.
        double p = 0;
        int ticks = 0;
        QList<int> reached; // ticks at which 50, 60, 70 and 99 were first reached
        const QList<double> marks{50, 60, 70, 99};
        // 2000 ticks is far past tick 408, where 99 is reached, so the loop also checks that the
        // value stays at 99.
        while (ticks < 2000) {
            const double next = nextPercentage(p);
            QVERIFY(next >= p);
            QVERIFY(next <= 99);
            p = next;
            ++ticks;
            // An inner loop, so one tick that passes more than one mark records each of them.
            while (reached.size() < marks.size() && p >= marks.at(reached.size()))
                reached << ticks;
        }
        // The exact comparison relies on the cap giving 99 exactly.
        QCOMPARE(p, 99.0);
        // A tick can pass two tests, so each mark is reached a tick or two early.
        QCOMPARE(reached, (QList<int>{50, 69, 118, 408}));
    }

    void percentageText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0%";
        // Halves round up: 50.5 gives 51 and 2.5 gives 3, not the even neighbour.
        QTest::newRow("half rounds up") << 50.5 << "51%";
        QTest::newRow("another half") << 2.5 << "3%";
        QTest::newRow("below half") << 60.2 << "60%";
        QTest::newRow("above half") << 70.7 << "71%";
        // The cap shows as "99%", so the text never reads 100% before the work ends.
        QTest::newRow("cap") << 99.0 << "99%";
    }
    void percentageText()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(installer::percentageText(value), text);
    }

    void frames()
    {
        // Frames run from 1 to 16 and wrap to 1; 0 is a start value that leads into frame 1.
        QCOMPARE(nextFrame(0), 1);
        QCOMPARE(nextFrame(1), 2);
        QCOMPARE(nextFrame(15), 16);
        QCOMPARE(nextFrame(16), 1);
        // Frame numbers are padded to two digits in the file name.
        QCOMPARE(frameFileName(1), QStringLiteral("load01.png"));
        QCOMPARE(frameFileName(9), QStringLiteral("load09.png"));
        QCOMPARE(frameFileName(16), QStringLiteral("load16.png"));
    }
};

// QTEST_GUILESS_MAIN builds main on a QCoreApplication, so the tests run without a display; the
// .moc include is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestInstallerLogic)
#include "tst_installerlogic.moc"
