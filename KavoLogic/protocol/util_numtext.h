#pragma once

// Decimal and hexadecimal text conversions used by the wire codec and the price formatters.
// None of them writes a terminator; lengths named len8/width8/cap8 are 8-bit, so a caller's
// count only takes effect modulo 256.

#include <cstdint>

// Leading ASCII decimal digits of at most len8 bytes; stops at the first non-digit, none gives 0.
uint32_t util_n2u32(const char* data, uint8_t len8);
uint64_t util_n2u64(const char* data, uint8_t len8);
// As above after an optional leading '+' or '-'.
int32_t util_n2i32(const char* data, uint8_t len8);
int64_t util_n2i64(const char* data, uint8_t len8);

// Exactly width8 digits, zero-filled on the left; digits that do not fit are dropped.
void util_u322n(uint32_t value, char* buf, uint8_t width8);
void util_u642n(uint64_t value, char* buf, uint8_t width8);
// A negative value takes '-' then its magnitude in width8 - 1 digits.
void util_i322n(int32_t value, char* buf, uint8_t width8);
void util_i642n(int64_t value, char* buf, uint8_t width8);

// Left-aligned digits without leading zeros, at most cap8 of them (the most significant ones);
// returns the bytes written.
int util_u322a(uint32_t value, char* buf, uint8_t cap8);
int util_u642a(uint64_t value, char* buf, uint8_t cap8);
// A negative value writes '-' first, which counts against cap8.
int util_i322a(int32_t value, char* buf, uint8_t cap8);
int util_i642a(int64_t value, char* buf, uint8_t cap8);

// Leading hexadecimal digits (either case) of at most len bytes.
uint32_t util_xatoi(const char* data, uint32_t len);

// "[+-]digits[.digits]" into a double; the fraction is scaled by single-precision powers of ten,
// so results carry float rounding. Malformed text gives 0.
double util_d2sf(const char* text, uint8_t len8);
// A double as "[-]digits.[up to three truncated fraction digits]", trailing zero digits left out
// ("12." for 12.0). NaN, infinities and magnitudes of 1e19 or more write nothing. Returns bytes written.
int sf2d(char* buf, uint8_t len8, double value);

// "digits[.digits]" into thousandths; fraction digits past the third are ignored.
uint32_t util_d2u32mili(const char* text, uint8_t len8);
// Thousandths as text with three fraction digits ("12.345"); 0 gives "0.". Returns bytes written.
int util_u32mili2d(uint32_t value, char* buf, uint8_t cap8);
