/*
 * Encodes and decodes padded standard Base64 through libcrypto's block calls, and refuses sizes
 * that would overflow the int length those calls take.
 */
#include "kv_base64.h"

#include <openssl/evp.h>

#include <climits>

std::string kv_base64_encode(const uint8_t* data, size_t len) {
    if (len == 0) return {};
    if (len > size_t(INT_MAX) / 4 * 3) return {};
    // Each started group of three bytes becomes four characters, plus one byte for the terminating
    // zero that EVP_EncodeBlock writes; for example, 5 bytes need 8 characters and a 9-byte
    // buffer.
    std::string out((len + 2) / 3 * 4 + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, int(len));
    out.resize(n < 0 ? 0 : size_t(n));
    return out;
}

std::optional<std::vector<uint8_t>> kv_base64_decode(std::string_view text) {
    if (text.size() % 4 != 0 || text.size() > size_t(INT_MAX)) return std::nullopt;
    if (text.empty()) return std::vector<uint8_t>{};
    size_t pad = 0;
    while (pad < 2 && text[text.size() - 1 - pad] == '=')
        ++pad;
    // '=' only at the end; EVP_DecodeBlock accepts it elsewhere.
    if (text.substr(0, text.size() - pad).find('=') != std::string_view::npos) return std::nullopt;
    std::vector<uint8_t> out(text.size() / 4 * 3);
    const int n =
        EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    // EVP_DecodeBlock counts each '=' as a zero byte, so the result is trimmed by the padding
    // count; for example, "QQ==" decodes to 3 bytes and 1 is kept.
    if (n < 0 || size_t(n) < pad) return std::nullopt;
    out.resize(size_t(n) - pad);
    return out;
}
