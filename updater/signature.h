#pragma once
// Signed status replies. The update server signs each status reply with its Ed25519 secret key;
// install_zr, built with the matching public key, accepts only a reply whose signature holds for
// the module list it asked for, the date it sent and the body it received. A reply made for another
// list or date, or changed on the way, does not verify.

#include <QByteArray>
#include <QString>

#include <optional>

namespace updater {

// The response header that carries the signature: the 64-byte detached signature in base64.
inline constexpr char kSignatureHeader[] = "X-Update-Signature";

// What is signed: a fixed tag, the module list and the date value as the request carried them
// (decoded), and the reply body byte for byte, each of the first three ending with a line feed.
QByteArray statusSignatureMessage(const QString &moduleList, const QString &date, const QByteArray &body);

struct KeyPair {
    QByteArray publicKey; // 32 bytes
    QByteArray secretKey; // 64 bytes
};

// A new Ed25519 key pair.
KeyPair generateKeyPair();

// The public key that belongs to a secret key; empty when it is not one.
QByteArray publicKeyOf(const QByteArray &secretKey);

// The detached signature (64 bytes) of `message`; empty when the secret key is not one.
QByteArray sign(const QByteArray &message, const QByteArray &secretKey);

// Whether `signature` is `publicKey`'s signature of `message`. False for keys and signatures of
// the wrong size.
bool verify(const QByteArray &message, const QByteArray &signature, const QByteArray &publicKey);

// Keys and signatures travel and are stored as one line of base64; nothing when the text is not
// base64 of exactly `size` bytes.
std::optional<QByteArray> decodeBase64(const QByteArray &text, int size);

// Whether a status reply can be taken: always when no key is trusted; otherwise only when
// `signatureHeader` holds the trusted key's signature of the list and date asked and the body.
bool statusReplyTrusted(const QByteArray &publicKey, const QString &moduleList, const QString &date,
                        const QByteArray &body, const QByteArray &signatureHeader);

// The update server's public key install_zr trusts: the build's value (UPDATE_PUBLIC_KEY) unless
// INSTALL_ZR_UPDATE_PUBLIC_KEY is set to another. Empty when none is configured: replies are then taken
// unsigned, as from a server that signs nothing.
QByteArray trustedPublicKey();

} // namespace updater
