/*
 * Signs and verifies update-server status replies with libsodium's Ed25519 detached signatures.
 * statusSignatureMessage fixes the bytes that are signed, statusReplyTrusted decodes the Base64
 * signature header and verifies it against those bytes, and trustedPublicKey picks the key from
 * the environment or the build. generateKeyPair, publicKeyOf and sign produce the other side.
 */
#include "signature.h"

#include <sodium.h>

#include <cstdlib>

namespace updater {

namespace {
void initialiseSodium()
{
    // sodium_init is safe to call again; it fails only when the system has no source of randomness.
    if (sodium_init() < 0)
        std::abort();
}
} // namespace

QByteArray statusSignatureMessage(const QString &moduleList, const QString &date, const QByteArray &body)
{
    // Newlines separate the fixed prefix, the module list and the date ahead of the body, so a
    // signature made for one request's list or date does not verify for another.
    return QByteArrayLiteral("lumaro-update-status-v1\n") + moduleList.toUtf8() + '\n' + date.toUtf8() + '\n' + body;
}

KeyPair generateKeyPair()
{
    initialiseSodium();
    KeyPair pair;
    pair.publicKey.resize(crypto_sign_PUBLICKEYBYTES);
    pair.secretKey.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char *>(pair.publicKey.data()),
                        reinterpret_cast<unsigned char *>(pair.secretKey.data()));
    return pair;
}

QByteArray publicKeyOf(const QByteArray &secretKey)
{
    // A secret key of any length other than 64 bytes yields an empty result instead of being read
    // past its end.
    if (secretKey.size() != crypto_sign_SECRETKEYBYTES)
        return QByteArray();
    initialiseSodium();
    QByteArray publicKey(crypto_sign_PUBLICKEYBYTES, Qt::Uninitialized);
    crypto_sign_ed25519_sk_to_pk(reinterpret_cast<unsigned char *>(publicKey.data()),
                                 reinterpret_cast<const unsigned char *>(secretKey.constData()));
    return publicKey;
}

QByteArray sign(const QByteArray &message, const QByteArray &secretKey)
{
    if (secretKey.size() != crypto_sign_SECRETKEYBYTES)
        return QByteArray();
    initialiseSodium();
    QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
    crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char *>(message.constData()), quint64(message.size()),
                         reinterpret_cast<const unsigned char *>(secretKey.constData()));
    return signature;
}

bool verify(const QByteArray &message, const QByteArray &signature, const QByteArray &publicKey)
{
    if (signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    initialiseSodium();
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                       reinterpret_cast<const unsigned char *>(message.constData()),
                                       quint64(message.size()),
                                       reinterpret_cast<const unsigned char *>(publicKey.constData())) == 0;
}

std::optional<QByteArray> decodeBase64(const QByteArray &text, int size)
{
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    // Any invalid character fails the decoding; the exact size check then refuses well-formed text
    // of the wrong length, such as 44 characters that decode to 32 bytes where a 64-byte signature
    // is wanted.
    if (!decoded || decoded.decoded.size() != size)
        return std::nullopt;
    return decoded.decoded;
}

bool statusReplyTrusted(const QByteArray &publicKey, const QString &moduleList, const QString &date,
                        const QByteArray &body, const QByteArray &signatureHeader)
{
    // With no key configured, the reply is accepted without a signature check.
    if (publicKey.isEmpty())
        return true;
    const std::optional<QByteArray> signature = decodeBase64(signatureHeader, crypto_sign_BYTES);
    return signature && verify(statusSignatureMessage(moduleList, date, body), *signature, publicKey);
}

QByteArray trustedPublicKey()
{
    // An empty override is no override, as for the host: a build that trusts a key keeps it.
    const QByteArray override = qgetenv("INSTALL_ZR_UPDATE_PUBLIC_KEY").trimmed();
    const QByteArray configured = override.isEmpty() ? QByteArray(UPDATE_PUBLIC_KEY) : override;
    // A configured key that does not decode to 32 bytes becomes the 11-byte "invalid key": it is
    // not empty, so statusReplyTrusted goes on to verify, and verify refuses it on its length.
    if (configured.trimmed().isEmpty())
        return QByteArray();
    // A configured key that is no key trusts nothing rather than everything.
    return decodeBase64(configured, crypto_sign_PUBLICKEYBYTES).value_or(QByteArray("invalid key"));
}

} // namespace updater
