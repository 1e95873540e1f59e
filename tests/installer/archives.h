#pragma once
// Installation folders for the installer's tests: real 7z packages made with the real 7za.

#include <QByteArray>
#include <QMap>
#include <QString>

namespace archives {

using Files = QMap<QString, QByteArray>; // path inside the archive -> content

// A 7z archive at `archive` holding `files`; false when 7za failed.
bool make7z(const QString &archive, const Files &files);

// A package that 7za cannot open: the first bytes of a real archive.
bool makeCorrupt(const QString &archive);

// Copies the real extractor into the folder as "7za".
bool put7za(const QString &folder);

} // namespace archives
