// The simulator's market connection with a raw client: the login that rides on a live trade session,
// the request checks, the key update, the stock list, price subscriptions and their pushes, and the
// market state.
#include "core/SimServer.h"
#include "core/market/MarketClock.h"
#include "e2e/sim_market_client.h"
#include "protocol/kv_md5.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <tuple>

namespace {

// The demo account's credentials, used by every fixture login.
constexpr const char* kDemo = "demo@kavo.example";
constexpr const char* kDemoPassword = "demo1234";

// One subscription record. Each record is written as price, table, price, and a table byte of 1
// asks for the order book, as the subscription test shows.
struct Level {
    std::string code;
    uint8_t price;
    uint8_t table;
};

struct SimMarket : testing::Test {
    // A fixed seed makes runs repeat. A non-zero instrument count adds synthetic stocks to the
    // listed ones: 3000 gives 89 + 3000 rows.
    static SimConfig quiet(int instruments = 0) {
        SimConfig config;
        config.pushIntervalMs = 0; // ticks only when a test advances the market
        config.seed = 7;
        config.instruments = instruments;
        return config;
    }

    // Starts the simulator with a logged-in trade session, which every market login below rides
    // on.
    void start(const SimConfig& config = quiet()) {
        sim = SimServer::startInProcess(config);
        ASSERT_TRUE(sim);
        trade = std::make_unique<SimTestClient>(sim->port());
        const SimLoginReply r = trade->login(kDemo, kDemoPassword);
        ASSERT_EQ(r.result, 0);
        ASSERT_TRUE(r.complete);
    }

    // A market connection logged in for the fixture's trade session.
    std::unique_ptr<SimTestClient> market() {
        // Returns nullptr when the login fails, so callers ASSERT on it. EXPECT is used because
        // ASSERT cannot appear in a function returning a value.
        auto c = std::make_unique<SimTestClient>(sim->port());
        const SimMarketLoginReply r = c->marketLogin(*trade);
        EXPECT_EQ(r.result, 0);
        EXPECT_TRUE(r.complete);
        return r.result == 0 && r.complete ? std::move(c) : nullptr;
    }

    // The reply to a keep-alive is the very next packet: nothing (a push, an answer to a refused
    // request) was queued before it.
    static void expectNextIsKeepAlive(SimTestClient& c) {
        // If a push or any other packet were queued, read would return it first and the command
        // and serial checks would fail.
        const uint32_t serial = c.sendSec(3003);
        const auto p = c.read();
        ASSERT_TRUE(p && p->opened);
        EXPECT_EQ(p->head.command, 3003);
        EXPECT_EQ(p->head.serial, serial);
        EXPECT_EQ(p->body, std::vector<uint8_t>{0});
    }

    static std::optional<std::vector<SimTradingRecord>> subscribe(SimTestClient& c,
                                                                  const std::vector<Level>& levels) {
        // The body is a u32 record count, then each record as a length-prefixed code and the three
        // level bytes.
        c.send(3151, simBody([&](util_byteios& w) {
                   w.write_u32(uint32_t(levels.size()));
                   for (const Level& l : levels)
                       w.write_str8(l.code).write_u8(l.price).write_u8(l.table).write_u8(l.price);
               }));
        const auto p = c.read();
        // Returns nullopt for anything other than this answer, including a push that arrived ahead
        // of it.
        if (!p || !p->opened || p->head.command != 3151) return std::nullopt;
        util_byteios r = p->reader();
        // Starts at 0xff, so a missing result byte counts as failure.
        uint8_t result = 0xff;
        r.read_u8(result);
        auto records = simParseTradingData(r);
        // Success requires result 0, parsable records and no leftover bytes.
        if (result != 0 || !records || r.remaining() != 0) return std::nullopt;
        return records;
    }

