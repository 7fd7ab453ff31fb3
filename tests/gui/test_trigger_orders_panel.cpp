// The conditional orders panel against the simulated broker: the rows and their buttons, a change
// through the order panel, and a deletion that waits for the trading password.
#include "gui/gui_fixture.h"
#include "model/KLUser.h"
#include "screens/triggers/KVTriggerOrdersTableModel.h"
#include "screens/triggers/KVTriggerOrdersWindowController.h"
#include "service/KLNotificationCenter.h"
#include "service/KLNotifications.h"
#include "shell/KVMainWindowController.h"
#include "shell/KVOrderPasswordWindowController.h"
#include "support/kl_test_util.h"
#include "widgets/KVRowButtonDelegate.h"
#include "widgets/KVTableView.h"

#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using Triggers = KVTriggerOrdersTableModel;

class TriggerOrdersPanelGui : public ShellGui {
protected:
    KVMainWindowController* main() { return delegate->mainWindowController(); }

    // Logs in, leaves only the conditional orders panel open and unlocks trading.
    KVTriggerOrdersWindowController* openPanel() {
        if (!logInThroughTheWindow()) return nullptr;
        while (!main()->childControllers().empty())
            main()->childViewShouldClose(main()->childControllers().back()->view());
        auto* panel = qobject_cast<KVTriggerOrdersWindowController*>(
            main()->showWindowControllerClass(QStringLiteral("KVTriggerOrdersWindowController")));
        if (!panel || !setTradingLocked(false)) return nullptr;
        return panel;
    }

    // Through the toolbar item, with the trading password where it is asked for.
    bool setTradingLocked(bool locked) {
        if (main()->tradeLocked() == locked) return true;
        main()->toolTradeLock->trigger();
        if (!locked && !enterTradingPassword()) return false;
        return waitUntil([&] { return main()->tradeLocked() == locked; });
    }

    bool enterTradingPassword() {
        KVOrderPasswordWindowController* sheet = main()->orderPasswordController();
        if (!sheet || !sheet->isVisible()) return false;
        sheet->passwordField->setText(QStringLiteral("123456"));
        QTest::mouseClick(sheet->unlockButton, Qt::LeftButton);
        return true;
    }

    bool sheetShown() {
        KVOrderPasswordWindowController* sheet = main()->orderPasswordController();
        return sheet && sheet->isVisible();
    }

    // A conditional buy of one lot of 00700 at 100.000 that fires at or below (waiting, far under the
    // market) or at or above (fires at once) 100.000. Its order ID.
    uint64_t place(bool firesAtOnce) {
        auto order = std::make_shared<KLOrder>();
        order->setCode(QStringLiteral("00700"));
        order->setQuantity(100);
        order->setPrice(100000);
        order->setTriggerOrder(true);
        order->setTriggerNotBigger(!firesAtOnce);
        order->setTriggerPrice(100000);
        order->setTriggerExpired(QDateTime::currentDateTimeUtc().addDays(3));
        KLNotificationRecorder made({kKLNotifyOrderMakeResponse});
        service->orderMake(order);
        if (!made.waitFor(kKLNotifyOrderMakeResponse)) return 0;
        const KLOrderRef placed =
            made.all().front().userInfo.value(QStringLiteral("KLTrade")).value<KLOrderRef>();
        return placed ? placed->orderID() : 0;
    }

    static int rowOf(Triggers* model, uint64_t orderID) {
        for (int row = 0; row < model->rowCount(); ++row)
            if (const KLOrderRef order = model->orderAt(row); order && order->orderID() == orderID)
                return row;
        return -1;
    }

    static QRect buttonOf(KVTriggerOrdersWindowController* panel, int row, int tag) {
        KVTableView* table = panel->tableView;
        const QModelIndex index = panel->model()->index(row, Triggers::Action);
        table->scrollTo(index);
        return panel->actionDelegate->buttonRect(table->visualRect(index), index, tag);
    }

    static void click(KVTriggerOrdersWindowController* panel, int row, int tag) {
        const QRect button = buttonOf(panel, row, tag);
        ASSERT_FALSE(button.isEmpty());
        QTest::mouseClick(panel->tableView->viewport(), Qt::LeftButton, {}, button.center());
    }

    static bool listed(uint64_t orderID) {
        for (const KLOrderRef& t : KLDataCenter::defaultCenter()->user()->triggers())
            if (t->orderID() == orderID) return true;
        return false;
    }
};

} // namespace

