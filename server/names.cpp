/*
 * Checks whether a build's module name, package file name and date text can go into a download
 * address and into fields of the status reply. checkBuildNames runs the address check on both
 * names first, then the reply-field check on those names and on the date text, and returns the
 * first reason it finds.
 */
#include "names.h"

namespace updateserver {

bool fitsReplyField(const QString &text)
{
    // A leading underscore is refused because, after a "-_" separator, a field "_x" gives "-__x",
    // and its "__" would be read as an item end.
    return !text.contains(kItemEnd) && !text.contains(kFieldSeparator) && !text.startsWith(QLatin1Char('_'));
}

bool isAddressableName(const QString &name)
{
    // A leading dot is refused too: the repository treats such names as hidden work in progress.
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : name) {
        // A control character anywhere in the name, a newline for example, refuses it.
        if (c.category() == QChar::Other_Control || c == QLatin1Char('/') || c == QLatin1Char('\\') ||
            c == QLatin1Char('%') || c == QLatin1Char('?') || c == QLatin1Char('#'))
            return false;
    }
    return true;
}

Outcome checkBuildNames(const QString &module, const QString &packageFile, const QString &dateText)
{
    if (!isAddressableName(module))
        return Outcome::failure(
            QStringLiteral("the module name \"%1\" cannot be part of a download address (it is empty, starts with "
                           "a dot, or holds / \\ % ? # or a control character)")
                .arg(module));
    if (!isAddressableName(packageFile))
        return Outcome::failure(
            QStringLiteral("the package name \"%1\" cannot be part of a download address (it starts with a dot, or "
                           "holds / \\ % ? # or a control character)")
                .arg(packageFile));
    // The reply checks run after the address checks, so a name that fails both reports the address
    // reason.
    if (!fitsReplyField(module))
        return Outcome::failure(
            QStringLiteral("the module name \"%1\" holds \"__\" or \"-_\" or starts with \"_\": the status reply "
                           "would break")
                .arg(module));
    if (!fitsReplyField(packageFile))
        return Outcome::failure(
            QStringLiteral("the package name \"%1\" holds \"__\" or \"-_\": the status reply would break")
                .arg(packageFile));
    if (!fitsReplyField(dateText))
        return Outcome::failure(
            QStringLiteral("the date text \"%1\" holds \"__\" or \"-_\" or starts with \"_\": the status reply "
                           "would break")
                .arg(dateText));
    return succeeded();
}

} // namespace updateserver
