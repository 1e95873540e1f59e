#pragma once
// The extractor's command for one package, the run log and the success test.

#include <QString>
#include <QStringList>

namespace installer {

struct ExtractorCommand {
    QString program;          // the 7za file
    QStringList arguments;    // handed to the program as they are; no shell sees them
    QString workingDirectory; // where the program starts: the output folder
    QString text;             // the command in its textual form, for the log and the clipboard
};

// 7za x <package> -o<folder> -aoa: extract with full paths into the folder, overwriting files.
// Each path is given in its command-line form (pathEXT). That is the text; what runs differs in two
// ways, because 7za reads wildcards where the text has paths. A "*" in the output folder stands for
// the package's name to 7za, so it starts in the output folder and extracts into "."; and "*" and
// "?" in the package's path would match other archives, which -spd turns off.
ExtractorCommand extractorCommand(const QString &sevenZa, const QString &package, const QString &outputFolder);

// How an extractor process ended.
struct ExtractorEnd {
    bool exitedNormally = false; // false when it crashed or could not be started
    int exitCode = -1;
};

// An extraction succeeded when the extractor ended normally with code 0 and the output of this
// run says "is Ok" (any letter case). The words alone are not enough: the output repeats the
// package's path, and a path like "/Users/Louis Ok/..." must not make a failure look like success.
bool extractionSucceeded(const QString &runOutput, const ExtractorEnd &end);

// Why an extraction failed, in the extractor's own words, for the error dialog: its error lines
// ("ERROR: ...", "Open ERROR: ...") and the lines of its error blocks ("ERRORS:", "System ERROR:"),
// without those marks, each once; at most four lines, a long one shortened in its middle. When the
// output names no error: why the extractor did not start (`startError`, the system's words), or its
// exit code. Empty after a success.
QString extractorErrorSummary(const QString &runOutput, const ExtractorEnd &end, const QString &startError = {});

// The error dialog's text: the message, and beneath it the reason when there is one.
QString failureText(const QString &message, const QString &reason);

// tutto: every command line followed by CR LF CR LF, and all output of the extractor as it comes.
// It remembers where the current extraction's output begins, so the success test reads this run
// and nothing of an earlier one.
//
// The log is bounded: it keeps the first kKeptChars characters ever written and the last
// kKeptChars, with a line in between that says how many were left out. An extractor that writes
// without end costs the same few megabytes as one that writes a page; the start (the first command)
// and the end (this run's verdict and errors) are what matter.
class RunLog {
public:
    static constexpr qsizetype kKeptChars = 1024 * 1024;

    // A new package: the command line goes into the log and this run's output starts after it.
    void beginCommand(const QString &commandText);
    // The same command run again: its output starts here, the command is not written again.
    void beginRetry();
    void appendOutput(const QString &output);

    // The log as kept (at most twice kKeptChars characters and the line that marks the gap).
    QString text() const;
    // This run's output as kept, with the same mark where characters were left out.
    QString currentRunOutput() const;
    // Whether anything this run wrote said "is Ok" (any letter case), also in what was left out.
    bool currentRunSaysOk() const { return runSaysOk_; }
    // How many characters were written in all, and how many of them are left out.
    qsizetype written() const { return written_; }
    qsizetype leftOut() const;

private:
    void append(const QString &text);
    QString shownTail() const;
    QString gapLine(qsizetype count) const;

    QString head_;           // the first characters ever written, up to kKeptChars
    QString tail_;           // the latest characters after the head; trimmed to kKeptChars now and then
    qsizetype written_ = 0;  // characters written in all
    qsizetype runStart_ = 0; // where this run's output starts, counted in written characters
    bool runSaysOk_ = false;
    QString runLastChars_; // the end of this run's output so far, for "is Ok" split between pieces
};

// The success test on the log's current run, "is Ok" looked for in all it wrote.
bool extractionSucceeded(const RunLog &log, const ExtractorEnd &end);

} // namespace installer
