// The primitives against their published vectors, and the AES framing of packet bodies.
#include "protocol/kv_aes.h"
#include "protocol/kv_base64.h"
#include "protocol/kv_md5.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Reads each pair of hex digits as one byte, so "0a0b" gives {10, 11}. The loop needs two
// characters left, so a trailing odd digit is dropped. std::stoi throws on a pair it cannot parse,
// so the vectors here must be well-formed hex.
std::vector<uint8_t> fromHex(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Fills a buffer deterministically: byte i is seed + 7i + 1, truncated to 8 bits. With seed 3 the
// bytes begin 4, 11, 18. Any two tests that use the same seed and length get the same plaintext.
std::vector<uint8_t> bytes(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(seed + i * 7 + 1);
    return v;
}

// One block under the key alone, to look inside the framing.
std::vector<uint8_t> ecbBlock(const uint8_t* key, const uint8_t* block, bool encrypt) {
    // Sized for 32 bytes because EVP_CipherUpdate may write up to one block more than its input.
    // With padding off and exactly 16 bytes in, it produces one block, and the buffer is then cut
    // to 16.
    std::vector<uint8_t> out(32);
    int len = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key, nullptr, encrypt ? 1 : 0);
    // Padding must be off, or a single 16-byte block would be held back waiting for
    // EVP_CipherFinal_ex, which is never called here.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_CipherUpdate(ctx, out.data(), &len, block, 16);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(16);
    return out;
}

// Named wrappers, so the tests read as "open this block" or "forge this block" under kKey alone,
// with no chaining.
std::vector<uint8_t> ecbDecryptBlock(const uint8_t* key, const uint8_t* block) {
    return ecbBlock(key, block, false);
}
std::vector<uint8_t> ecbEncryptBlock(const uint8_t* key, const uint8_t* block) {
    return ecbBlock(key, block, true);
}

// The one 128-bit key shared by the CBC-MD5 and plain-framing tests. The ECB helpers use the same
// key to open and re-seal single blocks of their output.
const uint8_t kKey[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                          0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};

} // namespace

// Each pair is an input and its expected digest in lowercase hex. The digest is checked as text,
// then converted back to bytes and compared again.
TEST(Md5, Rfc1321Suite) {
    const std::pair<std::string, std::string> suite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, hex] : suite) {
        // Fed in two pieces so the streaming interface is exercised too.
        kv_md5_ctx ctx;
        MD5Init(&ctx);
        // Splits at size / 2, so "" makes two empty updates and "a" makes an empty update followed
        // by a one-byte one. Zero-length updates are covered along with the uneven split.
        MD5Update(&ctx, text.data(), text.size() / 2);
        MD5Update(&ctx, text.data() + text.size() / 2, text.size() - text.size() / 2);
        uint8_t digest[16];
        MD5Final(digest, &ctx);
        // 33 bytes: MD5Bin2Hex writes 32 hex digits and a terminator, which std::string(out) below
        // relies on.
        char out[33];
        MD5Bin2Hex(out, digest);
        EXPECT_EQ(std::string(out), hex) << text;

        uint8_t back[16];
        // MD5Hex2Bin returns 0 on success. The round trip must give back exactly the 16 digest
        // bytes.
        ASSERT_EQ(MD5Hex2Bin(back, hex.c_str()), 0);
        EXPECT_EQ(0, memcmp(back, digest, 16));
    }
}

// Upper and lower case must decode to the same bytes. A non-hex final character and a four-digit
// string must both return -1.
TEST(Md5, HexToBinaryAcceptsEitherCaseAndRejectsOthers) {
    uint8_t a[16], b[16];
    ASSERT_EQ(MD5Hex2Bin(a, "D41D8CD98F00B204E9800998ECF8427E"), 0);
    ASSERT_EQ(MD5Hex2Bin(b, "d41d8cd98f00b204e9800998ecf8427e"), 0);
    EXPECT_EQ(0, memcmp(a, b, 16));
    uint8_t c[16] = {};
    EXPECT_EQ(MD5Hex2Bin(c, "d41d8cd98f00b204e9800998ecf8427g"), -1);
    EXPECT_EQ(MD5Hex2Bin(c, "d41d"), -1); // stops at the terminator, never reads past it
}

TEST(Aes, Fips197Vector) {
    // FIPS-197 appendix C.1, one block through the ECB framing: the first 16 output bytes are the
    // block cipher's output.
    const auto key = fromHex("000102030405060708090a0b0c0d0e0f");
    const auto plain = fromHex("00112233445566778899aabbccddeeff");
    uint8_t out[32];
    // 16 plaintext bytes give 32 output bytes: one cipher block followed by a 16-byte trailer
    // block.
    ASSERT_EQ(aes_encrypt_ecb(key.data(), 128, plain.data(), 16, out, sizeof out), 32);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 16), fromHex("69c4e0d86a7b0430d8cdb78070b4c55a"));
    EXPECT_EQ(out[31], 0); // trailer in clear: no partial block
}

