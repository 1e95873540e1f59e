/*
 * Hashes a downloaded package with SHA-256 and checks the shape of an announced hash; nothing here
 * compares the two.
 */
#include "packagehash.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace updater {

std::optional<QByteArray> sha256HexOfFile(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData reads the open file to its end; a read error midway yields nothing, not a partial
    // hash.
    if (!hash.addData(&file))
        return std::nullopt;
    return hash.result().toHex();
}

bool isSha256Hex(const QString &text)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    return hex.match(text).hasMatch();
}

} // namespace updater
