// The simulated broker's books over a raw trade connection: the account record, the trading
// password gate, placing, matching, cancelling, refusals and what survives a restart.
#include "core/SimServer.h"
#include "core/market/MarketFeed.h"
#include "core/trade/ErrorTable.h"
#include "core/trade/OrderSettingHandler.h"
#include "e2e/sim_client.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <map>

namespace {

// Login identity and password that every fixture connection uses; the third constant is the
// trading password that sendPassword digests to unlock order entry on one connection.
constexpr const char* kDemo = "demo@kavo.example";
constexpr const char* kDemoPassword = "demo1234";
constexpr const char* kTradingPassword = "123456";

// Builds the value from its bytes in a fixed order, so the result does not depend on host byte
// order: byte 7 is shifted in first and ends up highest. For example, 00 00 00 00 00 00 00 40
// gives 0x4000000000000000, which is 2.0.
double readDoubleLe(util_byteios& r) {
    uint8_t b[8] = {};
    r.read(b, 8);
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | b[i];
    return std::bit_cast<double>(bits);
}

// Reads the field as unsigned and reinterprets it as signed, so a wire value at or above 2^63
// comes back negative.
int64_t readI64(util_byteios& r) {
    uint64_t v = 0;
    r.read_u64(v);
    return int64_t(v);
}

// One holding as parsed from an account record; only the fields the tests check are kept, and the
// others are read and discarded in readAccount.
struct Position {
    std::string code;
    int64_t quantity = 0, sellable = 0, totalCost = 0, todayBuyQuantity = 0, todayBuyValue = 0;
    uint32_t nominal = 0;
    // Starts at -1, which no test expects, so a position that never got this field filled in fails
    // the 0.5 check.
    double marginRatio = -1;
};

struct Account {
    // 0xff is not an account type the tests expect, so a default-constructed Account returned
    // after a missing packet fails the type checks.
    uint8_t accountType = 0xff;
    int64_t creditLine = 0;
    double cashFactor = 0, positionFactor = 0;
    int64_t openCash = 0, withdrawable = 0, frozen = 0, baseCash = 0, todayBuy = 0, todaySell = 0;
    std::map<std::string, Position> positions;
    // True only when readAccount consumed the body exactly; tests ASSERT on it before trusting the
    // other fields.
    bool complete = false;
};

// Walks the record in wire order, with no result byte in front. Callers of the 2021 answer strip
// that byte first, while the 2022 push starts here directly. Fields the tests ignore are still
// read so that every later offset stays aligned.
Account readAccount(util_byteios& r) {
    Account a;
    uint64_t unused = 0;
    uint8_t state = 0;
    // The leading eight bytes and the state byte are read only to reach the account type.
    r.read_u64(unused).read_u8(state).read_u8(a.accountType);
    a.creditLine = readI64(r);
    a.cashFactor = readDoubleLe(r);
    a.positionFactor = readDoubleLe(r);
    readI64(r); // opening market value
    a.openCash = readI64(r);
    a.withdrawable = readI64(r);
    a.frozen = readI64(r);
    a.baseCash = readI64(r);
    a.todayBuy = readI64(r);
    a.todaySell = readI64(r);
    readI64(r); // withdrawn today
    // The position count precedes the positions; the loop below trusts it only while the reader
    // stays healthy.
    uint32_t count = 0;
    r.read_u32(count);
    // Stops as soon as a read fails, so a count larger than the body holds ends the loop early
    // instead of filling positions with defaults.
    for (uint32_t i = 0; i < count && r.ok; ++i) {
        Position p;
        std::string name;
        r.read_str8(p.code).read_str8(name);
        p.quantity = readI64(r);
        p.sellable = readI64(r);
        p.totalCost = readI64(r);
        // Unnamed eight-byte fields are consumed only to keep the reader on the next field.
        readI64(r);
        p.todayBuyQuantity = readI64(r);
        p.todayBuyValue = readI64(r);
        readI64(r);
        readI64(r);
        readI64(r);
        r.read_u32(p.nominal);
        p.marginRatio = readDoubleLe(r);
        // Keyed by stock code, so a duplicated code in a record keeps only its last position.
        a.positions[p.code] = p;
    }
    // Catches both a short body (reader failed) and a long one (bytes left over), either of which
    // means the parser and the server disagree on the layout.
    a.complete = r.ok && r.remaining() == 0;
    return a;
}

struct Order {
    uint64_t orderId = 0;
    bool isSell = false;
    std::string code;
    uint32_t price = 0;
    uint64_t quantity = 0, filled = 0;
    // Status starts at 0xff so an order that was never parsed matches none of the 0, 1 or 2 values
    // the tests compare against.
    uint8_t enabled = 0, status = 0xff;
    uint16_t error = 0;
};

// Reads one order in wire order and keeps id, side, code, price, quantities, enabled flag, status
// and error; type, name, date and one eight-byte field are read only to advance. It does not check
// for leftover bytes, so list readers check remaining() after the whole list.
Order readOrder(util_byteios& r) {
    Order o;
    uint8_t sell = 0, type = 0;
    uint64_t date = 0, unused = 0;
    std::string name;
    r.read_u64(o.orderId).read_u8(sell).read_u8(type).read_str8(o.code).read_str8(name).read_u32(o.price);
    r.read_u64(o.quantity)
        .read_u64(o.filled)
        .read_u8(o.enabled)
        .read_u8(o.status)
        .read_u64(date)
        .read_u64(unused);
    r.read_u16(o.error);
    o.isSell = sell != 0;
    return o;
}

struct Trade {
    uint64_t orderId = 0, tradeId = 0, quantity = 0;
    uint32_t price = 0;
    std::string code;
};

// Reads one trade and discards side, names, date and broker fields, which must still be consumed
// so the next trade in a 2102 or 2101 list starts at the right offset.
Trade readTrade(util_byteios& r) {
    Trade t;
    uint64_t unused = 0, date = 0;
    uint8_t sell = 0;
    uint32_t broker = 0;
    std::string name, brokerName;
    // Two eight-byte fields between the order id and the trade id are skipped.
    r.read_u64(t.orderId).read_u64(unused).read_u64(unused).read_u64(t.tradeId).read_u8(sell);
    r.read_str8(t.code)
        .read_str8(name)
        .read_u32(t.price)
        .read_u64(t.quantity)
        .read_u64(date)
        .read_u32(broker);
    r.read_str8(brokerName);
    return t;
}

// A placing, change or setting answer: result and error code (0 on success).
struct Answer {
    // 0xfe marks that no answer packet arrived, and place and setting set 0xfd when the body could
    // not be parsed, so neither can be mistaken for the server's 0 or 255.
    uint8_t result = 0xfe;
    uint16_t error = 0;
    Order order; // placing only
};

// Each test gets its own temporary directory and an in-process server whose database file lives
// there, so tests never see each other's orders.
struct SimBroker : testing::Test {
    void SetUp() override {
        // The database path is built from this directory, so the server must not start without it.
        ASSERT_TRUE(dir.isValid());
        start();
    }

