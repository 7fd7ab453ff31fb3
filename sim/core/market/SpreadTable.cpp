/*
 * Holds the two price-step tables and walks them. priceStep finds the band a price falls in, and
 * snapToTick, tickUp and tickDown use it to keep prices on valid ticks within
 * kMinPrice..kMaxPrice.
 */
#include "core/market/SpreadTable.h"

#include <algorithm>

namespace sim::market {

namespace {

// 0.01-0.25: 0.001 · 0.25-0.50: 0.005 · 0.50-10: 0.01 · 10-20: 0.01 · 20-50: 0.02 · 50-100: 0.05 ·
// 100-200: 0.1 · 200-500: 0.2 · 500-1,000: 0.5 · 1,000-2,000: 1 · 2,000-5,000: 2 · 5,000-9,995: 5
constexpr SpreadEntry kEquity[] = {
    {0, 1},        {250, 5},      {500, 10},     {10000, 10},     {20000, 20},     {50000, 50},
    {100000, 100}, {200000, 200}, {500000, 500}, {1000000, 1000}, {2000000, 2000}, {5000000, 5000},
};

// 0.01-1: 0.001 · 1-5: 0.002 · 5-10: 0.005 · 10-20: 0.01 · 20-100: 0.02 · 100-200: 0.05 ·
// 200-500: 0.1 · 500-1,000: 0.2 · 1,000-2,000: 0.5 · 2,000-5,000: 1 · 5,000-9,995: 2
constexpr SpreadEntry kFund[] = {
    {0, 1},        {1000, 2},     {5000, 5},      {10000, 10},     {20000, 20},     {100000, 50},
    {200000, 100}, {500000, 200}, {1000000, 500}, {2000000, 1000}, {5000000, 2000},
};

constexpr SpreadTable kTables[] = {
    {kEquitySpread, kEquity},
    {kFundSpread, kFund},
};

} // namespace

std::span<const SpreadTable> spreadTables() {
    return kTables;
}

const SpreadTable& spreadTable(uint8_t key) {
    // A linear search over the table keys; any other key gets the equity table.
    for (const SpreadTable& t : kTables)
        if (t.key == key) return t;
    return kTables[0];
}

uint32_t priceStep(const SpreadTable& table, uint32_t price) {
    uint32_t step = 1;
    // The step of the last bound strictly below the price wins, so a price on a bound steps by the
    // band below it. On the equity table 10000 steps by 10 and 250 steps by 1; a price of 0 gets
    // 1.
    for (const SpreadEntry& e : table.entries) {
        if (e.price >= price) break;
        step = e.diff;
    }
    return step;
}

bool isOnTick(const SpreadTable& table, uint32_t price) {
    return price >= kMinPrice && price <= kMaxPrice && price % priceStep(table, price) == 0;
}

// Every band bound is a multiple of the steps on both sides, so rounding down within a band never
// leaves it.
uint32_t snapToTick(const SpreadTable& table, uint32_t price) {
    price = std::clamp(price, kMinPrice, kMaxPrice);
    return price - price % priceStep(table, price);
}

uint32_t tickUp(const SpreadTable& table, uint32_t price, int ticks) {
    for (int i = 0; i < ticks; ++i) {
        // Asking for the step at price + 1 takes the band above a bound. From 250 the step is 5,
        // giving 255, while tickDown from 250 uses step 1 and gives 249.
        const uint32_t next = price + priceStep(table, price + 1);
        // Stops at the last step that stays within kMaxPrice, so fewer ticks than asked may be
        // taken.
        if (next > kMaxPrice) break;
        price = next;
    }
    return price;
}

uint32_t tickDown(const SpreadTable& table, uint32_t price, int ticks) {
    for (int i = 0; i < ticks && price > kMinPrice; ++i)
        price -= priceStep(table, price);
    return std::max(price, kMinPrice);
}

} // namespace sim::market
