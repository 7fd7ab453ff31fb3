#include "core/trade/OrderMatcher.h"

#include "core/SimServer.h"
#include "core/market/MarketClock.h"
#include "core/market/MarketFeed.h"
#include "core/trade/BrokerRecords.h"

#include <QDateTime>

#include <map>

namespace sim::trade {

namespace {

const sim::market::StockQuote* quoteOf(SimServer& server, const QString& code) {
    sim::market::MarketFeed& market = server.market();
    const int index = market.universe().indexOf(code);
    return index < 0 ? nullptr : &market.simulation().quote(size_t(index));
}

// Whether the market trades through a resting order's price: a buy when the last price falls below
// it or the best ask comes down to it, a sell the other way.
bool tradesThrough(const sim::market::StockQuote& q, bool isSell, uint32_t price) {
    const uint32_t bestAsk = q.asks[0].price, bestBid = q.bids[0].price;
    return isSell ? (q.last > price || (bestBid && bestBid >= price))
                  : (q.last < price || (bestAsk && bestAsk <= price));
}

bool marketOpen(SimServer& server) {
    return sim::market::isContinuous(server.market().state());
}

} // namespace

std::vector<BrokerTrade> OrderMatcher::matchNow(SimServer& server, BrokerOrder& order) {
    std::vector<BrokerTrade> trades;
    if (!order.enabled || !order.working() || !marketOpen(server)) return trades;
    const sim::market::StockQuote* q = quoteOf(server, order.code);
    if (!q) return trades;
    BrokerStore books(server.store());
    const int64_t now = QDateTime::currentSecsSinceEpoch();
    if (order.orderType == 1) {
        const bool reaches = order.isSell ? order.price <= q->last : order.price >= q->last;
        if (reaches)
            if (auto t = books.fill(order, order.remaining(), q->last, now)) trades.push_back(*t);
        return trades;
    }
    for (const sim::market::BookLevel& level : order.isSell ? q->bids : q->asks) {
        if (level.quantity == 0 || order.remaining() == 0) break;
        const bool crosses = order.isSell ? level.price >= order.price : level.price <= order.price;
        if (!crosses) break;
        const auto t =
            books.fill(order, std::min<uint64_t>(level.quantity, order.remaining()), level.price, now);
        if (!t) break;
        trades.push_back(*t);
    }
    return trades;
}

void OrderMatcher::onTick(SimServer& server) {
    if (!marketOpen(server)) return;
    BrokerStore books(server.store());
    const int64_t now = QDateTime::currentSecsSinceEpoch();
    struct Changes {
        std::vector<BrokerOrder> orders;
        std::vector<BrokerTrade> trades;
    };
    std::map<uint64_t, Changes> byUser;
    // A stock's orders are read only when its highest buy or lowest sell is reached: the rule below
    // holds for some order of a side exactly when it holds for that side's extreme price.
    for (const BrokerStore::WorkingReach& reach : books.workingReach()) {
        const sim::market::StockQuote* q = quoteOf(server, reach.code);
        if (!q) continue;
        if (!(reach.highestBuy && tradesThrough(*q, false, reach.highestBuy)) &&
            !(reach.lowestSell && tradesThrough(*q, true, reach.lowestSell)))
            continue;
        for (BrokerOrder& order : books.workingOrders(reach.code)) {
            if (!order.enabled || !tradesThrough(*q, order.isSell, order.price)) continue;
            if (const auto t = books.fill(order, order.remaining(), order.price, now)) {
                Changes& c = byUser[order.userId];
                c.orders.push_back(order);
                c.trades.push_back(*t);
            }
        }
    }
    for (const auto& [user, changes] : byUser)
        BrokerRecords::publish(server, user, changes.orders, changes.trades);
}

} // namespace sim::trade
