#pragma once
// One-line text files: settings, markers, "defp.ini", "title.txt", "setlingas". UTF-8; a line ends
// at CR, LF or CR LF.

#include <QString>

#include <optional>

namespace textfile {

// The text of `content` up to its first line end (CR or LF), or all of it when there is none.
QString firstLineOf(const QString &content);

// The longest first line read, in bytes: a longer one is cut there.
constexpr qsizetype kLongestFirstLine = 64 * 1024;

// The first line of the file, at most kLongestFirstLine bytes of it, or nothing when it cannot be
// opened or is no regular file (a FIFO or a device; a link to a regular file is read).
std::optional<QString> readFirstLine(const QString &path);

// Puts a new file with `line` and a line end at `path` in one step (platform::replaceFile): a link
// of that name is replaced, never written through. False when it cannot be written.
bool writeLine(const QString &path, const QString &line);

} // namespace textfile
