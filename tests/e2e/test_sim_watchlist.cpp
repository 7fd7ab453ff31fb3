// The account's watchlist on the in-process simulator: the demo's starting list, uploads and the
// pushes to the account's other sessions, refusals, and the list kept across a restart.
#include "core/SimServer.h"
#include "e2e/sim_client.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each test starts the simulator on a database file in a temporary directory, with 250 extra
// listed instruments and the second account, and uses helpers that send one request and parse the
// matching reply. download, uploadBody and pushed return structs that show failure when the packet
// is not the expected reply: complete stays false or result stays 0xff, and a malformed upload
// reply becomes 0xfe. Restarting reuses the same database file, which the persistence test depends
// on.
constexpr const char* kDemo = "demo@kavo.example";
constexpr const char* kDemoPassword = "demo1234";

using Codes = std::vector<std::string>;

// The demo account's starting watchlist, in download order; the refusal tests also use it to show
// that a list is unchanged.
const Codes kDemoList = {"00700", "00005", "00941", "01299", "02800", "00388", "03690", "09988"};

struct WatchList {
    bool complete = false; // read to its end with nothing left over
    uint8_t result = 0xff;
    Codes codes;
    std::vector<std::string> names;
};

struct Answer {
    uint8_t result = 0xff;
    uint16_t error = 0;
};

struct Pushed {
    bool complete = false;
    uint8_t action = 0xff;
    Codes codes;
    std::vector<std::string> names;
};

// Reads a 32-bit count, then that many code and name strings. An entry is appended even when its
// read ran short, so callers must check r.ok and leftover bytes before trusting the lists.
void readEntries(util_byteios& r, Codes& codes, std::vector<std::string>& names) {
    uint32_t count = 0;
    r.read_u32(count);
    for (uint32_t i = 0; i < count && r.ok; ++i) {
        std::string code, name;
        r.read_str8(code).read_str8(name);
        codes.push_back(code);
        names.push_back(name);
    }
}

struct SimWatchList : testing::Test {
    void SetUp() override {
        // dir is declared before sim, so the server is destroyed before the temporary directory
        // and its database are removed.
        ASSERT_TRUE(dir.isValid());
        start();
    }

    void start() {
        SimConfig config;
        config.pushIntervalMs = 0;
        config.instruments = 250; // listed codes "10000" up, enough to reach the cap
        // The database is a file in dir rather than in memory, so the restart test can start a
        // second server on the same data.
        config.databaseFile = dir.filePath(QStringLiteral("watch.db"));
        config.extraAccounts.append(*SimNewAccount::parse(QStringLiteral("80000002:second-pw:222")));
        sim = SimServer::startInProcess(config);
        ASSERT_TRUE(sim);
    }

    std::unique_ptr<SimTestClient> loggedIn(const std::string& login = kDemo,
                                            const std::string& password = kDemoPassword) {
        auto c = std::make_unique<SimTestClient>(sim->port());
        const SimLoginReply r = c->login(login, password);
        EXPECT_EQ(r.result, 0) << login;
        return r.result == 0 && r.complete ? std::move(c) : nullptr;
    }

    // The next packet must be the reply to a fresh keep-alive: nothing was pushed before it.
    static void expectNothingPending(SimTestClient& c) {
        const uint32_t serial = c.sendSec(1003);
        const auto p = c.read();
        ASSERT_TRUE(p && p->opened);
        EXPECT_EQ(p->head.command, 1003);
        EXPECT_EQ(p->head.serial, serial);
    }

    static WatchList download(SimTestClient& c) {
        WatchList out;
        // Download request 4301 carries only the user ID; the reply must match both command and
        // serial before it is parsed.
        const uint32_t serial = c.sendSec(4301, simBody([&](util_byteios& w) { w.write_u64(c.userId); }));
        const auto p = c.read();
        if (!p || !p->opened || p->head.command != 4301 || p->head.serial != serial) return out;
        util_byteios r = p->reader();
        uint64_t ignored = 0;
        uint32_t unused = 0;
        // Reply layout: a result byte, a 64-bit field and a 32-bit field that are skipped, then
        // the entries.
        r.read_u8(out.result).read_u64(ignored).read_u32(unused);
        readEntries(r, out.codes, out.names);
        out.complete = r.ok && r.remaining() == 0;
        return out;
    }

    static Answer uploadBody(SimTestClient& c, const std::vector<uint8_t>& afterUser) {
        // The user ID is always written correctly; everything after it comes from the caller, so
        // refusal cases can send bodies that request would never build.
        std::vector<uint8_t> body = simBody([&](util_byteios& w) { w.write_u64(c.userId); });
        body.insert(body.end(), afterUser.begin(), afterUser.end());
        const uint32_t serial = c.sendSec(4302, body);
        Answer out;
        const auto p = c.read();
        if (!p || !p->opened || p->head.command != 4302 || p->head.serial != serial) return out;
        util_byteios r = p->reader();
        uint64_t ignored = 0;
        r.read_u8(out.result).read_u64(ignored);
        // An error code follows the result only on refusal; any missing or extra byte sets the
        // result to 0xfe.
        if (out.result != 0) r.read_u16(out.error);
        if (!r.ok || r.remaining() != 0) out.result = 0xfe;
        return out;
    }

