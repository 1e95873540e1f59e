/*
 * Builds the module list text and the progress title and status lines. advanceModuleList edits the
 * previous list in place and falls back to moduleList whenever the text is not what it expects.
 */
#include "progress.h"

namespace installer {

QString moduleList(const QStringList &names, int j)
{
    QString text;
    for (int k = 1; k < j && k <= names.size(); ++k)
        text += QStringLiteral("Module...") + names.at(k - 1) + QStringLiteral("...INSTALLED\r\n");
    if (j >= 1 && j <= names.size())
        text += QStringLiteral("Installing Module...") + names.at(j - 1) + QStringLiteral("\r\n");
    return text;
}

void advanceModuleList(QString &text, const QStringList &names, int j)
{
    // An out-of-range j rebuilds the list from scratch: nothing for j below 1, only INSTALLED
    // lines past the end.
    if (j < 1 || j > names.size()) {
        text = moduleList(names, j);
        return;
    }
    if (j > 1) {
        const QString &previous = names.at(j - 2);
        const QString installing = QStringLiteral("Installing Module...") + previous + QStringLiteral("\r\n");
        // Text that does not end with the previous installing line is rebuilt whole instead of
        // patched.
        if (!text.endsWith(installing)) {
            text = moduleList(names, j);
            return;
        }
        // With names {a, b} and j = 2, the trailing "Installing Module...a" line becomes
        // "Module...a...INSTALLED", then b's installing line follows.
        text.chop(installing.size());
        text += QStringLiteral("Module...") + previous + QStringLiteral("...INSTALLED\r\n");
    } else {
        text.clear();
    }
    text += QStringLiteral("Installing Module...") + names.at(j - 1) + QStringLiteral("\r\n");
}

QString progressTitle(int j, int n)
{
    return QStringLiteral("Installing Module...%1/%2").arg(j).arg(n);
}

QString statusLine(int j)
{
    return QStringLiteral("Decompress file n. %1...").arg(j);
}

} // namespace installer
