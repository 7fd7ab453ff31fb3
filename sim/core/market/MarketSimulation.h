#pragma once
// The simulated market: for every instrument a last price, the previous close, a five-level book,
// the day's open, high, low, volume and turnover, and today's intraday chart (one point per minute
// that traded). Everything is seeded and moves only on valid ticks of the instrument's table.
//
// A tick in continuous trading makes every instrument trade a few lots and maybe move a tick or two
// (drawn back when it strays more than about 8 % from the previous close); outside continuous
// trading nothing moves. The day rolls over at Hong Kong midnight: the last price becomes the
// previous close and a day that traded becomes a daily candle.
//
// At start the day already has a past, made by the same steps one per minute: the last two hours
// when the market is always open, otherwise today's elapsed continuous sessions. Volume and
// turnover therefore always equal the sums over the chart's points. Turnover is in thousandths of
// the currency (price × shares). Not thread-safe: the server's thread owns it.

#include "core/market/CandleHistory.h"
#include "core/market/StockUniverse.h"

#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace sim::market {

struct MinutePoint {
    uint32_t time = 0;  // first second of the minute
    uint32_t price = 0; // last price within the minute
    uint64_t volume = 0;
    uint64_t turnover = 0;
};

struct BookLevel {
    uint32_t price = 0; // 0 with quantity 0: no such level (the price limits leave no room)
    uint64_t quantity = 0;
};

struct StockQuote {
    uint32_t last = 0;
    uint32_t previousClose = 0;
    uint32_t open = 0; // open, high and low are 0 until the day's first trade
    uint32_t high = 0;
    uint32_t low = 0;
    uint64_t volume = 0;
    uint64_t turnover = 0;
    std::array<BookLevel, 5> bids{}; // depth 1..5 below the last price
    std::array<BookLevel, 5> asks{}; // depth 1..5 above it
    std::vector<MinutePoint> minutes;

    bool traded() const { return volume != 0; }
};

class MarketSimulation {
public:
    static constexpr int kAlwaysOpenPastMinutes = 120;
    static constexpr int kHistoryDays = 2600; // about ten years of weekdays

    // `universe` must outlive the simulation.
    MarketSimulation(const StockUniverse& universe, uint64_t seed, bool alwaysOpen, int64_t now);

    uint8_t stateAt(int64_t now) const;
    // One tick at `now` (seconds since 1970).
    void tick(int64_t now);

    size_t size() const { return instruments_.size(); }
    const StockQuote& quote(size_t index) const { return instruments_[index].quote; }
    // Seeded past, days simulated since start, then today's candle once today traded.
    std::vector<Candle> dailyCandles(size_t index);

private:
    struct Instrument {
        StockQuote quote;
        uint32_t firstPreviousClose = 0; // the seeded past ends at this close
        std::vector<Candle> past;        // made on first use
        std::vector<Candle> completedDays;
    };

    void move(size_t index, int steps);
    void trade(size_t index, int64_t now, uint32_t maxLots);
    void refreshBook(size_t index);
    void rollDay(int64_t day);
    static Candle dayCandle(const StockQuote& q, int64_t day);

    const StockUniverse& universe_;
    uint64_t seed_;
    bool alwaysOpen_;
    std::mt19937_64 rng_;
    int64_t firstDay_;
    int64_t day_;
    std::vector<Instrument> instruments_;
};

} // namespace sim::market
