#pragma once
// Network byte order helpers. Wire integers are big-endian; the host is assumed little- or big-endian.

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

inline uint16_t util_swap16(uint16_t v) {
    return static_cast<uint16_t>((v << 8) | (v >> 8));
}
inline uint32_t util_swap32(uint32_t v) {
    return __builtin_bswap32(v);
}
// Swapping the bytes of each 32-bit half and exchanging the halves equals the full 8-byte swap.
inline uint64_t util_swap64(uint64_t v) {
    return __builtin_bswap64(v);
}

template <class T>
inline T util_hton(T v) {
    static_assert(std::is_integral_v<T>);
    if constexpr (std::endian::native == std::endian::big || sizeof(T) == 1) {
        return v;
    } else {
        using U = std::make_unsigned_t<T>;
        U u = static_cast<U>(v);
        if constexpr (sizeof(T) == 2) u = util_swap16(u);
        if constexpr (sizeof(T) == 4) u = util_swap32(u);
        if constexpr (sizeof(T) == 8) u = util_swap64(u);
        return static_cast<T>(u);
    }
}
template <class T>
inline T util_ntoh(T v) {
    return util_hton(v);
}

inline uint16_t util_hton16(uint16_t v) {
    return util_hton(v);
}
inline uint32_t util_hton32(uint32_t v) {
    return util_hton(v);
}
inline uint64_t util_hton64(uint64_t v) {
    return util_hton(v);
}
inline uint16_t util_ntoh16(uint16_t v) {
    return util_hton(v);
}
inline uint32_t util_ntoh32(uint32_t v) {
    return util_hton(v);
}
inline uint64_t util_ntoh64(uint64_t v) {
    return util_hton(v);
}

// Store / load a big-endian integer at an unaligned address.
template <class T>
inline void util_put_be(uint8_t* p, T v) {
    v = util_hton(v);
    std::memcpy(p, &v, sizeof v);
}
template <class T>
inline T util_get_be(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return util_ntoh(v);
}
