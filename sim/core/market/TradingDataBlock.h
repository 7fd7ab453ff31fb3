#pragma once
// The trading-data block of the 3151 reply and the 3152 push:
//   u32 R; per record: short text code;
//   u8 1, u32 current (0 before the day's first trade), u32 last price, u32 previous close;
//   u8 book flag, when 1: u8 5, then five pairs, pair k = [u32 price, u64 quantity] of the bid at
//     depth k followed by the ask at depth k (0, 0 for a level the price limits leave out);
//   u8 1, u64 volume, u64 turnover (thousandths), u32 high, u32 low (0 before the first trade).

#include "core/market/MarketSimulation.h"
#include "core/market/StockUniverse.h"
#include "protocol/util_byteios.h"

#include <cstddef>
#include <cstdint>

namespace sim::market {

struct TradingRecord {
    size_t index; // instrument
    bool book;
};

// Bytes a block of `records` records may take.
uint32_t tradingDataCapacity(size_t records);
// Writes the record count R, then the records.
void writeTradingData(util_byteios& w, const StockUniverse& universe, const MarketSimulation& simulation,
                      const TradingRecord* records, size_t count);

} // namespace sim::market
