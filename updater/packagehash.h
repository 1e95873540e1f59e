#pragma once
// The SHA-256 of a package, as the update server announces it in the status reply and install_zr
// checks it after the download.

#include <QByteArray>
#include <QString>

#include <optional>

namespace updater {

// The file's SHA-256 in lower-case hex, read in chunks; nothing when it cannot be read.
std::optional<QByteArray> sha256HexOfFile(const QString &path);

// Whether a text is a SHA-256 in hex (64 hex digits, either case).
bool isSha256Hex(const QString &text);

} // namespace updater
