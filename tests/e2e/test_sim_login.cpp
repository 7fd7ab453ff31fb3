// Trade login against the in-process simulator: the success reply field by field, the error table,
// every refusal, the redirect, and a restart on the same database.
#include "core/SimServer.h"
#include "e2e/sim_client.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <map>

namespace {

// The three texts one error code carries, in the order each table entry stores them.
struct ErrorText {
    std::string zh, hk, en;
};

// The table as the client unpacks it: version and code → texts.
bool unpackTable(const SimLoginReply& r, uint32_t& version, std::map<uint16_t, ErrorText>& out) {
    // The output buffer is sized from the plain length the reply announces, so the blob must
    // inflate to exactly that many bytes.
    std::vector<uint8_t> plain(r.tablePlain);
    // zlib reads this as the buffer's capacity and overwrites it with the number of bytes it
    // actually produced.
    uLongf size = uLongf(plain.size());
    // Any zlib error fails the unpack, and so does a blob that inflates to fewer bytes than
    // announced. For example, an announced 500 that inflates to 480 returns false.
    if (uncompress(plain.data(), &size, r.table.data(), uLong(r.table.size())) != Z_OK ||
        size != plain.size())
        return false;
    // The plain layout is a u32 version and a u16 entry count, then each entry as a u16 code and
    // three length-prefixed strings. The loop stops as soon as the reader's ok flag drops.
    util_byteios rd(plain.data(), uint32_t(plain.size()));
    uint16_t count = 0;
    rd.read_u32(version).read_u16(count);
    for (uint16_t i = 0; i < count && rd.ok; ++i) {
        uint16_t code = 0;
        ErrorText t;
        rd.read_u16(code).read_str8(t.zh).read_str8(t.hk).read_str8(t.en);
        // Only entries that were read whole are kept. A repeated code overwrites the earlier one
        // and leaves the map smaller than the count.
        if (rd.ok) out[code] = t;
    }
    // The unpack succeeds only if every byte was consumed and the count named that many distinct
    // codes. Two entries sharing a code therefore fail the check.
    return rd.ok && rd.remaining() == 0 && out.size() == count;
}

// Uses EXPECT rather than ASSERT because gtest's fatal assertions only compile in functions
// returning void. Callers ASSERT on the returned pointer themselves.
std::unique_ptr<SimServer> startSim(const SimConfig& config = {}) {
    auto sim = SimServer::startInProcess(config);
    EXPECT_TRUE(sim);
    return sim;
}

} // namespace

// An e-mail login without a known table version must get every session field, a fresh error table,
// and keys the session keeps using.
TEST(SimLogin, SuccessCarriesEveryFieldAndTheErrorTable) {
    SimConfig config;
    // A distinctive version, so the version unpacked from the blob can be matched against the
    // configuration.
    config.errorTableVersion = 4;
    const auto sim = startSim(config);
    ASSERT_TRUE(sim);
    // The account's stored record, looked up by its number, gives the user ID the reply must
    // carry.
    const std::optional<SimAccount> demo = sim->findAccount(QStringLiteral("80000001"));
    ASSERT_TRUE(demo);

    SimTestClient client(sim->port());
    // Taken before the login, so the reply's server time must fall between this and the time read
    // after it, at one-second resolution.
    const uint64_t before = uint64_t(QDateTime::currentSecsSinceEpoch());
    const SimLoginReply r = client.login("demo@kavo.example", "demo1234");
    ASSERT_TRUE(r.received);
    ASSERT_EQ(r.result, 0);
    ASSERT_TRUE(r.complete);

    EXPECT_EQ(r.userId, demo->userId);
    EXPECT_EQ(r.serviceType, 1u);
    EXPECT_EQ(r.identifier, "80000001");
    EXPECT_EQ(r.userState, 2); // an open account
    EXPECT_EQ(r.hasTradePassword, 1);
    EXPECT_EQ(r.name, "Demo Investor");
    // Both keys must be set and must differ from each other.
    EXPECT_NE(r.sessionKey, kv_key{});
    EXPECT_NE(r.webSessionKey, kv_key{});
    EXPECT_NE(r.sessionKey, r.webSessionKey);
    EXPECT_EQ(r.webLinkPrefix, config.webLinkPrefix.toStdString());
    EXPECT_EQ(r.keyUpdateInterval, 300);
    EXPECT_EQ(r.keepAliveInterval, 60);
    EXPECT_GE(r.serverTime, before);
    EXPECT_LE(r.serverTime, uint64_t(QDateTime::currentSecsSinceEpoch()));
    EXPECT_EQ(r.upgradeFlag, 0);
    // Every address listed points back at this same listener. The loop passes trivially if none
    // are sent.
    for (const auto& a : r.addresses) {
        EXPECT_EQ(a.host, "127.0.0.1");
        EXPECT_EQ(a.port, sim->port());
    }

    // The announced compressed length must match the bytes actually received.
    ASSERT_GT(r.tableCompressed, 0u);
    EXPECT_EQ(r.table.size(), r.tableCompressed);
    uint32_t version = 0;
    std::map<uint16_t, ErrorText> table;
    ASSERT_TRUE(unpackTable(r, version, table));
    EXPECT_EQ(version, 4u);
    EXPECT_GE(table.size(), 12u);
    for (const uint16_t code : {uint16_t(1), uint16_t(7), uint16_t(12), uint16_t(102)}) {
        ASSERT_TRUE(table.count(code)) << code;
        const ErrorText& t = table[code];
        EXPECT_FALSE(t.zh.empty() || t.hk.empty() || t.en.empty()) << code;
    }
    EXPECT_EQ(table[1].zh, "帐号或密码错误");
    EXPECT_EQ(table[1].hk, "帳號或密碼錯誤");
    EXPECT_EQ(table[1].en, "Incorrect account or password");

    // The keys and counter in the reply are the ones the session goes on with.
    const uint32_t serial = client.sendSec(1003);
    const auto alive = client.read();
    ASSERT_TRUE(alive && alive->opened);
    EXPECT_EQ(alive->head.serial, serial);
    EXPECT_EQ(alive->head.command, 1003);
}

