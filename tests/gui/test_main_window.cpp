// The main window's panel area: opening, raising and closing panels, and the layout that comes
// back with the next main window.
#include "gui/gui_fixture.h"
#include "model/KLPosition.h"
#include "model/KLSymbol.h"
#include "screens/order/KVOrderWindowController.h"
#include "screens/profile/KVPositionsTableModel.h"
#include "screens/profile/KVProfileWindowController.h"
#include "screens/watchlist/KVFavoriteStocksModel.h"
#include "screens/watchlist/KVFavoriteStocksTableView.h"
#include "screens/watchlist/KVFavoriteStocksWindowController.h"
#include "service/KLDataCenter.h"
#include "service/KLNotificationCenter.h"
#include "service/KLNotifications.h"
#include "shell/KVChildViewController.h"
#include "shell/KVMainWindowController.h"
#include "shell/KVPanelGeometry.h"
#include "shell/KVParentView.h"
#include "support/KLUserDefaults.h"
#include "trade/KLOrderCommands.h"
#include "widgets/KVAlertWindowController.h"
#include "widgets/KVConfirmWindowController.h"
#include "widgets/KVImages.h"
#include "widgets/KVTableView.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <QTest>
#include <QToolButton>

namespace {

// A minimal panel used only by these tests. Each N gets its own title, a 200×120 minimum size and
// a distinct className, so the registry, the z-order and the saved layout treat TestPanel<1> and
// TestPanel<2> as two separate classes.
template <int N>
class TestPanel : public KVChildViewController {
public:
    TestPanel() {
        setTitle(QStringLiteral("panel %1").arg(N));
        setMinSize(QSize(200, 120));
    }
    QString className() const override { return QStringLiteral("KVTestPanel%1").arg(N); }
};

// Registered at namespace scope, so both factories exist before any test runs. They are registered
// under the same names that showWindowControllerClass and the saved layout later use to find them.
const KVPanelRegistration kFirst(QStringLiteral("KVTestPanel1"), [] { return new TestPanel<1>; });
const KVPanelRegistration kSecond(QStringLiteral("KVTestPanel2"), [] { return new TestPanel<2>; });

class MainWindowGui : public ShellGui {
protected:
    // main() reads the delegate each time, because a logout followed by a new login builds a new
    // main window.
    KVMainWindowController* main() { return delegate->mainWindowController(); }
    // Logs in and closes the panels of the default layout.
    bool logInToAnEmptyArea() {
        if (!logInThroughTheWindow()) return false;
        // Closes the front panel on each pass. Each call has to remove one controller, or the loop
        // would never see an empty list.
        while (!main()->childControllers().empty())
            main()->childViewShouldClose(main()->childControllers().back()->view());
        return true;
    }
    // Class names in childControllers order. Throughout these tests the last entry is the front
    // panel and the first is the one furthest back.
    QStringList openClasses() {
        QStringList out;
        for (KVChildViewController* c : main()->childControllers())
            out << c->className();
        return out;
    }
};

} // namespace

TEST_F(MainWindowGui, PanelsOpenOnceRaiseAndCloseToTheOneBehind) {
    ASSERT_TRUE(logInToAnEmptyArea());
    KVChildViewController* first = main()->showWindowControllerClass(QStringLiteral("KVTestPanel1"));
    KVChildViewController* second = main()->showWindowControllerClass(QStringLiteral("KVTestPanel2"));
    ASSERT_TRUE(first && second);
    // No panel is registered under "QWidget", so nothing is opened and null comes back.
    EXPECT_FALSE(main()->showWindowControllerClass(QStringLiteral("QWidget"))); // not a panel class
    // Opening an open class raises it instead of making a second one.
    EXPECT_EQ(main()->showWindowControllerClass(QStringLiteral("KVTestPanel1")), first);
    EXPECT_EQ(openClasses(), (QStringList{"KVTestPanel2", "KVTestPanel1"}));
    EXPECT_EQ(main()->parentView()->activeView(), first->view());
    // The front panel of the two reports zOrder 1.
    EXPECT_EQ(first->view()->zOrder(), 1);
    // A click on the panel behind raises it.
    QTest::mouseClick(second->view(), Qt::LeftButton, {}, QPoint(60, 60));
    EXPECT_EQ(openClasses(), (QStringList{"KVTestPanel1", "KVTestPanel2"}));
    EXPECT_TRUE(second->view()->isActive());
    EXPECT_FALSE(first->view()->isActive());
    // Closing the front panel activates the one behind it; closing the last leaves none.
    QTest::mouseClick(second->view()->closeButton, Qt::LeftButton);
    EXPECT_EQ(openClasses(), QStringList{"KVTestPanel1"});
    EXPECT_EQ(main()->parentView()->activeView(), first->view());
    QTest::mouseClick(first->view()->closeButton, Qt::LeftButton);
    EXPECT_TRUE(main()->childControllers().empty());
    EXPECT_FALSE(main()->parentView()->activeView());
}

