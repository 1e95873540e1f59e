#include "extractor.h"

namespace installer {

namespace {

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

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
    const int half = (kReasonWidth - 1) / 2;
    return line.left(half) + QChar(0x2026) + line.right(kReasonWidth - 1 - half);
}

} // namespace

ExtractorCommand extractorCommand(const QString &sevenZa, const QString &package, const QString &outputFolder)
{
    ExtractorCommand command;
    command.program = sevenZa;
    command.arguments =
        QStringList{QStringLiteral("x"), package, QStringLiteral("-o") + outputFolder, QStringLiteral("-aoa")};
    command.text = quoted(sevenZa) + QStringLiteral(" x ") + quoted(package) + QStringLiteral(" -o") +
                   quoted(outputFolder) + QStringLiteral(" -aoa");
    return command;
}

bool extractionSucceeded(const QString &runOutput, const ExtractorEnd &end)
{
    return end.exitedNormally && end.exitCode == 0 && runOutput.contains(QLatin1String("is Ok"), Qt::CaseInsensitive);
}

QString extractorErrorSummary(const QString &runOutput, const ExtractorEnd &end, const QString &startError)
{
    if (extractionSucceeded(runOutput, end))
        return QString();
    const QLatin1String mark("ERROR: ");
    QStringList reasons;
    bool inBlock = false;
    QString output = runOutput;
    output.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    output.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString &raw : output.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        QString reason;
        if (line.isEmpty()) {
            inBlock = false;
        } else if (opensErrorBlock(line)) {
            inBlock = true;
        } else if (line.contains(mark)) {
            reason = line.mid(line.indexOf(mark) + mark.size()).trimmed();
        } else if (inBlock) {
            reason = line;
        }
        if (!reason.isEmpty() && !reasons.contains(reason))
            reasons << reason;
    }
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
    text_ += commandText + QStringLiteral("\r\n\r\n");
    runStart_ = text_.size();
}

void RunLog::beginRetry()
{
    runStart_ = text_.size();
}

void RunLog::appendOutput(const QString &output)
{
    text_ += output;
}

QString RunLog::currentRunOutput() const
{
    return text_.mid(runStart_);
}

} // namespace installer
