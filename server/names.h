#pragma once
// What the names and texts of a published build may hold, so that the status reply can announce it
// and the download request can name it.

#include "result.h"

#include <QString>

namespace updateserver {

// Separators of the status reply: each item ends with "__", its fields are separated by "-_".
inline const QString kItemEnd = QStringLiteral("__");
inline const QString kFieldSeparator = QStringLiteral("-_");

// Whether a text can stand in a field of the status reply without being read as a separator: it
// holds neither "__" nor "-_" and does not start with "_" (which would follow a "-_").
bool fitsReplyField(const QString &text);

// Whether a file or folder name can be part of a download address as the update manager writes it
// (blanks become "%20", nothing else is escaped): not empty, not hidden, and without "/", "\",
// "%", "?", "#" or control characters.
bool isAddressableName(const QString &name);

// Why a module folder, package file name and date text cannot be published together; success when
// they can.
Outcome checkBuildNames(const QString &module, const QString &packageFile, const QString &dateText);

} // namespace updateserver
