#pragma once
// Which file a download request names. Only regular files inside the repository's modules folder are
// ever served: no "..", no hidden (work in progress) names, no absolute paths, no backslashes, no
// NUL, no link that leads outside, no folder.

#include "result.h"

#include <QString>

namespace updateserver {

// The canonical absolute path of the file that `relativePath` (the decoded request path after the
// download prefix, e.g. "KR8_dm/144/KR8 dm.7z") names below the folder `base`, or why it names none.
Result<QString> resolveRequestPath(const QString &base, const QString &relativePath);

// The same, where a name that does not exist as written is also found in another letter case
// (when exactly one entry of its folder matches): the update manager asks for driver files in the
// upper case of its driver list, whatever case the vendor gave them.
Result<QString> resolveRequestPathIgnoringCase(const QString &base, const QString &relativePath);

} // namespace updateserver
