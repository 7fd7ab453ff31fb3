#pragma once
// Numbers typed for the order commands, checked before anything is sent: prices in currency units
// ("3.25") as exact thousandths, quantities and order IDs as positive integers.

#include <QString>

#include <cstdint>
#include <optional>

namespace cli {

// "digits[.d[d[d]]]" as thousandths by integer arithmetic, so "0.3" is exactly 300; nothing for any
// other text (signs, exponents, a fourth decimal) or a price beyond the 32-bit wire field.
std::optional<int32_t> parsePrice(const QString& text);
// Decimal digits only, above 0.
std::optional<uint64_t> parsePositive(const QString& text);

} // namespace cli