    static std::optional<std::vector<SimTradingRecord>> readPricePush(SimTestClient& c) {
        const auto p = c.read();
        // The next packet must itself be a push. Any other packet makes this fail instead of being
        // skipped.
        if (!p || !p->opened || p->head.command != 3152) return std::nullopt;
        util_byteios r = p->reader();
        auto records = simParseTradingData(r);
        if (!records || r.remaining() != 0) return std::nullopt;
        return records;
    }

    std::unique_ptr<SimServer> sim;
    std::unique_ptr<SimTestClient> trade;
};

// code → (has book) of a block.
std::map<std::string, bool> levelsOf(const std::vector<SimTradingRecord>& records) {
    // Every record must carry price and statistics. Keying by code makes comparisons ignore order
    // and shows that codes the server dropped are absent.
    std::map<std::string, bool> out;
    for (const SimTradingRecord& r : records) {
        EXPECT_TRUE(r.hasPrice && r.hasStats) << r.code;
        out[r.code] = r.hasBook;
    }
    return out;
}

std::string md5Hex(const uint8_t* data, size_t n) {
    kv_md5_ctx ctx;
    uint8_t digest[16];
    MD5Init(&ctx);
    MD5Update(&ctx, data, n);
    MD5Final(digest, &ctx);
    // 33 bytes hold the 32 hex digits plus the terminating NUL that the std::string construction
    // needs.
    char hex[33];
    MD5Bin2Hex(hex, digest);
    return hex;
}

} // namespace

TEST_F(SimMarket, LoginRidesOnTheLiveTradeSessionItNames) {
    start();
    const auto ok = std::make_unique<SimTestClient>(sim->port());
    const SimMarketLoginReply r = ok->marketLogin(*trade);
    ASSERT_TRUE(r.complete);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.keyUpdateInterval, 300);
    EXPECT_EQ(r.keepAliveInterval, 60);
    EXPECT_NE(r.marketKey, kv_key{});
    // The market key is fresh, not the trade session key reused.
    EXPECT_NE(r.marketKey, trade->keys.ses_key);
    expectNextIsKeepAlive(*ok);
    EXPECT_EQ(sim->connectionCount(SimSession::Kind::Market), 1);
    // The trade session count stays at the fixture's one.
    EXPECT_EQ(sim->sessionCount(), 1); // market connections are not trade sessions

    struct Case {
        const char* what;
        std::function<SimMarketLoginReply(SimTestClient&)> login;
        // Whether the refusal must be readable with the key the client holds.
        bool mustOpen; // the answer is sealed with the key the client holds
    };
    const Case refused[] = {
        {"no such session",
         [&](SimTestClient& c) {
             // The key is right, but the session ID is one past the live one.
             c.keys.ses_key = trade->keys.ses_key;
             return c.marketLogin(trade->userId, trade->sessionId + 1, trade->userId);
         },
         false},
        {"sealed with another key",
         [&](SimTestClient& c) {
             // A key the server never issued.
             c.keys.ses_key.fill(0x5a);
             return c.marketLogin(trade->userId, trade->sessionId, trade->userId);
         },
         false},
        {"user IDs disagree",
         [&](SimTestClient& c) {
             c.keys.ses_key = trade->keys.ses_key;
             // The sealing and session are right, so the refusal opens under the client's key.
             // Only the second user ID differs.
             return c.marketLogin(trade->userId, trade->sessionId, trade->userId + 1);
         },
         true},
    };
    for (const Case& k : refused) {
        SCOPED_TRACE(k.what);
        SimTestClient c(sim->port());
        const SimMarketLoginReply no = k.login(c);
        // A refusal the client cannot open is sealed with the zero key: a client without a previous
        // session key, like this one, still reads it.
        EXPECT_TRUE(no.received || !k.mustOpen);
        if (no.received) {
            EXPECT_EQ(no.result, 255);
        }
        // Every refusal also drops the connection.
        EXPECT_TRUE(c.waitForDisconnect());
    }

    // A configured refusal answers result 3 with the reason set here. It is reset to 0 afterwards
    // so the last login is refused only because its session is gone.
    sim->setMarketLoginRefusal(7);
    {
        SimTestClient c(sim->port());
        const SimMarketLoginReply no = c.marketLogin(*trade);
        EXPECT_TRUE(no.complete);
        EXPECT_EQ(no.result, 3);
        EXPECT_EQ(no.reason, 7);
        EXPECT_TRUE(c.waitForDisconnect());
    }
    sim->setMarketLoginRefusal(0);

    // Once the trade session is gone its IDs open nothing.
    SimTestClient late(sim->port());
    // Copies the key before the trade client is destroyed.
    late.keys.ses_key = trade->keys.ses_key;
    const uint64_t user = trade->userId, session = trade->sessionId;
    // Destroying the client closes its connection. The loop polls for up to 10 seconds until the
    // server has dropped the session.
    trade.reset();
    QDeadlineTimer deadline(10000);
    while (sim->sessionCount() != 0 && !deadline.hasExpired())
        QThread::msleep(10);
    EXPECT_EQ(late.marketLogin(user, session, user).result, 255);
    EXPECT_TRUE(late.waitForDisconnect());
    // Only the first accepted market connection remains: no refused connection stayed open.
    EXPECT_EQ(sim->connectionCount(SimSession::Kind::Market), 1);
}