TEST_F(TriggerOrdersPanelGui, RowsShowTheirOrdersAndAChangeOpensALockedOrderPanel) {
    KVTriggerOrdersWindowController* panel = openPanel();
    ASSERT_TRUE(panel);
    const uint64_t waiting = place(false);
    const uint64_t fired = place(true);
    ASSERT_NE(waiting, 0u);
    ASSERT_NE(fired, 0u);
    Triggers* model = panel->model();
    ASSERT_TRUE(waitUntil([&] {
        const int row = rowOf(model, fired);
        return rowOf(model, waiting) >= 0 && row >= 0 && model->orderAt(row)->triggerState() != 0;
    }));

    // A waiting order can be changed or deleted; one whose condition has fired only deleted.
    const int waitingRow = rowOf(model, waiting);
    const int firedRow = rowOf(model, fired);
    EXPECT_FALSE(buttonOf(panel, waitingRow, Triggers::kEditTag).isEmpty());
    EXPECT_FALSE(buttonOf(panel, waitingRow, Triggers::kDeleteTag).isEmpty());
    EXPECT_TRUE(buttonOf(panel, firedRow, Triggers::kEditTag).isEmpty());
    EXPECT_FALSE(buttonOf(panel, firedRow, Triggers::kDeleteTag).isEmpty());
    EXPECT_EQ(model->index(waitingRow, Triggers::Code).data().toString(), QStringLiteral("00700"));
    EXPECT_EQ(model->index(waitingRow, Triggers::Condition).data().toString(), QStringLiteral("≤ 100.00"));
    EXPECT_EQ(model->index(waitingRow, Triggers::Status).data().toString(), QStringLiteral("等待触发"));
    EXPECT_NE(model->index(firedRow, Triggers::Status).data().toString(), QStringLiteral("等待触发"));
    // The stock's price comes live.
    EXPECT_TRUE(
        waitUntil([&] { return !model->index(waitingRow, Triggers::Current).data().toString().isEmpty(); }));

    KLOrderRef handed;
    KLNotificationCenter::defaultCenter().addObserver(
        this, kKLNotifyOrderEditRequest, [&](const KLNotification& n) {
            handed = n.userInfo.value(QStringLiteral("KLTrade")).value<KLOrderRef>();
        });
    click(panel, waitingRow, Triggers::kEditTag);
    KLNotificationCenter::defaultCenter().removeObserver(this);
    ASSERT_TRUE(handed);
    EXPECT_EQ(handed->orderID(), waiting);
    EXPECT_TRUE(handed->triggerOrder());
    EXPECT_TRUE(handed->codeLock());
    EXPECT_TRUE(handed->directionLock());
    EXPECT_EQ(handed->triggerPrice(), 100000u);
    EXPECT_EQ(handed->quantity(), 100u);
    EXPECT_EQ(main()->childControllers().back()->className(), QStringLiteral("KVOrderWindowController"));
}

TEST_F(TriggerOrdersPanelGui, ADeletionWaitsForTheTradingPasswordAndACancelledSheetDropsIt) {
    KVTriggerOrdersWindowController* panel = openPanel();
    ASSERT_TRUE(panel);
    const uint64_t id = place(false);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(waitUntil([&] { return rowOf(panel->model(), id) >= 0; }));
    ASSERT_TRUE(setTradingLocked(true));
    KLNotificationRecorder sent({kKLNotifyOrderSettingResponse, kKLNotifyOrderPasswordRequest});

    // An ordinary order's setting request is not this panel's: no password is asked for.
    auto ordinary = std::make_shared<KLOrder>();
    ordinary->setOrderID(42);
    KLNotificationCenter::defaultCenter().post(
        kKLNotifyOrderSettingRequest, {},
        {{QStringLiteral("KLTrade"), QVariant::fromValue(ordinary)}, {QStringLiteral("Type"), 3}});
    EXPECT_EQ(sent.count(kKLNotifyOrderPasswordRequest), 0);
    EXPECT_FALSE(sheetShown());

    // Locked: the delete button asks for the password and nothing goes out.
    click(panel, rowOf(panel->model(), id), Triggers::kDeleteTag);
    ASSERT_TRUE(sheetShown());
    settle(300);
    EXPECT_EQ(sent.count(kKLNotifyOrderSettingResponse), 0);
    // Cancelled, the deletion is dropped: unlocking afterwards for anything else does not run it.
    QTest::mouseClick(main()->orderPasswordController()->cancelButton, Qt::LeftButton);
    EXPECT_FALSE(sheetShown());
    ASSERT_TRUE(setTradingLocked(false));
    settle(500);
    EXPECT_EQ(sent.count(kKLNotifyOrderSettingResponse), 0);
    EXPECT_TRUE(listed(id));
    EXPECT_GE(rowOf(panel->model(), id), 0);

    // Asked again and answered: the order is deleted and leaves the table.
    ASSERT_TRUE(setTradingLocked(true));
    click(panel, rowOf(panel->model(), id), Triggers::kDeleteTag);
    ASSERT_TRUE(enterTradingPassword());
    ASSERT_TRUE(waitUntil([&] { return rowOf(panel->model(), id) < 0; }));
    EXPECT_FALSE(listed(id));
    EXPECT_EQ(sent.count(kKLNotifyOrderSettingResponse), 1);
}
