/*
 * Derives the client's password digest and keeps it as a salted PBKDF2-HMAC-SHA256 record;
 * verification parses a record, re-derives with that record's own iteration count and salt, and
 * compares in constant time.
 */
#include "core/SimPassword.h"

#include <QByteArray>
#include <QList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {

constexpr int kIterations = 100000;
constexpr int kSaltSize = 16;
constexpr int kHashSize = 32;

// Returns an empty array when OpenSSL reports failure, so hashing then gives an empty string and
// verification gives false.
QByteArray derive(const kv_key& digest, const QByteArray& salt, int iterations) {
    QByteArray out(kHashSize, '\0');
    const int ok = PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(digest.data()), int(digest.size()),
                                     reinterpret_cast<const unsigned char*>(salt.constData()),
                                     int(salt.size()), iterations, EVP_sha256(), int(out.size()),
                                     reinterpret_cast<unsigned char*>(out.data()));
    return ok == 1 ? out : QByteArray();
}

} // namespace

kv_key simPasswordDigest(const QString& password) {
    const QByteArray utf8 = password.toUtf8();
    kv_key_set keys;
    // The length is cast to uint8_t, so a 300-byte password is hashed as its first 44 bytes.
    keys.set_pswd(utf8.constData(), uint8_t(utf8.size()));
    return keys.md5;
}

QString simHashDigest(const kv_key& digest) {
    QByteArray salt(kSaltSize, '\0');
    // A failed generator gives an empty string, so no record is built from a salt that was never
    // filled.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), int(salt.size())) != 1) return {};
    const QByteArray hash = derive(digest, salt, kIterations);
    if (hash.isEmpty()) return {};
    // With 100000 iterations, the 16-byte salt takes 24 Base64 characters and the 32-byte hash
    // takes 44.
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(kIterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(hash.toBase64()));
}

bool simVerifyDigest(const QString& storedHash, const kv_key& digest) {
    const QStringList parts = storedHash.split('$');
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2-sha256")) return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations <= 0) return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    const QByteArray actual = derive(digest, salt, iterations);
    // The length check must come before CRYPTO_memcmp, which compares a fixed count of bytes; a
    // stored hash that decodes to any other length fails here.
    if (actual.isEmpty() || actual.size() != expected.size()) return false;
    return CRYPTO_memcmp(actual.constData(), expected.constData(), size_t(actual.size())) == 0;
}