TEST(SimLogin, AccountNumberLogsInAndAKnownTableIsNotSentAgain) {
    SimConfig config;
    config.errorTableVersion = 9;
    config.upgradeFlag = 1; // a newer client exists: still a login
    const auto sim = startSim(config);
    ASSERT_TRUE(sim);
    SimTestClient client(sim->port());
    // The client reports version 9, the same as the server's table, so all three table fields must
    // come back empty.
    const SimLoginReply r = client.login("80000001", "demo1234", SimTestClient::kDevice, 9);
    ASSERT_EQ(r.result, 0);
    ASSERT_TRUE(r.complete);
    EXPECT_EQ(r.upgradeFlag, 1);
    EXPECT_EQ(r.tableCompressed, 0u);
    EXPECT_EQ(r.tablePlain, 0u);
    EXPECT_TRUE(r.table.empty());

    // E-mail logins ignore case.
    SimTestClient other(sim->port());
    EXPECT_EQ(other.login("DEMO@Kavo.Example", "demo1234").result, 0);
    // Both logins are counted under the account's lower-case e-mail.
    EXPECT_EQ(sim->sessionCount(QStringLiteral("demo@kavo.example")), 2);
}

TEST(SimLogin, RefusalsAnswerInClearWithTheirResult) {
    struct Case {
        const char* what;
        std::function<void(SimServer&)> setUp;
        std::string login, password;
        uint8_t result;
    };
    // Both credential failures answer 255, busy answers 2 and an upgrade requirement answers 3.
    const Case cases[] = {
        {"wrong password", {}, "demo@kavo.example", "demo12345", 255},
        {"unknown account", {}, "nobody@kavo.example", "demo1234", 255},
        {"busy", [](SimServer& s) { s.setBusy(true); }, "demo@kavo.example", "demo1234", 2},
        {"upgrade required", [](SimServer& s) { s.setUpgradeRequired(true); }, "80000001", "demo1234", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh simulator for each case keeps the busy and upgrade flags from leaking into the
        // next case.
        const auto sim = startSim();
        ASSERT_TRUE(sim);
        // The two credential cases have no set-up and leave the std::function empty.
        if (c.setUp) c.setUp(*sim);
        SimTestClient client(sim->port());
        const SimLoginReply r = client.login(c.login, c.password);
        ASSERT_TRUE(r.received);
        EXPECT_EQ(r.result, c.result);
        // Even a refusal must parse completely.
        EXPECT_TRUE(r.complete);
        if (c.result == 255) {
            EXPECT_EQ(r.message, "帐号或密码错误"); // never tells which of the two was wrong
        }
        if (c.result == 2) {
            EXPECT_GT(r.busyValue, 0);
        }
        // No refusal may leave a session behind.
        EXPECT_EQ(sim->sessionCount(), 0);
    }
}

TEST(SimLogin, RedirectSendsTheClientToAnotherListener) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SimConfig config;
    // Both listeners share one database file, so the account the front redirects is also known to
    // the target.
    config.databaseFile = dir.filePath(QStringLiteral("broker.db"));
    const auto target = startSim(config);
    ASSERT_TRUE(target);
    // The redirect is set only after the target has started, so the target itself does not
    // redirect.
    config.redirectHost = QStringLiteral("127.0.0.1");
    config.redirectPort = target->port();
    const auto front = startSim(config);
    ASSERT_TRUE(front);

    SimTestClient first(front->port());
    const SimLoginReply r = first.login("demo@kavo.example", "demo1234");
    // A result of 1 carries the redirect, and the front keeps no session for it.
    ASSERT_EQ(r.result, 1);
    ASSERT_TRUE(r.complete);
    EXPECT_EQ(r.redirectHost, "127.0.0.1");
    EXPECT_EQ(r.redirectPort, target->port());
    EXPECT_EQ(front->sessionCount(), 0);

    SimTestClient second(r.redirectPort);
    EXPECT_EQ(second.login("demo@kavo.example", "demo1234").result, 0);
    // The e-mail login on the target is counted under the account number.
    EXPECT_EQ(target->sessionCount(QStringLiteral("80000001")), 1);
}

