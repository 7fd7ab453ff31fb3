// A logged-in trade session against the in-process simulator: keep-alive, key update, the request
// checks, password changes, settings and the pushes between an account's sessions.
#include "core/SimPassword.h"
#include "core/SimServer.h"
#include "e2e/sim_client.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Each test starts a fresh in-process simulator holding the demo account and a second account,
// logs clients in through loggedIn, and reads their packets back one at a time in order. Because
// every check reads the next packet, expectNextIsKeepAlive shows that nothing unexpected was
// queued: its reply must carry the serial that was just sent. Replies are parsed by hand with
// util_byteios. readResult turns a missing, mismatched or short reply into values outside 0 and 1,
// so a wrong packet fails an assertion instead of passing.
constexpr const char* kDemo = "demo@kavo.example";
constexpr const char* kDemoPassword = "demo1234";

struct SimTrade : testing::Test {
    void SetUp() override {
        SimConfig config;
        // Registers a second account, which the tests log into as 80000002 with second-pw, so they
        // can check that pushes and logouts stay within one account.
        config.extraAccounts.append(*SimNewAccount::parse(QStringLiteral("80000002:second-pw:222")));
        sim = SimServer::startInProcess(config);
        // An ASSERT failure in SetUp stops the test before its body runs, so test bodies can
        // dereference sim without a check.
        ASSERT_TRUE(sim);
    }

    // A logged-in client; the test stops at once when the login fails.
    std::unique_ptr<SimTestClient> loggedIn(const std::string& login = kDemo,
                                            const std::string& password = kDemoPassword,
                                            const std::string& device = SimTestClient::kDevice) {
        auto c = std::make_unique<SimTestClient>(sim->port());
        const SimLoginReply r = c->login(login, password, device);
        EXPECT_EQ(r.result, 0) << login;
        // Uses EXPECT because an ASSERT cannot return a value from here; a failed or incomplete
        // login returns null, and callers ASSERT on that.
        return r.result == 0 && r.complete ? std::move(c) : nullptr;
    }

    // Sends a keep-alive and expects its reply as the very next packet: nothing else (a reply to an
    // earlier refused request, an unexpected push) came before it.
    static void expectNextIsKeepAlive(SimTestClient& c) {
        const uint32_t serial = c.sendSec(1003);
        const auto p = c.read();
        ASSERT_TRUE(p && p->opened);
        EXPECT_EQ(p->head.command, 1003);
        // A matching serial proves the packet answers this keep-alive and not an earlier request
        // with the same command.
        EXPECT_EQ(p->head.serial, serial);
    }

    // Builds a password-change body: the user ID, then the current and new secrets as 16-byte
    // digests, each preceded by the length 16.
    std::vector<uint8_t> passwordChange(uint64_t userId, const std::string& current,
                                        const std::string& next) {
        const kv_key a = simDigest(current), b = simDigest(next);
        return simBody([&](util_byteios& w) {
            w.write_u64(userId).write_u16(16).write(a.data(), 16).write_u16(16).write(b.data(), 16);
        });
    }

    std::unique_ptr<SimServer> sim;
};

// Parsed reply of a simple request. result stays 0xff when no matching reply arrived and becomes
// 0xfe when the body was too short, so neither can be mistaken for success (0) or refusal (1).
struct Result {
    uint8_t result = 0xff;
    uint64_t unused = 1;
    uint8_t error = 0;
};

Result readResult(const std::optional<SimPacketIn>& p, uint16_t command) {
    Result out;
    if (!p || !p->opened || p->head.command != command) return out;
    util_byteios r = p->reader();
    r.read_u8(out.result).read_u64(out.unused);
    if (out.result != 0 && (command == 1021 || command == 1022)) r.read_u8(out.error); // only these carry one
    // One ok check after all the reads catches a body too short for any of them.
    if (!r.ok) out.result = 0xfe;
    return out;
}

} // namespace