    void start() {
        SimConfig config;
        config.pushIntervalMs = 0; // the market moves only when a test advances it
        // The same file name is used on every start, so calling start again after sim.reset()
        // reopens the books that the first server wrote.
        config.databaseFile = dir.filePath(QStringLiteral("broker.db"));
        sim = SimServer::startInProcess(config);
        ASSERT_TRUE(sim);
    }

    // Gives null both when the login is refused and when its reply is incomplete; tests ASSERT on
    // the pointer before using it.
    std::unique_ptr<SimTestClient> loggedIn() {
        auto c = std::make_unique<SimTestClient>(sim->port());
        const SimLoginReply r = c->login(kDemo, kDemoPassword);
        EXPECT_EQ(r.result, 0);
        return r.result == 0 && r.complete ? std::move(c) : nullptr;
    }

    // Every request body starts with the user id taken from the login; `rest` appends the
    // command's own fields after it.
    static std::vector<uint8_t> withUser(SimTestClient& c,
                                         const std::function<void(util_byteios&)>& rest = {}) {
        return simBody([&](util_byteios& w) {
            w.write_u64(c.userId);
            if (rest) rest(w);
        });
    }

    // The next packet of a command; other packets before it fail the test.
    static std::optional<SimPacketIn> expect(SimTestClient& c, uint16_t command) {
        // Reads exactly one packet, so a test must drain pushes in the order the server sends
        // them, for example orders, then trades, then account after a fill, before the next expect
        // sees its answer.
        const auto p = c.read();
        EXPECT_TRUE(p && p->opened);
        if (!p || !p->opened) return std::nullopt;
        EXPECT_EQ(p->head.command, command);
        if (p->head.command != command) return std::nullopt;
        return p;
    }

    // Sends mode 1 with a 16-byte digest and returns the result byte: 0 unlocks. 0xfe means no
    // answer and 0xfd a malformed one. The error code is filled in only when the server sent one.
    static uint8_t sendPassword(SimTestClient& c, const char* password, uint16_t* error = nullptr) {
        const kv_key digest = simDigest(password);
        c.sendSec(2006, withUser(c, [&](util_byteios& w) {
                      w.write_u8(1).write_u16(16).write(digest.data(), 16);
                  }));
        const auto p = expect(c, 2006);
        if (!p) return 0xfe;
        util_byteios r = p->reader();
        uint8_t result = 0xfe;
        uint64_t unused = 0;
        uint16_t code = 0;
        r.read_u8(result).read_u64(unused);
        // The error code follows only a 255 result; on success the body ends after the eight-byte
        // field.
        if (result == 255) r.read_u16(code);
        if (error) *error = code;
        return r.ok ? result : 0xfd;
    }

    // Null when the login fails or the trading password is refused, so a non-null client can place
    // orders at once.
    std::unique_ptr<SimTestClient> unlocked() {
        auto c = loggedIn();
        if (c && sendPassword(*c, kTradingPassword) != 0) return nullptr;
        return c;
    }

    // Sends side, type, code, quantity and price, with type defaulting to 0. A 0 result carries
    // the placed order and 255 carries an error code.
    static Answer place(SimTestClient& c, bool sell, const std::string& code, uint64_t quantity,
                        uint32_t price, uint8_t type = 0) {
        c.sendSec(
            2211, withUser(c, [&](util_byteios& w) {
                w.write_u8(sell ? 1 : 0).write_u8(type).write_str8(code).write_u64(quantity).write_u32(price);
                w.write_u8(1);
            }));
        Answer a;
        const auto p = expect(c, 2211);
        if (!p) return a;
        util_byteios r = p->reader();
        uint64_t unused = 0;
        r.read_u8(a.result).read_u64(unused);
        if (a.result == 0)
            a.order = readOrder(r);
        else
            r.read_u16(a.error);
        // Leftover bytes after the order or error also count as malformed, which pins the answer
        // layout exactly.
        if (!r.ok || r.remaining() != 0) a.result = 0xfd;
        return a;
    }

