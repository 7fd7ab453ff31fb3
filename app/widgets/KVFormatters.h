#pragma once
// How the trading screens write values: prices in thousandths with three decimals, changes and
// percentages signed, quantities grouped or in K/M/B steps, and typed prices read back exactly.

#include <QColor>
#include <QString>

#include <cstdint>
#include <optional>

class KLStock;

// 3250 -> "3.250"
QString kvPriceText(int64_t price);
// 50 -> "+0.050", -120 -> "-0.120"
QString kvPriceChangeText(int64_t change);
// 1.5 -> "+1.500%"
QString kvPricePercentText(double percent);
// The theme's colour for a change.
QColor kvPriceColor(int64_t change);
// 1234567 -> "1,234,567"
QString kvQuantityText(uint64_t quantity);
// 2500000 -> "2.5M"
QString kvShortQuantityText(uint64_t quantity);

// The stock's name in the display language, from the stock list when it lists the code (records
// from the broker carry the name in one language only), else the record's own.
QString kvStockName(const KLStock& stock);

// A typed price ("2.3", " 12.345 ", "0.5") in thousandths, read from its decimal digits so that
// "2.3" is 2300 exactly; digits past the third decimal are dropped. Nothing for empty or malformed
// text, a sign, or a value beyond the range of a price.
std::optional<int32_t> kvPriceFromText(const QString& text);
// A typed quantity in shares: plain digits are shares; digits followed by "手" or "L" (either case)
// count board lots of size lot ("3手" with a lot of 500 is 1500). Nothing for empty or malformed text,
// lots without a known lot size, or a count beyond 64 bits.
std::optional<uint64_t> kvQuantityFromText(const QString& text, uint64_t lot);
// Whether text ends in a board-lot mark ("手", "L" or "l").
bool kvQuantityTextCountsLots(const QString& text);
