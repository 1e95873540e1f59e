// The wizard's copy engine on its own, without the window and its pauses: every top-level entry of
// SOURCE copied into DESTINATION as the copy run does it, then the one flush of the destination.
//   copy_tool SOURCE DESTINATION

#include "copyrules.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: copy_tool SOURCE DESTINATION\n");
        return 2;
    }
    if (const wizard::CopyResult made = wizard::makeFolder(arguments.at(2))) {
        std::fprintf(stderr, "%s\n", qPrintable(wizard::copyFailureMessage(*made)));
        return 1;
    }
    for (const QString &entry : wizard::topLevelEntries(arguments.at(1))) {
        if (const wizard::CopyResult failed = wizard::copyTopLevelEntry(entry, arguments.at(2))) {
            std::fprintf(stderr, "%s\n", qPrintable(wizard::copyFailureMessage(*failed)));
            return 1;
        }
    }
    if (const wizard::CopyResult failed = wizard::syncDestination(arguments.at(2))) {
        std::fprintf(stderr, "%s\n", qPrintable(wizard::copyFailureMessage(*failed)));
        return 1;
    }
    return 0;
}
