// Inputs the fuzz targets found that broke a decoder; each must now be handled quietly.
#include "model/KLUser.h"
#include "trade/KLAccountRecord.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

// A hostile account record whose partial sum overflows although the cash itself fits.
TEST(FuzzRegressions, AccountCashSumDoesNotOverflowOnTheWay) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    KLAccountRecord rec;
    rec.todaySell = kMax;
    rec.baseCash = 1000;
    rec.todayWithdraw = 0;
    rec.todayBuy = 2000;
    KLUser user;
    user.applyAccountRecord(rec, {}, false);
    EXPECT_DOUBLE_EQ(user.cash(), static_cast<double>(kMax - 1000) / 1000.0);
}
