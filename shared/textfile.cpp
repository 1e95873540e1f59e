#include "textfile.h"

#include "platform.h"

#include <QFile>
#include <QStringDecoder>

namespace textfile {

QString firstLineOf(const QString &content)
{
    for (int i = 0; i < content.size(); ++i) {
        if (content.at(i) == QLatin1Char('\r') || content.at(i) == QLatin1Char('\n'))
            return content.left(i);
    }
    return content;
}

std::optional<QString> readFirstLine(const QString &path)
{
    QFile file;
    if (!platform::openRegularFile(file, path))
        return std::nullopt;
    // A line is short; read in chunks until its end, and never more than the longest line kept, so
    // a large file without a line end is not read whole.
    QByteArray bytes;
    while (bytes.size() < kLongestFirstLine) {
        const QByteArray chunk = file.read(qMin<qint64>(4096, kLongestFirstLine - bytes.size()));
        if (chunk.isEmpty())
            break;
        bytes += chunk;
        if (chunk.contains('\n') || chunk.contains('\r'))
            break;
    }
    // A character cut at the end of the prefix is left out, not shown as a replacement character.
    QStringDecoder decoder(QStringDecoder::Utf8);
    return firstLineOf(decoder.decode(bytes));
}

bool writeLine(const QString &path, const QString &line)
{
    return platform::replaceFile(path, line.toUtf8() + '\n');
}

} // namespace textfile
