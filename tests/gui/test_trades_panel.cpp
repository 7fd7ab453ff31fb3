// Today's orders and trades panel and today's statistics panel against the simulated broker: the
// row buttons and the buttons on all orders (with their questions on and off), the price steppers
// along the tick table, the filters, and the day's figures once a trade is made.
#include "gui/gui_fixture.h"
#include "model/KLStockList.h"
#include "model/KLUser.h"
#include "screens/today/KVTodayTableModel.h"
#include "screens/today/KVTodayWindowController.h"
#include "screens/trades/KVOrderActionDelegate.h"
#include "screens/trades/KVOrdersTableModel.h"
#include "screens/trades/KVTradesTableModel.h"
#include "screens/trades/KVTradesWindowController.h"
#include "service/KLNotificationCenter.h"
#include "service/KLNotifications.h"
#include "shell/KVMainWindowController.h"
#include "support/KLUserDefaults.h"
#include "support/kl_test_util.h"
#include "widgets/KVAlertWindowController.h"
#include "widgets/KVConfirmWindowController.h"
#include "widgets/KVTableView.h"

#include <QDate>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

using Button = KVOrderActionDelegate::Button;

// Prices in these tests are integers in thousandths: 100000 shows as 100.000 and 1000000 as
// 1000.000. The market price in the comment is the one the tests place far below or far above.
const QString kTencent = QStringLiteral("00700"); // about 600.000, board lot 100

// Each helper looks an order up by its ID on every call, because the row an order occupies can
// change with the server's updates and with the active filter.
class TradesPanelGui : public ShellGui {
protected:
    KVMainWindowController* main() { return delegate->mainWindowController(); }

    // The open orders panel (the default layout has one), opened when there is none.
    KVTradesWindowController* panel() {
        // An orders panel already open among the main window's children is reused. Only when there
        // is none is one opened by class name, and a failed cast gives null.
        for (KVChildViewController* c : main()->childControllers())
            if (auto* trades = qobject_cast<KVTradesWindowController*>(c)) return trades;
        return qobject_cast<KVTradesWindowController*>(
            main()->showWindowControllerClass(QStringLiteral("KVTradesWindowController")));
    }

    // Logged in, today's lists loaded, trading unlocked.
    void openForTrading() {
        ASSERT_TRUE(logInThroughTheWindow());
        // Both of today's lists must have arrived before the password is sent, so the panel starts
        // from the loaded lists.
        ASSERT_TRUE(rec.waitFor(kKLNotifyOrderTodayResponsed));
        ASSERT_TRUE(rec.waitFor(kKLNotifyTradeTodayResponsed));
        service->orderPassowrd(QStringLiteral("123456"));
        // The trading password goes straight through the service rather than the sheet. The wait
        // is for the main window to report trading unlocked, and panel() must then succeed,
        // opening a panel if needed.
        ASSERT_TRUE(waitUntil([this] { return !main()->tradeLocked(); }));
        ASSERT_TRUE(panel());
    }

    // The questions on single orders (cancel, effective) and on all orders (cancel, effective).
    static void setQuestions(bool cancel, bool active, bool cancelAll, bool activeAll) {
        // Each question has its own key, so the single-order and all-orders questions can be
        // switched independently, as with the (q, q, !q, !q) pattern used below.
        KLUserDefaults& defaults = KLUserDefaults::standardUserDefaults();
        defaults.setBool(cancel, KVTradesWindowController::kConfirmCancel);
        defaults.setBool(active, KVTradesWindowController::kConfirmActive);
        defaults.setBool(cancelAll, KVTradesWindowController::kConfirmCancelAll);
        defaults.setBool(activeAll, KVTradesWindowController::kConfirmActiveAll);
    }

    static uint32_t lot(const QString& code) {
        // The board lot from the data center's stock list. place() uses it as the quantity, so
        // every order is exactly one lot.
        return KLDataCenter::defaultCenter()->stockList()->stocks.value(code)->unit();
    }

