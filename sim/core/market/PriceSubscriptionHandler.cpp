/*
 * Applies a connection's price subscription requests to its MarketSubscriptions map and replies
 * with trading data for the codes the request left subscribed. pushPrices later turns the whole
 * map into push bodies at every tick. Both paths build their bodies through the same helper, which
 * adds the leading result byte only for replies.
 */
#include "core/market/PriceSubscriptionHandler.h"

#include "core/SimLog.h"
#include "core/SimPacket.h"
#include "core/SimServer.h"
#include "core/SimSession.h"
#include "core/market/MarketFeed.h"
#include "core/market/TradingDataBlock.h"

#include <algorithm>

namespace sim::market {

namespace {

std::vector<uint8_t> body(MarketFeed& feed, const std::vector<TradingRecord>& records, size_t from,
                          size_t count, bool withResult) {
    // One extra byte for the optional result byte. The block covers count records starting at
    // from.
    SimBody out(tradingDataCapacity(count) + 1);
    if (withResult) out.w().write_u8(0);
    writeTradingData(out.w(), feed.universe(), feed.simulation(), records.data() + from, count);
    return out.take();
}

} // namespace

void PriceSubscriptionHandler::handle(SimSession& session, const SimRequest& request) {
    MarketFeed& feed = session.server().market();
    MarketSubscriptions& subscriptions = session.marketSubscriptions();
    util_byteios r = request.reader();
    uint32_t count = 0;
    r.read_u32(count);
    std::vector<size_t> touched;
    // Stops at the declared count or at the first read fault, whichever comes first. Records
    // before a fault stay applied.
    for (uint32_t i = 0; i < count && r.ok; ++i) {
        std::string code;
        uint8_t price = 0, table = 0, priceAgain = 0;
        r.read_str8(code).read_u8(price).read_u8(table).read_u8(priceAgain);
        // A record cut short is not applied at all.
        if (!r.ok) break;
        const int index = feed.universe().indexOf(QString::fromStdString(code));
        if (index < 0) {
            simLog("%s: subscription to unknown code \"%s\" ignored", qPrintable(session.peer()),
                   code.c_str());
            continue;
        }
        if (price == 0 && table == 0) {
            subscriptions.prices.erase(size_t(index));
            continue;
        }
        // The table flag alone picks the level, so a record with only the price flag subscribes
        // without the book.
        subscriptions.prices[size_t(index)] = table != 0;
        // touched keeps request order without duplicates. A code subscribed and then removed in
        // the same request stays in it but is not answered below.
        if (std::find(touched.begin(), touched.end(), size_t(index)) == touched.end())
            touched.push_back(size_t(index));
    }
    if (!r.ok) {
        simLog("%s: malformed price subscription; the records before the fault apply",
               qPrintable(session.peer()));
    }
    // Only codes still subscribed once the whole request is applied are answered.
    std::vector<TradingRecord> records;
    for (const size_t index : touched) {
        const auto it = subscriptions.prices.find(index);
        if (it != subscriptions.prices.end()) records.push_back({index, it->second});
    }
    session.reply(request, body(feed, records, 0, records.size(), true));
}

void PriceSubscriptionHandler::pushPrices(SimSession& session, MarketFeed& feed) {
    const std::map<size_t, bool>& prices = session.marketSubscriptions().prices;
    if (prices.empty()) return;
    std::vector<TradingRecord> records;
    records.reserve(prices.size());
    // std::map iterates in ascending instrument index, so pushes list codes in that order.
    for (const auto& [index, book] : prices)
        records.push_back({index, book});
    // When the session cannot send, nothing is pushed and nothing is counted in the traffic
    // totals.
    if (!session.canSend()) return;
    session.server().traffic().priceRecords += records.size();
    // For example, 1,200 records go out as pushes of 500, 500 and 200.
    for (size_t from = 0; from < records.size(); from += kRecordsPerPush)
        session.push(kPushCommand,
                     body(feed, records, from, std::min(kRecordsPerPush, records.size() - from), false));
}

} // namespace sim::market
