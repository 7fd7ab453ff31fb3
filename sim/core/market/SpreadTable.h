#pragma once
// Price-step tables in thousandths, as the stock list carries them: {price bound, diff} in ascending
// order, each diff applying to prices strictly above its bound up to the next bound, prices at or
// below the first bound stepping 1 (the client's walk).
//   key 1: the exchange's table for equities
//   key 2: the finer table of exchange-traded funds and structured products

#include <cstdint>
#include <span>

namespace sim::market {

struct SpreadEntry {
    uint32_t price;
    uint32_t diff;
};

struct SpreadTable {
    uint8_t key;
    std::span<const SpreadEntry> entries;
};

constexpr uint8_t kEquitySpread = 1;
constexpr uint8_t kFundSpread = 2;

// Prices the simulation keeps to: 0.010 to 9,995.000.
constexpr uint32_t kMinPrice = 10;
constexpr uint32_t kMaxPrice = 9995000;

std::span<const SpreadTable> spreadTables();
// The table of a key; the equity table for an unknown key.
const SpreadTable& spreadTable(uint8_t key);

// The step the client walks to for a price.
uint32_t priceStep(const SpreadTable& table, uint32_t price);
bool isOnTick(const SpreadTable& table, uint32_t price);
// The nearest valid price at or below a price (never below kMinPrice nor above kMaxPrice).
uint32_t snapToTick(const SpreadTable& table, uint32_t price);
// The neighbouring valid prices, held within kMinPrice..kMaxPrice.
uint32_t tickUp(const SpreadTable& table, uint32_t price, int ticks = 1);
uint32_t tickDown(const SpreadTable& table, uint32_t price, int ticks = 1);

} // namespace sim::market