    // Places an order and waits until the panel lists it; its order ID, 0 when refused.
    uint64_t place(const QString& code, int32_t price, bool sell = false) {
        auto order = std::make_shared<KLOrder>();
        order->setCode(code);
        order->setQuantity(lot(code));
        order->setPrice(price);
        order->setIsSell(sell);
        // The count is taken before the request, so waiting for before + 1 waits for this order's
        // own response and not one already recorded.
        const int before = rec.count(kKLNotifyOrderMakeResponse);
        service->orderMake(order);
        if (!rec.waitFor(kKLNotifyOrderMakeResponse, before + 1)) return 0;
        // The newest recorded make response carries the order under "KLTrade". A response without
        // an order yields 0.
        const KLOrderRef placed =
            rec.named(kKLNotifyOrderMakeResponse).back().userInfo.value("KLTrade").value<KLOrderRef>();
        if (!placed) return 0;
        const uint64_t id = placed->orderID();
        // The ID is returned only once the panel lists the order, so callers can click its row
        // right away. A timeout also yields 0.
        return waitUntil([&] { return rowOf(id) >= 0; }) ? id : 0;
    }

    // Scans the orders model under its current filter and gives -1 when the order is not shown,
    // including when it is filtered out.
    int rowOf(uint64_t id) {
        KVOrdersTableModel* model = panel()->ordersModel();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->orderAt(row)->orderID() == id) return row;
        return -1;
    }

    QString cell(uint64_t id, int column) {
        const int row = rowOf(id);
        // An empty string when the order has no row, so a waitUntil that compares text keeps
        // polling instead of reading an invalid index.
        return row < 0 ? QString() : panel()->ordersModel()->index(row, column).data().toString();
    }

    QList<KVOrderActionDelegate::Place> buttons(uint64_t id, int column) {
        KVTradesWindowController* p = panel();
        const QModelIndex index = p->ordersModel()->index(rowOf(id), column);
        // A row of -1 gives an invalid index, and then no buttons are returned.
        if (!index.isValid()) return {};
        // Scrolling first makes visualRect describe where the cell is drawn. places() lays the
        // delegate's buttons out inside that rect, in the viewport coordinates that click() uses.
        p->ordersTableView->scrollTo(index);
        return p->actionDelegate()->places(index, p->ordersTableView->visualRect(index));
    }

    // The texts of the row's action buttons, as drawn.
    QStringList actionTexts(uint64_t id) {
        QStringList texts;
        for (const auto& place : buttons(id, KVOrdersTableModel::Action))
            texts << place.text;
        return texts;
    }

    // Presses and releases the mouse on a button of the order's row.
    bool click(uint64_t id, Button button) {
        // The price steppers are drawn in the Price column and every other button in the Action
        // column, so the column searched depends on the button.
        const bool price =
            button == KVOrderActionDelegate::PriceUp || button == KVOrderActionDelegate::PriceDown;
        for (const auto& place : buttons(id, price ? KVOrdersTableModel::Price : KVOrdersTableModel::Action))
            if (place.button == button) {
                // Clicks the centre of the button's rect on the viewport. The method returns false
                // without clicking when the row shows no such button, for example steppers on a
                // cancelled order.
                QTest::mouseClick(panel()->ordersTableView->viewport(), Qt::LeftButton, {},
                                  place.rect.center());
                return true;
            }
        return false;
    }

    // Both dialogs are shared single instances, so visibility checked here covers a question or
    // alert raised by any panel.
    static KVConfirmWindowController* question() { return KVConfirmWindowController::sharedInstance(); }
    static KVAlertWindowController* alert() { return KVAlertWindowController::sharedInstance(); }

    // The recorder exists from the fixture's construction. Counts taken in place() and in the
    // tests therefore cover every response of these names recorded since then.
    KLNotificationRecorder rec{{kKLNotifyOrderTodayResponsed, kKLNotifyTradeTodayResponsed,
                                kKLNotifyOrderMakeResponse, kKLNotifyOrderEditResponse,
                                kKLNotifyOrderSettingResponse}};
};

// The button texts of a row in drawing order: an effective order, an ineffective one, and a
// cancelled one, which shows a single button.
const QStringList kEffective{QStringLiteral("改单"), QStringLiteral("失效"), QStringLiteral("撤单")};
const QStringList kIneffective{QStringLiteral("改单"), QStringLiteral("生效"), QStringLiteral("撤单")};
const QStringList kCancelled{QStringLiteral("删除")};

} // namespace

