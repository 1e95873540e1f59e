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

} // namespace updateserver