    // Sends order id, action and the all flag. The tests use action 0 to cancel, 3 to delete and
    // kDeactivate, and send order id 0 with all set to cancel every order. The answer is not
    // checked for trailing bytes.
    static Answer setting(SimTestClient& c, uint64_t orderId, uint8_t action, bool all = false) {
        c.sendSec(2213,
                  withUser(c, [&](util_byteios& w) { w.write_u64(orderId).write_u8(action).write_u8(all); }));
        Answer a;
        const auto p = expect(c, 2213);
        if (!p) return a;
        util_byteios r = p->reader();
        uint64_t unused = 0;
        r.read_u8(a.result).read_u64(unused).read_u64(unused).read_u16(a.error);
        if (!r.ok) a.result = 0xfd;
        return a;
    }

    // Reads the 2202 push that follows order changes: an eight-byte field, a count, then that many
    // orders, which must fill the body exactly.
    static std::vector<Order> pushedOrders(SimTestClient& c) {
        std::vector<Order> out;
        const auto p = expect(c, 2202);
        if (!p) return out;
        util_byteios r = p->reader();
        uint64_t unused = 0;
        uint32_t count = 0;
        // The count comes after the eight-byte field, as in the 2102 and 2201 layouts.
        r.read_u64(unused).read_u32(count);
        for (uint32_t i = 0; i < count && r.ok; ++i)
            out.push_back(readOrder(r));
        EXPECT_TRUE(r.ok && r.remaining() == 0);
        return out;
    }

    // The trades of a 2102 push, read to its end.
    static std::vector<Trade> tradesIn(const SimPacketIn& p) {
        std::vector<Trade> out;
        util_byteios r = p.reader();
        uint64_t unused = 0;
        uint32_t count = 0;
        r.read_u64(unused).read_u32(count);
        for (uint32_t i = 0; i < count && r.ok; ++i)
            out.push_back(readTrade(r));
        EXPECT_TRUE(r.ok && r.remaining() == 0);
        return out;
    }

    // Gives an empty list when the next packet is not a 2102, and expect has already failed the
    // test by then.
    static std::vector<Trade> pushedTrades(SimTestClient& c) {
        const auto p = expect(c, 2102);
        return p ? tradesIn(*p) : std::vector<Trade>{};
    }

    // The 2022 push carries no result byte, so readAccount starts at the first byte; a missing
    // push gives a default Account whose complete flag is false.
    static Account pushedAccount(SimTestClient& c) {
        const auto p = expect(c, 2022);
        if (!p) return {};
        util_byteios r = p->reader();
        return readAccount(r);
    }

    // Unlike the push, the 2021 answer starts with a result byte, which is read and checked before
    // the record.
    static Account requestAccount(SimTestClient& c) {
        c.sendSec(2021, withUser(c));
        const auto p = expect(c, 2021);
        if (!p) return {};
        util_byteios r = p->reader();
        uint8_t result = 0xff;
        r.read_u8(result);
        EXPECT_EQ(result, 0);
        return readAccount(r);
    }

    // All of today's orders, page by page; the cursors the server handed out go to `cursors`.
    static std::vector<Order> orderList(SimTestClient& c, std::vector<uint32_t>* cursors = nullptr) {
        std::vector<Order> out;
        uint32_t cursor = 0;
        for (int page = 0; page < 100; ++page) {
            c.sendSec(2201, withUser(c, [&](util_byteios& w) { w.write_u32(cursor); }));
            const auto p = expect(c, 2201);
            if (!p) return out;
            util_byteios r = p->reader();
            uint8_t result = 0xff;
            uint64_t unused = 0;
            uint32_t next = 0, count = 0;
            r.read_u8(result).read_u64(unused).read_u32(next).read_u32(count);
            EXPECT_EQ(result, 0);
            for (uint32_t i = 0; i < count && r.ok; ++i)
                out.push_back(readOrder(r));
            EXPECT_TRUE(r.ok && r.remaining() == 0);
            if (cursors) cursors->push_back(next);
            // A malformed page also stops paging, since its next cursor cannot be trusted.
            if (!r.ok || next == 0xFFFFFFFF) break;
            cursor = next;
        }
        return out;
    }

    // Advances the market a tick at a time (300 at the most) until trades are pushed; those trades.
    std::vector<Trade> tradesOfTheFirstTickThatFills(SimTestClient& c) {
        std::vector<Trade> out;
        for (int tick = 0; tick < 300 && out.empty(); ++tick) {
            sim->advanceMarket(1);
            c.sendSec(1003);
            // A read that returns nothing also ends the drain, so a silent server costs one pass
            // of the outer loop rather than hanging.
            for (auto p = c.read(); p && p->head.command != 1003; p = c.read())
                if (p->head.command == 2102)
                    for (const Trade& t : tradesIn(*p))
                        out.push_back(t);
        }
        return out;
    }

    // Looks up the quote by the code's index in the feed's universe and returns a reference into
    // the simulation; tests copy the prices they need into locals before placing.
    const sim::market::StockQuote& quote(const char* code) {
        sim::market::MarketFeed& m = sim->market();
        return m.simulation().quote(size_t(m.universe().indexOf(QString::fromLatin1(code))));
    }

    // Declared before sim, so members are destroyed in reverse order: the server goes first and
    // only then is the directory holding its database removed.
    QTemporaryDir dir;
    std::unique_ptr<SimServer> sim;
};

// Copies the eight raw bytes at the offset in host order and keeps only the upper 32 bits.
uint32_t doubleBitsAt(const SimPacketIn& p, size_t offset) {
    uint64_t bits = 0;
    std::memcpy(&bits, p.body.data() + offset, 8);
    return uint32_t(bits >> 32);
}

} // namespace

