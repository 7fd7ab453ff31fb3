/*
 * Answers a 6139 candle request for one instrument. The simulation's daily candles are aggregated
 * into the requested period and trimmed to those from the period holding the start time. They are
 * written after a header giving the close before them and the start of the following period. An
 * unknown code or type gets result 1 and nothing else.
 */
#include "core/quote/CandleHandler.h"

#include "core/SimLog.h"
#include "core/SimPacket.h"
#include "core/SimServer.h"
#include "core/SimSession.h"
#include "core/market/CandleHistory.h"
#include "core/market/MarketClock.h"
#include "core/market/MarketFeed.h"

#include <algorithm>

namespace sim::quote {

using namespace sim::market;

void CandleHandler::handle(SimSession& session, const SimRequest& request) {
    MarketFeed& feed = session.server().market();
    util_byteios r = request.reader();
    uint32_t zero = 0, code = 0, start = 0, tail = 0;
    uint8_t type = 0;
    r.read_u32(zero).read_u32(code).read_u8(type).read_u32(start).read_u32(tail);
    if (!r.ok) {
        simLog("%s: malformed candle request ignored", qPrintable(session.peer()));
        return;
    }
    const int index = feed.universe().indexOfNumber(code);
    if (index < 0 || type < kCandleDay || type > kCandleMonth) {
        SimBody body(16);
        body.w().write_u32(0).write_u32(code).write_u8(type).write_u8(1);
        session.reply(request, body.take());
        return;
    }
    const auto period = CandlePeriod(type);
    const std::vector<Candle> all = aggregateCandles(feed.simulation().dailyCandles(size_t(index)), period);
    // Aligning the start to its period's first day includes the candle whose period holds the
    // start time, not only those that begin after it.
    const uint32_t from = uint32_t(hktMidnight(periodStartDay(hktDay(start), period)));
    auto first = std::find_if(all.begin(), all.end(), [from](const Candle& c) { return c.time >= from; });
    // Keeps at most the 65535 newest candles, the most a u16 count can carry: with 70000 candles
    // and an early start, first moves to end − 65535.
    first = std::max(first, all.end() - std::min<ptrdiff_t>(all.end() - all.begin(), UINT16_MAX));
    const size_t count = size_t(all.end() - first);
    const uint32_t previousClose =
        first == all.begin() ? (all.empty() ? 0 : all.front().open) : (first - 1)->close;
    const uint32_t nextBegin =
        all.empty() ? 0 : uint32_t(hktMidnight(nextPeriodStartDay(hktDay(all.back().time), period)));

    SimBody body(uint32_t(32 + count * 41));
    util_byteios& w = body.w();
    w.write_u32(0).write_u32(code).write_u8(type).write_u8(0).write_u32(previousClose).write_u32(nextBegin);
    w.write_u16(0).write_u16(0).write_u16(uint16_t(count));
    for (auto c = first; c != all.end(); ++c) {
        w.write_u8(0).write_u32(c->time).write_u32(c->open).write_u32(c->close).write_u32(c->high);
        w.write_u32(c->low).write_u64(c->volume).write_u64(c->turnover);
    }
    session.reply(request, body.take());
}

} // namespace sim::quote