TEST_F(MainWindowGui, DraggingAnEdgeStopsAtTheMinimumSize) {
    ASSERT_TRUE(logInToAnEmptyArea());
    KVChildViewController* panel = main()->showWindowControllerClass(QStringLiteral("KVTestPanel1"));
    ASSERT_TRUE(panel);
    KVChildView* view = panel->view();
    view->setGeometry(100, 100, 300, 200);
    KVParentView* area = main()->parentView();
    // From the right edge band, 250 points to the left: the width stops at the panel's 200.
    const QPoint start(100 + 300 - 2, 200);
    area->beginDrag(view, start);
    ASSERT_TRUE(area->dragging());
    area->dragTo(start - QPoint(250, 0));
    EXPECT_EQ(view->geometry(), QRect(100, 100, 200, 200));
    EXPECT_FALSE(area->dragging()); // reaching the minimum ended the resize
}

TEST_F(MainWindowGui, LayoutComesBackAfterANewLoginWithOnlyKnownPanels) {
    ASSERT_TRUE(logInToAnEmptyArea());
    KVChildViewController* first = main()->showWindowControllerClass(QStringLiteral("KVTestPanel1"));
    KVChildViewController* second = main()->showWindowControllerClass(QStringLiteral("KVTestPanel2"));
    first->view()->setGeometry(3, 3, 320, 240);
    second->view()->setGeometry(326, 3, 400, 300);
    main()->saveChildWindowState();

    // A saved entry naming a class that is not a panel of the program is skipped.
    KLUserDefaults& defaults = KLUserDefaults::standardUserDefaults();
    // After saveChildWindowState the user setting holds one map per open panel, with keys such as
    // "Controller" and "Frame", in back-to-front order.
    QVariantList saved = defaults.objectForUserKey(KVMainWindowController::kLayoutSetting).toList();
    ASSERT_EQ(saved.size(), 2);
    // The unknown entry is placed between the two real ones, so the restored order [1, 2] and both
    // frames show that skipping it neither shifts nor reorders the rest.
    saved.insert(1, QVariantMap{{"Controller", "QProcess"}, {"Frame", "{{0, 0}, {300, 300}}"}});
    defaults.setObject(saved, KVMainWindowController::kLayoutSetting);

    delegate->onToolLogout();
    ASSERT_TRUE(waitUntil([this] { return delegate->loginWindowController() != nullptr; }));
    ASSERT_TRUE(logInThroughTheWindow());
    EXPECT_EQ(openClasses(), (QStringList{"KVTestPanel1", "KVTestPanel2"}));
    ASSERT_EQ(main()->childControllers().size(), 2u);
    EXPECT_EQ(main()->childControllers()[0]->view()->geometry(), QRect(3, 3, 320, 240));
    EXPECT_EQ(main()->childControllers()[1]->view()->geometry(), QRect(326, 3, 400, 300));

    // A damaged frame is not saved: the setting is dropped and the default layout returns.
    main()->childControllers()[0]->view()->setGeometry(3, 3, 5000, 240);
    main()->saveChildWindowState();
    EXPECT_FALSE(defaults.objectForUserKey(KVMainWindowController::kLayoutSetting).isValid());
}

