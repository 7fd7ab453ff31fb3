#pragma once
// Number texts shared by the library and the application. Every function is pure and may be called
// from any thread. Decimal rounding is half to even on the shortest decimal form of the double,
// as a platform number formatter does; the texts never depend on the process locale.

#include <QString>

#include <concepts>
#include <cstdint>

// Thousands grouped with ",", up to 3 decimals, trailing zeros dropped: 1234567 -> "1,234,567",
// 0.5 -> "0.5", 2.0 -> "2".
QString kvString(double value);
QString kvStringInteger(int64_t value);
QString kvStringInteger(uint64_t value);

// As kvString with at least 2 decimals and "+" before values that are not negative: 1.5 -> "+1.50",
// -0.257 -> "-0.257".
QString kvSignedString(double value);
QString kvSignedStringInteger(int64_t value);
QString kvSignedStringInteger(uint64_t value);

// Integers format exactly, beyond the 53 bits a double holds.
template <std::integral T>
QString kvString(T value) {
    if constexpr (std::is_signed_v<T>)
        return kvStringInteger(static_cast<int64_t>(value));
    else
        return kvStringInteger(static_cast<uint64_t>(value));
}
template <std::integral T>
QString kvSignedString(T value) {
    if constexpr (std::is_signed_v<T>)
        return kvSignedStringInteger(static_cast<int64_t>(value));
    else
        return kvSignedStringInteger(static_cast<uint64_t>(value));
}

// A count in thousands steps with one decimal and a unit letter (K, M, B, T, P, E, Z, Y):
// 999 -> "999.0", 1500 -> "1.5K", 999999 -> "1000.0K", 2500000000 -> "2.5B".
QString kvKMBString(uint64_t count);

// A price in thousandths with 2 decimals when it is a multiple of 10, else 3: 3250 -> "3.25",
// 3255 -> "3.255", 3000 -> "3.00". A negative price is its magnitude's text after "-".
QString kvPriceDisplayString(int64_t price);

// A price in thousandths as plain editable text, up to 3 decimals: 3250 -> "3.25", 3000 -> "3",
// 1234567 -> "1234.567" (computed in single precision).
QString kvPriceEditString(int64_t price);

// Lower-case hexadecimal, two digits per byte; empty for a length of 0 or less.
QString hexStringWithData(const uint8_t* data, int length);
// Standard padded Base64 without line breaks; empty for a length of 0 or less.
QString base64StringWithData(const uint8_t* data, int length);
