#include "destination.h"

#include "textfile.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace wizard {

namespace {

const QString kFallbackName = QStringLiteral("orncraft7i");

// "\x" becomes "x": the notation a shell-escaped path uses for spaces and other special characters.
QString unescaped(const QString &text)
{
    QString plain;
    plain.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\\') && i + 1 < text.size())
            ++i;
        plain.append(text.at(i));
    }
    return plain;
}

} // namespace

QString getnamecustom(const QString &distributionFolder)
{
    const QString path = QDir(distributionFolder).filePath(QStringLiteral("defp.ini"));
    if (!QFileInfo(path).isFile())
        return QString();
    return textfile::readFirstLine(path).value_or(QString());
}

QString productFolderName(const QString &custom)
{
    if (custom.size() < 4)
        return kFallbackName;
    // The name becomes one folder; a separator or a dot name would lead somewhere else.
    if (custom.contains(QLatin1Char('/')) || custom.contains(QLatin1Char('\\')) || custom.trimmed().isEmpty())
        return kFallbackName;
    return custom;
}

QString defaultDestination(const QString &applicationsFolder, const QString &name)
{
    QString folder = QDir::cleanPath(applicationsFolder);
    const QString system = QStringLiteral("/System");
    if (folder.startsWith(system + QLatin1Char('/'), Qt::CaseInsensitive))
        folder = folder.mid(system.size());
    return folder + QLatin1Char('/') + name;
}

QString chosenDestination(const QString &chosenFolder, const QString &name, bool volumeIgnoresCase)
{
    QString folder = QDir::cleanPath(QFileInfo(chosenFolder).absoluteFilePath());
    if (volumeIgnoresCase)
        folder = folder.toLower();
    // Choosing the product folder itself must not nest the product inside a second one.
    QStringList parts = folder.split(QLatin1Char('/'));
    while (parts.size() > 1 && parts.constLast().compare(name, Qt::CaseInsensitive) == 0)
        parts.removeLast();
    folder = parts.join(QLatin1Char('/'));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + name;
}

std::optional<QString> resolveDestination(const QString &text)
{
    // A blank typed or pasted before or after the path is no part of it.
    QString path = text.trimmed();
    if (path.isEmpty())
        return std::nullopt;
    // A path that names an existing item as it stands is taken literally, backslashes included.
    if (!QFileInfo::exists(path) && path.contains(QLatin1Char('\\')))
        path = unescaped(path);
    if (path == QLatin1String("~"))
        path = QDir::homePath();
    else if (path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    if (QDir::isRelativePath(path))
        path = QDir::home().filePath(path);
    // A link to a folder stands for that folder: the clean-up must work on it, not remove the link.
    const QFileInfo item(path);
    if (item.isSymLink() && item.isDir())
        return item.canonicalFilePath();
    return QDir::cleanPath(path);
}

} // namespace wizard
