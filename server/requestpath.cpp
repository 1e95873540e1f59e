/*
 * Turns a decoded download path into the canonical path of a regular file below a base folder, or
 * the reason it names none. Textual checks on the request come first; then both paths are made
 * canonical, so a link is judged by where it ends up. The case-folding variant tries the exact
 * form first, then rebuilds the path name by name from folder listings and sends the result
 * through the same checks.
 */
#include "requestpath.h"

#include "repository.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace updateserver {

namespace {
// Splitting "a//b" or "a/" yields an empty name, so doubled and trailing slashes are refused here
// too.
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
    // The added slash keeps base "/srv/mod" from accepting "/srv/modules/x"; the resolved
    // remainder is checked again because a link may reach a hidden name the request never spelled.
    if (!canonical.startsWith(inside) || hasHiddenOrEmptyName(canonical.mid(inside.size())))
        return Path::failure(QStringLiteral("leads outside the repository"));
    if (!QFileInfo(canonical).isFile())
        return Path::failure(QStringLiteral("not a file"));
    return Path::success(canonical);
}

Result<QString> resolveRequestPathIgnoringCase(const QString &base, const QString &relativePath)
{
    const Result<QString> exact = resolveRequestPath(base, relativePath);
    // A NUL or backslash is refused on the text alone, which no folder lookup can change.
    if (exact.ok() || relativePath.contains(QChar(0)) || relativePath.contains(QLatin1Char('\\')))
        return exact;
    // Each name as it is, or the one entry of its folder that differs from it in letter case only;
    // whatever is found goes through the same checks as an exact request.
    QString found;
    QDir folder(base);
    for (const QString &name : relativePath.split(QLatin1Char('/'))) {
        QString actual = name;
        if (!folder.exists(name)) {
            const QStringList entries = folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
            QStringList matches;
            for (const QString &entry : entries) {
                if (entry.compare(name, Qt::CaseInsensitive) == 0)
                    matches << entry;
            }
            // No match, or two entries such as "A.7z" and "a.7z" both matching a requested "A.7Z",
            // leaves the exact attempt's reason as the answer.
            if (matches.size() != 1)
                return exact;
            actual = matches.first();
        }
        found += (found.isEmpty() ? QString() : QStringLiteral("/")) + actual;
        folder.setPath(folder.filePath(actual));
    }
    return resolveRequestPath(base, found);
}

} // namespace updateserver
