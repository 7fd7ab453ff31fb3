#pragma once
// Builds record bodies byte by byte for decoder tests: big-endian integers, short texts and
// little-endian doubles, as the servers write them.

#include "protocol/util_byteios.h"

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

struct KLWireBuilder {
    std::vector<uint8_t> bytes;

    KLWireBuilder& be(uint64_t v, int width) {
        for (int i = width - 1; i >= 0; --i)
            bytes.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    KLWireBuilder& u8(uint8_t v) { return be(v, 1); }
    KLWireBuilder& u16(uint16_t v) { return be(v, 2); }
    KLWireBuilder& u32(uint32_t v) { return be(v, 4); }
    KLWireBuilder& u64(uint64_t v) { return be(v, 8); }
    KLWireBuilder& i64(int64_t v) { return be(uint64_t(v), 8); }
    KLWireBuilder& str(const std::string& s) {
        bytes.push_back(uint8_t(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    KLWireBuilder& leDouble(double d) {
        const uint64_t bits = std::bit_cast<uint64_t>(d);
        for (int i = 0; i < 8; ++i)
            bytes.push_back(uint8_t(bits >> (8 * i)));
        return *this;
    }
    KLWireBuilder& append(const KLWireBuilder& other) {
        bytes.insert(bytes.end(), other.bytes.begin(), other.bytes.end());
        return *this;
    }
    size_t size() const { return bytes.size(); }
    // A reader over the first n bytes (all when n is negative).
    util_byteios reader(long n = -1) const {
        return util_byteios(bytes.data(), uint32_t(n < 0 ? long(bytes.size()) : n));
    }
};
