#pragma once
// The installation run without a window, for the unattended update: the same run as the
// installation window's, with its steps written as lines and no question asked.

#include <QString>

#include <functional>

namespace installer {

// Installs every package lying in `folder` and does the finishing steps. The reason it failed
// (7za's own words for the package that failed, or another run holding the folder), or an empty
// text when everything was installed. A failed package is not tried again: it and those after it
// stay in the folder for a later run.
QString installQuietly(const QString &folder, const std::function<void(const QString &line)> &line);

} // namespace installer