// Every case is a 1000-share order. All matches every status. Successed takes status 1 with any
// fill (300 or 1000). Processing takes statuses 0 and -1, and status 1 with nothing filled.
// Statuses 2, 3, 4 and 7 appear in neither, even status 2 with 300 filled.
TEST(OrdersFilter, FilledAndPendingSplitByStatusAndFill) {
    const struct {
        int status;
        uint64_t filled;
        bool inFilled, inPending;
    } cases[] = {
        {0, 0, false, true},   // waiting
        {1, 0, false, true},   // accepted, nothing filled yet
        {1, 300, true, false}, // partly filled
        {1, 1000, true, false}, {-1, 0, false, true}, {2, 0, false, false}, {2, 300, false, false},
        {3, 0, false, false},   {4, 0, false, false}, {7, 0, false, false},
    };
    for (const auto& c : cases) {
        KLOrder order;
        order.setQuantity(1000);
        order.setStatus(c.status);
        order.setSuccessQuantity(c.filled);
        EXPECT_TRUE(KVOrdersTableModel::matches(order, KVOrdersTableModel::All)) << c.status;
        EXPECT_EQ(KVOrdersTableModel::matches(order, KVOrdersTableModel::Successed), c.inFilled)
            << c.status << " " << c.filled;
        EXPECT_EQ(KVOrdersTableModel::matches(order, KVOrdersTableModel::Processing), c.inPending)
            << c.status << " " << c.filled;
    }
}

TEST_F(TradesPanelGui, RowButtonsAskWhenWantedAndTheRowFollowsTheServer) {
    ASSERT_NO_FATAL_FAILURE(openForTrading());
    // The sequence runs twice: once with the single-order questions on and the all-orders ones
    // off, then the reverse. A fresh order is placed each time because the previous one ends
    // cancelled.
    for (const bool questions : {true, false}) {
        SCOPED_TRACE(questions ? "questions on" : "questions off");
        const uint64_t id = place(kTencent, 100000); // far below the market: it rests
        ASSERT_NE(id, 0u);
        EXPECT_EQ(actionTexts(id), kEffective);
        setQuestions(questions, questions, !questions, !questions); // each question has its own setting

        if (questions) {
            // "取消" drops the action: nothing reaches the server.
            ASSERT_TRUE(click(id, KVOrderActionDelegate::Toggle));
            ASSERT_TRUE(question()->isVisible());
            // Cancelling the question must leave the row as it was. settle gives any stray request
            // time to change the row before it is compared.
            QTest::mouseClick(question()->cancelButton, Qt::LeftButton);
            settle(400);
            EXPECT_EQ(actionTexts(id), kEffective);
        }

        // Each step is the button pressed, the question expected when questions are on, and the
        // row's texts once the server has answered. The last step cancels the order.
        const struct {
            Button button;
            const char* question;
            QStringList after;
        } steps[] = {
            {KVOrderActionDelegate::Toggle, "请确认失效该订单？", kIneffective},
            {KVOrderActionDelegate::Toggle, "请确认生效该订单？", kEffective},
            {KVOrderActionDelegate::Cancel, "请确认撤销该订单？", kCancelled},
        };
        for (const auto& step : steps) {
            SCOPED_TRACE(step.question);
            ASSERT_TRUE(click(id, step.button));
            // The question appears exactly when questions are on. With them off, the click acts
            // without asking.
            ASSERT_EQ(question()->isVisible(), questions);
            if (questions) {
                EXPECT_EQ(question()->messageLabel->text(), QString::fromUtf8(step.question));
                QTest::mouseClick(question()->okButton, Qt::LeftButton);
            }
            // The texts change only after the server answers, so the check polls. On a timeout,
            // the current texts are printed.
            EXPECT_TRUE(waitUntil([&] { return actionTexts(id) == step.after; }))
                << actionTexts(id).join(' ').toStdString();
        }
        EXPECT_EQ(cell(id, KVOrdersTableModel::Status), QStringLiteral("已撤单"));
        EXPECT_TRUE(buttons(id, KVOrdersTableModel::Price).isEmpty()); // no steppers on a cancelled order
    }
    // Neither run may have raised a failure alert.
    EXPECT_FALSE(alert()->isVisible());
}

