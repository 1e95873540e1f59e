#pragma once
// Which window install_zr opens: the update manager when asked for, the installation otherwise.

#include <QString>
#include <QStringList>

namespace dispatch {

// The program's path and its arguments as one text, separated by blanks.
QString commandLineOf(const QStringList &arguments);

// The update manager is asked for when "check" appears, in any letter case, in an argument after
// the program's path, or when a launch marker was found. The program's own path never counts: an
// installation under a folder such as "Checkout/" must still install.
bool asksForUpdateManager(const QStringList &arguments, bool markerPresent);

// The launch marker "installof.txt" that the suite's main application leaves to ask for the
// update manager. Taking it reads its first line and deletes it.
struct LaunchMarker {
    bool present = false;
    QString moduleName;   // first line of the marker; empty when it is empty or unreadable
    QStringList problems; // what could not be done with it, for the user
};

LaunchMarker takeLaunchMarker(const QString &installationFolder);

// What lineacomando becomes when a marker asks for the update manager.
QString markerCommandLine(const QString &realCommandLine);

} // namespace dispatch
