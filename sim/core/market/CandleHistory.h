#pragma once
// Candles: a seeded past of daily candles for an instrument, and their weekly and monthly
// aggregates. Times are the first second (UTC) of the Hong Kong day, week (Monday) or month that a
// candle covers; prices are valid ticks of the instrument's table.

#include "core/market/SpreadTable.h"

#include <cstdint>
#include <vector>

namespace sim::market {

struct Candle {
    uint32_t time = 0;
    uint32_t open = 0;
    uint32_t close = 0;
    uint32_t high = 0;
    uint32_t low = 0;
    uint64_t volume = 0;
    uint64_t turnover = 0;
};

enum CandlePeriod : uint8_t { kCandleDay = 2, kCandleWeek = 3, kCandleMonth = 4 };

// `days` weekday candles ending on the weekday before `beforeDay` (a Hong Kong day number), the
// last one closing at `lastClose`. Prices drift back towards `typicalPrice` over the years.
std::vector<Candle> synthesizeDailyHistory(const SpreadTable& table, uint32_t lastClose,
                                           uint32_t typicalPrice, uint32_t boardLot, int64_t beforeDay,
                                           int days, uint64_t seed);

// The first day of the period holding a day, and of the period after it.
int64_t periodStartDay(int64_t day, CandlePeriod period);
int64_t nextPeriodStartDay(int64_t day, CandlePeriod period);

// Daily candles (in time order) gathered into candles of the period.
std::vector<Candle> aggregateCandles(const std::vector<Candle>& daily, CandlePeriod period);

} // namespace sim::market