TEST_F(TradesPanelGui, PriceSteppersWalkTheTickTableWithoutAsking) {
    ASSERT_NO_FATAL_FAILURE(openForTrading());
    // All four questions are on, yet the steppers must never ask.
    setQuestions(true, true, true, true);
    // Worked walk: up from 100.000 goes to 100.100, because prices from there move in 0.100 steps.
    // Down returns to 100.000, then to 99.950 in the 0.050 steps below it, and up returns to
    // 100.000.
    const uint64_t id = place(kTencent, 100000); // 100.000: the bound between steps of 0.050 and 0.100
    ASSERT_NE(id, 0u);
    const struct {
        Button button;
        const char* price;
    } steps[] = {
        {KVOrderActionDelegate::PriceUp, "100.100"}, // the next price the exchange takes, not 100.050
        {KVOrderActionDelegate::PriceDown, "100.000"},
        {KVOrderActionDelegate::PriceDown, "99.950"},
        {KVOrderActionDelegate::PriceUp, "100.000"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.price);
        // Each press waits for one more edit response than before the click, so the next press
        // starts only after this one is answered. The price cell is then polled for the step's
        // text.
        const int edits = rec.count(kKLNotifyOrderEditResponse);
        ASSERT_TRUE(click(id, step.button));
        EXPECT_FALSE(question()->isVisible());
        ASSERT_TRUE(rec.waitFor(kKLNotifyOrderEditResponse, edits + 1));
        EXPECT_TRUE(waitUntil([&] {
            return cell(id, KVOrdersTableModel::Price) == QLatin1String(step.price);
        })) << cell(id, KVOrdersTableModel::Price).toStdString();
    }
    // The questions switched off change nothing for the steppers.
    setQuestions(false, false, false, false);
    // From 100.000, one step down gives 99.950 again, now with every question off.
    ASSERT_TRUE(click(id, KVOrderActionDelegate::PriceDown));
    EXPECT_TRUE(waitUntil([&] { return cell(id, KVOrdersTableModel::Price) == QStringLiteral("99.950"); }));
    EXPECT_FALSE(alert()->isVisible());
}

TEST_F(TradesPanelGui, RequestsThatMustNotReachTheServer) {
    ASSERT_NO_FATAL_FAILURE(openForTrading());
    setQuestions(true, true, true, true);
    const uint64_t id = place(kTencent, 100000);
    ASSERT_NE(id, 0u);

    // The order as if it stood at one step, 0.001: lowering it would give 0.
    const KLUserRef user = KLDataCenter::defaultCenter()->user();
    // A copy of the order with price 1 (0.001) replaces it in the user's list, and posting the
    // today-orders notification makes the panel show that copy.
    QList<KLOrderRef> orders = user->orders();
    for (KLOrderRef& order : orders)
        if (order->orderID() == id) {
            // Copying before changing keeps the earlier order object unchanged for anything that
            // still holds it.
            order = std::make_shared<KLOrder>(*order);
            order->setPrice(1);
            order->setOldPrice(1);
        }
    user->setOrders(orders);
    KLNotificationCenter::defaultCenter().post(kKLNotifyOrderTodayResponsed);
    // This is checked at once with no wait, so the panel's refresh on the posted notification has
    // already happened.
    ASSERT_EQ(cell(id, KVOrdersTableModel::Price), QStringLiteral("0.001"));
    const int edits = rec.count(kKLNotifyOrderEditResponse);
    // One step below 0.001 would be 0, so no edit goes out. After 800 ms the edit count is
    // unchanged, no alert shows and the price still reads 0.001.
    ASSERT_TRUE(click(id, KVOrderActionDelegate::PriceDown));
    settle(800);
    EXPECT_EQ(rec.count(kKLNotifyOrderEditResponse), edits);
    EXPECT_FALSE(alert()->isVisible());
    EXPECT_EQ(cell(id, KVOrdersTableModel::Price), QStringLiteral("0.001"));
    // The same row's "+" does go out (and the server turns 0.002 down), so the button was reached.
    ASSERT_TRUE(click(id, KVOrderActionDelegate::PriceUp));
    // The raise to 0.002 goes out and the server refuses it, which raises the failure alert. The
    // alert is dismissed before the next part.
    ASSERT_TRUE(rec.waitFor(kKLNotifyOrderEditResponse, edits + 1));
    ASSERT_TRUE(waitUntil([] { return alert()->isVisible(); }));
    QTest::mouseClick(alert()->okButton, Qt::LeftButton);

    // A conditional order's actions belong to the conditional orders panel.
    auto trigger = std::make_shared<KLOrder>(*user->orders().front());
    trigger->setTriggerOrder(true);
    const int settings = rec.count(kKLNotifyOrderSettingResponse);
    for (int type : {KLOrder::ActionCancel, KLOrder::ActionDelete})
        KLNotificationCenter::defaultCenter().post(
            kKLNotifyOrderSettingRequest, {}, {{"KLTrade", QVariant::fromValue(trigger)}, {"Type", type}});
    EXPECT_FALSE(question()->isVisible());
    settle(800);
    EXPECT_EQ(rec.count(kKLNotifyOrderSettingResponse), settings);
}

