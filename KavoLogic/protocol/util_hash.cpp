/*
 * Computes the ones'-complement word checksum and the djb2 and sdbm string hashes, each in a
 * single pass that keeps its state in one 32-bit accumulator.
 */
#include "protocol/util_hash.h"

#include <cstring>

uint16_t util_crc16(const void* words, uint32_t count) {
    const auto* p = static_cast<const unsigned char*>(words);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t w;
        std::memcpy(&w, p + 2 * static_cast<size_t>(i), sizeof w);
        sum += w;
    }
    // Two folds: the first can itself carry into bit 16.
    sum = (sum >> 16) + (sum & 0xffffu);
    // Example: a sum of 0x2fffe is 0x10000 after the first fold (0x2 + 0xfffe); this second fold
    // gives 0x1, so the result is ~0x1 = 0xfffe.
    sum = (sum >> 16) + (sum & 0xffffu);
    return static_cast<uint16_t>(~sum & 0xffffu);
}

uint32_t util_strhash_djb2(const char* data, uint32_t len) {
    // For the one-byte text "a": 5381 * 33 + 97 = 177670.
    uint32_t h = 5381;
    for (uint32_t i = 0; i < len; ++i)
        h = h * 33u + static_cast<unsigned char>(data[i]);
    return h;
}

uint32_t util_strhash_sdbm(const char* data, uint32_t len) {
    // With h starting at 0, the sdbm hash of "a" is just 97.
    uint32_t h = 0;
    for (uint32_t i = 0; i < len; ++i)
        h = static_cast<unsigned char>(data[i]) + h * 65599u;
    return h;
}
