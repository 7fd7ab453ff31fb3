// The funds and positions panel against the simulated broker: the account's positions with live
// prices in the rise/fall colours, the subscription that follows the positions, and the sell
// shortcut that hands a locked sell order to the order panel.
#include "gui/gui_fixture.h"
#include "market/KLMarketSocket.h"
#include "market/KLTradingData.h"
#include "model/KLUser.h"
#include "screens/profile/KVFundsTableModel.h"
#include "screens/profile/KVMoneyText.h"
#include "screens/profile/KVPositionsTableModel.h"
#include "screens/profile/KVProfileWindowController.h"
#include "service/KLNotificationCenter.h"
#include "service/KLNotifications.h"
#include "shell/KVMainWindowController.h"
#include "support/KLNumberFormat.h"
#include "support/KLUserDefaults.h"
#include "support/kl_test_util.h"
#include "widgets/KVFormatters.h"
#include "widgets/KVRowButtonDelegate.h"
#include "widgets/KVTableView.h"
#include "widgets/KVTheme.h"

#include <QSignalSpy>
#include <QTest>

namespace {

using Positions = KVPositionsTableModel;

class ProfilePanelGui : public ShellGui {
protected:
    KVMainWindowController* main() { return delegate->mainWindowController(); }

    // Logs in, leaves only the funds and positions panel open and waits for the positions.
    KVProfileWindowController* openPanel() {
        if (!logInThroughTheWindow()) return nullptr;
        while (!main()->childControllers().empty())
            main()->childViewShouldClose(main()->childControllers().back()->view());
        auto* panel = qobject_cast<KVProfileWindowController*>(
            main()->showWindowControllerClass(QStringLiteral("KVProfileWindowController")));
        if (!panel) return nullptr;
        const KLUserRef user = KLDataCenter::defaultCenter()->user();
        const bool loaded = waitUntil([&] {
            return !user->positions().isEmpty() &&
                   panel->positionsModel()->rowCount() == user->positions().size();
        });
        return loaded ? panel : nullptr;
    }

    static QVariant cell(QAbstractItemModel* model, int row, int column, int role = Qt::DisplayRole) {
        return model->index(row, column).data(role);
    }

    static int rowOf(KVPositionsTableModel* model, const QString& code) {
        for (int row = 0; row < model->rowCount(); ++row)
            if (cell(model, row, Positions::Code).toString() == code) return row;
        return -1;
    }
};

} // namespace