TEST_F(TradesPanelGui, FiltersShowPendingFilledAndEveryOrder) {
    ASSERT_NO_FATAL_FAILURE(openForTrading());
    const uint64_t pending = place(kTencent, 100000);
    // The limit of 1000.000 is above the market, so the buy fills immediately.
    const uint64_t filled = place(kTencent, 1000000); // a limit far above the market fills at once
    const uint64_t cancelled = place(kTencent, 100500);
    ASSERT_TRUE(pending && filled && cancelled);
    // The third order, resting at 100.500, is cancelled through the service rather than the
    // panel's buttons.
    for (const KLOrderRef& order : KLDataCenter::defaultCenter()->user()->orders())
        if (order->orderID() == cancelled) service->orderSettingOrderOrAll(order, KLOrder::ActionCancel);
    ASSERT_TRUE(
        waitUntil([&] { return cell(cancelled, KVOrdersTableModel::Status) == QStringLiteral("已撤单"); }));
    ASSERT_TRUE(
        waitUntil([&] { return cell(filled, KVOrdersTableModel::Status) == QStringLiteral("全部成交"); }));

    KVTradesWindowController* p = panel();
    // Collects the IDs the table currently shows, sorted so that only the set is compared and not
    // the row order.
    const auto shown = [&] {
        QList<uint64_t> ids;
        for (int row = 0; row < p->ordersModel()->rowCount(); ++row)
            ids << p->ordersModel()->orderAt(row)->orderID();
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    // Each filter is a radio button, the ratio it must set, and the IDs the table must then show.
    // Only the filled order appears under Successed, and the cancelled one appears only under All.
    const struct {
        QRadioButton* button;
        int ratio;
        QList<uint64_t> ids;
    } filters[] = {
        {p->processingButton, KVOrdersTableModel::Processing, {pending}},
        {p->successedButton, KVOrdersTableModel::Successed, {filled}},
        {p->allButton, KVOrdersTableModel::All, {pending, filled, cancelled}},
    };
    for (const auto& filter : filters) {
        QTest::mouseClick(filter.button, Qt::LeftButton);
        EXPECT_EQ(p->ratio(), filter.ratio);
        EXPECT_TRUE(filter.button->isChecked());
        EXPECT_EQ(shown(), filter.ids) << filter.ratio;
    }
    // The fill is listed below the orders.
    ASSERT_GE(p->tradesModel()->rowCount(), 1);
    // Only the last trade row is checked, and it must belong to the order that filled.
    EXPECT_EQ(p->tradesModel()->tradeAt(p->tradesModel()->rowCount() - 1)->orderID(), filled);
}

TEST_F(TradesPanelGui, ButtonsOnAllOrdersAskThenActOnEveryOrder) {
    ASSERT_NO_FATAL_FAILURE(openForTrading());
    const uint64_t first = place(kTencent, 100000);
    const uint64_t second = place(kTencent, 100500);
    ASSERT_TRUE(first && second);
    // Cancel-all is off and effective-all is on. The buttons that make all orders ineffective and
    // effective therefore ask, while cancel-all acts at once. The single-order settings (cancel
    // on, effective off) must not affect these buttons.
    setQuestions(true, false, false, true); // each question has its own setting
    KVTradesWindowController* p = panel();
    const struct {
        QPushButton* button;
        const char* question; // null: asked no more
        QStringList after;
    } steps[] = {
        {p->deactiveAllButton, "确定要全部失效吗？", kIneffective},
        {p->activeAllButton, "确定要全部生效吗？", kEffective},
        {p->cancelAllButton, nullptr, kCancelled},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.button->text().toStdString());
        QTest::mouseClick(step.button, Qt::LeftButton);
        ASSERT_EQ(question()->isVisible(), step.question != nullptr);
        if (step.question) {
            EXPECT_EQ(question()->messageLabel->text(), QString::fromUtf8(step.question));
            QTest::mouseClick(question()->okButton, Qt::LeftButton);
        }
        // Both orders must reach the step's texts, since these buttons act on every order.
        EXPECT_TRUE(
            waitUntil([&] { return actionTexts(first) == step.after && actionTexts(second) == step.after; }));
    }
}