TEST_F(SimTrade, KeepAliveAnswersWithTheServerTime) {
    const auto c = loggedIn();
    ASSERT_TRUE(c);
    // The server time must fall between the clock read before sending and the clock read after
    // reading the reply, in whole seconds.
    const uint64_t before = uint64_t(QDateTime::currentSecsSinceEpoch());
    const uint32_t serial = c->sendSec(1003);
    const auto p = c->read();
    ASSERT_TRUE(p && p->opened);
    EXPECT_EQ(p->head.serial, serial);
    util_byteios r = p->reader();
    uint8_t result = 1;
    uint64_t time = 0;
    r.read_u8(result).read_u64(time);
    ASSERT_TRUE(r.ok);
    // The keep-alive reply is exactly a result byte and a 64-bit time, so any trailing bytes fail
    // the test.
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_EQ(result, 0);
    EXPECT_GE(time, before);
    EXPECT_LE(time, uint64_t(QDateTime::currentSecsSinceEpoch()));
}

TEST_F(SimTrade, KeyUpdateSwitchesKeysAndTheReplacedKeyStillWorks) {
    // Makes the simulator seal one reply after a key update under the key it replaced; the "late"
    // check below depends on this.
    sim->setOldKeyRepliesAfterKeyUpdate(1);
    const auto c = loggedIn();
    ASSERT_TRUE(c);
    const kv_key oldKey = c->keys.ses_key;

    c->sendSec(1004);
    const auto update = c->read();
    ASSERT_TRUE(update && update->opened);
    util_byteios r = update->reader();
    uint8_t result = 1;
    kv_key newKey{}, webKey{};
    // Key-update reply: a result byte, then the new session key and the new web session key, 16
    // bytes each.
    r.read_u8(result).read(newKey.data(), 16).read(webKey.data(), 16);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(result, 0);
    EXPECT_NE(newKey, oldKey);
    EXPECT_NE(webKey, newKey);
    // The client installs both keys itself; without this, later requests would still be sealed
    // with the old key.
    c->keys.set_ses_key(newKey.data());
    c->keys.set_web_ses_key(webKey.data());

    // The first reply after the update is still under the old key: only the fallback opens it.
    c->sendSec(1003);
    const auto late = c->read();
    ASSERT_TRUE(late && late->opened);
    std::vector<uint8_t> plain(late->wire.size());
    const kv_body_keys onlyNew{nullptr, newKey.data(), nullptr};
    const kv_body_keys onlyOld{nullptr, oldKey.data(), nullptr};
    // The client opened this reply, yet the new key alone fails (negative return) and only the old
    // key opens it, so the client's opening must have fallen back to the old key.
    EXPECT_LT(kv_open_reply(1003, onlyNew, late->wire.data(), uint32_t(late->wire.size()), plain.data(),
                            uint32_t(plain.size())),
              0);
    EXPECT_EQ(kv_open_reply(1003, onlyOld, late->wire.data(), uint32_t(late->wire.size()), plain.data(),
                            uint32_t(plain.size())),
              9);

    // Then the new key.
    c->sendSec(1003);
    const auto fresh = c->read();
    ASSERT_TRUE(fresh && fresh->opened);
    EXPECT_EQ(kv_open_reply(1003, onlyNew, fresh->wire.data(), uint32_t(fresh->wire.size()), plain.data(),
                            uint32_t(plain.size())),
              9);

    // A request the client sealed before it learnt the new key is still served.
    const kv_key_set current = c->keys;
    // Seals one keep-alive with the replaced key and restores the full key set right after, so
    // only this request differs; a reply with its serial shows the server still accepts the old
    // key.
    c->keys.ses_key = oldKey;
    const uint32_t serial = c->sendSec(1003);
    c->keys = current;
    const auto answered = c->read();
    ASSERT_TRUE(answered && answered->opened);
    EXPECT_EQ(answered->head.serial, serial);
}