TEST_F(SimMarket, ALoginSealedJustBeforeATradeKeyUpdateStillOpens) {
    start();
    // Asks the trade connection for a key update and waits for its answer, so the server has
    // already moved to the new key.
    trade->sendSec(1004);
    const auto update = trade->read();
    ASSERT_TRUE(update && update->opened && update->head.command == 1004);
    // The market login left before the client learnt the new key: it still carries the old one.
    SimTestClient c(sim->port());
    const SimMarketLoginReply r = c.marketLogin(*trade);
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(r.result, 0);
}

TEST_F(SimMarket, RequestsFailingTheChecksAreNeverServed) {
    start();
    {
        SimTestClient c(sim->port());
        // A market request on a connection with no login, using an all-'0' version and chunk
        // 0xFFFFFFFF, must only get the connection closed.
        c.send(3021, simStockListRequest(std::string(32, '0'), 0xFFFFFFFF)); // no login first
        EXPECT_TRUE(c.waitForDisconnect());
    }
    const auto c = market();
    ASSERT_TRUE(c);
    // Each case sends with an explicit counter: one skipped ahead, the current one replayed, a key
    // update skipping further, a trade command under the next counter, and a quotation command.
    // None may be answered.
    const std::function<void(SimTestClient&)> cases[] = {
        [](SimTestClient& m) { m.send(3003, simBody([&](util_byteios& w) { w.write_u32(m.sec + 2); })); },
        [](SimTestClient& m) { m.send(3003, simBody([&](util_byteios& w) { w.write_u32(m.sec); })); },
        [](SimTestClient& m) { m.send(3004, simBody([&](util_byteios& w) { w.write_u32(m.sec + 3); })); },
        [](SimTestClient& m) {
            m.send(1003, simBody([&](util_byteios& w) { w.write_u32(m.sec + 1); }));
        }, // trade's
        [](SimTestClient& m) {
            m.send(6138, simBody([](util_byteios& w) { w.write_u32(0).write_u32(700).write_u32(~0u); }));
        },
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        cases[i](*c);
        // The keep-alive takes the next counter. It succeeds as the very next packet only if the
        // refused request neither used that counter nor produced a reply.
        expectNextIsKeepAlive(*c); // the counter the refused request tried is still free
    }
}

