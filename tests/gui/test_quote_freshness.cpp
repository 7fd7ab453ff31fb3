// Prices that stop while the market trades: greyed with their age once silent past the limit,
// cleared by the next update, and the status line while the market connection is down.
#include "gui/gui_fixture.h"
#include "screens/order/KVOrderWindowController.h"
#include "screens/order/KVPriceTableModel.h"
#include "screens/profile/KVPositionsTableModel.h"
#include "screens/profile/KVProfileWindowController.h"
#include "service/KLDataCenter.h"
#include "shell/KVMainWindowController.h"
#include "support/KLUserDefaults.h"
#include "widgets/KVQuoteFreshness.h"

#include <QLabel>
#include <QSignalSpy>

namespace {

class QuoteFreshnessGui : public ShellGui {
protected:
    // Prices only when asked for or when the test moves the market.
    void configure(SimConfig& config) override { config.pushIntervalMs = 0; }
    void SetUp() override {
        ShellGui::SetUp();
        KVQuoteFreshness::shared().setClockForTesting([this] { return clockMs; });
    }
    void TearDown() override {
        KVQuoteFreshness::shared().setClockForTesting({});
        ShellGui::TearDown();
    }

    // The positions panel, its prices in.
    KVPositionsTableModel* openPositions() {
        auto* panel = qobject_cast<KVProfileWindowController*>(
            delegate->mainWindowController()->showWindowControllerClass(
                QStringLiteral("KVProfileWindowController")));
        if (!panel) return nullptr;
        KVPositionsTableModel* model = panel->positionsModel();
        if (!waitUntil([model] {
                return model->rowCount() > 0 &&
                       KVQuoteFreshness::shared().ageSeconds(model->positionAt(0)->code()) >= 0;
            }))
            return nullptr;
        return model;
    }
    void at(qint64 seconds) {
        clockMs = seconds * 1000;
        KVQuoteFreshness::shared().checkNow();
    }

    qint64 clockMs = 0;
};

} // namespace

TEST_F(QuoteFreshnessGui, ASilentPriceTurnsGreyDuringTradingAndTheNextUpdateClearsIt) {
    ASSERT_TRUE(logInThroughTheWindow());
    KLDataCenter* center = KLDataCenter::defaultCenter();
    ASSERT_TRUE(waitUntil([center] { return center->marketState() == 2; })); // the demo trades all day
    KVPositionsTableModel* model = openPositions();
    ASSERT_TRUE(model);
    const QString code = model->positionAt(0)->code();
    const QModelIndex price = model->index(0, KVPositionsTableModel::Price);
    // The same stock's book in an order panel.
    KVMainWindowController* main = delegate->mainWindowController();
    main->fillOrderPanel(code, 0, 0);
    auto* order = qobject_cast<KVOrderWindowController*>(main->childControllers().back());
    ASSERT_TRUE(order && order->priceModel());
    KVPriceTableModel* book = order->priceModel();
    ASSERT_TRUE(waitUntil([book] { return book->options().size() == KVPriceTableModel::kLevels; }));
    const QModelIndex level = book->index(4, KVPriceTableModel::kPriceColumn);
    KVQuoteFreshness& freshness = KVQuoteFreshness::shared();
    QSignalSpy changes(&freshness, &KVQuoteFreshness::staleChanged);

    at(30); // at the limit: still fresh
    EXPECT_FALSE(freshness.isStale(code));
    EXPECT_NE(model->data(price, Qt::ForegroundRole).value<QColor>(), KVQuoteFreshness::staleColor());
    at(31);
    ASSERT_TRUE(freshness.isStale(code));
    EXPECT_EQ(model->data(price, Qt::ForegroundRole).value<QColor>(), KVQuoteFreshness::staleColor());
    EXPECT_EQ(model->data(price, Qt::ToolTipRole).toString(), QStringLiteral("行情已31秒未更新"));
    EXPECT_EQ(book->data(level, Qt::ForegroundRole).value<QColor>(), KVQuoteFreshness::staleColor());
    ASSERT_EQ(changes.size(), 1);
    EXPECT_TRUE(changes.at(0).at(0).toStringList().contains(code));
    at(135);
    EXPECT_EQ(freshness.staleText(code), QStringLiteral("行情已2分15秒未更新"));

    // Out of a trading session a silent price is only a closed market.
    center->setMarketState(3);
    at(136);
    EXPECT_FALSE(freshness.isStale(code));
    center->setMarketState(2);
    at(137);
    EXPECT_TRUE(freshness.isStale(code));

    // The next update clears it at once.
    changes.clear();
    sim->advanceMarket(1);
    ASSERT_TRUE(waitUntil([&] { return !freshness.isStale(code); }));
    EXPECT_EQ(freshness.ageSeconds(code), 0);
    EXPECT_NE(model->data(price, Qt::ForegroundRole).value<QColor>(), KVQuoteFreshness::staleColor());
    EXPECT_TRUE(model->data(price, Qt::ToolTipRole).toString().isEmpty());
    EXPECT_NE(book->data(level, Qt::ForegroundRole).value<QColor>(), KVQuoteFreshness::staleColor());
    EXPECT_FALSE(changes.isEmpty());

    // The user's limit stands in for the default.
    KLUserDefaults::standardUserDefaults().setInteger(60, KVQuoteFreshness::kLimitSetting);
    at(137 + 59);
    EXPECT_FALSE(freshness.isStale(code));
    at(137 + 61);
    EXPECT_TRUE(freshness.isStale(code));
}

TEST_F(QuoteFreshnessGui, TheStatusLineSaysWhileTheMarketConnectionIsDown) {
    ASSERT_TRUE(logInThroughTheWindow());
    KVMainWindowController* main = delegate->mainWindowController();
    ASSERT_TRUE(waitUntil([this] { return sim->connectionCount(SimSession::Kind::Market) == 1; }));
    EXPECT_FALSE(main->marketDownLabel->isVisible());
    sim->dropConnections(QString::fromLatin1(kDemoLogin), SimSession::Kind::Market);
    ASSERT_TRUE(waitUntil([main] { return main->marketDownLabel->isVisible(); }));
    EXPECT_FALSE(main->marketDownLabel->text().isEmpty());
    // The library reconnects by itself; the note goes with the new login.
    EXPECT_TRUE(waitUntil([main] { return !main->marketDownLabel->isVisible(); }, 20000));
}
