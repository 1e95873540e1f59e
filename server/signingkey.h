#pragma once
// The update server's Ed25519 key pair. "update_server keygen" makes it; a server started with
// --signing-key reads the secret key once and signs every status reply with it, and install_zr,
// built with the public key, accepts only replies that verify. The secret key's bytes never appear
// in a message.

#include "result.h"

#include <QByteArray>
#include <QString>

namespace updateserver {

// The largest key file that is read; a key file is one line of base64.
constexpr qint64 kLargestKeyFile = 4096;

// Makes a new key pair and writes the secret key (64 bytes) to `secretFile`, created for its owner
// only (0600), and the public key (32 bytes) to `publicFile` (0644), each as one line of base64.
// Refused when either file exists already: a key is never overwritten. Gives the public key's line.
Result<QByteArray> makeKeyPair(const QString &secretFile, const QString &publicFile);

// The secret key in the file keygen wrote. Refused when the file is missing or not a file, when its
// group or others have any permission on it, or when it holds no 64-byte secret key in base64.
Result<QByteArray> readSigningKey(const QString &secretFile);

// The public key that belongs to a secret key read by readSigningKey, in base64.
QByteArray publicKeyLineOf(const QByteArray &secretKey);

// The value of the signature header of a status reply: the signature of the module list and date
// value the request carried (decoded) and of the reply body, in base64.
QByteArray statusSignatureHeader(const QByteArray &secretKey, const QString &moduleList, const QString &date,
                                 const QByteArray &body);

} // namespace updateserver
