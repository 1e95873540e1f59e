#include "requestpath.h"

#include "repository.h"

#include <QFileInfo>
#include <QStringList>

namespace updateserver {

namespace {
bool hasHiddenOrEmptyName(const QString &relativePath)
{
    for (const QString &name : relativePath.split(QLatin1Char('/'))) {
        if (name.isEmpty() || isHiddenName(name))
            return true;
    }
    return false;
}
} // namespace

Result<QString> resolveRequestPath(const QString &base, const QString &relativePath)
{
    using Path = Result<QString>;
    if (relativePath.isEmpty())
        return Path::failure(QStringLiteral("no file named"));
    if (relativePath.contains(QChar(0)) || relativePath.contains(QLatin1Char('\\')))
        return Path::failure(QStringLiteral("a NUL or a backslash in the path"));
    if (relativePath.startsWith(QLatin1Char('/')))
        return Path::failure(QStringLiteral("an absolute path"));
    if (hasHiddenOrEmptyName(relativePath))
        return Path::failure(QStringLiteral("an empty, \".\", \"..\" or hidden name in the path"));

    const QString canonicalBase = QFileInfo(base).canonicalFilePath();
    const QString canonical = QFileInfo(base + QLatin1Char('/') + relativePath).canonicalFilePath();
    if (canonicalBase.isEmpty() || canonical.isEmpty())
        return Path::failure(QStringLiteral("no such file"));
    // A link may lead anywhere: what counts is where the path ends up.
    const QString inside = canonicalBase + QLatin1Char('/');
    if (!canonical.startsWith(inside) || hasHiddenOrEmptyName(canonical.mid(inside.size())))
        return Path::failure(QStringLiteral("leads outside the repository"));
    if (!QFileInfo(canonical).isFile())
        return Path::failure(QStringLiteral("not a file"));
    return Path::success(canonical);
}

} // namespace updateserver
