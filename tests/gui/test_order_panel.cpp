// The order panel against the simulator: picking a stock, live prices and the book, steppers,
// checks, the trading password and the confirmation sheet, and the orders that reach the broker.
#include "core/market/MarketClock.h"
#include "core/trade/BrokerStore.h"
#include "gui/gui_fixture.h"
#include "market/KLTradingData.h"
#include "screens/order/KVCodeListModel.h"
#include "screens/order/KVDropDownList.h"
#include "screens/order/KVOrderConfirmWindowController.h"
#include "screens/order/KVOrderWindowController.h"
#include "screens/order/KVPriceTableModel.h"
#include "screens/order/KVQuantityListModel.h"
#include "screens/order/KVSymbolDrag.h"
#include "screens/preferences/KVPreferencesWindowController.h"
#include "service/KLNotificationCenter.h"
#include "service/KLNotifications.h"
#include "shell/KVMainWindowController.h"
#include "shell/KVOrderPasswordWindowController.h"
#include "support/KLNumberFormat.h"
#include "support/KLUserDefaults.h"
#include "widgets/KVAlertWindowController.h"
#include "widgets/KVTableView.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSemaphore>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

// Holds the service's queue still, so no price arrives and no request goes out until released.
class QueueHold {
public:
    // Posts one task that signals entry and then blocks on the gate, and waits for that signal.
    // When the constructor returns, the queue is busy inside that task and everything queued after
    // it waits for release. The task holds its own reference to the state, so the semaphores
    // outlive this object until the task has finished.
    explicit QueueHold(KLQueue* queue) : state_(std::make_shared<State>()) {
        queue->async([state = state_] {
            state->entered.release();
            state->gate.acquire();
        });
        state_->entered.acquire();
    }
    ~QueueHold() { release(); }
    // The flag makes a second call add no further permit to the gate, such as the destructor's
    // call after an explicit release.
    void release() {
        if (state_->released) return;
        state_->released = true;
        state_->gate.release();
    }

private:
    // The queue releases entered to the constructor once the task runs; gate goes the other way
    // and is released exactly once.
    struct State {
        QSemaphore entered, gate;
        bool released = false;
    };
    std::shared_ptr<State> state_;
};

// Every test starts logged in with no panel open, so front() is always the panel the test itself
// opened last.
class OrderPanelGui : public ShellGui {
protected:
    KVMainWindowController* main() { return delegate->mainWindowController(); }
    KLUserRef user() { return KLDataCenter::defaultCenter()->user(); }

    // Logs in; the panels of the default layout are closed.
    void SetUp() override {
        ShellGui::SetUp();
        ASSERT_TRUE(logInThroughTheWindow());
        // Closes from the back until the list is empty; each close must remove its controller from
        // the list, or this loop would not end.
        while (!main()->childControllers().empty())
            main()->childViewShouldClose(main()->childControllers().back()->view());
        // Picking a code needs the stock list, so no test begins before it has loaded.
        ASSERT_TRUE(waitUntil([] { return !KLDataCenter::defaultCenter()->stocks().isEmpty(); }));
    }

    // The newest child panel; qobject_cast gives null when it is not an order panel, which the
    // tests assert against.
    KVOrderWindowController* front() {
        return qobject_cast<KVOrderWindowController*>(main()->childControllers().back());
    }
    KVOrderWindowController* openOrdinary() {
        main()->onToolOrderNormal();
        return front();
    }

