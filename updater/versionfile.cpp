#include "versionfile.h"

#include "number.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace updater {

namespace {
const QString kBuildMark = QStringLiteral(" - Build:");
const QString kDash = QStringLiteral(" - ");
// A version file is a line or three; anything beyond this from its end is never looked at.
constexpr qint64 kLongestRead = 64 * 1024;
} // namespace

bool isVersionFileName(const QString &name)
{
    // Hidden names ("._KR8_dm.ver", left by copies through other file systems) are no modules.
    if (name.startsWith(QLatin1Char('.')))
        return false;
    return name.size() > 5 && name.right(3).toLower() == QLatin1String("ver");
}

QString defaultVersionText()
{
    return QStringLiteral("XX/XX/XX - Build: 0\n\r");
}

std::optional<InstalledVersion> parseVersionText(const QString &text, bool useDefault)
{
    QString content = text;
    if (useDefault || (!content.contains(QLatin1Char('\n')) && !content.contains(QLatin1Char('-'))))
        content = defaultVersionText();
    content.remove(QLatin1Char('\r'));

    const QStringList lines = content.split(QLatin1Char('\n'));
    const int count = lines.size();
    QString versionLine = lines.last();
    // Only the last three lines are looked at, from the end; the first with " - " is the one.
    for (int back = 2; back <= 3 && !versionLine.contains(kDash, Qt::CaseInsensitive) && count >= back; ++back)
        versionLine = lines.at(count - back);
    const int mark = versionLine.indexOf(kBuildMark, 0, Qt::CaseInsensitive);
    if (mark < 0)
        return std::nullopt;

    QString buildText = versionLine.mid(mark + kBuildMark.size());
    const int second = buildText.indexOf(kBuildMark, 0, Qt::CaseInsensitive);
    if (second >= 0)
        buildText.truncate(second);
    return InstalledVersion{versionLine.left(mark), leadingNumber(buildText)};
}

bool namesABuild(const QString &text)
{
    return parseVersionText(text) && text.contains(kBuildMark, Qt::CaseInsensitive);
}

std::optional<QString> readVersionFile(const QString &path)
{
    // A folder, a FIFO or a device named like a version file is no version file: opening a FIFO
    // would block the window for good.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = file.size();
    if (size > kLongestRead && !file.seek(size - kLongestRead))
        return std::nullopt;
    const QByteArray bytes = file.read(kLongestRead);
    if (file.error() != QFile::NoError)
        return std::nullopt;
    return QString::fromUtf8(bytes);
}

QString moduleKey(const QString &versionFileName)
{
    QString key = versionFileName.toLower();
    key.remove(QLatin1String(".ver"));
    return key;
}

QString moduleListEntry(const QString &versionFileName)
{
    return moduleKey(versionFileName) + QStringLiteral("-_");
}

} // namespace updater
