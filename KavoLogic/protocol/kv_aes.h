#pragma once
// AES framings of packet bodies. AES itself (FIPS-197) and MD5 come from libcrypto; what is ours is
// the framing: zero-padded last block, a 16-byte trailer whose last byte tells how many bytes of the
// last block are plaintext, and (in the MD5 form) a digest of the padded plaintext blocks.
//
// aes_encrypt_cbc_md5: CBC blocks (zero IV) | trailer encrypted on its own | MD5 in clear.
// aes_encrypt_cbc / aes_encrypt_ecb: the blocks | trailer in clear; no digest.
//
// All return the output length, or -1 on any error (empty input, a key size other than
// 128/192/256 bits, too little output space, a malformed or tampered input).

#include <cstdint>

int aes_encrypt_cbc_md5(const uint8_t* key, int bits, const uint8_t* in, uint32_t n, uint8_t* out,
                        uint32_t out_cap);
int aes_decrypt_cbc_md5(const uint8_t* key, int bits, const uint8_t* in, uint32_t n, uint8_t* out,
                        uint32_t out_cap);

int aes_encrypt_cbc(const uint8_t* key, int bits, const uint8_t* in, uint32_t n, uint8_t* out,
                    uint32_t out_cap);
int aes_decrypt_cbc(const uint8_t* key, int bits, const uint8_t* in, uint32_t n, uint8_t* out,
                    uint32_t out_cap);
int aes_encrypt_ecb(const uint8_t* key, int bits, const uint8_t* in, uint32_t n, uint8_t* out,
                    uint32_t out_cap);
int aes_decrypt_ecb(const uint8_t* key, int bits, const uint8_t* in, uint32_t n, uint8_t* out,
                    uint32_t out_cap);

// Output size of the MD5 framing for n plaintext bytes.
inline uint32_t aes_cbc_md5_size(uint32_t n) {
    return (n + 15) / 16 * 16 + 32;
}