    // Types the code and picks the first match from the list with the keys.
    static void pick(KVOrderWindowController* panel, const QString& code) {
        // Down highlights the first match and Return takes it, so the field ends with the full
        // symbol, as 00700 becomes 00700.HK.
        QTest::keyClicks(panel->codeField, code);
        QTest::keyClick(panel->codeField, Qt::Key_Down);
        QTest::keyClick(panel->codeField, Qt::Key_Return);
    }
    // Replaces a field's text as typing does.
    static void retype(QLineEdit* field, const QString& text) {
        // Going through key events rather than setText lets the field's own edit handling see the
        // change; with empty text the Backspace leaves the field cleared.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }
    // A price update of the simulator's kind for one stock, delivered as the market connection does.
    static void postQuote(const QString& code, uint32_t current, uint32_t close,
                          QList<SLPriceOption> book = {}) {
        // A zero current price leaves the price flag unset, so postQuote(code, 0, 0, book) sends
        // the book alone; an empty book likewise sends only prices.
        auto record = std::make_shared<KLPriceRecord>();
        record->code = code;
        if (current) {
            record->current = current;
            record->close = close;
            record->fields |= KLPriceRecord::Price;
        }
        if (!book.isEmpty()) {
            record->options = book;
            record->fields |= KLPriceRecord::Book;
        }
        KLNotificationCenter::defaultCenter().post(kKLNotifyMktTradingResponsed, {},
                                                   {{code, QVariant::fromValue(KLPriceRecordRef(record))}});
    }

    // Answers the trading-password sheet when it is up.
    void unlockWhenAsked() {
        // An ASSERT in a helper returns only from the helper; the calling test goes on and fails
        // at its next expectation.
        KVOrderPasswordWindowController* sheet = main()->orderPasswordController();
        ASSERT_TRUE(sheet && sheet->isVisible());
        sheet->passwordField->setText(QStringLiteral("123456"));
        QTest::mouseClick(sheet->unlockButton, Qt::LeftButton);
    }
    KLOrderRef placedOrder(const std::function<bool(const KLOrder&)>& match) {
        // Polls the user's orders until one matches; with several matches the last in the list
        // wins, and it stays null if the wait gives up.
        KLOrderRef found;
        waitUntil([&] {
            for (const KLOrderRef& o : user()->orders())
                if (match(*o)) found = o;
            return found != nullptr;
        });
        return found;
    }
    // Today's orders of the demo account in the broker's books.
    std::vector<sim::trade::BrokerOrder> bookedOrders() {
        const uint64_t account = sim->findAccount(QString::fromLatin1(kDemoLogin))->userId;
        SimServer* server = sim.get();
        std::vector<sim::trade::BrokerOrder> orders;
        // A blocking queued call waits until the lambda has run on the server's thread, so
        // capturing orders and account by reference holds; it would deadlock if the server lived
        // in this thread.
        QMetaObject::invokeMethod(
            server,
            [&] {
                orders = sim::trade::BrokerStore(server->store())
                             .orders(account, sim::market::hktDay(QDateTime::currentSecsSinceEpoch()));
            },
            Qt::BlockingQueuedConnection);
        return orders;
    }
    bool alertShowing() { return KVAlertWindowController::sharedInstance()->isVisible(); }
};

} // namespace