TEST_F(SimMarket, KeyUpdateAnswersUnderTheKeyItReplaces) {
    start();
    const auto c = market();
    ASSERT_TRUE(c);
    const kv_key oldKey = c->keys.mkt_key;
    c->sendSec(3004);
    const auto p = c->read();
    ASSERT_TRUE(p && p->opened && p->head.command == 3004);
    util_byteios r = p->reader();
    uint8_t result = 1;
    kv_key newKey{};
    // The reply body is exactly a result byte and the 16-byte new key.
    r.read_u8(result).read(newKey.data(), 16);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_EQ(result, 0);
    EXPECT_NE(newKey, oldKey);
    std::vector<uint8_t> plain(p->wire.size());
    // Opening succeeds under the key being replaced and yields 17 bytes, the result byte plus the
    // key.
    EXPECT_EQ(kv_open_reply(3004, {nullptr, oldKey.data(), nullptr}, p->wire.data(), uint32_t(p->wire.size()),
                            plain.data(), uint32_t(plain.size())),
              17);
    // The new key is installed only now, after the reply was opened with the old one.
    c->keys.set_mkt_key(newKey.data());

    // The next update is sealed with the new key both ways.
    c->sendSec(3004);
    const auto next = c->read();
    ASSERT_TRUE(next && next->head.command == 3004);
    // This reply opens under the new key, which also shows the request sealed with the new key was
    // accepted.
    EXPECT_EQ(kv_open_reply(3004, {nullptr, newKey.data(), nullptr}, next->wire.data(),
                            uint32_t(next->wire.size()), plain.data(), uint32_t(plain.size())),
              17);
}

TEST_F(SimMarket, StockListDownloadsInChunksAndThenIsCurrent) {
    // 3000 synthetic instruments make the list large enough to need more than one chunk.
    start(quiet(3000));
    const auto c = market();
    ASSERT_TRUE(c);
    const auto list = simDownloadStockList(*c);
    ASSERT_TRUE(list);
    EXPECT_GT(list->chunkSizes.size(), 1u);
    // No chunk may exceed 8192 bytes.
    for (const uint32_t size : list->chunkSizes)
        EXPECT_LE(size, 8192u);
    EXPECT_EQ(list->compressed.size(), list->compressedSize);
    ASSERT_EQ(list->plain.size(), list->plainSize);
    // The version names the content: the hex MD5 of everything after it.
    const std::string blobVersion(list->plain.begin(), list->plain.begin() + 32);
    EXPECT_EQ(blobVersion, list->version);
    // The version is the hex MD5 of the bytes after the first 32, which themselves repeat the
    // version.
    EXPECT_EQ(md5Hex(list->plain.data() + 32, list->plain.size() - 32), list->version);

    const auto parsed = simParseStockList(list->plain);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->stocks.size(), 89u + 3000u);
    const SimListedStock* synthetic = parsed->find("12999");
    ASSERT_TRUE(synthetic);
    EXPECT_GT(synthetic->lot, 0u);
    EXPECT_TRUE(parsed->spreads.count(synthetic->spreadKey));

    // Asked with the version it holds, the client has nothing to download.
    c->send(3021, simStockListRequest(list->version, 0xFFFFFFFF));
    const auto current = c->read();
    ASSERT_TRUE(current && current->opened);
    // Asked with the current version, the whole answer is the single byte 2.
    EXPECT_EQ(current->body, std::vector<uint8_t>{2});

    // A chunk past the end ends the download; a chunk asked under an old version starts it over.
    c->send(3021, simStockListRequest(list->version, uint32_t(list->chunkSizes.size())));
    const auto past = c->read();
    ASSERT_TRUE(past && past->opened);
    EXPECT_EQ(past->body, std::vector<uint8_t>{3});
    // An outdated version asking for chunk 1 gets result 0, a download starting over.
    c->send(3021, simStockListRequest(std::string(32, 'f'), 1));
    const auto over = c->read();
    ASSERT_TRUE(over && over->opened && !over->body.empty());
    EXPECT_EQ(over->body[0], 0);

    // Another universe, another version.
    const auto plain = SimServer::startInProcess(quiet());
    ASSERT_TRUE(plain);
    SimTestClient t(plain->port());
    ASSERT_EQ(t.login(kDemo, kDemoPassword).result, 0);
    SimTestClient m(plain->port());
    ASSERT_EQ(m.marketLogin(t).result, 0);
    const auto other = simDownloadStockList(m);
    ASSERT_TRUE(other);
    EXPECT_NE(other->version, list->version);
}