// Checks the raw bytes of one field first, then parses the whole account answer, so a layout slip
// shows up both as a byte mismatch and as an incomplete record.
TEST_F(SimBroker, AccountRecordIsAMarginAccountWithHoldings) {
    const auto c = loggedIn();
    ASSERT_TRUE(c);
    c->sendSec(2021, withUser(*c));
    const auto p = expect(*c, 2021);
    ASSERT_TRUE(p);
    // The cash factor sits after result (1), user (8), state (1), type (1), credit (8): 2.0
    // little-endian is 00 .. 00 40, so the high word read in host order (x86) is 0x40000000.
    EXPECT_EQ(doubleBitsAt(*p, 19), 0x40000000u);
    // The eighth byte of a little-endian 2.0 is 0x40 on any host, so this check does not depend on
    // byte order.
    EXPECT_EQ(p->body[19 + 7], 0x40);

    util_byteios r = p->reader();
    uint8_t result = 0xff;
    r.read_u8(result);
    ASSERT_EQ(result, 0);
    const Account a = readAccount(r);
    ASSERT_TRUE(a.complete);
    EXPECT_EQ(a.accountType, 1);
    EXPECT_EQ(a.creditLine, 500000000);
    EXPECT_DOUBLE_EQ(a.cashFactor, 2.0);
    EXPECT_DOUBLE_EQ(a.positionFactor, 1.0);
    EXPECT_EQ(a.openCash, 1000000000);
    EXPECT_EQ(a.baseCash, 1000000000);
    EXPECT_EQ(a.withdrawable, 1000000000);
    EXPECT_EQ(a.frozen, 0);
    ASSERT_EQ(a.positions.size(), 3u);
    // The account's seeded holdings: every one must be fully sellable, have a positive cost, carry
    // the quote's last price as nominal, and a margin ratio of 0.5.
    const std::pair<const char*, int64_t> holdings[] = {{"00005", 2000}, {"00700", 1000}, {"02800", 5000}};
    for (const auto& [code, shares] : holdings) {
        ASSERT_TRUE(a.positions.count(code)) << code;
        const Position& pos = a.positions.at(code);
        EXPECT_EQ(pos.quantity, shares) << code;
        EXPECT_EQ(pos.sellable, shares) << code;
        EXPECT_GT(pos.totalCost, 0) << code;
        EXPECT_EQ(pos.nominal, quote(code).last) << code;
        EXPECT_DOUBLE_EQ(pos.marginRatio, 0.5) << code;
    }

    // The 2011 answer is expected to be nine bytes, a zero result byte plus eight more.
    c->sendSec(2011, withUser(*c));
    const auto s = expect(*c, 2011);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->body.size(), 9u);
    EXPECT_EQ(s->body[0], 0);
}

TEST_F(SimBroker, OrdersWaitForTheTradingPassword) {
    const auto c = loggedIn();
    ASSERT_TRUE(c);
    const uint32_t price = quote("00700").last;
    // Before any trading password has been sent, placing is refused with 255 and the
    // password-needed code.
    Answer a = place(*c, false, "00700", 100, price);
    EXPECT_EQ(a.result, 255);
    EXPECT_EQ(a.error, sim::trade::kErrorTradingPasswordNeeded);
    // The error table must have a non-empty text for the code, so the refusal is never shown
    // blank.
    EXPECT_STRNE(sim::trade::ErrorTable::text(a.error, 2), "");

    uint16_t error = 0;
    // A wrong password leaves the connection locked, so the sell on the next line is still refused
    // with password-needed and not with some other check.
    EXPECT_EQ(sendPassword(*c, "wrong", &error), 255);
    EXPECT_EQ(error, sim::trade::kErrorTradingPasswordWrong);
    EXPECT_EQ(place(*c, true, "00700", 100, price).error, sim::trade::kErrorTradingPasswordNeeded);

    EXPECT_EQ(sendPassword(*c, kTradingPassword), 0);
    // Five ticks below the last, so the buy is accepted and still open when the cancel below is
    // tried.
    a = place(*c, false, "00700", 100, sim::market::tickDown(sim::market::spreadTable(1), price, 5));
    EXPECT_EQ(a.result, 0);
    EXPECT_NE(a.order.orderId, 0u);
    // The placing answer is followed by order and account pushes; both are drained so the next
    // expect sees the 2006 answer.
    pushedOrders(*c);
    pushedAccount(*c);

    // Clearing the password locks the connection again; another connection was never unlocked.
    c->sendSec(2006, withUser(*c, [](util_byteios& w) { w.write_u8(0); }));
    ASSERT_TRUE(expect(*c, 2006));
    // A cancel on the relocked connection is refused before the order is even looked up.
    EXPECT_EQ(setting(*c, a.order.orderId, 0).error, sim::trade::kErrorTradingPasswordNeeded);
    const auto other = loggedIn();
    ASSERT_TRUE(other);
    // Unlocking is per connection: a second login as the same user cannot act on the order without
    // its own password.
    EXPECT_EQ(setting(*other, a.order.orderId, 0).error, sim::trade::kErrorTradingPasswordNeeded);
}