TEST(SimLogin, RestartOnTheSameDatabaseKeepsAccountsAndSettings) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SimConfig config;
    config.databaseFile = dir.filePath(QStringLiteral("broker.db"));
    // The login below uses "first:pw", so the text between the e-mail and the last field, colon
    // included, is the password. The parse result is dereferenced without a check.
    config.extraAccounts.append(*SimNewAccount::parse(QStringLiteral("carol@kavo.example:first:pw:222")));
    uint64_t userId = 0;
    {
        // The first simulator lives in this block, so it is gone before the second one opens the
        // same database file.
        const auto sim = startSim(config);
        ASSERT_TRUE(sim);
        SimTestClient client(sim->port());
        const SimLoginReply r = client.login("carol@kavo.example", "first:pw");
        ASSERT_EQ(r.result, 0);
        userId = r.userId;
        // The body is the user ID, a u16 entry count of 2, then each entry as a u16 key, a u16
        // length of 4 and a u32 value.
        client.sendSec(1101, simBody([&](util_byteios& w) {
                           w.write_u64(userId).write_u16(2);
                           w.write_u16(2122).write_u16(4).write_u32(15);
                           w.write_u16(2171).write_u16(4).write_u32(500);
                       }));
        const auto uploaded = client.read();
        ASSERT_TRUE(uploaded && uploaded->opened);
        // A leading 0 in the reply is success.
        EXPECT_EQ(uploaded->body[0], 0);
        client.sendSec(
            1021, simBody([&](util_byteios& w) {
                const kv_key old = simDigest("first:pw"), next = simDigest("second");
                // The old and new password digests follow the user ID, each prefixed by its length
                // of 16.
                w.write_u64(userId).write_u16(16).write(old.data(), 16).write_u16(16).write(next.data(), 16);
            }));
        const auto changed = client.read();
        ASSERT_TRUE(changed && changed->opened);
        EXPECT_EQ(changed->body[0], 0);
    }

    const auto sim = startSim(config); // the account is listed again and must not be reset
    ASSERT_TRUE(sim);
    SimTestClient stale(sim->port());
    // Refusing the old password proves that the change survived the restart, even though the
    // account is listed again in the configuration.
    EXPECT_EQ(stale.login("carol@kavo.example", "first:pw").result, 255);
    SimTestClient client(sim->port());
    const SimLoginReply r = client.login("carol@kavo.example", "second");
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(r.userId, userId);
    client.sendSec(1102, simDownloadKeys(userId));
    const auto list = client.read();
    ASSERT_TRUE(list && list->opened);
    util_byteios rd = list->reader();
    // Starts non-zero, so a read that fails cannot pass as success.
    uint8_t result = 1;
    rd.read_u8(result);
    EXPECT_EQ(result, 0);
    const auto settings = simReadSettings(rd);
    ASSERT_TRUE(settings);
    // Loaded into a std::map so the comparison ignores the order in which the settings come back.
    const std::map<uint16_t, uint32_t> got(settings->begin(), settings->end());
    EXPECT_EQ(got, (std::map<uint16_t, uint32_t>{{2122, 15}, {2171, 500}}));
}