    // Upload body after the user ID: the action byte, the code count, then each code. In these
    // tests action 0 adds, 1 removes and 2 replaces the whole list.
    static std::vector<uint8_t> request(uint8_t action, const Codes& codes) {
        return simBody([&](util_byteios& w) {
            w.write_u8(action).write_u32(uint32_t(codes.size()));
            for (const std::string& code : codes)
                w.write_str8(code);
        });
    }

    static Answer upload(SimTestClient& c, uint8_t action, const Codes& codes) {
        return uploadBody(c, request(action, codes));
    }

    // Reads a watchlist push (4303): a skipped 64-bit field, the action, then codes with their
    // names. There is no serial check, because a push answers no request.
    static Pushed pushed(SimTestClient& c) {
        Pushed out;
        const auto p = c.read();
        if (!p || !p->opened || p->head.command != 4303) return out;
        util_byteios r = p->reader();
        uint64_t ignored = 0;
        r.read_u64(ignored).read_u8(out.action);
        readEntries(r, out.codes, out.names);
        out.complete = r.ok && r.remaining() == 0;
        return out;
    }

    QTemporaryDir dir;
    std::unique_ptr<SimServer> sim;
};

} // namespace

TEST_F(SimWatchList, DemoStartsWithItsListInOrderWithTraditionalNames) {
    const auto c = loggedIn();
    ASSERT_TRUE(c);
    const WatchList list = download(*c);
    ASSERT_TRUE(list.complete);
    EXPECT_EQ(list.result, 0);
    EXPECT_EQ(list.codes, kDemoList);
    ASSERT_EQ(list.names.size(), kDemoList.size());
    EXPECT_EQ(list.names[0], "騰訊控股");
    EXPECT_EQ(list.names[1], "滙豐控股");
    for (const std::string& name : list.names)
        EXPECT_FALSE(name.empty());

    // Another account has a list of its own, empty.
    const auto other = loggedIn("80000002", "second-pw");
    ASSERT_TRUE(other);
    const WatchList empty = download(*other);
    ASSERT_TRUE(empty.complete);
    EXPECT_EQ(empty.result, 0);
    EXPECT_TRUE(empty.codes.empty());
}

TEST_F(SimWatchList, ChangesArePushedToTheAccountsOtherSessionsOnly) {
    const auto a = loggedIn();
    const auto b = loggedIn();
    const auto other = loggedIn("80000002", "second-pw");
    ASSERT_TRUE(a && b && other);

    // Only the code that is new is applied and pushed, once, with its name.
    EXPECT_EQ(upload(*a, 0, {"00700", "00001", "00001"}).result, 0);
    // b is the same account's second session; a and other are checked at the end to show they
    // received nothing.
    Pushed p = pushed(*b);
    ASSERT_TRUE(p.complete);
    EXPECT_EQ(p.action, 0);
    EXPECT_EQ(p.codes, Codes{"00001"});
    EXPECT_EQ(p.names, std::vector<std::string>{"長和"});

    // Nothing new: answered, nothing pushed.
    EXPECT_EQ(upload(*a, 0, {"00005"}).result, 0);
    // Adding a code that is already listed and removing one that is absent both succeed without a
    // push.
    EXPECT_EQ(upload(*a, 1, {"00002"}).result, 0);
    expectNothingPending(*b);

    // Removing names only the codes that were there.
    EXPECT_EQ(upload(*a, 1, {"00002", "00941", "00005"}).result, 0);
    p = pushed(*b);
    ASSERT_TRUE(p.complete);
    EXPECT_EQ(p.action, 1);
    // Only the codes actually removed are pushed, in request order; 00002 was never on the list.
    EXPECT_EQ(p.codes, (Codes{"00941", "00005"}));

    expectNothingPending(*a);
    expectNothingPending(*other);
    // Removal keeps the remaining codes in order, and the added 00001 stays at the end.
    EXPECT_EQ(download(*b).codes, (Codes{"00700", "01299", "02800", "00388", "03690", "09988", "00001"}));
}