// A buy limit above the best ask fills in full on placing, and the server then pushes the order,
// the trade and the account in that order.
TEST_F(SimBroker, BuyAtTheAskFillsAtOnceAndPushesOrderTradeAndAccount) {
    const auto c = unlocked();
    ASSERT_TRUE(c);
    const sim::market::StockQuote& q = quote("00700");
    const uint32_t ask = q.asks[0].price;
    // Three ticks above the ask, so the trade price below can show that fills take the book's
    // price and not the limit.
    const uint32_t limit = sim::market::tickUp(sim::market::spreadTable(1), ask, 3);
    const Answer a = place(*c, false, "00700", 100, limit);
    ASSERT_EQ(a.result, 0);
    EXPECT_EQ(a.order.code, "00700");
    EXPECT_EQ(a.order.quantity, 100u);
    EXPECT_EQ(a.order.price, limit);

    const std::vector<Order> orders = pushedOrders(*c);
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].orderId, a.order.orderId);
    EXPECT_EQ(orders[0].status, 1);
    EXPECT_EQ(orders[0].filled, 100u);
    const std::vector<Trade> trades = pushedTrades(*c);
    ASSERT_EQ(trades.size(), 1u);
    EXPECT_EQ(trades[0].orderId, a.order.orderId);
    EXPECT_EQ(trades[0].quantity, 100u);
    EXPECT_EQ(trades[0].price, ask); // the best level, not the limit
    const Account acc = pushedAccount(*c);
    ASSERT_TRUE(acc.complete);
    // 1100 shares is the seeded 1000 plus this 100, and withdrawable cash drops by exactly the
    // fill value.
    EXPECT_EQ(acc.todayBuy, int64_t(ask) * 100);
    EXPECT_EQ(acc.positions.at("00700").quantity, 1100);
    EXPECT_EQ(acc.positions.at("00700").todayBuyValue, int64_t(ask) * 100);
    EXPECT_EQ(acc.withdrawable, 1000000000 - int64_t(ask) * 100);
}

// The order asks for 500 shares more than the best ask level shows, so placing fills that level
// and leaves 500 resting at the ask price.
TEST_F(SimBroker, BuyLargerThanTheBookFillsPartlyAndTheRestLaterAtItsPrice) {
    const auto c = unlocked();
    ASSERT_TRUE(c);
    const sim::market::StockQuote& q = quote("02800");
    const uint32_t ask = q.asks[0].price;
    const uint64_t available = q.asks[0].quantity;
    const Answer a = place(*c, false, "02800", available + 500, ask);
    ASSERT_EQ(a.result, 0);
    const std::vector<Order> orders = pushedOrders(*c);
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].status, 1);
    EXPECT_EQ(orders[0].filled, available);
    ASSERT_EQ(pushedTrades(*c).size(), 1u);
    const Account acc = pushedAccount(*c);
    // Only the unfilled 500 shares stay frozen, valued at the order's price.
    EXPECT_EQ(acc.frozen, int64_t(ask) * 500);

    // The rest fills once the market trades through the price: a later tick, at the order's price.
    const std::vector<Trade> later = tradesOfTheFirstTickThatFills(*c);
    // The rest fills in one later trade of 500 at the order's price, after which nothing stays
    // frozen.
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].quantity, 500u);
    EXPECT_EQ(later[0].price, ask);
    EXPECT_EQ(requestAccount(*c).frozen, 0);
}

// Three resting orders: a sell one tick above the last, an identical sell that is then
// deactivated, and a buy at a price never reached; only the first may fill.
TEST_F(SimBroker, TicksFillOnlyTheEnabledOrdersTheMarketTradesThrough) {
    const auto c = unlocked();
    ASSERT_TRUE(c);
    // Each answer is followed by the order's and the account's pushes.
    const auto resting = [&](bool isSell, uint32_t price) {
        const Answer a = place(*c, isSell, "00005", 400, price);
        EXPECT_EQ(pushedOrders(*c).size(), 1u);
        pushedAccount(*c);
        return a;
    };
    // One tick above the last on spread table 1, so the sell rests until the market trades through
    // it.
    const uint32_t above = sim::market::tickUp(sim::market::spreadTable(1), quote("00005").last, 1);
    const Answer sell = resting(true, above);
    const Answer held = resting(true, above);
    const Answer low = resting(false, 10); // HK$0.010: the market never comes down to it
    ASSERT_EQ(sell.result, 0);
    ASSERT_EQ(held.result, 0);
    ASSERT_EQ(low.result, 0);
    // Deactivating keeps the order in the book but out of matching, so the tick that fills its
    // twin leaves it untouched.
    ASSERT_EQ(setting(*c, held.order.orderId, sim::trade::OrderSettingHandler::kDeactivate).result, 0);

    std::vector<uint64_t> filled;
    for (const Trade& t : tradesOfTheFirstTickThatFills(*c))
        filled.push_back(t.orderId);
    EXPECT_EQ(filled, std::vector<uint64_t>{sell.order.orderId});
    // Both unfilled orders must still read status 0 with nothing filled.
    for (const Order& o : orderList(*c)) {
        if (o.orderId == held.order.orderId || o.orderId == low.order.orderId) {
            EXPECT_EQ(o.filled, 0u) << o.orderId;
            EXPECT_EQ(o.status, 0) << o.orderId;
        }
    }
}

TEST_F(SimBroker, RestingOrderIsCancelledAndListed) {
    const auto c = unlocked();
    ASSERT_TRUE(c);
    // Five ticks below the last, so the buy rests with status 0 and freezes price × 200.
    const uint32_t price = sim::market::tickDown(sim::market::spreadTable(1), quote("00700").last, 5);
    const Answer a = place(*c, false, "00700", 200, price);
    ASSERT_EQ(a.result, 0);
    std::vector<Order> orders = pushedOrders(*c);
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].status, 0);
    EXPECT_EQ(orders[0].filled, 0u);
    EXPECT_EQ(pushedAccount(*c).frozen, int64_t(price) * 200);

    // Action 0 cancels: the answer is 0 with no error, then an order push with status 2 and an
    // account push that releases the frozen cash.
    const Answer cancel = setting(*c, a.order.orderId, 0);
    EXPECT_EQ(cancel.result, 0);
    EXPECT_EQ(cancel.error, 0);
    orders = pushedOrders(*c);
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].status, 2);
    EXPECT_EQ(pushedAccount(*c).frozen, 0);

    // A second cancel of the same order is refused with no-such-order.
    const Answer again = setting(*c, a.order.orderId, 0);
    EXPECT_EQ(again.result, 255);
    EXPECT_EQ(again.error, sim::trade::kErrorNoSuchOrder);

    // A cancelled order is still listed with status 2 until it is deleted.
    const std::vector<Order> listed = orderList(*c);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].orderId, a.order.orderId);
    EXPECT_EQ(listed[0].status, 2);

    // Deleting takes it off the list.
    EXPECT_EQ(setting(*c, a.order.orderId, 3).result, 0);
    // Action 3 also pushes the order and the account, and both are drained before listing.
    pushedOrders(*c);
    pushedAccount(*c);
    EXPECT_TRUE(orderList(*c).empty());
}