TEST_F(OrderPanelGui, ABuyGoesThroughPasswordAndConfirmationThenStraightOnceSwitchedOff) {
    // One buy goes through password, confirmation and placement; a second buy, with the
    // confirmation switched off, goes straight out.
    KVOrderWindowController* panel = openOrdinary();
    ASSERT_TRUE(panel);
    pick(panel, QStringLiteral("00700"));
    EXPECT_EQ(panel->codeField->text(), QStringLiteral("00700.HK"));
    EXPECT_EQ(panel->quantityField->text(), QStringLiteral("100"));                   // one lot
    ASSERT_TRUE(waitUntil([panel] { return !panel->priceField->text().isEmpty(); })); // the first quote
    // Prices are held as integer thousandths, so the typed 2.3 has to become 2300.
    retype(panel->priceField, QStringLiteral("2.3"));
    EXPECT_EQ(panel->order()->price(), 2300); // exactly, not 2299

    QTest::mouseClick(panel->buyButton, Qt::LeftButton);
    unlockWhenAsked();
    ASSERT_TRUE(
        waitUntil([panel] { return panel->confirmController() && panel->confirmController()->isVisible(); }));
    KVOrderConfirmWindowController* sheet = panel->confirmController();
    EXPECT_EQ(sheet->directionField->text(), QStringLiteral("买入"));
    EXPECT_TRUE(sheet->codeField->text().startsWith(QStringLiteral("00700.HK ")));
    // The sheet shows three decimals, and the total is 2.300 × 100 = 230.
    EXPECT_EQ(sheet->priceField->text(), QStringLiteral("2.300"));
    EXPECT_EQ(sheet->quantityField->text(), QStringLiteral("100"));
    EXPECT_EQ(sheet->totalField->text(), QStringLiteral("230"));
    // "不再提示" then "确定": this order goes, the next ones are not asked about.
    sheet->alertButton->click();
    // The per-user setting read with key 2151 goes false with the button; the auction test sets
    // the same key false to skip the sheet.
    EXPECT_FALSE(KLUserDefaults::standardUserDefaults().boolForUserKey(2151));
    QTest::mouseClick(sheet->okButton, Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
    const KLOrderRef first = placedOrder([](const KLOrder& o) {
        return o.code() == QLatin1String("00700") && o.price() == 2300 && o.quantity() == 100 && !o.isSell();
    });
    EXPECT_TRUE(first);

    // Without the question the order goes at once, as it was when pressed: a price typed while the
    // request is still being built is not what is sent.
    retype(panel->quantityField, QStringLiteral("200"));
    {
        // With the queue held the request cannot leave, so the price typed next lands while the
        // order is pending. No password is answered here, so the earlier unlock must still hold.
        QueueHold hold(service->queue());
        QTest::mouseClick(panel->buyButton, Qt::LeftButton);
        EXPECT_FALSE(sheet->isVisible());
        retype(panel->priceField, QStringLiteral("3.3"));
    }
    // Leaving the block released the queue; the order found must carry the price at the press,
    // 2300, and not the later 3300.
    const KLOrderRef second = placedOrder(
        [](const KLOrder& o) { return o.code() == QLatin1String("00700") && o.quantity() == 200; });
    ASSERT_TRUE(second);
    EXPECT_EQ(second->price(), 2300);
    EXPECT_FALSE(alertShowing());
}

TEST_F(OrderPanelGui, ChecksFailInOrderWithTheirMessagesAndLeaveTheFormAsTyped) {
    // The conditional panel comes from its own tool and starts with a valid expiry.
    main()->onToolOrderCondition();
    KVOrderWindowController* panel = front();
    ASSERT_TRUE(panel && panel->isConditional());
    ASSERT_TRUE(panel->order()->triggerExpired().isValid()); // today, 23:59:59 by default
    // Trigger settings made before the stock is chosen stay with the order.
    QTest::mouseClick(panel->triggerNotBiggerButton, Qt::LeftButton);
    QTest::mouseClick(panel->expiryButton, Qt::LeftButton);
    ASSERT_TRUE(panel->expiryPicker->isVisible());
    const QDate later = QDate::currentDate().addDays(3);
    // Emitting clicked is what the calendar does on a pick; the picker must close and the field
    // show the chosen day.
    emit panel->expiryPicker->clicked(later);
    EXPECT_FALSE(panel->expiryPicker->isVisible());
    EXPECT_EQ(panel->expiryField->text(), later.toString(QStringLiteral("yyyy-MM-dd")));

    // Each entry is the message expected when buying in the current state. The entries follow the
    // order of the panel's checks, because each mend clears only its own check and leaves the next
    // one failing.
    const struct {
        const char* message;
        std::function<void()> mend; // makes this check pass for the next one
    } checks[] = {
        {"请选择要交易的股票",
         [&] {
             pick(panel, QStringLiteral("00005"));
             EXPECT_TRUE(panel->order()->triggerNotBigger());
             EXPECT_EQ(panel->order()->triggerExpired().toLocalTime().date(), later);
             ASSERT_TRUE(waitUntil([panel] { return !panel->priceField->text().isEmpty(); }));
             retype(panel->priceField, QString()); // the quote filled it once; emptied it stays empty
         }},
        {"请输入价格",
         [&] {
             retype(panel->priceField, QStringLiteral("105"));
             retype(panel->quantityField, QString());
         }},
        {"请输入数量", [&] { retype(panel->quantityField, QStringLiteral("400")); }},
        {"请输入触发价格",
         [&] {
             retype(panel->triggerPriceField, QStringLiteral("100.5"));
             // Clearing the expiry sets up the last check, which needs no mend because nothing
             // follows it.
             panel->order()->setTriggerExpired(QDateTime());
         }},
        {"请选择有效日期", [] {}},
    };
    KVAlertWindowController* alert = KVAlertWindowController::sharedInstance();
    for (const auto& check : checks) {
        SCOPED_TRACE(check.message);
        // Captured before the click, to prove that a failed check leaves the typed quantity and
        // price untouched.
        const QString quantity = panel->quantityField->text();
        const int32_t price = panel->order()->price();
        QTest::mouseClick(panel->buyButton, Qt::LeftButton);
        ASSERT_TRUE(alert->isVisible());
        EXPECT_EQ(alert->titleLabel->text(), QStringLiteral("交易操作失败"));
        EXPECT_EQ(alert->messageLabel->text(), QString::fromUtf8(check.message));
        // The alert offers OK alone.
        EXPECT_FALSE(alert->cancelButton->isVisibleTo(alert));
        QTest::mouseClick(alert->okButton, Qt::LeftButton);
        EXPECT_EQ(panel->quantityField->text(), quantity);
        EXPECT_EQ(panel->order()->price(), price);
        // No failing check may bring up the password sheet.
        EXPECT_FALSE(main()->orderPasswordController() && main()->orderPasswordController()->isVisible());
        check.mend();
    }
    // 100.5 in thousandths is 100500; the quantity kept is the 400 typed last.
    EXPECT_EQ(panel->order()->triggerPrice(), 100500u);
    EXPECT_EQ(panel->order()->quantity(), 400u);
}

TEST_F(OrderPanelGui, TheFirstQuoteFillsAnEmptyPriceOnceAndNeverATypedOne) {
    KVOrderWindowController* panel = openOrdinary();
    ASSERT_TRUE(panel);
    const QString code = QStringLiteral("00005");
    {
        // The market connection stays quiet: only the updates posted here reach the panel.
        QueueHold hold(service->queue());
        settle(50);
        pick(panel, code);
        ASSERT_EQ(panel->order()->code(), code);
        EXPECT_TRUE(panel->priceField->text().isEmpty());

        // An update of the book alone does not use up the fill.
        QList<SLPriceOption> book;
        // Ten levels. Rows 0 to 4 are asks with index 5 down to 1, and rows 5 to 9 are bids with
        // index -1 to -5. Prices run from 105400 down to 104500 in steps of 100, with row 4 at
        // 105000 and row 5 at 104900, each for 400 shares.
        for (int i = 0; i < 10; ++i)
            book.append(SLPriceOption(i < 5 ? 5 - i : 4 - i, 105000 + (4 - i) * 100, 400));
        postQuote(code, 0, 0, book);
        EXPECT_TRUE(panel->priceField->text().isEmpty());
        EXPECT_EQ(panel->order()->price(), 0);

        // The first quote with a price fills the empty field with 105100 and records the close of
        // 104000.
        postQuote(code, 105100, 104000);
        EXPECT_EQ(panel->priceField->text(), kvPriceEditString(105100));
        EXPECT_EQ(panel->order()->price(), 105100);
        EXPECT_EQ(panel->closePrice(), 104000);
        // A later quote moves the panel's current price to 106000 but leaves the order's price at
        // the filled 105100.
        postQuote(code, 106000, 104000);
        EXPECT_EQ(panel->order()->price(), 105100);
        EXPECT_EQ(panel->price(), 106000);

        // Emptied by the user: the fill was once, later quotes leave it empty.
        retype(panel->priceField, QString());
        postQuote(code, 107000, 104000);
        EXPECT_TRUE(panel->priceField->text().isEmpty());
        EXPECT_EQ(panel->order()->price(), 0);

        // A price below one dollar being typed survives the updates between the keys.
        retype(panel->priceField, QStringLiteral("0."));
        postQuote(code, 108000, 104000);
        EXPECT_EQ(panel->priceField->text(), QStringLiteral("0."));
        QTest::keyClicks(panel->priceField, QStringLiteral("5"));
        EXPECT_EQ(panel->order()->price(), 500);
    }
    // The simulator's own quotes do not overwrite it either.
    sim->advanceMarket(2);
    EXPECT_TRUE(waitUntil([panel] { return panel->price() != 108000 || panel->closePrice() != 104000; }));
    EXPECT_EQ(panel->priceField->text(), QStringLiteral("0.5"));
    EXPECT_EQ(panel->order()->price(), 500);
}

TEST_F(OrderPanelGui, SteppersWalkValidTicksAndStopAtZero) {
    KVOrderWindowController* panel = openOrdinary();
    pick(panel, QStringLiteral("00700")); // the equity table: 0.001 to 0.25, 0.005 to 0.5, 0.01 above
    ASSERT_TRUE(waitUntil([panel] { return !panel->priceField->text().isEmpty(); }));
    // Each row types a price, steps once, and expects the text and the thousandths. Off-tick
    // values snap to the neighbouring tick: 0.507 up gives 0.51, and down gives 0.5. At a boundary
    // the tick on the side of the move applies, so 0.25 down is 0.249 but up is 0.255. Stepping
    // below 0.001 empties the field and sets the price to 0.
    const struct {
        const char* typed;
        bool up;
        const char* shown;
        int32_t price;
    } prices[] = {
        {"0.001", false, "", 0},         {"", false, "", 0},
        {"", true, "0.001", 1},          {"0.002", false, "0.001", 1},
        {"0.25", false, "0.249", 249},   {"0.25", true, "0.255", 255},
        {"0.5", true, "0.51", 510},      {"0.51", false, "0.5", 500},
        {"0.507", true, "0.51", 510},    {"0.507", false, "0.5", 500},
        {"12.34", true, "12.35", 12350},
    };
    for (const auto& c : prices) {
        SCOPED_TRACE(std::string(c.typed) + (c.up ? " up" : " down"));
        retype(panel->priceField, QString::fromLatin1(c.typed));
        QTest::mouseClick(c.up ? panel->priceUpButton : panel->priceDownButton, Qt::LeftButton);
        EXPECT_EQ(panel->priceField->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(panel->order()->price(), c.price);
    }
    // Quantities step by the lot of 100 and stop at 0, which is shown as "0" rather than emptied;
    // 50 down gives 0, and an empty field stepped up gives 100.
    const struct {
        const char* typed;
        bool up;
        const char* shown;
    } quantities[] = {
        {"100", false, "0"}, {"50", false, "0"}, {"300", false, "200"}, {"0", true, "100"}, {"", true, "100"},
    };
    for (const auto& c : quantities) {
        SCOPED_TRACE(std::string(c.typed) + (c.up ? " up" : " down"));
        retype(panel->quantityField, QString::fromLatin1(c.typed));
        QTest::mouseClick(c.up ? panel->quantityUpButton : panel->quantityDownButton, Qt::LeftButton);
        EXPECT_EQ(panel->quantityField->text(), QString::fromLatin1(c.shown));
    }
}

TEST_F(OrderPanelGui, TheBookIsForFullServiceAndAClickTakesItsPriceItsQuantityOrBoth) {
    // Service type 0 gives the narrow panel without a book; the type is set back before the next
    // panel opens.
    user()->setServiceType(0);
    KVOrderWindowController* narrow = openOrdinary();
    EXPECT_FALSE(narrow->priceTable);
    EXPECT_EQ(narrow->view()->width(), KVOrderWindowController::kNarrowWidth);
    user()->setServiceType(1);

    KVOrderWindowController* panel = openOrdinary();
    ASSERT_TRUE(panel->priceTable); // the demo account has the full service
    EXPECT_EQ(panel->view()->width(), KVOrderWindowController::kFullWidth);
    pick(panel, QStringLiteral("00700"));
    ASSERT_TRUE(waitUntil([panel] { return panel->priceModel()->options().size() == 10; }));
    // The hold freezes the book, so the levels read below are the ones clicked.
    QueueHold hold(service->queue());
    settle(50);
    KVTableView* table = panel->priceTable;
    // Clicks the centre of a cell on the viewport, where the table takes its mouse input.
    const auto click = [table](int row, int column) {
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(table->model()->index(row, column)).center());
    };
    const SLPriceOption bestAsk = panel->priceModel()->options().at(4);
    const SLPriceOption bestBid = panel->priceModel()->options().at(5);
    const SLPriceOption thirdAsk = panel->priceModel()->options().at(2);
    // Confirms the layout: row 4 is the best ask and row 5 the best bid.
    ASSERT_EQ(bestAsk.index(), 1);
    ASSERT_GT(bestAsk.quantity(), 0u);

    // The label column takes both price and quantity, and the model records which column was
    // clicked.
    click(4, KVPriceTableModel::kLabelColumn);
    EXPECT_EQ(panel->order()->price(), bestAsk.price());
    EXPECT_EQ(panel->priceField->text(), kvPriceEditString(bestAsk.price()));
    EXPECT_EQ(panel->order()->quantity(), bestAsk.quantity());
    EXPECT_EQ(panel->quantityField->text(), QString::number(bestAsk.quantity()));
    EXPECT_EQ(panel->priceModel()->optionAt(4)->clickedColumn(), int(KVPriceTableModel::kLabelColumn));

    click(5, KVPriceTableModel::kPriceColumn); // the price alone
    EXPECT_EQ(panel->order()->price(), bestBid.price());
    EXPECT_EQ(panel->quantityField->text(), QString::number(bestAsk.quantity()));

    // The price stays at the best bid from the previous click; only the quantity changes.
    click(2, KVPriceTableModel::kQuantityColumn); // the quantity alone
    EXPECT_EQ(panel->order()->price(), bestBid.price());
    EXPECT_EQ(panel->quantityField->text(), QString::number(thirdAsk.quantity()));
}

TEST_F(OrderPanelGui, ADoubleClickOnALevelTakesItsPriceAndOneLot) {
    KVOrderWindowController* panel = openOrdinary();
    ASSERT_TRUE(panel->priceTable);
    pick(panel, QStringLiteral("00700"));
    ASSERT_TRUE(waitUntil([panel] { return panel->priceModel()->options().size() == 10; }));
    QueueHold hold(service->queue());
    settle(50);
    // The lot size of the chosen stock; the double click must give exactly this quantity.
    const uint64_t lot = panel->order()->unit();
    ASSERT_GT(lot, 0u);
    KVTableView* table = panel->priceTable;
    for (const int column : {int(KVPriceTableModel::kLabelColumn), int(KVPriceTableModel::kQuantityColumn)}) {
        SCOPED_TRACE(column);
        const SLPriceOption level = panel->priceModel()->options().at(3);
        ASSERT_NE(level.quantity(), lot); // so a single click's quantity would show
        const QPoint at = table->visualRect(table->model()->index(3, column)).center();
        // A double click arrives after a single click, which first takes the level's own quantity;
        // the double click must then replace it with one lot and keep the level's price.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
        EXPECT_EQ(panel->order()->price(), level.price());
        EXPECT_EQ(panel->priceField->text(), kvPriceEditString(level.price()));
        EXPECT_EQ(panel->quantityField->text(), QString::number(lot));
    }
}

TEST_F(OrderPanelGui, ACountOfBoardLotsTypedBecomesShares) {
    // Digits come from the keys, "手" from the input method, as a Chinese keyboard gives it.
    const auto type = [](QLineEdit* field, const QString& digits, const QString& mark) {
        QTest::keyClicks(field, digits);
        if (mark == QStringLiteral("手")) {
            QInputMethodEvent commit;
            commit.setCommitString(mark);
            QApplication::sendEvent(field, &commit);
        } else {
            QTest::keyClicks(field, mark);
        }
    };
    KVOrderWindowController* panel = openOrdinary();
    // Without a stock the count waits for one.
    type(panel->quantityField, QStringLiteral("3"), QStringLiteral("手"));
    // With no lot size known yet, the text stays exactly as typed.
    EXPECT_EQ(panel->quantityField->text(), QStringLiteral("3手"));
    pick(panel, QStringLiteral("00700"));
    ASSERT_TRUE(waitUntil([panel] { return panel->order()->unit() > 0; }));
    const uint64_t lot = panel->order()->unit();
    for (const char* mark : {"手", "L", "l"}) {
        SCOPED_TRACE(mark);
        retype(panel->quantityField, QString());
        type(panel->quantityField, QStringLiteral("3"), QString::fromUtf8(mark));
        // Each of the three marks turns 3 lots into shares, so a lot of 100 gives 300.
        EXPECT_EQ(panel->quantityField->text(), QString::number(3 * lot));
    }
    // The field drops a mark it does not know and keeps the digits.
    retype(panel->quantityField, QStringLiteral("3x")); // refused by the field
    EXPECT_EQ(panel->quantityField->text(), QStringLiteral("3"));
}

TEST_F(OrderPanelGui, AnAuctionSellNeedsNoPrice) {
    main()->onToolOrderAuction();
    KVOrderWindowController* panel = front();
    ASSERT_TRUE(panel && panel->isAuction());
    // The auction panel has no price field, no buy button and no book.
    EXPECT_FALSE(panel->priceField);
    EXPECT_FALSE(panel->buyButton);
    EXPECT_FALSE(panel->priceTable);
    // With the setting under key 2151 false the confirmation sheet is skipped, so after the
    // password the order goes out.
    KLUserDefaults::standardUserDefaults().setBool(false, 2151);
    pick(panel, QStringLiteral("00700"));
    ASSERT_TRUE(waitUntil([panel] { return panel->price() > 0; }));
    QTest::mouseClick(panel->sellButton, Qt::LeftButton);
    EXPECT_FALSE(alertShowing());
    unlockWhenAsked();
    // Read after the sell: the panel filled its price from the first quote, and the broker must
    // get that same price.
    const int32_t filled = panel->order()->price(); // the first quote's
    EXPECT_GT(filled, 0);
    std::vector<sim::trade::BrokerOrder> booked;
    // Polls the broker's books until the order lands; exactly one is expected, of type 1, for one
    // lot of 100.
    ASSERT_TRUE(waitUntil([&] {
        booked = bookedOrders();
        return !booked.empty();
    }));
    ASSERT_EQ(booked.size(), 1u);
    EXPECT_EQ(booked[0].orderType, 1);
    EXPECT_TRUE(booked[0].isSell);
    EXPECT_EQ(booked[0].code, QStringLiteral("00700"));
    EXPECT_EQ(booked[0].quantity, 100u);
    EXPECT_EQ(booked[0].price, uint32_t(filled));
}

TEST_F(OrderPanelGui, ListsFollowTheKeysAndTheLastCommonQuantityOpensItsSettings) {
    KVOrderWindowController* panel = openOrdinary();
    KVCodeListModel* codes = panel->codeModel();
    QTest::keyClicks(panel->codeField, QStringLiteral("000"));
    ASSERT_GT(codes->rowCount(), 3);
    EXPECT_TRUE(panel->codeList->isVisible());
    // The first Down highlights row 0, as pick relies on, so two presses land on row 1; Up stops
    // at row 0.
    for (int i = 0; i < 2; ++i)
        QTest::keyClick(panel->codeField, Qt::Key_Down);
    EXPECT_EQ(panel->codeList->selectedRow(), 1);
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(panel->codeField, Qt::Key_Up);
    EXPECT_EQ(panel->codeList->selectedRow(), 0);
    QTest::keyClick(panel->codeField, Qt::Key_Escape);
    EXPECT_FALSE(panel->codeList->isVisible());
    // Nothing matches: one message row that Return does not choose.
    retype(panel->codeField, QStringLiteral("ZZZZZZ"));
    // With no match the list keeps one message row; Return on it closes the list and chooses
    // nothing.
    ASSERT_EQ(codes->rowCount(), 1);
    EXPECT_EQ(codes->message(), QStringLiteral("无匹配股票！"));
    QTest::keyClick(panel->codeField, Qt::Key_Down);
    QTest::keyClick(panel->codeField, Qt::Key_Return);
    EXPECT_FALSE(panel->codeList->isVisible());
    EXPECT_TRUE(panel->order()->code().isEmpty());
    // The arrow lists the recently traded stocks.
    QTest::mouseClick(panel->codePickerButton, Qt::LeftButton);
    EXPECT_TRUE(panel->codeList->isVisible());
    // The picker lists the traded history, or one message row when that is empty.
    EXPECT_EQ(codes->rowCount(), std::max<int>(1, int(user()->historyStocks().size())));

    KLUserDefaults& defaults = KLUserDefaults::standardUserDefaults();
    // Common quantities are read from five settings keyed from 2171 on. Zeros are left out, so
    // {500, 0, 1000, 0, 0} gives the list 500, 1000, and the notification makes the panel reread
    // them.
    const int32_t settings[] = {500, 0, 1000, 0, 0};
    for (uint16_t i = 0; i < 5; ++i)
        defaults.setInteger(settings[i], uint16_t(2171 + i));
    KLNotificationCenter::defaultCenter().post(kKLNotifyQuantityFavChange);
    EXPECT_EQ(panel->quantityModel()->quantities(), (QList<uint64_t>{500, 1000}));
    // Down, Down and Return pick the second entry, 1000, and close the list.
    QTest::keyClick(panel->quantityField, Qt::Key_Down);
    QTest::keyClick(panel->quantityField, Qt::Key_Down);
    QTest::keyClick(panel->quantityField, Qt::Key_Return);
    EXPECT_EQ(panel->quantityField->text(), QStringLiteral("1000"));
    EXPECT_FALSE(panel->quantityList->isVisible());
    // Return in the price field must not place an order, so no alert about the missing stock comes
    // up.
    QTest::keyClick(panel->priceField, Qt::Key_Return); // no order from the price field
    EXPECT_FALSE(alertShowing());

    QTest::mouseClick(panel->quantityPickerButton, Qt::LeftButton);
    ASSERT_TRUE(panel->quantityList->isVisible());
    KVDropDownList* list = panel->quantityList;
    // Row 2 follows the two quantities and is the last row. Clicking it opens the preferences and
    // leaves the quantity as it was.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(2, 0)).center());
    ASSERT_TRUE(main()->preferencesController());
    EXPECT_TRUE(main()->preferencesController()->isVisible());
    EXPECT_EQ(panel->quantityField->text(), QStringLiteral("1000"));
}

TEST_F(OrderPanelGui, OneDraggedWatchlistRowDropsItsStockUnlessTheStockIsLocked) {
    KVOrderWindowController* panel = openOrdinary();
    ASSERT_TRUE(waitUntil([this] { return user()->favStocks().size() > 3; }));
    // Sends a drag-enter and then a drop on the panel content; the result is true only when both
    // are accepted.
    const auto drop = [](KVOrderWindowController* target, const QList<int>& rows) {
        std::unique_ptr<QMimeData> data(kvSymbolDragData(rows));
        QWidget* content = target->view()->content();
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(content, &enter);
        QDropEvent dropped(QPointF(20, 20), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(content, &dropped);
        return enter.isAccepted() && dropped.isAccepted();
    };
    EXPECT_FALSE(drop(panel, {1, 2})); // two rows are not one stock
    EXPECT_TRUE(panel->order()->code().isEmpty());
    ASSERT_TRUE(drop(panel, {2}));
    // A single row drops the favourite at that row, setting both the order's code and the field's
    // symbol.
    EXPECT_EQ(panel->order()->code(), user()->favStocks().at(2)->code());
    EXPECT_EQ(panel->codeField->text(), user()->favStocks().at(2)->symbol());

    // An order with its code locked opens a panel whose code field is disabled and which refuses
    // drops, keeping 00005.
    auto locked = std::make_shared<KLOrder>();
    locked->setCode(QStringLiteral("00005"));
    locked->setCodeLock(true);
    auto* fixed = qobject_cast<KVOrderWindowController*>(main()->showOrderController(locked));
    ASSERT_TRUE(fixed);
    EXPECT_FALSE(fixed->codeField->isEnabled());
    EXPECT_FALSE(drop(fixed, {2}));
    EXPECT_EQ(fixed->order()->code(), QStringLiteral("00005"));
}

TEST(OrderConfirmSheet, BuyAndSellLookApartAndTheTotalIsExact) {
    // The sheet is used alone, without the fixture, so what it shows follows only from the order
    // given.
    KVOrderConfirmWindowController sheet;
    auto order = std::make_shared<KLOrder>();
    order->setCode(QStringLiteral("00700"));
    order->setName(QStringLiteral("腾讯控股"));
    // 580500 thousandths is 580.500, and the total 580.5 × 123,400 = 71,633,700 needs more than
    // single precision.
    order->setPrice(580500);
    order->setQuantity(123400);
    sheet.setOrder(order);
    EXPECT_EQ(sheet.directionField->text(), QStringLiteral("买入"));
    EXPECT_EQ(sheet.codeField->text(), QStringLiteral("00700.HK 腾讯控股"));
    EXPECT_EQ(sheet.priceField->text(), QStringLiteral("580.500"));
    EXPECT_EQ(sheet.quantityField->text(), QStringLiteral("123,400"));
    EXPECT_EQ(sheet.totalField->text(), QStringLiteral("71,633,700")); // single precision: 71,633,696
    EXPECT_FALSE(sheet.alertButton->isChecked());
    const QColor buyBackground = sheet.backgroundColor();
    const QColor buyText = sheet.directionField->palette().color(QPalette::WindowText);

    // The same order object, now marked as a sell, is set again; the sheet must redraw the
    // direction text and both colours.
    order->setIsSell(true);
    sheet.setOrder(order);
    EXPECT_EQ(sheet.directionField->text(), QStringLiteral("卖出"));
    EXPECT_NE(sheet.backgroundColor(), buyBackground);
    EXPECT_NE(sheet.directionField->palette().color(QPalette::WindowText), buyText);
    EXPECT_GT(sheet.backgroundColor().redF(), sheet.backgroundColor().blueF()); // warm for a sell
    EXPECT_LT(buyBackground.redF(), buyBackground.blueF());                     // cool for a buy
}
