/*
 * Checks a new or changed order against the stock list, the order type, whole board lots, the
 * price range and the stock's tick table. It then checks the account, using positions, shares
 * already on sale, frozen cash and account records from the broker store. A sell needs enough free
 * shares and a buy needs enough buying power. An order being replaced gives back what it holds, so
 * a change is not refused for money or shares it already holds.
 */
#include "core/trade/OrderRules.h"

#include "core/SimServer.h"
#include "core/market/MarketFeed.h"
#include "core/trade/ErrorTable.h"

namespace sim::trade {

uint16_t OrderRules::check(SimServer& server, const BrokerOrder& order, const BrokerOrder* replacing) {
    using namespace sim::market;
    const StockUniverse& universe = server.market().universe();
    const int index = universe.indexOf(order.code);
    if (index < 0) return kErrorUnknownStock;
    const SimStock& stock = universe.at(size_t(index));
    if (order.orderType > 1) return kErrorBadOrder;
    if (order.quantity == 0 || stock.boardLot == 0 || order.quantity % stock.boardLot != 0)
        return kErrorOddLot;
    if (order.price < kMinPrice || order.price > kMaxPrice) return kErrorPriceOutOfRange;
    if (!isOnTick(spreadTable(stock.spreadKey), order.price)) return kErrorPriceNotOnTick;

    BrokerStore books(server.store());
    // Only a still-working order on the same side frees what it holds; switching side adds nothing
    // back.
    const bool sameSide = replacing && replacing->working() && replacing->isSell == order.isSell;
    if (order.isSell) {
        const std::optional<BrokerPosition> held = books.position(order.userId, order.code);
        // Example: 1000 held and 400 on sale, while replacing a working sell with 200 left, gives
        // 800 free. An order for 800 passes and one for 1000 is refused.
        int64_t free = held ? held->quantity - books.sharesOnSale(order.userId, order.code) : 0;
        if (sameSide) free += int64_t(replacing->remaining());
        if (int64_t(order.remaining()) > free) return kErrorNoSharesToSell;
        return 0;
    }
    const std::optional<BrokerAccount> account = books.account(order.userId);
    if (!account) return kErrorBadOrder;
    int64_t power = account->cash() - books.frozenCash(order.userId);
    if (account->isMargin()) power += account->creditLine;
    // Quantity times price is worked in 64 bits, so a large order cannot overflow the u32 price.
    if (sameSide) power += int64_t(replacing->remaining()) * int64_t(replacing->price);
    if (int64_t(order.remaining()) * int64_t(order.price) > power) return kErrorNoBuyingPower;
    return 0;
}

} // namespace sim::trade
