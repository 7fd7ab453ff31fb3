// How many shares the order screen offers to buy or sell.
#include "model/KLUser.h"
#include "service/KLDataCenter.h"
#include "service/KLOrderLimits.h"

#include <gtest/gtest.h>

namespace {

// An id of 0 marks a new order in these cases. The old price, old quantity and filled quantity
// describe the order as the server holds it, and matter only when it is being changed.
KLOrder order(uint64_t id, int32_t price, uint32_t unit, uint32_t oldPrice = 0, uint64_t oldQuantity = 0,
              uint64_t filled = 0) {
    KLOrder o;
    o.setOrderID(id);
    o.setCode("00005");
    o.setPrice(price);
    o.setUnit(unit);
    o.setOldPrice(oldPrice);
    o.setOldQuantity(oldQuantity);
    o.setSuccessQuantity(filled);
    return o;
}

// The result is whole lots bought with the purchasing power at a price in thousandths. For a new
// order, 10000 / 9.5 = 1052 shares, which rounds down to 1000 in lots of 500. A change first
// releases the unfilled part: (1000 − 500) × 9.0 = 4500, so 14500 / 9.5 = 1526, giving 1500. A
// price of 0 or below, or a unit of 0, yields 0.
TEST(OrderLimits, MaxBuy) {
    const struct {
        const char* name;
        double power;
        KLOrder order;
        double expected;
    } cases[] = {
        {"new order", 10000, order(0, 9500, 500), 1000},
        {"change releases the unfilled part", 10000, order(7, 9500, 500, 9000, 1000, 500), 1500},
        {"old values ignored for a new order", 10000, order(0, 9500, 500, 9000, 1000, 500), 1000},
        {"price 0", 1e9, order(0, 0, 500), 0},
        {"negative price", 1e9, order(0, -5, 500), 0},
        {"no lot size", 1e9, order(0, 9500, 0), 0},
        {"exactly two lots", 9500, order(0, 9500, 500), 1000},
    };
    for (const auto& c : cases) {
        KLUser user;
        user.setPuchasingPower(c.power);
        EXPECT_EQ(maxBuyForOrder(c.order, user), c.expected) << c.name;
    }
}

TEST(OrderLimits, MaxSell) {
    auto held = [](const QString& code, int64_t tradeable) {
        auto p = std::make_shared<KLPosition>();
        p->setCode(code);
        p->setQuantityTradeable(tradeable);
        return p;
    };
    KLUser user;
    // With no positions a new order may sell nothing. A change may still resell its own unfilled
    // part, 2000 − 600 = 1400.
    EXPECT_EQ(maxSellForOrder(order(0, 1000, 500), user), 0);
    EXPECT_EQ(maxSellForOrder(order(7, 1000, 500, 1000, 2000, 600), user), 1400);

    user.setPositions({held("00700", 99), held("00005", 1234), held("00005", 5)});
    // Only the first position with the order's code counts (1234, not 1239), and 00700 is ignored.
    EXPECT_EQ(maxSellForOrder(order(0, 1000, 500), user), 1234);
    EXPECT_EQ(maxSellForOrder(order(7, 1000, 500, 1000, 2000, 600), user), 2634);
}

// The overloads without a user read the data centre's user and give 0 when there is none. The user
// is cleared at the end so later tests start without one.
TEST(OrderLimits, ReadTheDataCenterUser) {
    KLDataCenter* center = KLDataCenter::defaultCenter();
    EXPECT_EQ(maxBuyForOrder(order(0, 9500, 500)), 0);
    auto user = std::make_shared<KLUser>();
    user->setPuchasingPower(10000);
    center->setUser(user);
    EXPECT_EQ(maxBuyForOrder(order(0, 9500, 500)), 1000);
    EXPECT_EQ(maxSellForOrder(order(7, 1000, 500, 1000, 2000, 600)), 1400);
    center->setUser(nullptr);
}

} // namespace
