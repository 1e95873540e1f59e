#pragma once
// Module version files: the small text files named after their module (KR8_dm.ver) that each
// module package leaves in the installation folder, naming the installed build.

#include <QString>

#include <optional>

namespace updater {

struct InstalledVersion {
    QString dateText; // everything before the first " - Build:", as text
    double build = 0; // the number the text after it begins with
};

// Whether a folder entry of this name counts as a version file: longer than five characters and
// ending in "ver" in any letter case, with or without a dot before it, and not hidden (a leading dot).
bool isVersionFileName(const QString &name);

// What a file that says nothing usable is read as.
QString defaultVersionText();

// The version line of a file's text and what it says, or nothing when the file yields no row.
// With `useDefault` (a module is being installed from the Internet) the text is ignored and the
// default content read instead; a text with neither a line end nor a "-" is read the same way.
std::optional<InstalledVersion> parseVersionText(const QString &text, bool useDefault = false);

// Whether a version text names a build of its own: it is read as a version and holds a
// " - Build:" line. A text without one would be read as the default, build 0 of no date, which
// a vendor never means to ship or publish.
bool namesABuild(const QString &text);

// The text of a version file. Nothing when it is not a regular file or cannot be read. Only the
// last part of an overly long file is read: the version line is among its last three lines.
std::optional<QString> readVersionFile(const QString &path);

// The module's entry in the status request's module list: the name lower-cased, every ".ver"
// removed, then "-_".
QString moduleListEntry(const QString &versionFileName);

// The module name the update server knows the module by ("kr8_dm" for KR8_dm.ver).
QString moduleKey(const QString &versionFileName);

} // namespace updater