TEST_F(SimTrade, RequestsFailingTheChecksAreNeverServed) {
    struct Case {
        const char* what;
        std::function<void(SimTestClient&)> send;
    };
    // Each case sends one request that the server must drop without replying. The counter cases
    // assume the next valid counter is c.sec + 1, the value the well-formed cases use.
    const Case cases[] = {
        {"counter skipped ahead",
         [](SimTestClient& c) { c.send(1003, simBody([&](util_byteios& w) { w.write_u32(c.sec + 2); })); }},
        {"counter replayed",
         [](SimTestClient& c) { c.send(1003, simBody([&](util_byteios& w) { w.write_u32(c.sec); })); }},
        {"no counter", [](SimTestClient& c) { c.send(1003, {}); }},
        {"user ID missing",
         [](SimTestClient& c) { c.send(1102, simBody([&](util_byteios& w) { w.write_u32(c.sec + 1); })); }},
        {"another user's ID",
         [](SimTestClient& c) {
             // A valid counter, then a settings-download body naming the next user ID instead of
             // the session's own.
             std::vector<uint8_t> body = simBody([&](util_byteios& w) { w.write_u32(c.sec + 1); });
             const std::vector<uint8_t> rest = simDownloadKeys(c.userId + 1);
             body.insert(body.end(), rest.begin(), rest.end());
             c.send(1102, body);
         }},
        {"under a key the session never had",
         [](SimTestClient& c) {
             const kv_key_set mine = c.keys;
             // Replaces both the current and the old key, so neither the key nor the fallback can
             // open the request; the real keys are restored before the next send.
             c.keys.ses_key.fill(0x42);
             c.keys.ses_key_old.fill(0x42);
             c.send(1003, simBody([&](util_byteios& w) { w.write_u32(c.sec + 1); }));
             c.keys = mine;
         }},
    };
    const auto c = loggedIn();
    ASSERT_TRUE(c);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        k.send(*c);
        expectNextIsKeepAlive(*c); // the counter the refused request tried is still free
    }
}

TEST_F(SimTrade, AReplayedSerialIsRefusedAndRepeatedViolationsEndTheConnection) {
    const auto c = loggedIn();
    ASSERT_TRUE(c);
    // A keep-alive captured on the wire and sent again, counter and all: the serial gives it away.
    const uint32_t serial = c->sendSec(1003);
    const auto first = c->read();
    ASSERT_TRUE(first && first->head.serial == serial);
    const std::vector<uint8_t> replay =
        kv_test_request(1003, simBody([&](util_byteios& w) { w.write_u32(c->sec + 1); }), serial, &c->keys);
    // Written straight to the socket so that the reused serial goes out unchanged.
    c->socket().write(reinterpret_cast<const char*>(replay.data()), qsizetype(replay.size()));
    c->socket().flush();
    expectNextIsKeepAlive(*c); // the replay was not answered and took nothing

    // A peer that keeps breaking the rules is cut off.
    for (int i = 0; i < 8 && c->connected(); ++i)
        c->sendSec(2999); // not served
    EXPECT_TRUE(c->waitForDisconnect());
}

TEST_F(SimTrade, ACommandNotServedStillUsesUpItsCounter) {
    const auto c = loggedIn();
    ASSERT_TRUE(c);
    c->sendSec(2999); // no reply, but a client has counted it
    expectNextIsKeepAlive(*c);
}

TEST_F(SimTrade, LoginPasswordChangeChecksTheCurrentOneAndTellsTheOtherSessions) {
    const auto a = loggedIn();
    const auto b = loggedIn();
    ASSERT_TRUE(a && b);

    // Three steps in order: a wrong current password (error 7), a new password equal to the
    // current one (error 8), then a valid change. Only the valid change may push to b.
    a->sendSec(1021, passwordChange(a->userId, "not-it", "n3w-pass"));
    const Result wrong = readResult(a->read(), 1021);
    EXPECT_EQ(wrong.result, 1);
    EXPECT_EQ(wrong.error, 7);

    a->sendSec(1021, passwordChange(a->userId, kDemoPassword, kDemoPassword));
    EXPECT_EQ(readResult(a->read(), 1021).error, 8);

    a->sendSec(1021, passwordChange(a->userId, kDemoPassword, "n3w-pass"));
    const Result ok = readResult(a->read(), 1021);
    EXPECT_EQ(ok.result, 0);
    // On success, the 64-bit field after the result reads 0.
    EXPECT_EQ(ok.unused, 0u);

    // b is read before a's keep-alive check, so this push must be the first packet b receives
    // after the change.
    const auto push = simParsePush(b->read());
    ASSERT_TRUE(push);
    EXPECT_EQ(push->category, 0);
    EXPECT_EQ(push->kind, 4);
    expectNextIsKeepAlive(*a); // the session that changed it is not told

    SimTestClient stale(sim->port());
    // A new login with the old password now fails with result 255 while the new password succeeds,
    // so the stored login digest was replaced.
    EXPECT_EQ(stale.login(kDemo, kDemoPassword).result, 255);
    EXPECT_TRUE(loggedIn(kDemo, "n3w-pass"));
}