TEST_F(SimWatchList, WholeListReplacesInOrderAndPushesTheResult) {
    const auto a = loggedIn();
    const auto b = loggedIn();
    ASSERT_TRUE(a && b);

    const Codes order = {"02800", "00005", "00700"};
    // The duplicate 02800 keeps its first position, so both the stored list and the pushed list
    // equal order.
    EXPECT_EQ(upload(*a, 2, {"02800", "00005", "02800", "00700"}).result, 0);
    Pushed p = pushed(*b);
    ASSERT_TRUE(p.complete);
    EXPECT_EQ(p.action, 2);
    EXPECT_EQ(p.codes, order);
    EXPECT_EQ(download(*a).codes, order);

    // The same list again changes nothing.
    EXPECT_EQ(upload(*a, 2, order).result, 0);
    expectNothingPending(*b);

    // A new code added afterwards goes at the end.
    EXPECT_EQ(upload(*a, 0, {"00388"}).result, 0);
    EXPECT_EQ(pushed(*b).codes, Codes{"00388"});
    EXPECT_EQ(download(*b).codes, (Codes{"02800", "00005", "00700", "00388"}));

    // An empty whole list is accepted and pushed as action 2 with no codes.
    EXPECT_EQ(upload(*a, 2, {}).result, 0);
    p = pushed(*b);
    ASSERT_TRUE(p.complete);
    EXPECT_EQ(p.action, 2);
    EXPECT_TRUE(p.codes.empty());
    const WatchList emptied = download(*a);
    ASSERT_TRUE(emptied.complete);
    EXPECT_TRUE(emptied.codes.empty());
}

TEST_F(SimWatchList, RefusalsCarryAnErrorAndChangeNothing) {
    const auto a = loggedIn();
    const auto b = loggedIn();
    ASSERT_TRUE(a && b);

    Codes full;
    // Codes 10000 to 10199 are all listed, because the fixture lists 250 codes from 10000, and
    // together they fill the list exactly.
    for (int i = 0; i < 200; ++i)
        full.push_back(std::to_string(10000 + i));

    // A truncated request: two codes announced, one sent.
    std::vector<uint8_t> truncated = request(0, {"00001", "00002"});
    truncated.resize(truncated.size() - 6);

    // In these cases error 112 comes from an unlisted code, and 114 from malformed requests and
    // from a list over 200 entries.
    const struct {
        const char* what;
        std::vector<uint8_t> body;
        uint16_t error;
    } cases[] = {
        {"unlisted code among listed ones", request(0, {"00001", "99999"}), 112},
        {"unlisted code in a whole list", request(2, {"00700", "ABCDE"}), 112},
        {"unknown action", request(3, {"00001"}), 114},
        {"truncated", truncated, 114},
        {"no action", {}, 114},
        {"beyond 200 entries",
         request(2,
                 [&] {
                     // 201 codes with the extra one also listed, so only the count can cause the
                     // refusal.
                     Codes more = full;
                     more.push_back("10200");
                     return more;
                 }()),
         114},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        const Answer answer = uploadBody(*a, t.body);
        EXPECT_EQ(answer.result, 1);
        EXPECT_EQ(answer.error, t.error);
        // After each refusal b has nothing pending and a's list is still the demo list.
        expectNothingPending(*b);
        EXPECT_EQ(download(*a).codes, kDemoList);
    }

    // Exactly 200 fit; one more added is refused and the list stays as it was.
    EXPECT_EQ(upload(*a, 2, full).result, 0);
    ASSERT_EQ(pushed(*b).codes.size(), 200u);
    const Answer over = upload(*a, 0, {"10200"});
    EXPECT_EQ(over.result, 1);
    EXPECT_EQ(over.error, 114);
    expectNothingPending(*b);
    EXPECT_EQ(download(*a).codes, full);
    // Adding one already there is still fine at the cap.
    EXPECT_EQ(upload(*a, 0, {"10000"}).result, 0);
}

TEST_F(SimWatchList, ListSurvivesARestartAndAnEmptiedOneIsNotRefilled) {
    {
        // The clients live in inner scopes, so they disconnect before the server is reset.
        const auto c = loggedIn();
        ASSERT_TRUE(c);
        ASSERT_EQ(upload(*c, 2, {"09988", "00700"}).result, 0);
        ASSERT_EQ(upload(*c, 0, {"00001"}).result, 0);
    }
    // Destroying the server and starting another on the same database file acts as a restart.
    sim.reset();
    start();
    {
        const auto c = loggedIn();
        ASSERT_TRUE(c);
        EXPECT_EQ(download(*c).codes, (Codes{"09988", "00700", "00001"}));
        // Removing every code leaves an empty list; the next restart must keep it empty instead of
        // restoring the demo list.
        ASSERT_EQ(upload(*c, 1, {"09988", "00700", "00001"}).result, 0);
    }
    sim.reset();
    start();
    const auto c = loggedIn();
    ASSERT_TRUE(c);
    const WatchList list = download(*c);
    ASSERT_TRUE(list.complete);
    EXPECT_TRUE(list.codes.empty());
}
