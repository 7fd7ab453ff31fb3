#pragma once
// MD5 (RFC 1321) in the classic three-call form, backed by libcrypto, and digest/hex conversion.

#include <cstddef>
#include <cstdint>

struct kv_md5_ctx {
    alignas(8) unsigned char state[128];
};

void MD5Init(kv_md5_ctx* ctx);
void MD5Update(kv_md5_ctx* ctx, const void* input, size_t len);
void MD5Final(uint8_t digest[16], kv_md5_ctx* ctx);

// 32 lower-case hex characters followed by a terminating zero (out holds 33 bytes).
void MD5Bin2Hex(char out[33], const uint8_t digest[16]);
// Reads 32 hex characters of either case; -1 on a non-hex character, else 0.
int MD5Hex2Bin(uint8_t out[16], const char* text);