TEST_F(SimTrade, TradingPasswordChangeIsAuthorisedByTheLoginPassword) {
    const auto a = loggedIn();
    const auto b = loggedIn();
    ASSERT_TRUE(a && b);

    // The current field is checked against the login password, so any other value is refused with
    // error 7.
    a->sendSec(1022, passwordChange(a->userId, "123456", "654321")); // the old trading password is not it
    const Result wrong = readResult(a->read(), 1022);
    EXPECT_EQ(wrong.result, 1);
    EXPECT_EQ(wrong.error, 7);

    a->sendSec(1022, passwordChange(a->userId, kDemoPassword, "654321"));
    EXPECT_EQ(readResult(a->read(), 1022).result, 0);
    const auto push = simParsePush(b->read());
    ASSERT_TRUE(push);
    EXPECT_EQ(push->category, 0);
    EXPECT_EQ(push->kind, 5);
    EXPECT_EQ(push->nested.size(), 1u);

    // The stored account shows the trading hash now verifies against the new password's digest,
    // while the login digest is still the old password's.
    const std::optional<SimAccount> account = sim->findAccount(QString::fromLatin1(kDemo));
    ASSERT_TRUE(account);
    EXPECT_TRUE(simVerifyDigest(account->tradingHash, simDigest("654321")));
    EXPECT_EQ(account->loginDigest, simDigest(kDemoPassword));
}