TEST(AesCbcMd5, SizesTrailerByteAndRoundTrip) {
    struct Case {
        uint32_t n;
        int size;
        uint8_t trailer;
    };
    // Output length is the data rounded up to whole blocks, plus a trailer block, plus 16 digest
    // bytes. For example 17 bytes gives 32 + 32 = 64, and 1000 gives 1008 + 32 = 1040. The trailer
    // byte is n % 16, so 16 gives 0 and 1000 gives 8.
    for (const Case c :
         {Case{1, 48, 1}, Case{15, 48, 15}, Case{16, 48, 0}, Case{17, 64, 1}, Case{1000, 1040, 8}}) {
        const auto plain = bytes(c.n, 3);
        // n + 64 leaves room for the worst case of n + 15 padding bytes + 32, so space never
        // limits these cases.
        std::vector<uint8_t> cipher(c.n + 64);
        const int len =
            aes_encrypt_cbc_md5(kKey, 128, plain.data(), c.n, cipher.data(), uint32_t(cipher.size()));
        ASSERT_EQ(len, c.size) << c.n;
        EXPECT_EQ(uint32_t(len), aes_cbc_md5_size(c.n));
        // The trailer block sits 32 bytes before the end. Decrypting it with the key alone, with
        // no chaining, exposes the count in its last byte.
        EXPECT_EQ(ecbDecryptBlock(kKey, cipher.data() + len - 32)[15], c.trailer) << c.n;

        std::vector<uint8_t> back(c.n + 64);
        ASSERT_EQ(
            aes_decrypt_cbc_md5(kKey, 128, cipher.data(), uint32_t(len), back.data(), uint32_t(back.size())),
            int(c.n));
        // Decryption writes whole blocks into the larger buffer but returns n. Trim to n before
        // comparing.
        back.resize(c.n);
        EXPECT_EQ(back, plain);
    }
}

TEST(AesCbcMd5, FirstBlockIsPlainCbcWithZeroIv) {
    // Zero IV: the first cipher block is the block cipher applied to the first plaintext block.
    const auto plain = bytes(32, 9);
    uint8_t out[64];
    // 32 bytes is two whole data blocks, so the output is 32 + 32 = 64 with no padding block.
    ASSERT_EQ(aes_encrypt_cbc_md5(kKey, 128, plain.data(), 32, out, sizeof out), 64);
    // XOR with a zero IV changes nothing, so the first CBC block must equal a plain ECB encryption
    // of the first plaintext block.
    EXPECT_EQ(std::vector<uint8_t>(out, out + 16), ecbEncryptBlock(kKey, plain.data()));
}

TEST(AesCbcMd5, RejectsBadArgumentsAndShortSpace) {
    const auto plain = bytes(20, 1);
    uint8_t out[128];
    // Rejected in turn: an empty input, space one byte short of the required 64, and a key length
    // of 100 bits. The last call shows that exactly aes_cbc_md5_size(20) = 64 bytes is enough.
    EXPECT_EQ(aes_encrypt_cbc_md5(kKey, 128, plain.data(), 0, out, sizeof out), -1);
    EXPECT_EQ(aes_encrypt_cbc_md5(kKey, 128, plain.data(), 20, out, 63), -1);
    EXPECT_EQ(aes_encrypt_cbc_md5(kKey, 100, plain.data(), 20, out, sizeof out), -1);
    ASSERT_EQ(aes_encrypt_cbc_md5(kKey, 128, plain.data(), 20, out, 64), 64);

    uint8_t back[64];
    EXPECT_EQ(aes_decrypt_cbc_md5(kKey, 128, out, 63, back, sizeof back), -1); // not whole blocks
    EXPECT_EQ(aes_decrypt_cbc_md5(kKey, 128, out, 32, back, sizeof back), -1); // below 48
    EXPECT_EQ(aes_decrypt_cbc_md5(kKey, 128, out, 64, back, 31), -1);          // output too small
    // 32 bytes is enough although 31 failed, even though only 20 bytes come back. Decryption needs
    // room for every data block, two here, not just the plaintext length.
    EXPECT_EQ(aes_decrypt_cbc_md5(kKey, 128, out, 64, back, 32), 20);
}

TEST(AesCbcMd5, AnyFlippedBitInBlocksOrDigestFails) {
    const auto plain = bytes(40, 5);
    std::vector<uint8_t> cipher(128);
    const int len = aes_encrypt_cbc_md5(kKey, 128, plain.data(), 40, cipher.data(), uint32_t(cipher.size()));
    ASSERT_EQ(len, 80);
    std::vector<uint8_t> back(128);
    // Flips every single bit of the data blocks (bytes 0–47) and the digest (bytes 64–79). Each
    // tampered copy must decrypt to -1.
    for (int byte = 0; byte < len; ++byte) {
        if (byte >= 48 && byte < 64) continue; // the trailer block, below
        for (int bit = 0; bit < 8; ++bit) {
            auto tampered = cipher;
            tampered[size_t(byte)] ^= uint8_t(1 << bit);
            EXPECT_EQ(aes_decrypt_cbc_md5(kKey, 128, tampered.data(), uint32_t(len), back.data(), 128), -1)
                << "byte " << byte << " bit " << bit;
        }
    }
    // A key that differs from kKey must also be rejected, since the digest check fails.
    uint8_t otherKey[16] = {1};
    EXPECT_EQ(aes_decrypt_cbc_md5(otherKey, 128, cipher.data(), uint32_t(len), back.data(), 128), -1);
}

