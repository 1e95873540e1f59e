#pragma once
// What the installation window shows about the package in progress.

#include <QStringList>

namespace installer {

// The module list: "Module..." + name + "...INSTALLED" for each package before `j` (1-based),
// then "Installing Module..." + name of package j; every line ends with CR LF.
QString moduleList(const QStringList &names, int j);

// Turns `text`, the module list for package j - 1 (empty for j = 1), into the one for package j:
// only the last line changes and one line is added, so a run of n packages costs n steps, not n².
void advanceModuleList(QString &text, const QStringList &names, int j);

// "Installing Module...j/n".
QString progressTitle(int j, int n);

// "Decompress file n. j...".
QString statusLine(int j);

} // namespace installer
