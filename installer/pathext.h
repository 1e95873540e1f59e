#pragma once
// The form in which the installation puts a path on the extractor's and the link tool's command
// line.

#include <QString>

// The command-line form of an existing file or folder: its absolute path, each name lower-cased
// where its folder ignores letter case (so the text is the same whatever case the user typed) and
// kept where case matters, since a lowered name would name another item or none there. Quotes,
// backslashes and shell characters stay: no shell ever reads it. The empty string for a missing item.
QString pathEXT(const QString &path);
