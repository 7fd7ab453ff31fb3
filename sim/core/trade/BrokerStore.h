#pragma once
// The broker's books in the simulator's database: each account's cash figures, its positions, and
// its orders and trades, today's and past ones (a `day` column each). Money is in thousandths of a dollar,
// prices in thousandths. The cash the client shows is openCash + todaySell + todayWithdraw - todayBuy; what
// working orders hold back (buy value, sell shares) is derived from the orders, so it can never drift from
// them. Today's figures start over at the first use on a new Hong Kong day.

#include "core/SimStore.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace sim::trade {

struct BrokerAccount {
    uint64_t userId = 0;
    uint8_t accountType = 0; // 0 cash account, 1 margin account
    int64_t creditLine = 0;
    double cashFactor = 1.0;
    double positionFactor = 1.0;
    int64_t openCash = 0;
    int64_t todayBuy = 0;
    int64_t todaySell = 0;
    int64_t todayWithdraw = 0;

    int64_t cash() const { return openCash + todaySell + todayWithdraw - todayBuy; }
    bool isMargin() const { return accountType != 0; }
};

struct BrokerPosition {
    QString code;
    int64_t quantity = 0;
    int64_t totalCost = 0;
    int64_t totalSales = 0;
    int64_t todayBuyQuantity = 0;
    int64_t todayBuyValue = 0;
    int64_t todaySellQuantity = 0;
    int64_t todaySellValue = 0;
};

// Status codes as the client reads them.
enum OrderStatus : uint8_t {
    kOrderWaiting = 0,
    kOrderFilling = 1, // some or all filled
    kOrderCancelled = 2,
    kOrderDeleted = 3,
    kOrderFailed = 4,
};

struct BrokerOrder {
    uint64_t orderId = 0;
    uint64_t userId = 0;
    bool isSell = false;
    uint8_t orderType = 0; // 0 limit, 1 auction
    QString code;
    uint32_t price = 0;
    uint64_t quantity = 0;
    uint64_t filled = 0;
    bool enabled = true;
    uint8_t status = kOrderWaiting;
    int64_t created = 0; // seconds since 1970
    int64_t day = 0;     // Hong Kong day of `created`
    uint16_t errorCode = 0;

    uint64_t remaining() const { return quantity > filled ? quantity - filled : 0; }
    // Still in the market (a deactivated order too: it keeps its funds or shares).
    bool working() const { return status <= kOrderFilling && filled < quantity; }
};

struct BrokerTrade {
    uint64_t tradeId = 0;
    uint64_t orderId = 0;
    uint64_t userId = 0;
    bool isSell = false;
    QString code;
    uint32_t price = 0;
    uint64_t quantity = 0;
    int64_t created = 0;
    int64_t day = 0;
};

// An order of the past with its trades.
struct BrokerPastOrder {
    BrokerOrder order;
    std::vector<BrokerTrade> trades;
};

// How a fresh account starts.
struct BrokerOpening {
    uint8_t accountType = 0;
    int64_t cash = 0;
    int64_t creditLine = 0;
    double cashFactor = 1.0;
    double positionFactor = 1.0;
    std::vector<BrokerPosition> positions; // quantity and totalCost used
};

class BrokerStore {
public:
    explicit BrokerStore(SimStore& store) : connection_(store.connectionName()) {}

    bool createSchema();
    // Opens the books of an account that has none; true when they exist afterwards.
    bool ensureAccount(uint64_t userId, const BrokerOpening& opening);

    // The account's books; an account without any gets a plain cash account first.
    std::optional<BrokerAccount> account(uint64_t userId);
    std::vector<BrokerPosition> positions(uint64_t userId) const;
    std::optional<BrokerPosition> position(uint64_t userId, const QString& code) const;

    // Orders of a day in the order they were placed; a stock's working orders of all days.
    std::vector<BrokerOrder> orders(uint64_t userId, int64_t day) const;
    std::vector<BrokerOrder> workingOrders(const QString& code) const;
    // Per stock with enabled working orders, the highest buy price and the lowest sell price (0 when
    // the stock has none on that side): what a tick must reach before any of them can fill.
    struct WorkingReach {
        QString code;
        uint32_t highestBuy = 0;
        uint32_t lowestSell = 0;
    };
    std::vector<WorkingReach> workingReach() const;
    std::optional<BrokerOrder> order(uint64_t userId, uint64_t orderId) const;
    // Stores a new order and sets its ID.
    bool insertOrder(BrokerOrder& order);
    bool updateOrder(const BrokerOrder& order);

    std::vector<BrokerTrade> trades(uint64_t userId, int64_t day) const;

    // History over the days first..last: orders (deleted ones left out) and trades in the order they
    // were made, and the days that hold any, ascending.
    std::vector<BrokerOrder> historyOrders(uint64_t userId, int64_t firstDay, int64_t lastDay) const;
    std::vector<int64_t> historyOrderDays(uint64_t userId, int64_t firstDay, int64_t lastDay) const;
    std::vector<BrokerTrade> tradesBetween(uint64_t userId, int64_t firstDay, int64_t lastDay) const;
    std::vector<int64_t> tradeDays(uint64_t userId, int64_t firstDay, int64_t lastDay) const;
    // Stores orders of the past with their trades as they are, oldest first, and sets their IDs;
    // positions and cash are left alone.
    bool insertPast(std::vector<BrokerPastOrder>& orders);

    // Value held back by working buy orders, shares by working sell orders of a stock.
    int64_t frozenCash(uint64_t userId) const;
    int64_t sharesOnSale(uint64_t userId, const QString& code) const;

    // Fills part of an order at a price: the order, a new trade, the position and the account's
    // day figures change together. The trade, or nothing when it could not be stored.
    std::optional<BrokerTrade> fill(BrokerOrder& order, uint64_t quantity, uint32_t price, int64_t now);

private:
    // At the first use on a new Hong Kong day the day's figures start over from the closing cash.
    bool rollDay(uint64_t userId);

    QString connection_;
};

} // namespace sim::trade
