/*
 * Converts between integers, fixed-point thousandths, doubles and ASCII decimal or hexadecimal
 * text in caller buffers. Parsing goes through parse_unsigned, with a sign applied by negating the
 * unsigned magnitude. Writing goes through write_fixed for zero-padded fields or write_left for
 * minimal digits, and copy_out trims composed text to the caller's capacity. Signed writers first
 * turn the value into an unsigned magnitude, so the most negative value needs no signed negation.
 */
#include "protocol/util_numtext.h"

#include <cmath>
#include <cstring>

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

template <typename U>
U parse_unsigned(const char* data, uint32_t len) {
    // Arithmetic wraps in U: for uint32_t, "4294967296" comes back as 0.
    U v = 0;
    for (uint32_t i = 0; i < len && is_digit(data[i]); ++i)
        v = static_cast<U>(v * 10u + static_cast<U>(data[i] - '0'));
    return v;
}

// Negation is done on the unsigned value (wrapping) so no signed overflow can happen.
template <typename U>
U parse_signed_bits(const char* data, uint8_t len) {
    if (len == 0) return 0;
    bool neg = data[0] == '-';
    uint32_t skip = (neg || data[0] == '+') ? 1 : 0;
    // For "-5", mag is 5 and U{0} - 5 is 0xFFFFFFFB in 32 bits, which the signed caller casts back
    // to -5; a lone "-" parses zero digits and gives 0.
    U mag = parse_unsigned<U>(data + skip, len - skip);
    return neg ? static_cast<U>(U{0} - mag) : mag;
}

template <typename U>
void write_fixed(U value, char* buf, uint8_t width) {
    // Fills from the right: 1234 in width 6 gives "001234", in width 3 gives "234"; width 0 writes
    // nothing.
    for (int i = width - 1; i >= 0; --i) {
        buf[i] = static_cast<char>('0' + value % 10u);
        value /= 10u;
    }
}

template <typename U>
int write_left(U value, char* buf, uint8_t cap) {
    if (cap == 0) return 0;
    char tmp[20];
    int n = 0;
    // The do-while makes 0 still yield one digit; tmp holds the 20 digits of the largest uint64_t.
    do {
        tmp[n++] = static_cast<char>('0' + value % 10u);
        value /= 10u;
    } while (value != 0);
    // Digits sit reversed in tmp and only the first cap most significant are copied, so 12345 with
    // cap 3 writes "123" and returns 3.
    int out = n < cap ? n : cap;
    for (int i = 0; i < out; ++i)
        buf[i] = tmp[n - 1 - i];
    return out;
}

template <typename U>
int write_left_signed(bool neg, U mag, char* buf, uint8_t cap) {
    if (!neg) return write_left(mag, buf, cap);
    if (cap == 0) return 0;
    buf[0] = '-';
    // With cap 1 a negative value writes only "-" and returns 1.
    return write_left(mag, buf + 1, static_cast<uint8_t>(cap - 1)) + 1;
}

int copy_out(const char* tmp, int n, char* buf, uint8_t cap) {
    int out = n < cap ? n : cap;
    if (out > 0) std::memcpy(buf, tmp, static_cast<size_t>(out));
    return out;
}

} // namespace

uint32_t util_n2u32(const char* data, uint8_t len8) {
    return parse_unsigned<uint32_t>(data, len8);
}
uint64_t util_n2u64(const char* data, uint8_t len8) {
    return parse_unsigned<uint64_t>(data, len8);
}

int32_t util_n2i32(const char* data, uint8_t len8) {
    return static_cast<int32_t>(parse_signed_bits<uint32_t>(data, len8));
}

int64_t util_n2i64(const char* data, uint8_t len8) {
    return static_cast<int64_t>(parse_signed_bits<uint64_t>(data, len8));
}

void util_u322n(uint32_t value, char* buf, uint8_t width8) {
    write_fixed(value, buf, width8);
}
void util_u642n(uint64_t value, char* buf, uint8_t width8) {
    write_fixed(value, buf, width8);
}

void util_i322n(int32_t value, char* buf, uint8_t width8) {
    if (value >= 0) return write_fixed(static_cast<uint32_t>(value), buf, width8);
    if (width8 == 0) return;
    buf[0] = '-';
    // 0u - value gives the magnitude without signed overflow, including 2147483648 for INT32_MIN;
    // -42 in width 4 becomes "-042".
    write_fixed(0u - static_cast<uint32_t>(value), buf + 1, static_cast<uint8_t>(width8 - 1));
}

void util_i642n(int64_t value, char* buf, uint8_t width8) {
    if (value >= 0) return write_fixed(static_cast<uint64_t>(value), buf, width8);
    if (width8 == 0) return;
    buf[0] = '-';
    write_fixed(uint64_t{0} - static_cast<uint64_t>(value), buf + 1, static_cast<uint8_t>(width8 - 1));
}

int util_u322a(uint32_t value, char* buf, uint8_t cap8) {
    return write_left(value, buf, cap8);
}
int util_u642a(uint64_t value, char* buf, uint8_t cap8) {
    return write_left(value, buf, cap8);
}