TEST_F(MainWindowGui, EveryPanelActionOpensItsPanelWithTitleIconAndMinimumSize) {
    ASSERT_TRUE(logInToAnEmptyArea());
    QStringList classes;
    int orderActions = 0;
    // Every action carrying a kvPanelClass property is triggered once. The front controller must
    // then be of that class, be active, and have a title, a loadable icon and at least its minimum
    // size.
    for (QAction* action : main()->findChildren<QAction*>()) {
        const QString panelClass = action->property("kvPanelClass").toString();
        if (panelClass.isEmpty()) continue;
        SCOPED_TRACE(panelClass.toStdString());
        action->trigger();
        KVChildViewController* front = main()->childControllers().back();
        EXPECT_EQ(front->className(), panelClass);
        EXPECT_EQ(main()->parentView()->activeView(), front->view());
        EXPECT_FALSE(front->title().isEmpty());
        EXPECT_FALSE(kvIcon(front->iconImage()).isNull()) << front->iconImage().toStdString();
        EXPECT_GE(front->view()->width(), front->minSize().width());
        EXPECT_GE(front->view()->height(), front->minSize().height());
        EXPECT_FALSE(action->icon().isNull());
        // The three order actions share one class and each opens a new panel, so they are counted
        // apart from the ten others.
        if (panelClass == QLatin1String("KVOrderWindowController"))
            ++orderActions;
        else
            classes << panelClass;
    }
    EXPECT_EQ(orderActions, 3); // ordinary, conditional, auction
    EXPECT_EQ(classes.size(), 10);
    // Each order action opens one more panel; every other class is open once, however often asked.
    for (QAction* action : main()->findChildren<QAction*>())
        if (action->property("kvPanelClass").isValid()) action->trigger();
    // A second trigger of every action raises the ten panels that are already open but adds one
    // more order panel per order action: 10 + 3 + 3 = 16 controllers in all.
    EXPECT_EQ(main()->childControllers().size(), size_t(classes.size() + 2 * orderActions));
}

TEST_F(MainWindowGui, WithoutASavedLayoutTheDefaultOneOpens) {
    ASSERT_TRUE(logInThroughTheWindow());
    EXPECT_EQ(openClasses(), (QStringList{"KVFavoriteStocksWindowController", "KVOrderWindowController",
                                          "KVTradesWindowController", "KVProfileWindowController"}));
    // With no saved layout these four open, back to front, and the watchlist sits at 3, 3 with a
    // size of 260×630.
    EXPECT_EQ(main()->childControllers()[0]->view()->geometry(), QRect(3, 3, 260, 630));
}

TEST_F(MainWindowGui, OrderPanelsComeBackAsTheSameKindForTheSameStockWithoutPrices) {
    ASSERT_TRUE(logInToAnEmptyArea());
    // In an empty area these open as controllers 0 and 1, which the casts below depend on.
    main()->onToolOrderCondition();
    main()->onToolOrderAuction();
    auto* conditional = qobject_cast<KVOrderWindowController*>(main()->childControllers()[0]);
    ASSERT_TRUE(conditional);
    conditional->order()->setCode(QStringLiteral("00700"));
    conditional->order()->setQuantity(300);
    conditional->order()->setIsSell(true);
    // A price is set here only to show that it is not carried through the save.
    conditional->order()->setPrice(350000);
    auto* auction = qobject_cast<KVOrderWindowController*>(main()->childControllers()[1]);
    ASSERT_TRUE(auction);
    // A code missing from the stock list still comes back as a panel, just with an empty name.
    auction->order()->setCode(QStringLiteral("99999")); // no longer listed
    main()->saveChildWindowState();

    delegate->onToolLogout();
    ASSERT_TRUE(waitUntil([this] { return delegate->loginWindowController() != nullptr; }));
    ASSERT_TRUE(logInThroughTheWindow());
    ASSERT_EQ(main()->childControllers().size(), 2u);
    auto* back = qobject_cast<KVOrderWindowController*>(main()->childControllers()[0]);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isConditional());
    EXPECT_EQ(back->title(), QStringLiteral("条件交易"));
    EXPECT_EQ(back->order()->code(), QStringLiteral("00700"));
    EXPECT_FALSE(back->order()->name().isEmpty()); // from the stock list
    // Unit 100 and the name come from the stock list after the restore; only the code, the
    // quantity and the direction were set before saving.
    EXPECT_EQ(back->order()->unit(), 100u);
    EXPECT_EQ(back->order()->quantity(), 300u);
    EXPECT_TRUE(back->order()->isSell());
    // Prices are not saved: the entry has none and the order made from it starts without one (the
    // panel may take the first quote afterwards).
    const QVariantMap savedOrder = KLUserDefaults::standardUserDefaults()
                                       .objectForUserKey(KVMainWindowController::kLayoutSetting)
                                       .toList()[0]
                                       .toMap()[QStringLiteral("Order")]
                                       .toMap();
    EXPECT_FALSE(savedOrder.contains(QStringLiteral("Price")));
    // orderFromEntry rebuilds an order from a saved map. With no "Price" key the price is 0.
    EXPECT_EQ(KVOrderWindowController::orderFromEntry(savedOrder)->price(), 0);
    EXPECT_EQ(back->view()->width(), KVOrderWindowController::kFullWidth);
    auto* unlisted = qobject_cast<KVOrderWindowController*>(main()->childControllers()[1]);
    ASSERT_TRUE(unlisted);
    EXPECT_TRUE(unlisted->isAuction());
    EXPECT_TRUE(unlisted->order()->directionLock());
    EXPECT_EQ(unlisted->order()->code(), QStringLiteral("99999"));
    EXPECT_TRUE(unlisted->order()->name().isEmpty());
    // The demo account has the full service: every order panel has the price table's width; without
    // it only conditional ones do.
    const KLUserRef user = KLDataCenter::defaultCenter()->user();
    ASSERT_EQ(user->serviceType(), 1);
    EXPECT_EQ(unlisted->view()->width(), KVOrderWindowController::kFullWidth);
    // panelWidth is worked out from the current user's service type, so changing it on the shared
    // user narrows the auction panel at once, while the conditional panel keeps kFullWidth.
    user->setServiceType(0);
    EXPECT_EQ(unlisted->panelWidth(), KVOrderWindowController::kNarrowWidth);
    EXPECT_EQ(back->panelWidth(), KVOrderWindowController::kFullWidth);
}