TEST_F(TradesPanelGui, StatisticsCountTheDaysTradesWheneverThePanelOpens) {
    ASSERT_NO_FATAL_FAILURE(openForTrading());
    const auto open = [this] {
        return qobject_cast<KVTodayWindowController*>(
            main()->showWindowControllerClass(QStringLiteral("KVTodayWindowController")));
    };
    const auto value = [](KVTodayWindowController* today, int row) {
        return today->model()->index(row, KVTodayTableModel::Value).data().toString();
    };
    KVTodayWindowController* today = open();
    ASSERT_TRUE(today);
    // The heading is followed by today's date in yyyy/MM/dd form.
    EXPECT_EQ(today->title(), QStringLiteral("今日交易统计 ") + QDate::currentDate().toString("yyyy/MM/dd"));
    // Before any trade, the count is 0 and the turnover is 0.00.
    EXPECT_EQ(value(today, KVTodayTableModel::TradeCount), QStringLiteral("0"));
    EXPECT_EQ(value(today, KVTodayTableModel::Turnover), QStringLiteral("0.00"));
    EXPECT_EQ(value(today, KVTodayTableModel::OpenCash), QStringLiteral("1000000.00")); // the demo's opening
    // Closed through the main window, so the next open() builds a new panel that must count the
    // trades made while it was closed.
    main()->childViewShouldClose(today->view());

    // A trade while the panel is closed counts when it opens again.
    const KLUserRef user = KLDataCenter::defaultCenter()->user();
    ASSERT_NE(place(kTencent, 1000000), 0u);
    ASSERT_TRUE(waitUntil([&] { return !user->trades().isEmpty(); }));
    // Turnover recomputed from the user's trades: the price in thousandths divided by 1000, times
    // the quantity, summed. For example, 100 shares at 600.000 give 60000.00.
    const auto dayTotal = [&] {
        double sum = 0;
        for (const KLTradeRef& t : user->trades())
            sum += t->price() / 1000.0 * double(t->quantity());
        return sum;
    };
    const double firstTotal = dayTotal();
    // The buy filled 100 shares above 100.000, so the total exceeds 10000.
    EXPECT_GT(firstTotal, 100 * 100.0); // a lot of 100 at more than 100.000
    today = open();
    ASSERT_TRUE(today);
    EXPECT_EQ(value(today, KVTodayTableModel::TradeCount), QString::number(user->trades().size()));
    // Compared within 0.01 because the panel shows two decimals.
    EXPECT_NEAR(value(today, KVTodayTableModel::Turnover).toDouble(), firstTotal, 0.01);

    // A sell while it is open adds its trade.
    const qsizetype before = user->trades().size();
    ASSERT_NE(place(kTencent, 100000, true), 0u); // a limit far below the market fills at once
    ASSERT_TRUE(waitUntil([&] { return user->trades().size() > before; }));
    // The count and the turnover are polled together, because the open panel updates only after
    // the trade reaches the user's list.
    EXPECT_TRUE(waitUntil([&] {
        return value(today, KVTodayTableModel::TradeCount) == QString::number(user->trades().size()) &&
               std::abs(value(today, KVTodayTableModel::Turnover).toDouble() - dayTotal()) < 0.01;
    })) << value(today, KVTodayTableModel::Turnover).toStdString();
    EXPECT_GT(dayTotal(), firstTotal);
}
