#include "pathext.h"

#include "platform.h"

#include <QDir>
#include <QFileInfo>

namespace installer {

QString pathEXTFor(const QString &absolutePath, bool volumeIgnoresCase)
{
    // The path reaches the program as one argument, never through a shell: quotes, backslashes,
    // "$", backticks and "&" stay part of the name.
    return volumeIgnoresCase ? absolutePath.toLower() : absolutePath;
}

} // namespace installer

QString pathEXT(const QString &path)
{
    const QFileInfo item(path);
    if (!item.exists() && !item.isSymLink())
        return QString();
    const QString absolute = QDir::cleanPath(item.absoluteFilePath());
    return installer::pathEXTFor(absolute, platform::volumeIgnoresCase(absolute));
}