TEST_F(MainWindowGui, AccountWideNotificationsOpenPanelsCountNoticesAndShowFailures) {
    ASSERT_TRUE(logInToAnEmptyArea());
    const KLUserRef user = KLDataCenter::defaultCenter()->user();
    ASSERT_TRUE(user);
    EXPECT_TRUE(main()->accountItem->text().startsWith(user->login()));
    EXPECT_TRUE(main()->accountItem->text().endsWith(QStringLiteral("(%1)").arg(user->name())));

    KLNotificationCenter& center = KLNotificationCenter::defaultCenter();
    // Posts an order update carrying a fresh KLOrder under the "KLTrade" key, as the library's
    // notification does.
    const auto update = [&center] {
        center.post(kKLNotifyOrderInfoUpdated, {},
                    {{QStringLiteral("KLTrade"), QVariant::fromValue(std::make_shared<KLOrder>())}});
    };
    // An order update opens the orders panel; while it is open, it is not raised.
    update();
    EXPECT_EQ(openClasses(), QStringList{"KVTradesWindowController"});
    main()->showWindowControllerClass(QStringLiteral("KVClockWindowController"));
    // The trades panel is already open, so the second update leaves it behind the clock: the order
    // stays [Trades, Clock].
    update();
    EXPECT_EQ(openClasses(), (QStringList{"KVTradesWindowController", "KVClockWindowController"}));
    center.post(kKLNotifyTriggerInfoUpdated);
    EXPECT_EQ(openClasses().last(), QStringLiteral("KVTriggerOrdersWindowController"));

    // A request to edit an order opens a panel for it.
    auto edited = std::make_shared<KLOrder>();
    edited->setCode(QStringLiteral("00005"));
    center.post(kKLNotifyOrderEditRequest, {}, {{QStringLiteral("KLTrade"), QVariant::fromValue(edited)}});
    auto* panel = qobject_cast<KVOrderWindowController*>(main()->childControllers().back());
    ASSERT_TRUE(panel);
    // A pointer comparison: the panel holds the very order object carried by the notification.
    EXPECT_EQ(panel->order(), edited);

    // Counts are keyed "0" and "1". A count of 3 is shown in brackets, and a count of 0 leaves the
    // plain label.
    center.post(kKLNotifyTipsCount, {}, {{QStringLiteral("0"), 3}, {QStringLiteral("1"), 0}});
    EXPECT_EQ(main()->systemNoticeItem->text(), QStringLiteral("系统通知(3)"));
    EXPECT_EQ(main()->onlineConsultationItem->text(), QStringLiteral("在线咨询"));

    // A refused order setting shows the server's text.
    auto command = std::make_shared<KLOrderSettingCommand>();
    command->errorMessage = QStringLiteral("订单已成交");
    center.post(kKLNotifyOrderSettingResponse, {},
                {{QStringLiteral("KLCommand"), QVariant::fromValue(command)}});
    KVAlertWindowController* alert = KVAlertWindowController::sharedInstance();
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->titleLabel->text(), QStringLiteral("交易操作失败"));
    EXPECT_EQ(alert->messageLabel->text(), QStringLiteral("订单已成交"));
    EXPECT_FALSE(alert->cancelButton->isVisible());
    // The alert is shared, so it is dismissed here before the status checks, and any later sheet
    // starts from a closed alert.
    alert->okButton->click();

    // The status line follows the connection.
    center.post(kKLNotifyNetworkStatus, {}, {{QStringLiteral("Status"), 2}});
    EXPECT_EQ(main()->statusLabel->text(), QStringLiteral("正在连接服务器..."));
    EXPECT_EQ(main()->statusImageView->objectName(), QStringLiteral("MainFrm_SB_Connect_2"));
    center.post(kKLNotifyNetworkStatus, {}, {{QStringLiteral("Status"), 1}});
    EXPECT_EQ(main()->statusLabel->text(), QStringLiteral("连接到服务器"));
}

