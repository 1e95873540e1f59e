/*
 * Builds the 7za extraction command, decides whether a run succeeded and turns failed output into
 * a short reason for the user. Success needs a normal exit, code 0 and "is Ok" in any letter case
 * somewhere in the run's output. RunLog keeps the log of every command in bounded memory: a head
 * of the first kKeptChars characters, a tail of the latest ones and a count of those in between.
 * beginCommand or beginRetry marks where the current run starts, so currentRunOutput and
 * currentRunSaysOk cover only that run.
 */
#include "extractor.h"

namespace installer {

namespace {

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

const QLatin1String kSuccessWords("is Ok");
constexpr int kReasonLines = 4;
constexpr int kReasonWidth = 120;

// "ERRORS:" or "System ERROR:" alone on a line: the lines up to the next blank one say what.
bool opensErrorBlock(const QString &line)
{
    return line == QLatin1String("ERROR:") || line == QLatin1String("ERRORS:") ||
           line.endsWith(QLatin1String(" ERROR:")) || line.endsWith(QLatin1String(" ERRORS:"));
}

QString shortened(const QString &line)
{
    if (line.size() <= kReasonWidth)
        return line;
    // For a 300-character line half is 59, so 59 leading characters, one ellipsis and the last 60
    // make 120.
    const int half = (kReasonWidth - 1) / 2;
    return line.left(half) + QChar(0x2026) + line.right(kReasonWidth - 1 - half);
}

} // namespace

// The process runs inside outputFolder with "-o." and gets no quoting, while text spells the
// folder out, quoted, only for the log.
ExtractorCommand extractorCommand(const QString &sevenZa, const QString &package, const QString &outputFolder)
{
    ExtractorCommand command;
    command.program = sevenZa;
    command.arguments = QStringList{QStringLiteral("x"), QStringLiteral("-spd"), package, QStringLiteral("-o."),
                                    QStringLiteral("-aoa")};
    command.workingDirectory = outputFolder;
    command.text = quoted(sevenZa) + QStringLiteral(" x ") + quoted(package) + QStringLiteral(" -o") +
                   quoted(outputFolder) + QStringLiteral(" -aoa");
    return command;
}

bool extractionSucceeded(const QString &runOutput, const ExtractorEnd &end)
{
    return end.exitedNormally && end.exitCode == 0 && runOutput.contains(kSuccessWords, Qt::CaseInsensitive);
}

bool extractionSucceeded(const RunLog &log, const ExtractorEnd &end)
{
    return end.exitedNormally && end.exitCode == 0 && log.currentRunSaysOk();
}

QString extractorErrorSummary(const QString &runOutput, const ExtractorEnd &end, const QString &startError)
{
    // A run that succeeded gives an empty summary even when its output holds error lines.
    if (extractionSucceeded(runOutput, end))
        return QString();
    const QLatin1String mark("ERROR: ");
    QStringList reasons;
    bool inBlock = false;
    QString output = runOutput;
    // Windows line ends and lone carriage returns both become newlines first, so a line ended by a
    // carriage return alone still splits off.
    output.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    output.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString &raw : output.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        QString reason;
        // A blank line closes an error block; a line holding "ERROR: " gives the text after the
        // mark, and a line inside an open block is taken whole.
        if (line.isEmpty()) {
            inBlock = false;
        } else if (opensErrorBlock(line)) {
            inBlock = true;
        } else if (line.contains(mark)) {
            reason = line.mid(line.indexOf(mark) + mark.size()).trimmed();
        } else if (inBlock) {
            reason = line;
        }
        // Repeated reasons are dropped, and the first occurrences keep their order.
        if (!reason.isEmpty() && !reasons.contains(reason))
            reasons << reason;
    }
    // With no reason found the fallbacks go in order: start error, then non-zero code, then
    // abnormal end. A normal exit with code 0 but without "is Ok" gives an empty text.
    if (reasons.isEmpty()) {
        if (!startError.isEmpty())
            return QStringLiteral("7za could not be started: ") + startError;
        if (end.exitedNormally && end.exitCode != 0)
            return QStringLiteral("7za ended with code %1").arg(end.exitCode);
        if (!end.exitedNormally)
            return QStringLiteral("7za stopped unexpectedly");
        return QString();
    }
    QStringList shown;
    for (const QString &reason : reasons.mid(0, kReasonLines))
        shown << shortened(reason);
    // Five reasons show as the first four and then one line holding only an ellipsis.
    if (reasons.size() > kReasonLines)
        shown << QString(QChar(0x2026));
    return shown.join(QLatin1Char('\n'));
}