TEST_F(SimTrade, SettingsUploadReachesTheOtherSessionAndDownloads) {
    const auto a = loggedIn();
    const auto b = loggedIn(); // same device: both stay
    ASSERT_TRUE(a && b);
    // Uploads (key, value) pairs as command 1101: the user ID, the pair count, then for each pair
    // the key, a value length of 4 and the 32-bit value. Returns a's reply.
    const auto upload = [&](std::vector<std::pair<uint16_t, uint32_t>> pairs) {
        a->sendSec(1101, simBody([&](util_byteios& w) {
                       w.write_u64(a->userId).write_u16(uint16_t(pairs.size()));
                       for (const auto& [key, value] : pairs)
                           w.write_u16(key).write_u16(4).write_u32(value);
                   }));
        return readResult(a->read(), 1101);
    };
    const std::vector<std::pair<uint16_t, uint32_t>> first = {{2002, 0}, {2171, 300}, {2172, 400}};
    EXPECT_EQ(upload(first).result, 0);

    // The first upload sets every key, so b receives the whole set as command 1103.
    const auto pushed = b->read();
    ASSERT_TRUE(pushed && pushed->opened);
    EXPECT_EQ(pushed->head.command, 1103);
    util_byteios r = pushed->reader();
    EXPECT_EQ(simReadSettings(r), first);

    // Only what changed is pushed; an upload that changes nothing pushes nothing.
    EXPECT_EQ(upload({{2002, 0}, {2172, 401}}).result, 0);
    const auto second = b->read();
    ASSERT_TRUE(second && second->opened);
    util_byteios r2 = second->reader();
    EXPECT_EQ(simReadSettings(r2), (std::vector<std::pair<uint16_t, uint32_t>>{{2172, 401}}));
    // 2171 keeps its earlier value, so nothing is pushed; the two keep-alive checks confirm this
    // for both sessions.
    EXPECT_EQ(upload({{2171, 300}}).result, 0);
    expectNextIsKeepAlive(*b);
    expectNextIsKeepAlive(*a);

    // Download reply: a result byte, then the merged settings, with 2172 holding the later value.
    b->sendSec(1102, simDownloadKeys(b->userId));
    const auto list = b->read();
    ASSERT_TRUE(list && list->opened);
    util_byteios r3 = list->reader();
    uint8_t result = 1;
    r3.read_u8(result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(simReadSettings(r3),
              (std::vector<std::pair<uint16_t, uint32_t>>{{2002, 0}, {2171, 300}, {2172, 401}}));
}

TEST_F(SimTrade, LoginFromAnotherDeviceLogsTheOlderSessionOut) {
    // Two accounts share one device, so the later check on other shows that logout is per account,
    // not per device.
    const auto first = loggedIn(kDemo, kDemoPassword, "device-one");
    const auto other = loggedIn("80000002", "second-pw", "device-one"); // another account is not touched
    ASSERT_TRUE(first && other);
    // Logs the demo account in as 80000001 from a second device; the first demo session then gets
    // a category 0, kind 0 push and is closed, leaving one session.
    const auto second = loggedIn("80000001", kDemoPassword, "device-two");
    ASSERT_TRUE(second);

    const auto push = simParsePush(first->read());
    ASSERT_TRUE(push);
    EXPECT_EQ(push->category, 0);
    EXPECT_EQ(push->kind, 0);
    EXPECT_TRUE(first->waitForDisconnect());
    EXPECT_EQ(sim->sessionCount(QStringLiteral("80000001")), 1);
    expectNextIsKeepAlive(*second);
    expectNextIsKeepAlive(*other);
}

TEST_F(SimTrade, ControlPushesReachTheirSessions) {
    const auto demo = loggedIn();
    const auto other = loggedIn("80000002", "second-pw");
    ASSERT_TRUE(demo && other);

    // The market-state push goes to every logged-in session and carries the state as its single
    // nested byte.
    sim->pushMarketState(3);
    for (SimTestClient* c : {demo.get(), other.get()}) {
        const auto push = simParsePush(c->read());
        ASSERT_TRUE(push);
        EXPECT_EQ(push->category, 0);
        EXPECT_EQ(push->kind, 2);
        EXPECT_EQ(push->nested, std::vector<uint8_t>{3});
    }

    // The user-state push reaches only the named account's session and is also stored on the
    // account; demo's keep-alive shows that demo received nothing.
    sim->pushUserState(2, QStringLiteral("80000002"));
    const auto state = simParsePush(other->read());
    ASSERT_TRUE(state);
    EXPECT_EQ(state->kind, 6);
    EXPECT_EQ(state->nested, std::vector<uint8_t>{2});
    expectNextIsKeepAlive(*demo);
    EXPECT_EQ(sim->findAccount(QStringLiteral("80000002"))->userState, 2);

    // Tips: a new one is counted and pushed; marking it read pushes the new counts.
    const std::optional<uint32_t> tip =
        sim->addTip(QString::fromLatin1(kDemo), 3, QStringLiteral("Dividend"));
    ASSERT_TRUE(tip);
    const auto counts = simParsePush(demo->read());
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->category, 1);
    EXPECT_EQ(counts->kind, 0);
    EXPECT_EQ(counts->nested, (std::vector<uint8_t>{0, 1, 0, 3, 0, 1}));

    // Tip-list reply: a result byte, a 64-bit field, then the tip count, here only the tip just
    // added.
    demo->sendSec(1151);
    const auto list = demo->read();
    ASSERT_TRUE(list && list->opened);
    util_byteios r = list->reader();
    uint8_t result = 1;
    uint64_t unused = 1;
    uint32_t count = 0;
    r.read_u8(result).read_u64(unused).read_u32(count);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(count, 1u);

    // Marks a tip read with command 1152 (the tip ID, then flag 1) and returns the reply's result.
    const auto mark = [&](uint32_t id) {
        demo->sendSec(1152, simBody([&](util_byteios& w) { w.write_u32(id).write_u8(1); }));
        return readResult(demo->read(), 1152).result;
    };
    // An unknown ID is refused and pushes nothing; otherwise the next call would read that push
    // instead of its own reply.
    EXPECT_EQ(mark(*tip + 100), 1);
    EXPECT_EQ(mark(*tip), 0);
    // Marking the real tip pushes the updated counts.
    const auto after = simParsePush(demo->read());
    ASSERT_TRUE(after);
    EXPECT_EQ(after->nested, (std::vector<uint8_t>{0, 0}));
}