TEST_F(SimMarket, StockListDescribesTheListedStocksAndTheirPriceSteps) {
    start();
    const auto c = market();
    ASSERT_TRUE(c);
    const auto list = simDownloadStockList(*c);
    ASSERT_TRUE(list);
    const auto parsed = simParseStockList(list->plain);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->stocks.size(), 89u); // every row of sim/data/hk-stocks.tsv
    std::set<std::string> codes;
    for (const SimListedStock& s : parsed->stocks) {
        // Each code appears once and has five characters. Each one's spread key names a table the
        // list carries.
        EXPECT_TRUE(codes.insert(s.code).second) << s.code;
        EXPECT_EQ(s.code.size(), 5u);
        EXPECT_TRUE(parsed->spreads.count(s.spreadKey)) << s.code;
        EXPECT_FALSE(s.simplifiedName.empty() || s.traditionalName.empty() || s.englishName.empty())
            << s.code;
    }

    const SimListedStock* tencent = parsed->find("00700");
    ASSERT_TRUE(tencent);
    EXPECT_EQ(tencent->simplifiedName, "腾讯控股");
    EXPECT_EQ(tencent->traditionalName, "騰訊控股");
    EXPECT_EQ(tencent->englishName, "Tencent Holdings");
    EXPECT_EQ(tencent->lot, 100u);
    EXPECT_EQ(tencent->spreadKey, 1);
    EXPECT_EQ(tencent->unused, 0u);
    EXPECT_EQ(tencent->extra, "");
    EXPECT_EQ(tencent->keywords, (std::vector<std::string>{"TXKG", "TENCENT HOLDINGS"}));
    const SimListedStock* tracker = parsed->find("02800");
    ASSERT_TRUE(tracker);
    // This stock uses the second step table and a different lot size.
    EXPECT_EQ(tracker->spreadKey, 2);
    EXPECT_EQ(tracker->lot, 500u);

    // The client's walk over the tables gives the exchange's steps.
    const struct {
        uint8_t table;
        uint32_t price;
        uint32_t step;
    } steps[] = {
        {1, 10, 1},         {1, 250, 1},      {1, 255, 5},      {1, 500, 5},        {1, 510, 10},
        {1, 10000, 10},     {1, 20000, 10},   {1, 20020, 20},   {1, 50050, 50},     {1, 100100, 100},
        {1, 200000, 100},   {1, 200200, 200}, {1, 500500, 500}, {1, 1001000, 1000}, {1, 2002000, 2000},
        {1, 9995000, 5000}, {2, 1000, 1},     {2, 1002, 2},     {2, 5005, 5},       {2, 15000, 10},
        {2, 20020, 20},     {2, 100050, 50},  {2, 200100, 100}, {2, 500200, 200},   {2, 3000000, 1000},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << "table " << int(s.table) << " price " << s.price);
        // at throws if the list lacks the table, which fails the test.
        EXPECT_EQ(simPriceStep(parsed->spreads.at(s.table), s.price), s.step);
    }
}

