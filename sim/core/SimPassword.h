#pragma once
// How the server keeps passwords. The wire carries only MD5 digests of passwords (the login envelope
// is sealed with one, password changes send them), so the digest is what the server must check and
// what it needs as the login key. The stored hash is PBKDF2-HMAC-SHA256 over that digest with a
// random salt, in the form "pbkdf2-sha256$ITERATIONS$SALT$HASH" (salt and hash in Base64).

#include "protocol/kv_keys.h"

#include <QString>

// The digest a client derives from a password: MD5 of its UTF-8 bytes, of which only the low 8 bits
// of the length count (as the client's key store takes it).
kv_key simPasswordDigest(const QString& password);

// A new salted hash of the digest; empty when the platform's generator fails.
QString simHashDigest(const kv_key& digest);

// Whether the digest matches a stored hash (compared in constant time).
bool simVerifyDigest(const QString& storedHash, const kv_key& digest);
