/*
 * Turns a path into its absolute, cleaned command-line form; dangling links still pass.
 */
#include "pathext.h"

#include "platform.h"

#include <QDir>
#include <QFileInfo>

QString pathEXT(const QString &path)
{
    const QFileInfo item(path);
    if (!item.exists() && !item.isSymLink())
        return QString();
    return platform::lowerCaseWhereIgnored(QDir::cleanPath(item.absoluteFilePath()));
}
