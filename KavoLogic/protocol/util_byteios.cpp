/*
 * Bounded reads and writes over one buffer, with separate read and write positions and a sticky ok
 * flag. Once any call runs past size, every later call does nothing, so a chain of calls can be
 * checked once at the end. The string helpers put a one- or two-byte length before the bytes.
 */
#include "util_byteios.h"

#include <cstring>

util_byteios& util_byteios::write(const void* src, uint32_t n) {
    if (!ok) return *this;
    // Widening to 64 bits keeps wpos + n from wrapping; a failed write copies nothing and leaves
    // wpos where it was.
    if (uint64_t(wpos) + n > size) {
        ok = false;
        return *this;
    }
    if (n) std::memcpy(data + wpos, src, n);
    wpos += n;
    return *this;
}

util_byteios& util_byteios::read(void* dst, uint32_t n) {
    if (!ok) return *this;
    if (uint64_t(rpos) + n > size) {
        ok = false;
        return *this;
    }
    if (n) std::memcpy(dst, data + rpos, n);
    rpos += n;
    return *this;
}

// A skip past the end parks the position on the last byte; an empty buffer parks it at 0.
util_byteios& util_byteios::write(uint32_t n) {
    if (!ok) return *this;
    if (uint64_t(wpos) + n > size) {
        wpos = size ? size - 1 : 0;
        ok = false;
        return *this;
    }
    wpos += n;
    return *this;
}

util_byteios& util_byteios::read(uint32_t n) {
    if (!ok) return *this;
    if (uint64_t(rpos) + n > size) {
        rpos = size ? size - 1 : 0;
        ok = false;
        return *this;
    }
    rpos += n;
    return *this;
}

util_byteios& util_byteios::write_str8(std::string_view s) {
    // The length is stored as its low 8 bits and only that many bytes follow, so the prefix always
    // matches the bytes written; 300 characters write 44.
    const auto n = static_cast<uint8_t>(s.size());
    write_u8(n);
    return write(s.data(), n);
}

util_byteios& util_byteios::write_str16(std::string_view s) {
    const auto n = static_cast<uint16_t>(s.size());
    write_u16(n);
    return write(s.data(), n);
}

util_byteios& util_byteios::read_str8(std::string& s) {
    uint8_t n = 0;
    read_u8(n);
    // The length is checked against what remains before any bytes are taken; on failure s is
    // cleared, so no partial string is returned.
    if (ok && n <= remaining()) {
        s.assign(reinterpret_cast<const char*>(data + rpos), n);
        rpos += n;
    } else {
        ok = false;
        s.clear();
    }
    return *this;
}

util_byteios& util_byteios::read_str16(std::string& s) {
    uint16_t n = 0;
    read_u16(n);
    if (ok && n <= remaining()) {
        s.assign(reinterpret_cast<const char*>(data + rpos), n);
        rpos += n;
    } else {
        ok = false;
        s.clear();
    }
    return *this;
}