// Each refused placing must carry its own code with a non-empty text, must not be 102, and must
// leave no order and no change to the holding.
TEST_F(SimBroker, RefusalsCarryACodeWithAText) {
    const auto c = unlocked();
    ASSERT_TRUE(c);
    const uint32_t last = quote("00700").last; // on the 0.200 step, well above 200
    struct Case {
        const char* what;
        bool sell;
        const char* code;
        uint64_t quantity;
        uint32_t price;
        uint16_t error;
    };
    // 50 shares is an odd lot; last+100 lies between two 0.200 steps; 100000 shares exceed the
    // buying power; 1100 exceeds the 1000 held; 00001 is not held; 99999 is unknown; price 0 is
    // out of range.
    const Case cases[] = {
        {"odd lot", false, "00700", 50, last, sim::trade::kErrorOddLot},
        {"off tick", false, "00700", 100, last + 100, sim::trade::kErrorPriceNotOnTick},
        {"no money", false, "00700", 100000, last, sim::trade::kErrorNoBuyingPower},
        {"no shares", true, "00700", 1100, last, sim::trade::kErrorNoSharesToSell},
        {"not held", true, "00001", 500, quote("00001").last, sim::trade::kErrorNoSharesToSell},
        {"unknown", false, "99999", 100, 1000, sim::trade::kErrorUnknownStock},
        {"zero price", false, "00700", 100, 0, sim::trade::kErrorPriceOutOfRange},
    };
    for (const Case& k : cases) {
        const Answer a = place(*c, k.sell, k.code, k.quantity, k.price);
        EXPECT_EQ(a.result, 255) << k.what;
        EXPECT_EQ(a.error, k.error) << k.what;
        EXPECT_NE(a.error, 102) << k.what; // the client shows nothing for 102
        // The text is looked up with the low byte of the code.
        EXPECT_STRNE(sim::trade::ErrorTable::text(uint16_t(a.error & 0xff), 2), "") << k.what;
    }
    // Nothing was placed.
    EXPECT_TRUE(orderList(*c).empty());
    // The refused sell of 1100 shares leaves the seeded 1000 in place.
    EXPECT_EQ(requestAccount(*c).positions.at("00700").quantity, 1000);
}

// A resting sell holds its shares: of the 1000 held, 600 on order leaves 400 sellable, so 500 more
// is refused and exactly 400 is accepted.
TEST_F(SimBroker, SellsAreHeldAgainstTheHolding) {
    const auto c = unlocked();
    ASSERT_TRUE(c);
    // Five ticks above the last, so the sell rests and does not fill.
    const uint32_t high = sim::market::tickUp(sim::market::spreadTable(1), quote("00700").last, 5);
    ASSERT_EQ(place(*c, true, "00700", 600, high).result, 0);
    pushedOrders(*c);
    EXPECT_EQ(pushedAccount(*c).positions.at("00700").sellable, 400);
    EXPECT_EQ(place(*c, true, "00700", 500, high).error, sim::trade::kErrorNoSharesToSell);
    EXPECT_EQ(place(*c, true, "00700", 400, high).result, 0);
}

TEST_F(SimBroker, OrderListComesInPagesEndingWithTheLastPageMarker) {
    const auto c = unlocked();
    ASSERT_TRUE(c);
    // Ten ticks below on spread table 2, so each of the 23 buys rests and the list stays at 23
    // orders.
    const uint32_t low = sim::market::tickDown(sim::market::spreadTable(2), quote("02800").last, 10);
    std::vector<uint64_t> placed;
    for (int i = 0; i < 23; ++i) {
        const Answer a = place(*c, false, "02800", 500, low);
        ASSERT_EQ(a.result, 0);
        placed.push_back(a.order.orderId);
        pushedOrders(*c);
        pushedAccount(*c);
    }
    std::vector<uint32_t> cursors;
    const std::vector<Order> listed = orderList(*c, &cursors);
    ASSERT_EQ(listed.size(), placed.size());
    for (size_t i = 0; i < placed.size(); ++i)
        EXPECT_EQ(listed[i].orderId, placed[i]);
    // The first page ends at cursor 20 and the second is the last, so pages hold 20 orders and
    // orders are listed in placing order.
    EXPECT_EQ(cursors, (std::vector<uint32_t>{20, 0xFFFFFFFF}));

    // Cancelling all at once.
    EXPECT_EQ(setting(*c, 0, 0, true).result, 0);
    // Cancelling with the all flag pushes one order list holding every cancelled order, then an
    // account with nothing frozen.
    EXPECT_EQ(pushedOrders(*c).size(), placed.size());
    EXPECT_EQ(pushedAccount(*c).frozen, 0);
}