int util_i322a(int32_t value, char* buf, uint8_t cap8) {
    return write_left_signed(
        value < 0, value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value), buf, cap8);
}

int util_i642a(int64_t value, char* buf, uint8_t cap8) {
    uint64_t bits = static_cast<uint64_t>(value);
    return write_left_signed(value < 0, value < 0 ? uint64_t{0} - bits : bits, buf, cap8);
}

uint32_t util_xatoi(const char* data, uint32_t len) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < len; ++i) {
        char c = data[i];
        uint32_t d;
        if (is_digit(c))
            d = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            d = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            d = static_cast<uint32_t>(c - 'A' + 10);
        else
            break;
        // Each digit shifts in 4 bits, so past 8 digits only the last 8 survive; "1aF" gives 0x1af
        // = 431.
        v = (v << 4) | d;
    }
    return v;
}

double util_d2sf(const char* text, uint8_t len8) {
    // Stored as float on purpose: existing prices were produced with these factors.
    static const float kNegPow10[17] = {0.0f,  1e-1f,  1e-2f,  1e-3f,  1e-4f,  1e-5f,  1e-6f,  1e-7f, 1e-8f,
                                        1e-9f, 1e-10f, 1e-11f, 1e-12f, 1e-13f, 1e-14f, 1e-15f, 1e-16f};
    uint32_t i = 0;
    double sign = 1.0;
    if (len8 > 0 && (text[0] == '-' || text[0] == '+')) {
        if (text[0] == '-') sign = -1.0;
        i = 1;
    }
    double whole = 0.0;
    for (; i < len8 && text[i] != '.'; ++i) {
        // Unlike the integer parsers, any stray character makes the whole result 0.0 rather than
        // ending the number.
        if (!is_digit(text[i])) return 0.0;
        whole = whole * 10.0 + (text[i] - '0');
    }
    uint64_t frac = 0;
    unsigned k = 0;
    if (i < len8) {
        for (++i; i < len8; ++i) {
            if (!is_digit(text[i])) return 0.0;
            // 16 digits fit the table and a uint64; later ones are below its resolution anyway.
            if (k < 16) {
                frac = frac * 10u + static_cast<uint64_t>(text[i] - '0');
                ++k;
            }
        }
    }
    // Example: "-12.5" has whole 12, frac 5, k 1; 5 * 0.1f is 0.50000000745..., so the result is
    // about -12.50000000745.
    return sign * (whole + static_cast<double>(frac) * static_cast<double>(kNegPow10[k]));
}

int sf2d(char* buf, uint8_t len8, double value) {
    if (!std::isfinite(value) || std::fabs(value) >= 1e19) return 0;
    // The longest text is a sign, 19 digits, '.' and 3 fraction digits, 24 bytes.
    char tmp[32];
    int n = 0;
    double mag = std::fabs(value);
    if (value < 0) tmp[n++] = '-';
    auto whole = static_cast<uint64_t>(mag);
    n += write_left(whole, tmp + n, 20);
    tmp[n++] = '.';
    // mag - whole is exact; the product truncates towards zero like the digit-by-digit form.
    auto milli = static_cast<uint32_t>((mag - static_cast<double>(whole)) * 1000.0);
    // Keeps the three digit characters within '0'..'9' whatever the product rounds to.
    if (milli > 999) milli = 999;
    char digits[3] = {static_cast<char>('0' + milli / 100), static_cast<char>('0' + milli / 10 % 10),
                      static_cast<char>('0' + milli % 10)};
    // Trailing zeros go: 2.5 gives milli 500 and the text "2.5"; 12.0 keeps no fraction digit.
    int keep = 3;
    while (keep > 0 && digits[keep - 1] == '0')
        --keep;
    for (int i = 0; i < keep; ++i)
        tmp[n++] = digits[i];
    return copy_out(tmp, n, buf, len8);
}

uint32_t util_d2u32mili(const char* text, uint8_t len8) {
    // No sign is accepted: "-1" stops at '-' and yields 0.
    uint32_t i = 0;
    uint32_t whole = 0;
    for (; i < len8 && is_digit(text[i]); ++i)
        whole = whole * 10u + static_cast<uint32_t>(text[i] - '0');
    uint32_t v = whole * 1000u;
    if (i < len8 && text[i] == '.') {
        uint32_t weight = 100;
        // weight runs 100, 10, 1 and then 0 ends the loop: "12.3456" gives 12000 + 300 + 40 + 5 =
        // 12345.
        for (++i; i < len8 && is_digit(text[i]) && weight > 0; ++i, weight /= 10)
            v += static_cast<uint32_t>(text[i] - '0') * weight;
    }
    return v;
}

int util_u32mili2d(uint32_t value, char* buf, uint8_t cap8) {
    char tmp[16];
    int n;
    if (value == 0) {
        tmp[0] = '0';
        tmp[1] = '.';
        n = 2;
    } else {
        // 12345 gives "12", '.', then write_fixed pads 345 to three digits; 5 gives "0.005".
        n = write_left(value / 1000u, tmp, 10);
        tmp[n++] = '.';
        write_fixed(value % 1000u, tmp + n, 3);
        n += 3;
    }
    return copy_out(tmp, n, buf, cap8);
}
