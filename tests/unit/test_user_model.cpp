// The account model: derived money values, texts, pending orders, recent stocks and the
// trading-password gate.
#include "model/KLStockList.h"
#include "model/KLUser.h"
#include "service/KLDataCenter.h"
#include "service/KLNotifications.h"
#include "support/KLUserDefaults.h"
#include "support/kl_test_util.h"

#include <gtest/gtest.h>

namespace {

// Builds a shared position with the given code, share count, margin ratio and price. The price is
// in thousandths, so 1000 means 1.000 and 60 shares at that price are worth 60.
KLPositionRef position(const QString& code, int64_t quantity, int32_t price, double marginRatio = 0) {
    auto p = std::make_shared<KLPosition>();
    p->setCode(code);
    p->setQuantity(quantity);
    p->setMarginRatio(marginRatio);
    p->setPrice(price);
    return p;
}

// Builds an order that carries only a status, an ordered quantity and a filled quantity, which is
// all the pending count looks at.
KLOrderRef order(int32_t status, uint64_t quantity, uint64_t filled) {
    auto o = std::make_shared<KLOrder>();
    o->setStatus(status);
    o->setQuantity(quantity);
    o->setSuccessQuantity(filled);
    return o;
}

// Each row runs a fresh user through recaculateValue with positions worth 100 in total. For a cash
// account with cash 100, freeze 30 and loan 50, the row expects power 120, which matches 100 − 30
// + 50. Cash 10 under freeze 30 expects power 0. Margin is 100 × ratio, and only account type 1
// has any. Recover is nonzero only where cash plus margin is negative: −12.5 expects 12.5, and −40
// + 25 expects 15.
TEST(KLUserValues, RecaculateValueForCashAndMarginAccounts) {
    // Positions of 100 shares at 1.000 (value 100) with a margin ratio giving M.
    const struct {
        uint8_t accountType;
        double cash, freeze, loan, cashFactor, marginRatio;
        double power, recover, margin;
    } cases[] = {
        {0, -12.5, 0, 0, 0, 0.5, 0, 12.5, 0},    {0, 100, 30, 50, 0, 0.5, 120, 0, 0},
        {0, 10, 30, 0, 0, 0.5, 0, 0, 0},         {1, 100, 0, 250, 2, 0.5, 250, 0, 50},
        {1, 100, 0, 80, 2, 0.5, 100, 0, 50},     {1, -40, 0, 1000, 1.5, 1.0, 90, 0, 100},
        {1, -40, 0, 1000, 1.5, 0.25, 0, 15, 25},
    };
    for (const auto& c : cases) {
        KLUser user;
        user.setAccountType(c.accountType);
        user.setCash(c.cash);
        user.setFreezeCash(c.freeze);
        user.setLoanOrMta(c.loan);
        user.setCashFactor(c.cashFactor);
        user.setPositions(
            {position("00005", 60, 1000, c.marginRatio), position("00700", 40, 1000, c.marginRatio)});
        // The derived values checked below are read only after this call.
        user.recaculateValue();
        SCOPED_TRACE(testing::Message()
                     << int(c.accountType) << " cash " << c.cash << " ratio " << c.marginRatio);
        // 60 + 40 shares at 1.000 each give 100, whatever the account type or ratio.
        EXPECT_DOUBLE_EQ(user.positionValue(), 100);
        EXPECT_DOUBLE_EQ(user.balance(), c.cash + 100);
        EXPECT_DOUBLE_EQ(user.puchasingPower(), c.power);
        EXPECT_DOUBLE_EQ(user.recoverCash(), c.recover);
        EXPECT_DOUBLE_EQ(user.positionMarginValue(), c.margin);
    }
}

// Two positions share code 00005, so the price must reach both of them, not just the first match.
TEST(KLUserValues, ApplyPriceReachesEveryPositionOfTheCode) {
    KLUser user;
    user.setPositions({position("00005", 1000, 0), position("00700", 200, 0), position("00005", 500, 0)});
    user.applyPrice("00005", 61250);
    user.recaculateValue();
    const auto positions = user.positions();
    EXPECT_EQ(positions[0]->price(), 61250);
    // The 00700 position keeps its price of 0.
    EXPECT_EQ(positions[1]->price(), 0);
    EXPECT_EQ(positions[2]->price(), 61250);
    // 1000 shares at 61250 thousandths are worth 61250. The total counts only the 1500 shares of
    // 00005, because 00700 is still priced at 0: 1500 × 61.25 = 91875.
    EXPECT_DOUBLE_EQ(positions[0]->value(), 61250);
    EXPECT_DOUBLE_EQ(user.positionValue(), 1500 * 61.25);
}

// States 0 and 1 share one text, states 2, 3 and 5 share a second, and state 4 has its own. A new
// user's account type gives one type text, and type 2 gives another.
TEST(KLUserTexts, StateAndTypeTexts) {
    const struct {
        int32_t state;
        const char* text;
    } states[] = {{0, "未开通"}, {1, "未开通"}, {2, "正常"}, {3, "正常"}, {4, "禁止交易"}, {5, "正常"}};
    KLUser user;
    for (const auto& s : states) {
        user.setUserState(s.state);
        EXPECT_EQ(user.accountStateString(), QString::fromUtf8(s.text)) << s.state;
    }
    EXPECT_EQ(user.accountTypeString(), "现金账户");
    user.setAccountType(2);
    EXPECT_EQ(user.accountTypeString(), "保证金账户");
}

// The eight orders mix statuses −1 to 4, and for status 1 they cover unfilled, partly filled and
// fully filled quantities. Exactly four of them count as pending, and a user with no orders counts
// none.
TEST(KLUserOrders, PendingCount) {
    KLUser user;
    user.setOrders({order(0, 1000, 0), order(-1, 100, 0), order(1, 1000, 1000), order(1, 1000, 400),
                    order(1, 1000, 0), order(2, 1000, 0), order(3, 1000, 0), order(4, 1000, 0)});
    EXPECT_EQ(user.pendingCount(), 4);
    EXPECT_EQ(KLUser().pendingCount(), 0);
}

// Installs an eight-code stock list and a user with identifier 80001 into the shared default data
// center. TearDown clears both, so the singleton carries nothing into other tests.
class HistoryStocksTest : public testing::Test {
protected:
    void SetUp() override {
        auto list = std::make_shared<KLStockList>();
        for (const char* code : {"00001", "00002", "00003", "00004", "00005", "00006", "00007", "00008"}) {
            auto s = std::make_shared<KLStock>();
            s->setCode(code);
            list->stocks.insert(code, s);
        }
        center->setStockList(list);
        user = std::make_shared<KLUser>();
        user->setIdentifier("80001");
        center->setUser(user);
    }
    void TearDown() override {
        center->setUser(nullptr);
        center->setStockList(nullptr);
    }
    // Wraps each code in a bare KLOrder, which the list accepts as a stock reference. Only the
    // code is set.
    static QList<KLStockRef> items(const QStringList& codes) {
        QList<KLStockRef> out;
        for (const QString& code : codes) {
            auto o = std::make_shared<KLOrder>();
            o->setCode(code);
            out.append(o);
        }
        return out;
    }
    static QStringList codes(const QList<KLStockRef>& stocks) {
        QStringList out;
        for (const auto& s : stocks)
            out.append(s->code());
        return out;
    }
    // The process-wide center. State set on it stays visible until TearDown clears it.
    KLDataCenter* center = KLDataCenter::defaultCenter();
    KLUserRef user;
};

// Of the seven items, with 00006 given twice, the first five distinct codes in order are 00006,
// 00002, 00004, 00001 and 00003. So 00005 is left out, and the stored list comes back sorted.
TEST_F(HistoryStocksTest, InsertStopsAtFiveSortsAndSaves) {
    user->insertHistoryStocks(items({"00006", "00002", "00006", "00004", "00001", "00003", "00005"}));
    EXPECT_EQ(codes(user->historyStocks()), QStringList({"00001", "00002", "00003", "00004", "00006"}));
    // A full history still takes exactly one new code per call.
    user->insertHistoryStocks(items({"00002", "00008", "00007"}));
    // 00002 is already held, 00008 is taken and 00007 is not, which leaves six entries.
    EXPECT_EQ(codes(user->historyStocks()),
              QStringList({"00001", "00002", "00003", "00004", "00006", "00008"}));
    // The same six codes are persisted under user-defaults key 34484.
    EXPECT_EQ(KLUserDefaults::standardUserDefaults().objectForUserKey(34484).toStringList(),
              QStringList({"00001", "00002", "00003", "00004", "00006", "00008"}));
    // The item itself is kept, not the list entry.
    EXPECT_NE(std::dynamic_pointer_cast<KLOrder>(user->historyStocks().back()), nullptr);

    // An empty batch changes nothing.
    user->insertHistoryStocks({});
    EXPECT_EQ(user->historyStocks().size(), 6);
}

// Saved codes are looked up in the stock list. 99999 is not in it and is dropped, and the saved
// order is kept rather than sorted.
TEST_F(HistoryStocksTest, LoadsSavedCodesThroughTheStockList) {
    KLUserDefaults::standardUserDefaults().setObject(QStringList({"00003", "99999", "00001"}), 34484);
    const QList<KLStockRef> loaded = user->historyStocks();
    EXPECT_EQ(codes(loaded), QStringList({"00003", "00001"}));
    // The loaded entry is the stock list's own object, not a new one.
    EXPECT_EQ(loaded[0], center->stocks().value("00003"));
    // Kept after the first read.
    KLUserDefaults::standardUserDefaults().setObject(QStringList({"00002"}), 34484);
    EXPECT_EQ(codes(user->historyStocks()), QStringList({"00003", "00001"}));
}

// Posts an order-password response carrying the given result code, which is what a waiting gate
// listens for.
void answer(int result) {
    KLNotificationCenter::defaultCenter().post(
        kKLNotifyOrderPasswordResponse, {}, {{kKLResponseResultCode, QVariant::fromValue<int32_t>(result)}});
}

// Without a stored password the block waits behind one request. Result 3 leaves it waiting, result
// 0 runs it once, and a further 0 finds nothing left to run.
TEST(KLUserGate, HoldsTheBlockUntilASuccessfulReply) {
    KLNotificationRecorder rec({kKLNotifyOrderPasswordRequest});
    KLUser user;
    int ran = 0;
    user.executeOrderPasswordRequiredBlock([&] { ++ran; });
    EXPECT_EQ(rec.count(kKLNotifyOrderPasswordRequest), 1);
    EXPECT_EQ(ran, 0);
    answer(3);
    EXPECT_EQ(ran, 0);
    answer(0);
    EXPECT_EQ(ran, 1);
    answer(0);
    EXPECT_EQ(ran, 1);
}

// Only the latest block waits, so "first" never runs. Once an order password is set, the block
// runs inside the call itself. The three calls post two requests between them.
TEST(KLUserGate, LaterBlockReplacesAndKnownPasswordRunsAtOnce) {
    KLNotificationRecorder rec({kKLNotifyOrderPasswordRequest});
    KLUser user;
    QStringList ran;
    user.executeOrderPasswordRequiredBlock([&] { ran << "first"; });
    user.executeOrderPasswordRequiredBlock([&] { ran << "second"; });
    answer(0);
    EXPECT_EQ(ran, QStringList({"second"}));

    user.setOrderPassword("246810");
    user.executeOrderPasswordRequiredBlock([&] { ran << "third"; });
    EXPECT_EQ(ran, QStringList({"second", "third"}));
    EXPECT_EQ(rec.count(kKLNotifyOrderPasswordRequest), 2);
}

// The user is destroyed before the reply arrives, so the reply must find neither an observer nor a
// block.
TEST(KLUserGate, DestroyedUserStopsObserving) {
    int ran = 0;
    {
        KLUser user;
        user.executeOrderPasswordRequiredBlock([&] { ++ran; });
    }
    answer(0); // would reach a freed user if it still observed
    EXPECT_EQ(ran, 0);
}

} // namespace