// Orders, trades and positions written before a restart must be read back from the same database
// file by a new server.
TEST_F(SimBroker, RestartKeepsOrdersTradesAndPositions) {
    uint64_t filledId = 0, restingId = 0;
    {
        // The client lives in an inner scope so its connection closes before the server is
        // destroyed.
        const auto c = unlocked();
        ASSERT_TRUE(c);
        const sim::market::StockQuote& q = quote("00005");
        // Selling 400 at the best bid fills at once, giving one trade to check after the restart.
        Answer a = place(*c, true, "00005", 400, q.bids[0].price);
        ASSERT_EQ(a.result, 0);
        filledId = a.order.orderId;
        pushedOrders(*c);
        ASSERT_EQ(pushedTrades(*c).size(), 1u);
        pushedAccount(*c);
        // Eight ticks below the last, so this 800-share buy stays open and keeps cash frozen
        // across the restart.
        a = place(*c, false, "00005", 800, sim::market::tickDown(sim::market::spreadTable(1), q.last, 8));
        ASSERT_EQ(a.result, 0);
        restingId = a.order.orderId;
    }
    // Destroying the server and starting it again on the same directory reopens the database file
    // written above.
    sim.reset();
    start();
    const auto c = loggedIn();
    ASSERT_TRUE(c);
    const std::vector<Order> listed = orderList(*c);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].orderId, filledId);
    EXPECT_EQ(listed[0].filled, 400u);
    EXPECT_EQ(listed[1].orderId, restingId);
    EXPECT_EQ(listed[1].status, 0);
    const Account acc = requestAccount(*c);
    // 1600 is the seeded 2000 less the 400 sold, and today's sell total and the frozen cash both
    // survive.
    EXPECT_EQ(acc.positions.at("00005").quantity, 1600);
    EXPECT_GT(acc.todaySell, 0);
    EXPECT_GT(acc.frozen, 0);

    // The 2101 trade list from cursor 0 fits on one page and holds only the sell's trade.
    c->sendSec(2101, withUser(*c, [](util_byteios& w) { w.write_u32(0); }));
    const auto p = expect(*c, 2101);
    ASSERT_TRUE(p);
    util_byteios r = p->reader();
    uint8_t result = 0xff;
    uint64_t unused = 0;
    uint32_t next = 0, count = 0;
    r.read_u8(result).read_u64(unused).read_u32(next).read_u32(count);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(next, 0xFFFFFFFFu);
    ASSERT_EQ(count, 1u);
    const Trade t = readTrade(r);
    EXPECT_EQ(t.orderId, filledId);
    EXPECT_EQ(t.quantity, 400u);
    EXPECT_TRUE(r.ok && r.remaining() == 0);
}

// Changing an open buy's price across the ask fills it at once; bad lots and off-step prices are
// refused, and a filled order cannot be changed.
TEST_F(SimBroker, ChangeMovesARestingOrderIntoTheMarket) {
    const auto c = unlocked();
    ASSERT_TRUE(c);
    const sim::market::SpreadTable& table = sim::market::spreadTable(1);
    const sim::market::StockQuote& q = quote("00700");
    const Answer a = place(*c, false, "00700", 100, sim::market::tickDown(table, q.last, 5));
    ASSERT_EQ(a.result, 0);
    pushedOrders(*c);
    pushedAccount(*c);

    // Sends order id, new quantity and new price, then reads result, two eight-byte fields and the
    // error code.
    const auto change = [&](uint64_t quantity, uint32_t price) {
        c->sendSec(2212, withUser(*c, [&](util_byteios& w) {
                       w.write_u64(a.order.orderId).write_u64(quantity).write_u32(price);
                   }));
        Answer out;
        const auto p = expect(*c, 2212);
        if (!p) return out;
        util_byteios r = p->reader();
        uint64_t unused = 0;
        r.read_u8(out.result).read_u64(unused).read_u64(unused).read_u16(out.error);
        return out;
    };
    // 150 shares is not a whole lot, and last+100 is off the price step, so both changes are
    // refused.
    EXPECT_EQ(change(150, q.last).error, sim::trade::kErrorOddLot);
    EXPECT_EQ(change(100, q.last + 100).error, sim::trade::kErrorPriceNotOnTick);

    // Two ticks above the ask, so the changed order fills all 100 shares on the change.
    const uint32_t crossing = sim::market::tickUp(table, q.asks[0].price, 2);
    const Answer ok = change(100, crossing);
    EXPECT_EQ(ok.result, 0);
    EXPECT_EQ(ok.error, 0);
    const std::vector<Order> orders = pushedOrders(*c);
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].price, crossing);
    EXPECT_EQ(orders[0].filled, 100u);
    EXPECT_EQ(pushedTrades(*c).size(), 1u);
    // The 100 shares bought on the change bring the holding from 1000 to 1100.
    EXPECT_EQ(pushedAccount(*c).positions.at("00700").quantity, 1100);
    // A filled order can no longer change.
    EXPECT_EQ(change(200, crossing).error, sim::trade::kErrorOrderNotChangeable);
}

namespace {

// Only the trigger fields the test checks: its id, its state, the order it fired, when it fired
// and any error.
struct Trigger {
    uint64_t id = 0, firedOrderId = 0, firedAt = 0;
    uint8_t state = 0xff;
    uint16_t error = 0;
};

// Reads one trigger in wire order and discards side, type, direction, prices, expiry, code, name
// and quantity, which must still be consumed to reach state, fired order and error.
Trigger readTrigger(util_byteios& r) {
    Trigger t;
    uint8_t sell = 0, type = 0, notBigger = 0;
    uint32_t triggerPrice = 0, price = 0;
    uint64_t expires = 0, quantity = 0;
    std::string code, name;
    r.read_u64(t.id).read_u8(sell).read_u8(type).read_u8(notBigger).read_u32(triggerPrice).read_u64(expires);
    r.read_u8(t.state).read_u64(t.firedOrderId).read_u64(t.firedAt).read_str8(code).read_str8(name);
    r.read_u32(price).read_u64(quantity).read_u16(t.error);
    return t;
}

} // namespace

