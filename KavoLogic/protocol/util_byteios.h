#pragma once
// The byte cursor through which every request body is written and every reply body read.
// Failure is sticky: once an operation would run past `size`, `ok` stays false and every later
// operation does nothing, so builders and decoders run a whole sequence and test `ok` once.

#include "util_endian.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

struct util_byteios_net {
    bool ok = true;
    uint8_t* data = nullptr; // borrowed, never freed by the cursor
    uint32_t size = 0;       // valid bytes (reader) or capacity (writer)
    uint32_t rpos = 0;       // next byte to read
    uint32_t wpos = 0;       // next byte to write; after building, the body length
};

class util_byteios : public util_byteios_net {
public:
    util_byteios() = default;
    util_byteios(uint8_t* buffer, uint32_t length) { reset(buffer, length); }
    util_byteios(const uint8_t* buffer, uint32_t length) { reset(const_cast<uint8_t*>(buffer), length); }

    // ok = true, the buffer given, both positions 0.
    void reset(uint8_t* buffer, uint32_t length) {
        ok = true;
        data = buffer;
        size = length;
        rpos = 0;
        wpos = 0;
    }

    util_byteios& write(const void* src, uint32_t n);
    util_byteios& read(void* dst, uint32_t n);
    util_byteios& write(uint32_t n); // skip
    util_byteios& read(uint32_t n);  // skip

    uint32_t remaining() const { return rpos <= size ? size - rpos : 0; }
    const uint8_t* read_ptr() const { return data + rpos; }

    // Big-endian integers of any width.
    template <class T>
    util_byteios& write_be(T v) {
        static_assert(std::is_integral_v<T>);
        v = util_hton(v);
        return write(&v, sizeof v);
    }
    // On failure `v` keeps its earlier value.
    template <class T>
    util_byteios& read_be(T& v) {
        static_assert(std::is_integral_v<T>);
        T raw;
        if (read(&raw, sizeof raw).ok) v = util_ntoh(raw);
        return *this;
    }

    util_byteios& write_u8(uint8_t v) { return write(&v, 1); }
    util_byteios& write_u16(uint16_t v) { return write_be(v); }
    util_byteios& write_u32(uint32_t v) { return write_be(v); }
    util_byteios& write_u64(uint64_t v) { return write_be(v); }
    util_byteios& read_u8(uint8_t& v) { return read(&v, 1); }
    util_byteios& read_u16(uint16_t& v) { return read_be(v); }
    util_byteios& read_u32(uint32_t& v) { return read_be(v); }
    util_byteios& read_u64(uint64_t& v) { return read_be(v); }

    // Short text: u8 byte count then UTF-8 bytes; only the low 8 bits of the length are sent.
    util_byteios& write_str8(std::string_view s);
    // Long text: u16 byte count then UTF-8 bytes.
    util_byteios& write_str16(std::string_view s);
    // A text whose read failed comes back empty.
    util_byteios& read_str8(std::string& s);
    util_byteios& read_str16(std::string& s);
};
