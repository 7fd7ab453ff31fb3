/*
 * Answers a 6138 intraday chart request with one instrument's minute points for today, taken from
 * the simulation. They follow a header with the previous close and the next minute's start. An
 * unknown code gets result 1 alone.
 */
#include "core/quote/IntradayChartHandler.h"

#include "core/SimLog.h"
#include "core/SimPacket.h"
#include "core/SimServer.h"
#include "core/SimSession.h"
#include "core/market/MarketFeed.h"

#include <QDateTime>

#include <algorithm>

namespace sim::quote {

void IntradayChartHandler::handle(SimSession& session, const SimRequest& request) {
    sim::market::MarketFeed& feed = session.server().market();
    util_byteios r = request.reader();
    uint32_t zero = 0, code = 0, tail = 0;
    r.read_u32(zero).read_u32(code).read_u32(tail);
    if (!r.ok) {
        simLog("%s: malformed intraday chart request ignored", qPrintable(session.peer()));
        return;
    }
    const int index = feed.universe().indexOfNumber(code);
    if (index < 0) {
        SimBody body(16);
        body.w().write_u32(0).write_u32(code).write_u8(1);
        session.reply(request, body.take());
        return;
    }
    const sim::market::StockQuote& q = feed.simulation().quote(size_t(index));
    // Only the last 65535 points fit the u16 count; the loop starts at size − count, so the newest
    // are kept.
    const size_t count = std::min<size_t>(q.minutes.size(), UINT16_MAX);
    const int64_t now = QDateTime::currentSecsSinceEpoch();
    // With no points yet, the next begin is the start of the current minute: at 1000 seconds it is
    // 1000 − 40 = 960.
    const uint32_t nextBegin = q.minutes.empty() ? uint32_t(now - now % 60) : q.minutes.back().time + 60;
    SimBody body(uint32_t(32 + count * 45));
    util_byteios& w = body.w();
    w.write_u32(0).write_u32(code).write_u8(0).write_u32(q.previousClose).write_u32(nextBegin);
    w.write_u16(0).write_u16(0).write_u16(uint16_t(count));
    for (size_t i = q.minutes.size() - count; i < q.minutes.size(); ++i) {
        const sim::market::MinutePoint& p = q.minutes[i];
        w.write_u8(0).write_u32(p.time).write_u32(p.price).write_u64(p.volume).write_u64(0);
        w.write_u64(p.volume).write_u64(p.turnover);
    }
    session.reply(request, body.take());
}

} // namespace sim::quote