// Conditional buys that fire, expire or are deleted; each change of a trigger is followed by a
// 2232 push of that one trigger.
TEST_F(SimBroker, ConditionalOrdersFireExpireAndAreDeleted) {
    const auto c = unlocked();
    ASSERT_TRUE(c);
    const sim::market::SpreadTable& table = sim::market::spreadTable(1);
    const sim::market::StockQuote& q = quote("00700");
    // Each trigger is a buy of 100 shares of 00700; notBigger picks the direction, and expiry is
    // in seconds since the epoch.
    const auto placeTrigger = [&](bool notBigger, uint32_t trigger, int64_t expires, uint32_t price) {
        c->sendSec(2241, withUser(*c, [&](util_byteios& w) {
                       w.write_u8(0).write_u8(0).write_u8(notBigger ? 1 : 0).write_u32(trigger);
                       w.write_u64(uint64_t(expires))
                           .write_str8("00700")
                           .write_u64(100)
                           .write_u32(price)
                           .write_u8(1);
                   }));
        Trigger t;
        const auto p = expect(*c, 2241);
        if (!p) return t;
        util_byteios r = p->reader();
        uint8_t result = 0xff;
        uint64_t unused = 0;
        r.read_u8(result).read_u64(unused);
        if (result == 0)
            t = readTrigger(r);
        else
            r.read_u16(t.error);
        EXPECT_TRUE(r.ok && r.remaining() == 0);
        return t;
    };
    // Reads a 2232 push that must hold exactly one trigger.
    const auto pushedTrigger = [&] {
        const auto p = expect(*c, 2232);
        if (!p) return Trigger{};
        util_byteios r = p->reader();
        uint64_t unused = 0;
        uint32_t count = 0;
        r.read_u64(unused).read_u32(count);
        EXPECT_EQ(count, 1u);
        return readTrigger(r);
    };
    // Read once, so both expiries below are measured from the same instant.
    const int64_t now = QDateTime::currentSecsSinceEpoch();

    // A trigger price off the step is refused, and so is an expiry already in the past.
    EXPECT_EQ(placeTrigger(false, q.last + 100, now + 3600, q.last).error, sim::trade::kErrorPriceNotOnTick);
    EXPECT_EQ(placeTrigger(false, q.last, now - 10, q.last).error, sim::trade::kErrorBadOrder);

    // "At or above" a price well below the market fires at the next tick and buys at once.
    const Trigger firing = placeTrigger(false, sim::market::tickDown(table, q.last, 30), now + 3600,
                                        sim::market::tickUp(table, q.last, 30));
    // The trigger sits thirty ticks below the last and the limit thirty ticks above it, so the
    // first tick both fires it and fills the buy.
    ASSERT_NE(firing.id, 0u);
    EXPECT_EQ(firing.state, 0);
    EXPECT_EQ(pushedTrigger().state, 0);
    // "At or below" far under the market waits, and expires soon.
    const Trigger expiring = placeTrigger(true, sim::market::tickDown(table, q.last, 200), now + 2, q.last);
    // The second trigger sits 200 ticks below the last and expires two seconds after now.
    ASSERT_NE(expiring.id, 0u);
    pushedTrigger();

    // One tick fires the first trigger: the trigger push with state 1 comes first, then the fired
    // order, its trade and the account.
    sim->advanceMarket(1);
    const Trigger fired = pushedTrigger();
    EXPECT_EQ(fired.id, firing.id);
    EXPECT_EQ(fired.state, 1);
    EXPECT_NE(fired.firedOrderId, 0u);
    EXPECT_NE(fired.firedAt, 0u);
    const std::vector<Order> orders = pushedOrders(*c);
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].orderId, fired.firedOrderId);
    EXPECT_EQ(orders[0].filled, 100u);
    pushedTrades(*c);
    pushedAccount(*c);

    // Wait until the second one is past its expiry, then let the market tick.
    QDeadlineTimer deadline(10000);
    // Sleeps until the clock passes the second trigger's expiry, for at most ten seconds, before
    // the next tick.
    while (QDateTime::currentSecsSinceEpoch() <= now + 2 && !deadline.hasExpired())
        QThread::msleep(100);
    sim->advanceMarket(1);
    bool expired = false;
    // Skips other pushes until a 2232 arrives and stops if reads run dry; the first trigger push
    // must be the expired trigger with state 3.
    while (!expired) {
        const auto p = c->read();
        if (!p) break;
        if (p->head.command != 2232) continue;
        util_byteios r = p->reader();
        uint64_t unused = 0;
        uint32_t count = 0;
        r.read_u64(unused).read_u32(count);
        const Trigger t = readTrigger(r);
        EXPECT_EQ(t.id, expiring.id);
        EXPECT_EQ(t.state, 3);
        expired = true;
    }
    EXPECT_TRUE(expired);

    // Deleting takes it off the list.
    c->sendSec(2243,
               withUser(*c, [&](util_byteios& w) { w.write_u64(expiring.id).write_u8(3).write_u8(0); }));
    // The delete answer is followed by a push of the trigger with state 4.
    ASSERT_TRUE(expect(*c, 2243));
    EXPECT_EQ(pushedTrigger().state, 4);
    // Listing triggers from cursor 0 now gives one page holding only the fired trigger.
    c->sendSec(2231, withUser(*c, [](util_byteios& w) { w.write_u32(0); }));
    const auto p = expect(*c, 2231);
    ASSERT_TRUE(p);
    util_byteios r = p->reader();
    uint8_t result = 0xff;
    uint64_t unused = 0;
    uint32_t next = 0, count = 0;
    r.read_u8(result).read_u64(unused).read_u32(next).read_u32(count);
    EXPECT_EQ(next, 0xFFFFFFFFu);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(readTrigger(r).id, firing.id);
}
