#pragma once
// One-line text files: settings, markers, "defp.ini", "title.txt", "setlingas". UTF-8; a line ends
// at CR, LF or CR LF.

#include <QString>

#include <optional>

namespace textfile {

// The text of `content` up to its first line end (CR or LF), or all of it when there is none.
QString firstLineOf(const QString &content);

// The first line of the file, or nothing when it cannot be opened.
std::optional<QString> readFirstLine(const QString &path);

// Creates the file anew with `line` and a line end. False when it cannot be written.
bool writeLine(const QString &path, const QString &line);

} // namespace textfile
