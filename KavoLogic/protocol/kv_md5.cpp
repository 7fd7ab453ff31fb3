// The one-call-per-step MD5 interface is the cheapest libcrypto offers for short inputs; it is
// deprecated only in favour of the EVP layer, which costs an allocation per digest.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "kv_md5.h"

#include <openssl/md5.h>

static_assert(sizeof(MD5_CTX) <= sizeof(kv_md5_ctx::state));

namespace {
MD5_CTX* native(kv_md5_ctx* ctx) {
    return reinterpret_cast<MD5_CTX*>(ctx->state);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

void MD5Init(kv_md5_ctx* ctx) {
    MD5_Init(native(ctx));
}
void MD5Update(kv_md5_ctx* ctx, const void* input, size_t len) {
    MD5_Update(native(ctx), input, len);
}
void MD5Final(uint8_t digest[16], kv_md5_ctx* ctx) {
    MD5_Final(digest, native(ctx));
}

void MD5Bin2Hex(char out[33], const uint8_t digest[16]) {
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        out[2 * i] = digits[digest[i] >> 4];
        out[2 * i + 1] = digits[digest[i] & 0x0f];
    }
    out[32] = '\0';
}

int MD5Hex2Bin(uint8_t out[16], const char* text) {
    uint8_t tmp[16];
    for (int i = 0; i < 16; ++i) {
        const int hi = hexValue(text[2 * i]);
        if (hi < 0) return -1;
        const int lo = hexValue(text[2 * i + 1]);
        if (lo < 0) return -1;
        tmp[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    for (int i = 0; i < 16; ++i)
        out[i] = tmp[i];
    return 0;
}