QString failureText(const QString &message, const QString &reason)
{
    return reason.isEmpty() ? message : message + QStringLiteral("\n\n") + reason;
}

void RunLog::beginCommand(const QString &commandText)
{
    // The command and its blank line are logged before beginRetry, so they are not part of the
    // run's output.
    append(commandText + QStringLiteral("\r\n\r\n"));
    beginRetry();
}

void RunLog::beginRetry()
{
    // runStart_ is a position in everything ever written, not an index into head_ or tail_.
    runStart_ = written_;
    runSaysOk_ = false;
    runLastChars_.clear();
}

void RunLog::appendOutput(const QString &output)
{
    if (!runSaysOk_) {
        // The words may arrive split between two pieces of output.
        const QString joined = runLastChars_ + output;
        runSaysOk_ = joined.contains(kSuccessWords, Qt::CaseInsensitive);
        // Keeping the last four characters, one fewer than "is Ok", finds a match split anywhere
        // across two pieces without finding again one already wholly seen.
        runLastChars_ = joined.right(kSuccessWords.size() - 1);
    }
    append(output);
}

void RunLog::append(const QString &text)
{
    written_ += text.size();
    qsizetype taken = 0;
    // head_ only grows until it holds kKeptChars; after that all text goes to tail_.
    if (head_.size() < kKeptChars) {
        taken = qMin(kKeptChars - head_.size(), text.size());
        head_ += text.left(taken);
    }
    tail_ += QStringView(text).mid(taken);
    // Trimmed only once it is twice as long as kept, so each character is moved at most once more.
    if (tail_.size() > 2 * kKeptChars)
        tail_ = tail_.right(kKeptChars);
}

QString RunLog::shownTail() const
{
    // Between trims tail_ may hold up to twice kKeptChars; only its last kKeptChars are shown.
    return tail_.size() > kKeptChars ? tail_.right(kKeptChars) : tail_;
}

qsizetype RunLog::leftOut() const
{
    // With K kept characters and 5K written, the head holds K and the shown tail K, so 3K are left
    // out.
    return written_ - head_.size() - qMin(tail_.size(), kKeptChars);
}

QString RunLog::gapLine(qsizetype count) const
{
    return QStringLiteral("\r\n[... %1 characters left out ...]\r\n").arg(count);
}

QString RunLog::text() const
{
    const qsizetype gap = leftOut();
    return gap > 0 ? head_ + gapLine(gap) + shownTail() : head_ + shownTail();
}

QString RunLog::currentRunOutput() const
{
    const QString tail = shownTail();
    const qsizetype tailStart = written_ - tail.size(); // where the shown tail starts
    // A run that starts inside the shown tail is simply that tail from the run's offset onward.
    if (runStart_ >= tailStart)
        return tail.mid(runStart_ - tailStart);
    QString output;
    qsizetype keptFrom = tailStart; // the run's characters up to here are in the head or left out
    // A run that starts in the head contributes the rest of the head; otherwise its start lies in
    // the left-out part.
    if (runStart_ < head_.size()) {
        output = head_.mid(runStart_);
        keptFrom = head_.size();
    } else {
        keptFrom = runStart_;
    }
    // The gap counts only the run's own missing characters, from keptFrom to the start of the
    // shown tail.
    if (tailStart > keptFrom)
        output += gapLine(tailStart - keptFrom);
    return output + tail;
}

} // namespace installer
