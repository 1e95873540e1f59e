#pragma once
// Which window install_zr opens: the update manager when asked for, the installation otherwise.

#include <QString>
#include <QStringList>

namespace dispatch {

// The program's path and its arguments as one text, separated by blanks.
QString commandLineOf(const QStringList &arguments);

// The update manager is asked for when the command line contains "check" in any letter case.
bool asksForUpdateManager(const QString &lineacomando);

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
