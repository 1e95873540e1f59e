/*
 * Runs the 7za console program as a child process and turns what it prints into values. Every
 * public step goes through run, which waits without a time limit and returns exit code, output and
 * error output. test, list and extract turn a nonzero exit code into a failure carrying the last
 * lines of 7za's report. list parses the technical listing, and extract checks the bytes it
 * receives against the size that listing gave.
 */
#include "sevenza.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <utility>

namespace updateserver {

namespace {
// The last lines of 7za's report, where it says what went wrong: its error output when it wrote any.
QString reportOf(const QByteArray &errors, const QByteArray &output)
{
    // Error output that is only blank falls back to standard output; blank lines are dropped and
    // the last four kept, so "a\n\nb\nc\nd\ne" gives "b / c / d / e".
    QStringList lines = QString::fromUtf8(errors.trimmed().isEmpty() ? output : errors).split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = line.trimmed();
    lines.removeAll(QString());
    return lines.mid(qMax(0, lines.size() - 4)).join(QStringLiteral(" / "));
}
} // namespace

ArchiveListing parseTechnicalListing(const QString &text)
{
    ArchiveListing listing;
    bool inEntries = false;
    ArchiveEntry entry;
    bool haveEntry = false;
    // Stores the entry being built, if any, and starts a new one; it runs at each "Path" line and
    // once after the loop, so the last entry is not lost.
    const auto finish = [&] {
        if (haveEntry)
            listing.entries.append(entry);
        entry = ArchiveEntry();
        haveEntry = false;
    };
    for (QString line : text.split(QLatin1Char('\n'))) {
        line.remove(QLatin1Char('\r'));
        // Keys before the dashes belong to the archive itself, where only "Type" is kept; key
        // lines after them belong to the current entry.
        if (line.startsWith(QStringLiteral("----------"))) {
            inEntries = true;
            continue;
        }
        const int equals = line.indexOf(QStringLiteral(" = "));
        // Split at the first " = ", so the rest of the line, even one holding " = ", stays in the
        // value; lines without it, such as blank separators, are skipped.
        if (equals < 0)
            continue;
        const QString key = line.left(equals);
        const QString value = line.mid(equals + 3);
        if (!inEntries) {
            if (key == QLatin1String("Type"))
                listing.type = value;
            continue;
        }
        if (key == QLatin1String("Path")) {
            finish();
            entry.path = value;
            haveEntry = true;
        } else if (key == QLatin1String("Folder")) {
            // Either a Folder value of "+" or an Attributes value starting with D marks a folder;
            // the flag is only ever set, whichever line comes first.
            entry.folder = entry.folder || value == QLatin1String("+");
        } else if (key == QLatin1String("Attributes")) {
            entry.folder = entry.folder || value.startsWith(QLatin1Char('D'));
        } else if (key == QLatin1String("Size")) {
            // toLongLong gives 0 for an empty or non-numeric size.
            entry.size = value.toLongLong();
        }
    }
    finish();
    return listing;
}

SevenZa::SevenZa(QString program) : program_(std::move(program)) {}

QString SevenZa::defaultProgram()
{
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("7za"));
    return onPath.isEmpty() ? QStringLiteral("/usr/lib/p7zip/7za") : onPath;
}

Result<SevenZa::Run> SevenZa::run(const QStringList &arguments) const
{
    QProcess process;
    // An encrypted package would make 7za ask for a password; it reads an empty input instead.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program_, arguments);
    // A missing or non-executable program fails here, with Qt's error text in the message.
    if (!process.waitForStarted(-1))
        return Result<Run>::failure(QStringLiteral("cannot run 7za (%1): %2").arg(program_, process.errorString()));
    // A large package takes as long as 7za needs to read it.
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit)
        return Result<Run>::failure(QStringLiteral("7za (%1) crashed").arg(program_));
    return Result<Run>::success(
        Run{process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()});
}

Outcome SevenZa::test(const QString &archive) const
{
    const Result<Run> ran = run({QStringLiteral("t"), QStringLiteral("-bd"), QStringLiteral("--"), archive});
    if (!ran.ok())
        return Outcome::failure(ran.message());
    if (ran.value().exitCode != 0)
        return Outcome::failure(QStringLiteral("7za cannot test the package (exit code %1): %2")
                                    .arg(ran.value().exitCode)
                                    .arg(reportOf(ran.value().errors, ran.value().output)));
    return succeeded();
}

Result<ArchiveListing> SevenZa::list(const QString &archive) const
{
    const Result<Run> ran =
        run({QStringLiteral("l"), QStringLiteral("-slt"), QStringLiteral("-bd"), QStringLiteral("--"), archive});
    if (!ran.ok())
        return Result<ArchiveListing>::failure(ran.message());
    if (ran.value().exitCode != 0)
        return Result<ArchiveListing>::failure(QStringLiteral("7za cannot list the package (exit code %1): %2")
                                                   .arg(ran.value().exitCode)
                                                   .arg(reportOf(ran.value().errors, ran.value().output)));
    return Result<ArchiveListing>::success(parseTechnicalListing(QString::fromUtf8(ran.value().output)));
}

Result<QByteArray> SevenZa::extract(const QString &archive, const ArchiveEntry &entry, qint64 largest) const
{
    using Bytes = Result<QByteArray>;
    // The size comes from the listing, so an oversized entry is refused before 7za is started at
    // all.
    if (entry.size > largest)
        return Bytes::failure(QStringLiteral("%1 is %2 bytes long; a version file is at most %3")
                                  .arg(entry.path)
                                  .arg(entry.size)
                                  .arg(largest));
    // 7za reads the name as a pattern: one holding a wildcard could take other files with it.
    if (entry.path.contains(QLatin1Char('*')) || entry.path.contains(QLatin1Char('?')))
        return Bytes::failure(QStringLiteral("%1 holds a wildcard character").arg(entry.path));
    const Result<Run> ran = run(
        {QStringLiteral("e"), QStringLiteral("-so"), QStringLiteral("-bd"), QStringLiteral("--"), archive, entry.path});
    if (!ran.ok())
        return Bytes::failure(ran.message());
    if (ran.value().exitCode != 0)
        return Bytes::failure(QStringLiteral("7za cannot extract %1 (exit code %2): %3")
                                  .arg(entry.path)
                                  .arg(ran.value().exitCode)
                                  .arg(reportOf(ran.value().errors, ran.value().output)));
    // The listing's size is the reference: output of any other length is refused rather than
    // passed on.
    if (ran.value().output.size() != entry.size)
        return Bytes::failure(QStringLiteral("7za gave %1 bytes for %2, which the listing gives as %3 bytes")
                                  .arg(ran.value().output.size())
                                  .arg(entry.path)
                                  .arg(entry.size));
    return Bytes::success(ran.value().output);
}

} // namespace updateserver
