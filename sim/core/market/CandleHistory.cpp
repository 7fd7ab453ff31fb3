/*
 * Builds a seeded past of daily candles for an instrument and rolls daily candles up into weekly
 * or monthly ones. synthesizeDailyHistory walks backwards from a known last close, stamping each
 * candle with the Hong Kong midnight of a weekday. aggregateCandles turns each of those times back
 * into a day with hktDay and finds its period with periodStartDay. Every price passes through
 * snapToTick, so all of them stay on the table's ticks.
 */
#include "core/market/CandleHistory.h"

#include "core/market/MarketClock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

namespace sim::market {

namespace {

// The value is clamped to [kMinPrice, kMaxPrice] before the cast to uint32_t, so a negative or
// huge quotient cannot wrap around.
uint32_t snapped(const SpreadTable& table, double price) {
    return snapToTick(table, uint32_t(std::clamp(std::lround(price), long(kMinPrice), long(kMaxPrice))));
}

} // namespace

std::vector<Candle> synthesizeDailyHistory(const SpreadTable& table, uint32_t lastClose,
                                           uint32_t typicalPrice, uint32_t boardLot, int64_t beforeDay,
                                           int days, uint64_t seed) {
    // The same seed gives the same history with the same standard library.
    std::mt19937_64 rng(seed);
    std::normal_distribution<double> dayReturn(0.0, 0.018);
    std::normal_distribution<double> gap(0.0, 0.004);
    // A negative day count yields an empty vector.
    std::vector<Candle> out(size_t(std::max(days, 0)));
    // The newest candle falls on the weekday before beforeDay; the inner loop moves back over
    // weekends.
    int64_t day = beforeDay - 1;
    uint32_t close = snapToTick(table, lastClose);
    const double typical = std::max<double>(typicalPrice, kMinPrice);
    // Built backwards from the known last close: each day's return says where the day before closed.
    // Going back, a close above the typical price makes the day's return larger, so the day before
    // closed nearer to the typical price and the past stays within sensible bounds.
    for (size_t j = out.size(); j-- > 0;) {
        while (!isWeekday(day))
            --day;
        // Example: a close at twice the typical price adds 0.02·ln 2 ≈ 0.014 to the return, so the
        // day before closes about 1.4% lower than noise alone would give.
        const double r = dayReturn(rng) + 0.02 * std::log(close / typical);
        // This becomes the close of the next, older candle.
        const uint32_t previousClose = snapped(table, close / (1.0 + r));
        const uint32_t open = snapped(table, previousClose * (1.0 + gap(rng)));
        Candle& c = out[j];
        c.time = uint32_t(hktMidnight(day));
        c.open = open;
        c.close = close;
        // rng() % 4 gives 0 to 3 as the count passed to tickUp and tickDown, so high and low
        // bracket both open and close.
        c.high = tickUp(table, std::max(open, close), int(rng() % 4));
        c.low = tickDown(table, std::min(open, close), int(rng() % 4));
        // Volume is a whole number of board lots, from 200 to 3199.
        c.volume = uint64_t(boardLot) * (200 + rng() % 3000);
        // Turnover is volume times the integer midpoint of open and close.
        c.turnover = c.volume * ((uint64_t(open) + close) / 2);
        close = previousClose;
        --day;
    }
    return out;
}

// Day numbers count from 1970-01-01, as sys_days does, so they convert directly into chrono
// calendar dates.
int64_t periodStartDay(int64_t day, CandlePeriod period) {
    using namespace std::chrono;
    switch (period) {
    case kCandleWeek:
        return weekStart(day);
    case kCandleMonth: {
        const year_month_day date{sys_days{std::chrono::days{day}}};
        return sys_days{date.year() / date.month() / 1}.time_since_epoch().count();
    }
    case kCandleDay:
        break;
    }
    return day;
}

// Adding months{1} to a year_month carries December into January of the next year.
int64_t nextPeriodStartDay(int64_t day, CandlePeriod period) {
    using namespace std::chrono;
    switch (period) {
    case kCandleWeek:
        return weekStart(day) + 7;
    case kCandleMonth: {
        const year_month_day date{sys_days{std::chrono::days{day}}};
        const year_month next = date.year() / date.month() + months{1};
        return sys_days{next / 1}.time_since_epoch().count();
    }
    case kCandleDay:
        break;
    }
    return day + 1;
}

// INT64_MIN can never be a period start, so the first candle always opens a period. A new period
// copies its first daily candle, which supplies the open, and sets the time to the period's
// midnight. Later days extend close, high, low, volume and turnover. Example: Monday to Friday of
// one week give a single candle timed at Monday's midnight.
std::vector<Candle> aggregateCandles(const std::vector<Candle>& daily, CandlePeriod period) {
    std::vector<Candle> out;
    int64_t current = INT64_MIN;
    for (const Candle& d : daily) {
        const int64_t start = periodStartDay(hktDay(d.time), period);
        if (start != current) {
            current = start;
            Candle c = d;
            c.time = uint32_t(hktMidnight(start));
            out.push_back(c);
            continue;
        }
        Candle& c = out.back();
        c.close = d.close;
        c.high = std::max(c.high, d.high);
        c.low = std::min(c.low, d.low);
        c.volume += d.volume;
        c.turnover += d.turnover;
    }
    return out;
}

} // namespace sim::market
