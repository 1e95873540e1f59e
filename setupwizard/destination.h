#pragma once
// Where the product goes: the sub-folder name from "defp.ini", the default destination, the
// destination built from a chosen folder, and how the destination text names a folder.

#include <QString>

#include <optional>

namespace wizard {

// The first line of "defp.ini" in `distributionFolder`, or the empty string when there is none.
QString getnamecustom(const QString &distributionFolder);

// The product's sub-folder name: `custom` when it has 4 characters or more and names one folder
// (no separator, not "." or ".."), otherwise "orncraft7i".
QString productFolderName(const QString &custom);

// `applicationsFolder`/`name`, with a leading "/System" component (any letter case) dropped, so a
// system that reports its Applications folder under "/System" still gets the top-level one.
QString defaultDestination(const QString &applicationsFolder, const QString &name);

// The destination inside a folder the user chose: the chosen folder (lower-cased when its volume
// ignores letter case), with trailing components already named `name` dropped, then `name`.
QString chosenDestination(const QString &chosenFolder, const QString &name, bool volumeIgnoresCase);

// The absolute folder a destination text names. Accepts a plain path, a path whose special
// characters are escaped with backslashes, and "~" for the home folder; a relative path counts from
// the home folder. Blanks before and after the path are dropped. Nothing for an empty text.
std::optional<QString> resolveDestination(const QString &text);

} // namespace wizard