TEST_F(SimMarket, SubscriptionLevelsDecideWhatIsPushed) {
    start();
    const auto a = market();
    const auto b = market();
    ASSERT_TRUE(a && b);

    // The unknown code 99998 is left out of the answer. 00005, subscribed with table 0, comes back
    // without a book.
    const auto first = subscribe(*a, {{"00700", 1, 1}, {"00005", 1, 0}, {"99998", 1, 1}});
    ASSERT_TRUE(first);
    EXPECT_EQ(levelsOf(*first), (std::map<std::string, bool>{{"00700", true}, {"00005", false}}));
    for (const SimTradingRecord& r : *first)
        if (r.hasBook) {
            // Records with a book carry five levels.
            EXPECT_EQ(r.levels, 5);
        }

    sim->advanceMarket(1);
    const auto push = readPricePush(*a);
    ASSERT_TRUE(push);
    EXPECT_EQ(levelsOf(*push), (std::map<std::string, bool>{{"00700", true}, {"00005", false}}));
    // Connection b subscribed to nothing, so its next packet is the keep-alive reply.
    expectNextIsKeepAlive(*b); // nothing for a connection that subscribed to nothing

    // A price byte of 0 drops 00005 entirely. Table 0 keeps 00700 but removes its book.
    const auto lowered = subscribe(*a, {{"00005", 0, 0}, {"00700", 1, 0}});
    ASSERT_TRUE(lowered);
    EXPECT_EQ(levelsOf(*lowered), (std::map<std::string, bool>{{"00700", false}}));
    sim->advanceMarket(1);
    const auto after = readPricePush(*a);
    ASSERT_TRUE(after);
    EXPECT_EQ(levelsOf(*after), (std::map<std::string, bool>{{"00700", false}}));

    const auto none = subscribe(*a, {{"00700", 0, 0}});
    ASSERT_TRUE(none);
    // Dropping the last code leaves an empty answer, and the tick after it pushes nothing.
    EXPECT_TRUE(none->empty());
    sim->advanceMarket(1);
    expectNextIsKeepAlive(*a);
    // The server's own count of the price records it pushed: two, then one; answers do not count.
    EXPECT_EQ(sim->trafficCounts().priceRecords, 3u);
}

TEST_F(SimMarket, PricesMoveOnValidTicksOnly) {
    start();
    const auto c = market();
    ASSERT_TRUE(c);
    const auto list = simDownloadStockList(*c);
    ASSERT_TRUE(list);
    const auto parsed = simParseStockList(list->plain);
    ASSERT_TRUE(parsed);

    // Low and high prices, both tables.
    const std::vector<std::string> codes = {"00020", "00003", "00700", "00388", "03033", "02800", "02840"};
    std::vector<Level> levels;
    for (const std::string& code : codes)
        levels.push_back({code, 1, 1});
    ASSERT_TRUE(subscribe(*c, levels));

    std::map<std::string, uint64_t> volumes;
    // Forty ticks, each of which must push all seven codes.
    for (int tick = 0; tick < 40; ++tick) {
        sim->advanceMarket(1);
        const auto push = readPricePush(*c);
        ASSERT_TRUE(push);
        ASSERT_EQ(push->size(), codes.size());
        for (const SimTradingRecord& r : *push) {
            SCOPED_TRACE(r.code);
            const SimListedStock* stock = parsed->find(r.code);
            ASSERT_TRUE(stock);
            const auto& table = parsed->spreads.at(stock->spreadKey);
            // When the current price is 0 the fallback price stands in as the last trade.
            const uint32_t last = r.current ? r.current : r.fallback;
            EXPECT_TRUE(simOnTick(table, last)) << last;
            EXPECT_TRUE(simOnTick(table, r.previousClose)) << r.previousClose;
            EXPECT_TRUE(simOnTick(table, r.high) && simOnTick(table, r.low)) << r.high << " " << r.low;
            EXPECT_LE(r.low, last);
            EXPECT_GE(r.high, last);
            uint32_t below = last, above = last;
            for (size_t k = 0; k < 5; ++k) {
                // A bid price of 0 is an empty level and is skipped. Asks are always present.
                if (r.bids[k].price != 0) {
                    EXPECT_TRUE(simOnTick(table, r.bids[k].price)) << r.bids[k].price;
                    // Bids fall strictly below the last trade and below each other. Asks rise
                    // strictly above it. Every quantity is a whole number of lots.
                    EXPECT_LT(r.bids[k].price, below);
                    below = r.bids[k].price;
                    EXPECT_EQ(r.bids[k].quantity % stock->lot, 0u);
                }
                EXPECT_TRUE(simOnTick(table, r.asks[k].price)) << r.asks[k].price;
                EXPECT_GT(r.asks[k].price, above);
                above = r.asks[k].price;
                EXPECT_GT(r.asks[k].quantity, 0u);
                EXPECT_EQ(r.asks[k].quantity % stock->lot, 0u);
            }
            // Volume grows on every tick and stays a multiple of the lot size.
            EXPECT_GT(r.volume, volumes[r.code]); // a tick of continuous trading always trades
            EXPECT_EQ(r.volume % stock->lot, 0u);
            volumes[r.code] = r.volume;
        }
    }
}

