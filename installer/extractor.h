#pragma once
// The extractor's command for one package, the run log and the success test.

#include <QString>
#include <QStringList>

namespace installer {

struct ExtractorCommand {
    QString program;       // the 7za file
    QStringList arguments; // handed to the program as they are; no shell sees them
    QString text;          // the same command in its textual form, for the log and the clipboard
};

// 7za x <package> -o<folder> -aoa: extract with full paths into the folder, overwriting files.
// Each path is given in its command-line form (pathEXT).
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
class RunLog {
public:
    // A new package: the command line goes into the log and this run's output starts after it.
    void beginCommand(const QString &commandText);
    // The same command run again: its output starts here, the command is not written again.
    void beginRetry();
    void appendOutput(const QString &output);

    const QString &text() const { return text_; }
    QString currentRunOutput() const;

private:
    QString text_;
    qsizetype runStart_ = 0;
};

} // namespace installer
