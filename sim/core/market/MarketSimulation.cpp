/*
 * Drives every instrument's quote from one seeded generator. The constructor draws a previous
 * close near the typical price and replays today's past. tick then moves prices, trades and
 * rebuilds books, and rollDay turns the finished day into a candle. move, trade and refreshBook
 * all draw from rng_, so the order of calls fixes every later draw, and changing it changes every
 * seeded price. dailyCandles joins the synthesized history, the days completed since start and
 * today's candle.
 */
#include "core/market/MarketSimulation.h"

#include "core/market/MarketClock.h"

#include <algorithm>

namespace sim::market {

MarketSimulation::MarketSimulation(const StockUniverse& universe, uint64_t seed, bool alwaysOpen, int64_t now)
    : universe_(universe), seed_(seed), alwaysOpen_(alwaysOpen), rng_(seed), firstDay_(hktDay(now)),
      day_(firstDay_), instruments_(universe.size()) {
    for (size_t i = 0; i < instruments_.size(); ++i) {
        const SimStock& s = universe_.at(i);
        const SpreadTable& table = spreadTable(s.spreadKey);
        // Yesterday closed within 3 % of the typical price.
        const int64_t away =
            int64_t(s.typicalPrice) * int64_t(rng_() % 601) / 10000 - int64_t(s.typicalPrice) * 3 / 100;
        // rng_() % 601 gives 0..600 basis points, less 300. For a typical price of 100000, draws
        // of 0 and 600 give 97000 and 103000. The max keeps the sum at least kMinPrice before it
        // is snapped down to a tick.
        const uint32_t close =
            snapToTick(table, uint32_t(std::max<int64_t>(kMinPrice, s.typicalPrice + away)));
        Instrument& in = instruments_[i];
        in.firstPreviousClose = close;
        in.quote.previousClose = close;
        in.quote.last = close;
        // This also draws from rng_, so moving it shifts every later draw.
        refreshBook(i);
    }
    // Today's past, a minute at a time.
    const int64_t thisMinute = now - now % 60;
    // Always-open mode replays the last kAlwaysOpenPastMinutes minutes whatever the timetable
    // says. Otherwise the replay starts at HKT midnight and skips minutes outside trading. The
    // current, unfinished minute is left to tick.
    const int64_t from = alwaysOpen_ ? thisMinute - kAlwaysOpenPastMinutes * 60 : hktMidnight(day_);
    for (int64_t minute = from; minute < thisMinute; minute += 60) {
        if (!alwaysOpen_ && !isTradingMinute(minute)) continue;
        for (size_t i = 0; i < instruments_.size(); ++i) {
            move(i, 3);
            trade(i, minute, 30);
        }
    }
    // The replay loop does not touch the books, so they are rebuilt here from the final replayed
    // prices.
    for (size_t i = 0; i < instruments_.size(); ++i)
        refreshBook(i);
}

uint8_t MarketSimulation::stateAt(int64_t now) const {
    return alwaysOpen_ ? uint8_t(kStateMorning) : timetableState(now);
}

void MarketSimulation::tick(int64_t now) {
    const int64_t day = hktDay(now);
    // The rollover runs before the state check, so a day change is recorded even while the market
    // is closed.
    if (day != day_) rollDay(day);
    if (!isContinuous(stateAt(now))) return;
    for (size_t i = 0; i < instruments_.size(); ++i) {
        move(i, 1);
        trade(i, now, 10);
        refreshBook(i);
    }
}

void MarketSimulation::move(size_t index, int steps) {
    StockQuote& q = instruments_[index].quote;
    const SpreadTable& table = spreadTable(universe_.at(index).spreadKey);
    for (int s = 0; s < steps; ++s) {
        const uint64_t r = rng_() % 100;
        // r splits 100 ways: 0-27 down one tick, 28-55 up one, 56-59 down two, 60-63 up two, 64-99
        // no move. A zero delta goes to tickDown with 0 ticks and leaves the price as it is.
        int delta = r < 28 ? -1 : r < 56 ? 1 : r < 60 ? -2 : r < 64 ? 2 : 0;
        const uint32_t band = q.previousClose / 12;
        // The band is about 8.3 % of the previous close. With previousClose 12000 the band is
        // 1000, so at a last price of 13010 an up step becomes a down step.
        if ((delta > 0 && q.last > q.previousClose + band) || (delta < 0 && q.last + band < q.previousClose))
            delta = -delta;
        q.last = delta > 0 ? tickUp(table, q.last, delta) : tickDown(table, q.last, -delta);
    }
}

void MarketSimulation::trade(size_t index, int64_t now, uint32_t maxLots) {
    StockQuote& q = instruments_[index].quote;
    const uint64_t shares = uint64_t(universe_.at(index).boardLot) * (1 + rng_() % maxLots);
    const uint64_t value = shares * q.last;
    // traded() still sees the volume before this trade, so the day's first trade sets open, high
    // and low.
    if (!q.traded()) {
        q.open = q.high = q.low = q.last;
    } else {
        q.high = std::max(q.high, q.last);
        q.low = std::min(q.low, q.last);
    }
    q.volume += shares;
    q.turnover += value;
    const uint32_t minute = uint32_t(now - now % 60);
    // A point is added only when the minute differs from the last one, so times must not go
    // backwards.
    if (q.minutes.empty() || q.minutes.back().time != minute) q.minutes.push_back({minute, 0, 0, 0});
    MinutePoint& p = q.minutes.back();
    p.price = q.last;
    p.volume += shares;
    p.turnover += value;
}

void MarketSimulation::refreshBook(size_t index) {
    StockQuote& q = instruments_[index].quote;
    const SimStock& s = universe_.at(index);
    const SpreadTable& table = spreadTable(s.spreadKey);
    for (int k = 1; k <= 5; ++k) {
        const uint32_t bid = tickDown(table, q.last, k);
        const uint32_t ask = tickUp(table, q.last, k);
        // Near the price limits tickDown and tickUp stop moving, so a level is kept only when it
        // lies strictly beyond both the last price and the previous level. At a last price of 11
        // on the equity table the bids are 10 and then nothing. Empty levels draw no quantity from
        // rng_.
        const bool bidRoom = bid < q.last && (k == 1 || bid < q.bids[size_t(k - 2)].price);
        const bool askRoom = ask > q.last && (k == 1 || ask > q.asks[size_t(k - 2)].price);
        q.bids[size_t(k - 1)] =
            bidRoom ? BookLevel{bid, uint64_t(s.boardLot) * (1 + rng_() % 40)} : BookLevel{};
        q.asks[size_t(k - 1)] =
            askRoom ? BookLevel{ask, uint64_t(s.boardLot) * (1 + rng_() % 40)} : BookLevel{};
    }
}

Candle MarketSimulation::dayCandle(const StockQuote& q, int64_t day) {
    return {uint32_t(hktMidnight(day)), q.open, q.last, q.high, q.low, q.volume, q.turnover};
}

void MarketSimulation::rollDay(int64_t day) {
    for (Instrument& in : instruments_) {
        StockQuote& q = in.quote;
        // A day without trades gives no candle. The candle is stamped with day_, the day being
        // closed, before day_ advances.
        if (q.traded()) in.completedDays.push_back(dayCandle(q, day_));
        q.previousClose = q.last;
        q.open = q.high = q.low = 0;
        q.volume = q.turnover = 0;
        q.minutes.clear();
    }
    day_ = day;
}

std::vector<Candle> MarketSimulation::dailyCandles(size_t index) {
    Instrument& in = instruments_[index];
    const SimStock& s = universe_.at(index);
    // The history is synthesized on first request and kept. Shifting the instrument number into
    // the seed gives each instrument its own series, ending at firstPreviousClose.
    if (in.past.empty())
        in.past =
            synthesizeDailyHistory(spreadTable(s.spreadKey), in.firstPreviousClose, s.typicalPrice,
                                   s.boardLot, firstDay_, kHistoryDays, seed_ ^ (uint64_t(s.number) << 20));
    std::vector<Candle> out = in.past;
    out.insert(out.end(), in.completedDays.begin(), in.completedDays.end());
    if (in.quote.traded()) out.push_back(dayCandle(in.quote, day_));
    return out;
}

} // namespace sim::market