TEST_F(MainWindowGui, QuittingAsksUntilTheQuestionIsSwitchedOff) {
    ASSERT_TRUE(logInThroughTheWindow());
    KVConfirmWindowController* confirm = KVConfirmWindowController::sharedInstance();
    KLUserDefaults& defaults = KLUserDefaults::standardUserDefaults();
    ASSERT_TRUE(defaults.boolForUserKey(2101)); // asked by default
    delegate->onAppQuit();
    ASSERT_TRUE(confirm->isVisible());
    EXPECT_EQ(confirm->messageLabel->text(), QStringLiteral("确认要退出应用吗？"));
    // The question is attached to the main window as its parent.
    EXPECT_EQ(confirm->parentWidget(), main());
    // "不再提示" then "取消": the program stays, and the next quit does not ask.
    confirm->silenceButton->click();
    confirm->cancelButton->click();
    // Lets any deferred quit run. terminations staying at 0 shows that "取消" wins even with the
    // silence box pressed.
    settle();
    EXPECT_EQ(terminations, 0);
    EXPECT_FALSE(defaults.boolForUserKey(2101));
    // The question is now switched off, so quitting goes straight to termination without showing
    // the confirm window.
    delegate->onAppQuit();
    EXPECT_FALSE(confirm->isVisible());
    EXPECT_TRUE(waitUntil([this] { return terminations == 1; }));
}

TEST_F(MainWindowGui, DraggingATitleLineNearAnotherPanelSnapsBesideIt) {
    ASSERT_TRUE(logInToAnEmptyArea());
    KVChildViewController* left = main()->showWindowControllerClass(QStringLiteral("KVTestPanel1"));
    KVChildViewController* moving = main()->showWindowControllerClass(QStringLiteral("KVTestPanel2"));
    // The left panel's right edge is at 3 + 300 = 303.
    left->view()->setGeometry(3, 3, 300, 200);
    moving->view()->setGeometry(400, 100, 250, 150);
    // Pressed on the title line, moved so the left edge lands 2 points past the other's right edge.
    KVChildView* view = moving->view();
    const QPoint grip(120, 10);
    QTest::mousePress(view, Qt::LeftButton, {}, grip);
    // The moving panel starts at x 400. Shifting by 400 − 305 = 95 would put its left edge at 305,
    // two points past 303, which is within the snap distance.
    QTest::mouseMove(view, grip - QPoint(400 - 305, 0));
    QTest::mouseRelease(view, Qt::LeftButton, {}, view->mapFromParent(QPoint(305, 100) + grip));
    EXPECT_EQ(view->geometry(), QRect(306, 100, 250, 150)); // 3 points to the right of it
    EXPECT_FALSE(main()->parentView()->dragging());
}

TEST_F(MainWindowGui, SheetsAttachAboveTheActivePanel) {
    ASSERT_TRUE(logInToAnEmptyArea());
    KVChildViewController* panel = main()->showWindowControllerClass(QStringLiteral("KVTestPanel1"));
    panel->view()->setGeometry(200, 150, 300, 200);
    settle(50);
    KVAlertWindowController* alert = KVAlertWindowController::sharedInstance();
    alert->showTitle(QStringLiteral("交易操作失败"), QStringLiteral("x"), main(), true);
    // The panel's top-left corner in screen coordinates. The alert should sit 13 points above it,
    // with its centre at panelTop.x + 150, half of the panel's width of 300.
    const QPoint panelTop = panel->view()->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(alert->pos().y(), panelTop.y() - 13);
    EXPECT_NEAR(alert->pos().x() + alert->width() / 2, panelTop.x() + 150, 1); // centred on the panel
    alert->okButton->click();

    // Without an active panel the sheet comes down from the top of the window, centred.
    main()->parentView()->setActiveView(nullptr);
    alert->showTitle(QStringLiteral("交易操作失败"), QStringLiteral("x"), main(), true);
    EXPECT_EQ(alert->pos().y(), main()->geometry().y());
    EXPECT_NEAR(alert->pos().x() + alert->width() / 2, main()->geometry().center().x(), 1);
    alert->okButton->click();
}

