/*
 * Keeps a connection's chart subscriptions and pushes intraday updates for them. handle applies
 * each subscribe or unsubscribe record to the session's set as it is read, and echoes every record
 * read. pushCharts sends the latest minute point of each subscribed type-256 instrument that has
 * one.
 */
#include "core/quote/ChartSubscriptionHandler.h"

#include "core/SimLog.h"
#include "core/SimPacket.h"
#include "core/SimServer.h"
#include "core/SimSession.h"
#include "core/market/MarketFeed.h"

#include <algorithm>
#include <vector>

namespace sim::quote {

namespace {

struct Record {
    uint32_t zero = 0;
    uint32_t code = 0;
    uint64_t type = 0;
    uint8_t action = 0;
};

} // namespace

void ChartSubscriptionHandler::handle(SimSession& session, const SimRequest& request) {
    const sim::market::StockUniverse& universe = session.server().market().universe();
    ChartSubscriptions& subscriptions = session.chartSubscriptions();
    util_byteios r = request.reader();
    uint16_t count = 0;
    r.read_u16(count);
    std::vector<Record> records;
    for (uint16_t i = 0; i < count && r.ok; ++i) {
        Record rec;
        r.read_u32(rec.zero).read_u32(rec.code).read_u64(rec.type).read_u8(rec.action);
        if (!r.ok) break;
        records.push_back(rec);
        if (rec.action == 0) {
            // Unsubscribing erases without checking the code, so any pair can be dropped; an
            // unknown code on subscribe is echoed but never stored.
            subscriptions.entries.erase({rec.code, rec.type});
        } else if (universe.indexOfNumber(rec.code) < 0) {
            simLog("%s: chart subscription to unknown code %u ignored", qPrintable(session.peer()), rec.code);
        } else {
            subscriptions.entries.insert({rec.code, rec.type});
        }
    }
    // Records read before a cut-short one are already applied and echoed; the partial record is
    // not.
    if (!r.ok)
        simLog("%s: malformed chart subscription; the records before the fault apply",
               qPrintable(session.peer()));
    SimBody body(uint32_t(3 + records.size() * 17));
    body.w().write_u8(0).write_u16(uint16_t(records.size()));
    for (const Record& rec : records)
        body.w().write_u32(rec.zero).write_u32(rec.code).write_u64(rec.type).write_u8(rec.action);
    session.reply(request, body.take());
}

void ChartSubscriptionHandler::pushCharts(SimSession& session, sim::market::MarketFeed& feed) {
    std::vector<std::pair<uint32_t, const sim::market::MinutePoint*>> groups;
    // The set is ordered by (code, type), so groups come out in ascending code.
    for (const auto& [code, type] : session.chartSubscriptions().entries) {
        if (type != kIntradayPushType) continue;
        const int index = feed.universe().indexOfNumber(code);
        if (index < 0) continue;
        const sim::market::StockQuote& q = feed.simulation().quote(size_t(index));
        if (!q.minutes.empty()) groups.emplace_back(code, &q.minutes.back());
    }
    // Splits the groups into pushes of at most kGroupsPerPush: 2500 groups give pushes of 1000,
    // 1000 and 500, and with no groups nothing is sent.
    for (size_t from = 0; from < groups.size(); from += kGroupsPerPush) {
        const size_t n = std::min(kGroupsPerPush, groups.size() - from);
        // Each group takes 49 bytes: 4 + 4 + 2 for the group head, 8 + 4 + 2 for the entry and 1 +
        // 4 + 4 + 8 + 8 for the point.
        SimBody body(uint32_t(2 + n * 49));
        util_byteios& w = body.w();
        w.write_u16(uint16_t(n));
        for (size_t i = from; i < from + n; ++i) {
            const sim::market::MinutePoint& p = *groups[i].second;
            w.write_u32(0).write_u32(groups[i].first).write_u16(1);
            w.write_u64(kIntradayPushType).write_u32(0).write_u16(1);
            w.write_u8(2).write_u32(p.time).write_u32(p.price).write_u64(p.volume).write_u64(p.turnover);
        }
        session.push(kPushCommand, body.take());
    }
}

} // namespace sim::quote
