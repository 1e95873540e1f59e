#include "extractor.h"

namespace installer {

namespace {
QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}
} // namespace

ExtractorCommand extractorCommand(const QString &sevenZa, const QString &package, const QString &outputFolder)
{
    ExtractorCommand command;
    command.program = sevenZa;
    command.arguments = QStringList{QStringLiteral("x"), package, QStringLiteral("-o") + outputFolder,
                                    QStringLiteral("-aoa")};
    command.text = quoted(sevenZa) + QStringLiteral(" x ") + quoted(package) + QStringLiteral(" -o")
                   + quoted(outputFolder) + QStringLiteral(" -aoa");
    return command;
}

bool extractionSucceeded(const QString &runOutput, const ExtractorEnd &end)
{
    return end.exitedNormally && end.exitCode == 0 && runOutput.contains(QLatin1String("is Ok"), Qt::CaseInsensitive);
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
