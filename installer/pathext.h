#pragma once
// The form in which the installation puts a path on the extractor's and the link tool's command
// line.

#include <QString>

namespace installer {

// `absolutePath` as it goes on a command line: lower-cased where the volume ignores letter case
// (so the text is the same whatever case the user typed), kept as it is where case matters, since
// a lowered path would name another item or none there.
QString pathEXTFor(const QString &absolutePath, bool volumeIgnoresCase);

} // namespace installer

// The command-line form of an existing file or folder; the empty string for a missing item.
QString pathEXT(const QString &path);
