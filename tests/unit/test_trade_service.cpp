// The service's own choices: its timer period and the environment a login selects.
#include "model/KLUser.h"
#include "service/KLDataCenter.h"
#include "service/KLTradeService.h"
#include "support/KLDeployment.h"

#include <cmath>
#include <gtest/gtest.h>

// The period must be 5.0 plus a whole number of tenths up to 0.9. Tenths is compared with its
// rounding within 1e-9 to allow for float error.
TEST(TradeService, TimerPeriodIsFiveToFivePointNineInTenths) {
    const double period = KLTradeService::tradeService()->timerPeriod();
    EXPECT_GE(period, 5.0);
    EXPECT_LE(period, 5.9 + 1e-9);
    const double tenths = (period - 5.0) * 10;
    EXPECT_NEAR(tenths, std::round(tenths), 1e-9);
}

TEST(TradeService, StaffLoginsSelectTheTestEnvironment) {
    KLDeployment::shared().setStaffSuffix(QStringLiteral("@staff.kavo.example"));
    // No connection is made: neither host listens, and nothing is awaited.
    KLDeployment::shared().setProductionHost(QStringLiteral("127.0.0.1"));
    KLDeployment::shared().setTestHost(QStringLiteral("127.0.0.1"));
    KLTradeService* service = KLTradeService::tradeService();
    const std::pair<const char*, bool> table[] = {
        {"ann@staff.kavo.example", false},
        {"ANN@STAFF.KAVO.EXAMPLE", false},
        {"ann@kavo.example", true},
        {"80000001", true},
    };
    // Logins ending in the staff suffix, in any case, select the test environment; others, numeric
    // ones included, select production. Logging out after each login keeps the next one from
    // seeing the previous state.
    for (const auto& [login, production] : table) {
        service->sessionLoginWithUsername(QString::fromLatin1(login), QStringLiteral("x"));
        EXPECT_EQ(KLDataCenter::defaultCenter()->appProductEnv(), production) << login;
        EXPECT_EQ(KLDataCenter::defaultCenter()->user()->login(), QString::fromLatin1(login));
        service->logout();
    }
}