TEST_F(MainWindowGui, TheMenuBringsBackTheDefaultLayout) {
    ASSERT_TRUE(logInToAnEmptyArea());
    main()->showWindowControllerClass(QStringLiteral("KVClockWindowController"));
    // Found by object name, so the test drives the same action the menu holds.
    auto* reset = main()->findChild<QAction*>(QStringLiteral("resetLayoutAction"));
    ASSERT_TRUE(reset);
    reset->trigger();
    const QStringList defaults{"KVFavoriteStocksWindowController", "KVOrderWindowController",
                               "KVTradesWindowController", "KVProfileWindowController"};
    // The reset closes the clock panel and opens the default four in their default order and
    // frames.
    EXPECT_EQ(openClasses(), defaults);
    EXPECT_EQ(main()->childControllers()[0]->view()->geometry(), QRect(3, 3, 260, 630));
    // Saved at once: the next window opens the same.
    const QVariantList saved = KLUserDefaults::standardUserDefaults()
                                   .objectForUserKey(KVMainWindowController::kLayoutSetting)
                                   .toList();
    ASSERT_EQ(saved.size(), defaults.size());
    EXPECT_EQ(saved[0].toMap().value(QStringLiteral("Controller")).toString(), defaults[0]);
}

TEST_F(MainWindowGui, ADoubleClickedWatchlistOrPositionRowFillsAnOrderPanel) {
    ASSERT_TRUE(logInThroughTheWindow()); // the default layout: watchlist, an order panel, positions
    auto* watchlist = qobject_cast<KVFavoriteStocksWindowController*>(main()->childControllers()[0]);
    auto* order = qobject_cast<KVOrderWindowController*>(main()->childControllers()[1]);
    auto* profile = qobject_cast<KVProfileWindowController*>(main()->childControllers()[3]);
    ASSERT_TRUE(watchlist && order && profile);
    // A single click first selects the row, then the double click lands on the same cell centre in
    // the viewport, as a user's would.
    const auto doubleClick = [](QAbstractItemView* table, int row, int column) {
        const QPoint at = table->visualRect(table->model()->index(row, column)).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
    };

    KVFavoriteStocksModel* stocks = watchlist->stocksModel;
    // Row 1 needs a quote before the check, because the order panel takes its price from the
    // symbol.
    ASSERT_TRUE(waitUntil([stocks] { return stocks->rowCount() > 1 && stocks->symbolAt(1)->price() > 0; }));
    const KLSymbolRef symbol = stocks->symbolAt(1);
    const KLStockRef stock = KLDataCenter::defaultCenter()->stocks().value(symbol->code());
    ASSERT_TRUE(stock);
    doubleClick(watchlist->stocksTableView, 1, KVFavoriteStocksModel::CodeColumn);
    EXPECT_EQ(main()->childControllers().back(), order); // raised
    EXPECT_EQ(order->order()->code(), symbol->code());
    EXPECT_EQ(order->order()->price(), symbol->price());
    // The quantity field starts at one lot, taken as the stock's unit from the data center's stock
    // list.
    EXPECT_EQ(order->quantityField->text(), QString::number(stock->unit()));

    KVPositionsTableModel* positions = profile->positionsModel();
    ASSERT_TRUE(waitUntil(
        [positions] { return positions->rowCount() > 0 && positions->positionAt(0)->price() > 0; }));
    const KLPositionRef position = positions->positionAt(0);
    doubleClick(profile->positionsTableView, 0, KVPositionsTableModel::Name);
    EXPECT_EQ(order->order()->code(), position->code());
    // From a position row, the quantity field is filled with the position's tradeable quantity
    // rather than a lot.
    EXPECT_EQ(order->quantityField->text(), QString::number(position->quantityTradeable()));

    // A panel locked to its stock is left alone: a new one takes the order.
    order->order()->setCodeLock(true);
    const size_t panels = main()->childControllers().size();
    doubleClick(watchlist->stocksTableView, 1, KVFavoriteStocksModel::NameColumn);
    ASSERT_EQ(main()->childControllers().size(), panels + 1);
    auto* fresh = qobject_cast<KVOrderWindowController*>(main()->childControllers().back());
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->order()->code(), symbol->code());
    EXPECT_EQ(order->order()->code(), position->code());
}
