// The market clock: the exchange's time from the data center's server clock and the trading
// session from the market state, at load and as the broker pushes it.
#include "gui/gui_fixture.h"
#include "screens/clock/KVClockWindowController.h"
#include "service/KLDataCenter.h"
#include "service/KLNotificationCenter.h"
#include "service/KLNotifications.h"
#include "shell/KVLanguage.h"
#include "shell/KVMainWindowController.h"

#include <QLabel>
#include <QTest>

namespace {

class ClockPanelGui : public ShellGui {
protected:
    void SetUp() override {
        ShellGui::SetUp();
        ASSERT_TRUE(kvInstallLanguage(QStringLiteral("zh"))); // the source language's state names
    }
    void TearDown() override {
        kvRemoveLanguage();
        ShellGui::TearDown();
    }
};

} // namespace

TEST(ClockPanel, AtLoadTheSessionIsNamedForEveryStateTheLibraryNames) {
    ASSERT_TRUE(kvInstallLanguage(QStringLiteral("zh")));
    const struct {
        uint8_t state;
        const char* status;
    } cases[] = {
        {0, "当前交易时段:已收市"},
        {2, "当前交易时段:早市"},
        {5, "当前交易时段:收市竞价时段"},
        {6, "当前交易时段:开市前时段（不可撤单）"},
        {7, "当前交易时段:开市前时段（对盘）"},
        {8, "当前交易时段:"},                                 // no name: left as it is
        {KLDataCenter::kMarketStateUnknown, "当前交易时段:"}, // nothing pushed yet: not "closed"
    };
    KLDataCenter* center = KLDataCenter::defaultCenter();
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.state));
        center->setMarketState(c.state);
        KVClockWindowController clock;
        clock.view();
        EXPECT_EQ(clock.statusLabel->text(), QString::fromUtf8(c.status));
        clock.willClose();
    }
    kvRemoveLanguage();

    // The exchange's time, Hong Kong time whatever the computer's zone; nothing before the server
    // has told its time.
    KVClockWindowController clock;
    center->setServerTime(QDateTime());
    clock.view();
    EXPECT_TRUE(clock.clockLabel->text().isEmpty());
    center->setServerTime(QDateTime(QDate(2024, 3, 5), QTime(1, 2, 3), Qt::UTC));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return clock.clockLabel->text().startsWith(QStringLiteral("09:02:0")); }));
    clock.willClose();
    center->setServerTime(QDateTime());
    center->setMarketState(KLDataCenter::kMarketStateUnknown);
}

TEST_F(ClockPanelGui, TheSessionFollowsTheMarketStateTheBrokerPushes) {
    ASSERT_TRUE(logInThroughTheWindow());
    auto* clock =
        qobject_cast<KVClockWindowController*>(delegate->mainWindowController()->showWindowControllerClass(
            QStringLiteral("KVClockWindowController")));
    ASSERT_TRUE(clock);
    // The login's server time runs on; the session is named from the state the broker gives on
    // subscription, then follows every change it pushes.
    ASSERT_TRUE(waitUntil([&] { return clock->clockLabel->text().size() == 8; }));
    const QString prefix = QStringLiteral("当前交易时段:");
    ASSERT_TRUE(waitUntil([&] { return clock->statusLabel->text().size() > prefix.size(); }));
    EXPECT_TRUE(clock->statusLabel->text().startsWith(prefix));

    sim->pushMarketStateToMarket(3);
    ASSERT_TRUE(
        waitUntil([&] { return clock->statusLabel->text() == QStringLiteral("当前交易时段:午间休市"); }));
    sim->pushMarketStateToMarket(6);
    ASSERT_TRUE(waitUntil(
        [&] { return clock->statusLabel->text() == QStringLiteral("当前交易时段:开市前时段（不可撤单）"); }));

    // A notice without a message changes nothing; one with a message is shown as it comes.
    KLNotificationCenter::defaultCenter().post(kKLNotifyMarketStatus);
    EXPECT_EQ(clock->statusLabel->text(), QStringLiteral("当前交易时段:开市前时段（不可撤单）"));
    KLNotificationCenter::defaultCenter().post(kKLNotifyMarketStatus, {},
                                               {{QStringLiteral("Message"), QStringLiteral("早市")}});
    EXPECT_EQ(clock->statusLabel->text(), QStringLiteral("当前交易时段:早市"));
}
