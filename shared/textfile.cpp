#include "textfile.h"

#include <QFile>
#include <QSaveFile>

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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A line is short; read in chunks until its end so a large file is not read whole.
    QByteArray bytes;
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(4096);
        if (chunk.isEmpty())
            break;
        bytes += chunk;
        if (chunk.contains('\n') || chunk.contains('\r'))
            break;
    }
    return firstLineOf(QString::fromUtf8(bytes));
}

bool writeLine(const QString &path, const QString &line)
{
    // Written to a temporary file and renamed, so a failed write never leaves half a value.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(line.toUtf8());
    file.write("\n");
    return file.commit();
}

} // namespace textfile