TEST(AesCbcMd5, TrailerThatShrinksTheLengthIsCaught) {
    // The digest does not cover the trailer; a trailer claiming fewer plaintext bytes in the last
    // block would cut real bytes off unseen, so the padding behind the claimed length is checked.
    const auto plain = bytes(20, 11); // last block holds 4 non-zero bytes
    uint8_t cipher[64];
    ASSERT_EQ(aes_encrypt_cbc_md5(kKey, 128, plain.data(), 20, cipher, sizeof cipher), 64);
    auto trailer = ecbDecryptBlock(kKey, cipher + 32);
    // 20 % 16 = 4, so the genuine trailer says four plaintext bytes sit in the last block.
    ASSERT_EQ(trailer[15], 4);

    uint8_t back[64];
    // 1–3 each claim fewer bytes than the block really holds. 16 and 255 lie outside the 0–15
    // range that n % 16 can produce. Every one must fail.
    for (uint8_t forged : {uint8_t(1), uint8_t(2), uint8_t(3), uint8_t(16), uint8_t(255)}) {
        trailer[15] = forged;
        // Re-seals the edited trailer under the key and splices it over the original at bytes
        // 32–47. Data blocks and digest are left intact, so only the trailer check can reject it.
        const auto block = ecbEncryptBlock(kKey, trailer.data());
        uint8_t tampered[64];
        memcpy(tampered, cipher, 64);
        memcpy(tampered + 32, block.data(), 16);
        EXPECT_EQ(aes_decrypt_cbc_md5(kKey, 128, tampered, 64, back, sizeof back), -1) << int(forged);
    }
}

TEST(AesPlainFramings, RoundTripWithTrailerInClear) {
    using Fn = int (*)(const uint8_t*, int, const uint8_t*, uint32_t, uint8_t*, uint32_t);
    const std::pair<Fn, Fn> framings[] = {{aes_encrypt_ecb, aes_decrypt_ecb},
                                          {aes_encrypt_cbc, aes_decrypt_cbc}};
    for (const auto& [enc, dec] : framings) {
        for (uint32_t n : {1u, 16u, 33u}) {
            const auto plain = bytes(n, 2);
            uint8_t out[80], back[80];
            const int len = enc(kKey, 128, plain.data(), n, out, sizeof out);
            // Data rounded up to whole blocks plus one trailer block: 1 → 32, 16 → 32, 33 → 64.
            // The 80-byte buffers cover the largest case.
            ASSERT_EQ(len, int((n + 15) / 16 * 16 + 16));
            // The trailer is not encrypted here, and its last byte is n % 16: 1, 0 and 1 for these
            // lengths.
            EXPECT_EQ(out[len - 1], n % 16);
            ASSERT_EQ(dec(kKey, 128, out, uint32_t(len), back, sizeof back), int(n));
            EXPECT_EQ(0, memcmp(back, plain.data(), n));
        }
    }
    // ECB encrypts equal blocks alike; CBC chains them.
    const std::vector<uint8_t> twin(32, 0x42);
    uint8_t e[48], c[48];
    aes_encrypt_ecb(kKey, 128, twin.data(), 32, e, sizeof e);
    aes_encrypt_cbc(kKey, 128, twin.data(), 32, c, sizeof c);
    // Two identical 0x42 blocks: ECB must give identical cipher blocks, while CBC must make the
    // second one differ.
    EXPECT_EQ(0, memcmp(e, e + 16, 16));
    EXPECT_NE(0, memcmp(c, c + 16, 16));
}

TEST(Base64, Rfc4648Vectors) {
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        // Strings are fed as raw bytes. The empty input must encode to an empty string and decode
        // back to an empty byte list.
        EXPECT_EQ(kv_base64_encode(reinterpret_cast<const uint8_t*>(plain.data()), plain.size()), encoded);
        const auto decoded = kv_base64_decode(encoded);
        ASSERT_TRUE(decoded.has_value()) << encoded;
        EXPECT_EQ(std::string(decoded->begin(), decoded->end()), plain);
    }
    // Wrong padding length, all padding, data after "=", a character outside the alphabet, and
    // leading padding must each give an empty optional.
    for (const char* bad : {"Zg=", "Z===", "Zg=a", "Zm9v!A==", "=Zm9"})
        EXPECT_FALSE(kv_base64_decode(bad)) << bad;
}