TEST_F(ProfilePanelGui, PositionsFollowLivePricesInTheRiseAndFallColours) {
    // What the market sends, as the panel sees it: the last priced record of each code.
    QHash<QString, KLPriceRecordRef> last;
    KLNotificationCenter::defaultCenter().addObserver(
        this, kKLNotifyMktTradingResponsed, [&](const KLNotification& n) {
            if (!n.userInfo.contains(QStringLiteral("Push")))
                return; // a cached record, not applied to positions
            for (auto it = n.userInfo.cbegin(); it != n.userInfo.cend(); ++it)
                if (const auto r = it.value().value<KLPriceRecordRef>(); r && r->has(KLPriceRecord::Price))
                    last.insert(it.key(), r);
        });
    KVProfileWindowController* panel = openPanel();
    ASSERT_TRUE(panel);
    KVPositionsTableModel* model = panel->positionsModel();
    const KLUserRef user = KLDataCenter::defaultCenter()->user();

    // Every holding of the demo account, in the account's order.
    const QList<KLPositionRef> positions = user->positions();
    ASSERT_EQ(positions.size(), 3);
    for (int row = 0; row < positions.size(); ++row) {
        EXPECT_EQ(cell(model, row, Positions::Code).toString(), positions[row]->code());
        EXPECT_FALSE(cell(model, row, Positions::Name).toString().isEmpty());
        EXPECT_EQ(cell(model, row, Positions::Quantity).toString(), kvString(positions[row]->quantity()));
    }
    EXPECT_EQ(cell(model, rowOf(model, QStringLiteral("00700")), Positions::Quantity).toString(),
              QStringLiteral("1,000"));
    EXPECT_EQ(panel->userModelA()->rowCount(), 1);
    EXPECT_EQ(panel->userModelB()->rowCount(), 1);

    // Ticks of the market until a pushed price of a holding differs from its previous close.
    const auto moved = [&]() -> int {
        for (int row = 0; row < model->rowCount(); ++row) {
            const KLPriceRecordRef r = last.value(cell(model, row, Positions::Code).toString());
            if (r && r->current != r->close && r->current != 0) return row;
        }
        return -1;
    };
    int row = -1;
    ASSERT_TRUE(waitUntil([&] {
        if ((row = moved()) >= 0) return true;
        sim->advanceMarket();
        settle(50);
        return false;
    }));
    // Drawn as the price arrived, against the previous close it came with.
    const KLPriceRecordRef record = last.value(cell(model, row, Positions::Code).toString());
    EXPECT_EQ(cell(model, row, Positions::Price).toString(), kvPriceText(record->current));
    const int64_t change = int64_t(record->current) - int64_t(record->close);
    const KVTheme& theme = KVTheme::currentTheme();
    const QColor rise = theme.textIncreaseColor();
    const QColor fall = theme.textDecreaseColor();
    EXPECT_EQ(cell(model, row, Positions::Price, Qt::ForegroundRole).value<QColor>(),
              change > 0 ? rise : fall);
    EXPECT_EQ(cell(model, row, Positions::Change, Qt::ForegroundRole).value<QColor>(),
              change > 0 ? rise : fall);
    EXPECT_EQ(cell(model, row, Positions::Change).toString(), kvPriceChangeText(change));
    // The funds table shows the account as recomputed with the new prices.
    EXPECT_GT(user->positionValue(), 0.0);
    EXPECT_EQ(cell(panel->userModelA(), 0, 2).toString(), kvMoneyText(user->positionValue()));

    // Announced over the cells a price moves, so the table repaints no more than those.
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    ASSERT_TRUE(changed.wait(3000));
    EXPECT_EQ(changed[0][0].toModelIndex().column(), int(Positions::Price));
    EXPECT_EQ(changed[0][1].toModelIndex().column(), int(Positions::TodayProfit));

    // The other convention: the same change in the other colour at the next redraw.
    KLUserDefaults& defaults = KLUserDefaults::standardUserDefaults();
    const bool redIncrease = theme.redIncrease();
    defaults.setBool(!redIncrease, 2002);
    KLNotificationCenter::defaultCenter().post(kKLNotifyRedIncreaseChange);
    EXPECT_EQ(cell(model, row, Positions::Price, Qt::ForegroundRole).value<QColor>(),
              change > 0 ? fall : rise);
    defaults.setBool(redIncrease, 2002);
    KLNotificationCenter::defaultCenter().post(kKLNotifyRedIncreaseChange);
    KLNotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(ProfilePanelGui, TheSubscriptionFollowsThePositionsOfEachAccountRecord) {
    KVProfileWindowController* panel = openPanel();
    ASSERT_TRUE(panel);
    const KLUserRef user = KLDataCenter::defaultCenter()->user();
    const auto observed = [&](const QString& code) {
        service->queue()->sync([] {}); // subscriptions change on the service queue
        const auto s = service->mktSocket()->subscription(code);
        return s && s->priceObservers.contains(panel);
    };
    const QList<KLPositionRef> all = user->positions();
    for (const KLPositionRef& p : all)
        EXPECT_TRUE(observed(p->code())) << p->code().toStdString();

    // A record without 02800: its row goes and the panel no longer wants its price.
    QList<KLPositionRef> fewer;
    for (const KLPositionRef& p : all)
        if (p->code() != QLatin1String("02800")) fewer.append(p);
    user->setPositions(fewer);
    KLNotificationCenter::defaultCenter().post(kKLNotifyAccountInfoResponsed);
    EXPECT_EQ(panel->positionsModel()->rowCount(), fewer.size());
    EXPECT_FALSE(observed(QStringLiteral("02800")));
    EXPECT_TRUE(observed(QStringLiteral("00700")));

    // No positions at all: an empty table under the funds, and no prices asked for.
    user->setPositions({});
    KLNotificationCenter::defaultCenter().post(kKLNotifyAccountInfoResponsed);
    EXPECT_EQ(panel->positionsModel()->rowCount(), 0);
    EXPECT_EQ(panel->userModelA()->rowCount(), 1);
    EXPECT_FALSE(panel->userModelA()->index(0, 0).data().toString().isEmpty());
    EXPECT_FALSE(observed(QStringLiteral("00700")));

    // An account that is not open yet names the column by nickname.
    user->setUserState(1);
    KLNotificationCenter::defaultCenter().post(kKLNotifyAccountInfoResponsed);
    EXPECT_EQ(
        panel->positionsModel()->headerData(Positions::Name, Qt::Horizontal, Qt::DisplayRole).toString(),
        QStringLiteral("昵称"));

    // Closed, the panel gives its prices back.
    user->setPositions(all);
    KLNotificationCenter::defaultCenter().post(kKLNotifyAccountInfoResponsed);
    ASSERT_TRUE(observed(QStringLiteral("00700")));
    main()->childViewShouldClose(panel->view());
    EXPECT_FALSE(observed(QStringLiteral("00700")));
}

TEST_F(ProfilePanelGui, SellOpensAnOrderPanelLockedToSellTheWholeHolding) {
    KVProfileWindowController* panel = openPanel();
    ASSERT_TRUE(panel);
    KLOrderRef handed;
    KLNotificationCenter::defaultCenter().addObserver(
        this, kKLNotifyOrderEditRequest, [&](const KLNotification& n) {
            handed = n.userInfo.value(QStringLiteral("KLTrade")).value<KLOrderRef>();
        });
    KVTableView* table = panel->positionsTableView;
    table->window()->show();
    const int row = rowOf(panel->positionsModel(), QStringLiteral("00700"));
    ASSERT_GE(row, 0);
    const QModelIndex index = panel->positionsModel()->index(row, Positions::Action);
    table->scrollTo(index);
    const QRect cellRect = table->visualRect(index);
    const QRect button = panel->actionDelegate->buttonRect(cellRect, index, Positions::kSellTag);
    ASSERT_FALSE(button.isEmpty());
    EXPECT_TRUE(cellRect.contains(button));

    // Beside the button nothing happens.
    const QPoint beside((button.right() + cellRect.right()) / 2, button.center().y());
    ASSERT_GT(beside.x(), button.right());
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, beside);
    EXPECT_FALSE(handed);

    const size_t panels = main()->childControllers().size();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, button.center());
    ASSERT_TRUE(handed);
    const KLPositionRef held = panel->positionsModel()->positionAt(row);
    EXPECT_EQ(handed->code(), QStringLiteral("00700"));
    EXPECT_TRUE(handed->isSell());
    EXPECT_TRUE(handed->codeLock());
    EXPECT_TRUE(handed->directionLock());
    EXPECT_FALSE(handed->triggerOrder());
    EXPECT_EQ(handed->quantity(), uint64_t(held->quantity()));
    EXPECT_EQ(handed->quantity(), 1000u);
    EXPECT_EQ(handed->unit(), 100u); // the lot from the stock list
    EXPECT_FALSE(handed->spreadKey().isEmpty());
    // The main window opened an order panel for it, in front.
    ASSERT_EQ(main()->childControllers().size(), panels + 1);
    EXPECT_EQ(main()->childControllers().back()->className(), QStringLiteral("KVOrderWindowController"));
    KLNotificationCenter::defaultCenter().removeObserver(this);
}