TEST_F(SimMarket, MarketStateIsPushedToStatusSubscribers) {
    start();
    const auto a = market();
    const auto b = market();
    ASSERT_TRUE(a && b);
    // A body of {1} subscribes this connection to market state. The answer is a single byte.
    a->send(3171, {1});
    const auto reply = a->read();
    ASSERT_TRUE(reply && reply->opened && reply->head.command == 3171);
    EXPECT_EQ(reply->body.size(), 1u);

    const auto expectState = [](SimTestClient& c, uint8_t state) {
        const auto p = c.read();
        ASSERT_TRUE(p && p->opened);
        EXPECT_EQ(p->head.command, 3005);
        // The packet layout is fixed apart from its final byte, which carries the state.
        EXPECT_EQ(p->body, (std::vector<uint8_t>{0, 2, 0, 0, 0, 1, state}));
    };
    // The current state comes at once, then every change.
    expectState(*a, sim->marketState());
    sim->pushMarketStateToMarket(sim::market::kStateLunch);
    expectState(*a, sim::market::kStateLunch);
    // Connection b never subscribed, so nothing is queued ahead of its keep-alive.
    expectNextIsKeepAlive(*b);
    // Ending the subscription ends the pushes.
    a->send(3171, {0});
    const auto ended = a->read();
    ASSERT_TRUE(ended && ended->opened && ended->head.command == 3171);
    sim->pushMarketStateToMarket(sim::market::kStateAfternoon);
    expectNextIsKeepAlive(*a);
    // The trade connection hears nothing of it.
    const uint32_t serial = trade->sendSec(1003);
    const auto p = trade->read();
    ASSERT_TRUE(p && p->opened);
    EXPECT_EQ(p->head.serial, serial);
}

TEST(SimMarketClock, TimetableFollowsTheHongKongTradingDay) {
    using namespace sim::market;
    // Monday 4 August 2025 and the Saturday after, Hong Kong time.
    const auto at = [](int day, int h, int m) {
        // Builds the epoch seconds for the given day and time at a fixed UTC+8 offset.
        return QDateTime(QDate(2025, 8, day), QTime(h, m), QTimeZone(8 * 3600)).toSecsSinceEpoch();
    };
    const struct {
        int day, h, m;
        uint8_t state;
    } cases[] = {
        {4, 0, 0, kStateClosed},
        {4, 8, 59, kStateClosed},
        {4, 9, 0, kStatePreOpening},
        {4, 9, 14, kStatePreOpening},
        {4, 9, 15, kStatePreOpeningNoCancel},
        {4, 9, 20, kStatePreOpeningMatching},
        {4, 9, 29, kStatePreOpeningMatching},
        {4, 9, 30, kStateMorning},
        {4, 11, 59, kStateMorning},
        {4, 12, 0, kStateLunch},
        {4, 13, 0, kStateAfternoon},
        {4, 15, 59, kStateAfternoon},
        {4, 16, 0, kStateClosingAuction},
        {4, 16, 9, kStateClosingAuction},
        {4, 16, 10, kStateClosed},
        {4, 23, 59, kStateClosed},
        {9, 10, 0, kStateClosed},
        {10, 14, 0, kStateClosed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.day << " " << c.h << ":" << c.m);
        EXPECT_EQ(timetableState(at(c.day, c.h, c.m)), c.state);
    }
}
