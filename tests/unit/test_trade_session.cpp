// Decoding the trade session's replies: login outcomes, the error table, password changes,
// settings and order error pushes.
#include "model/KLOrder.h"
#include "model/KLUser.h"
#include "net/KLQueue.h"
#include "protocol/kv_keys.h"
#include "protocol/srv_codec.h"
#include "service/KLDataCenter.h"
#include "service/KLNotifications.h"
#include "service/KLTradeService.h"
#include "support/KLUserDefaults.h"
#include "support/kl_test_util.h"
#include "trade/KLTradeSocket.h"

#include <QFile>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

// A 16-byte key filled with one value, so the keys in these tests are told apart by their fill.
kv_key key(uint8_t fill) {
    kv_key k;
    k.fill(fill);
    return k;
}

// Version, entry count 2, then per entry a 16-bit code and three length-prefixed texts.
// errorMessageForCode returns the third (English) text in these tests. The buffer is cut to the
// bytes written.
std::vector<uint8_t> errorTable(uint32_t version) {
    std::vector<uint8_t> plain(512);
    util_byteios w(plain.data(), uint32_t(plain.size()));
    w.write_u32(version).write_u16(2);
    w.write_u16(7).write_str8("密码错误").write_str8("密碼錯誤").write_str8("Wrong password");
    w.write_u16(12).write_str8("余额不足").write_str8("餘額不足").write_str8("Insufficient funds");
    plain.resize(w.wpos);
    return plain;
}

struct LoginReply {
    uint8_t upgrade = 0;
    bool withTable = true;
    uint32_t tableVersion = 3;
};

// A result-0 login reply, laid out in the order the decoder reads it. It carries the IDs and
// identifier, state and name, session ID, the new session and web keys, and the web prefix. Then
// come two 16-bit values, a 32-bit value and the server time, the upgrade flag, and three host and
// port pairs. It ends with the zlib-compressed error table with its sizes and a length-prefixed
// field.
std::vector<uint8_t> loginSuccess(const LoginReply& o) {
    std::vector<uint8_t> table = errorTable(o.tableVersion);
    std::vector<uint8_t> compressed(compressBound(uLong(table.size())));
    uLongf clen = uLongf(compressed.size());
    compress(compressed.data(), &clen, table.data(), uLong(table.size()));
    compressed.resize(clen);

    std::vector<uint8_t> b(4096);
    util_byteios w(b.data(), uint32_t(b.size()));
    const kv_key session = key(0x71), web = key(0x72);
    w.write_u8(0).write_u64(80000001).write_u32(0).write_u32(0x1203).write_str8("ID80000001");
    w.write_u8(2)
        .write_u8(1)
        .write_str8("陳大文")
        .write_u64(0xABCDEF)
        .write(session.data(), 16)
        .write(web.data(), 16);
    w.write_str8("https://web.example/extlogin?")
        .write_u16(300)
        .write_u16(60)
        .write_u32(1000)
        .write_u64(1800000000);
    w.write_u8(o.upgrade);
    for (int i = 0; i < 3; ++i)
        w.write_str8("10.0.0.1").write_u16(9527);
    if (o.withTable) {
        w.write_u32(uint32_t(compressed.size())).write_u32(uint32_t(table.size()));
        w.write(compressed.data(), uint32_t(compressed.size()));
    } else {
        // Zero sizes mean no table is sent.
        w.write_u32(0).write_u32(0);
    }
    w.write_u32(3).write("abc", 3);
    b.resize(w.wpos);
    return b;
}

class TradeSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        service = KLTradeService::tradeService();
        user = std::make_shared<KLUser>();
        KLDataCenter::defaultCenter()->setUser(user);
        // Runs on the service queue: clears client keys, sets a password and session key 0x11, and
        // puts the socket into its login state. The server codec then copies those keys, so
        // replies are encoded as the client expects.
        service->queue()->sync([&] {
            kv_client_keys() = kv_key_set{};
            set_pswd("demo1234", 8);
            set_ses_key(key(0x11).data());
            service->sessionSocket()->sessionLoginWithUsername(QString(), QString()); // no connect
        });
        server.keys = kv_client_keys();
    }

    // Encodes a reply as the server would and hands the bytes to the service's read callback on
    // its queue, the same path network data takes.
    void reply(uint16_t command, const std::vector<uint8_t>& body, uint32_t serial = 0) {
        std::vector<uint8_t> out;
        ASSERT_GT(server.encode_reply(command, serial, body.data(), uint32_t(body.size()), out), 0);
        const QByteArray bytes(reinterpret_cast<const char*>(out.data()), int(out.size()));
        service->queue()->sync([&] { service->socketDidReadData(service->sessionSocket(), bytes, 0); });
    }

    kv_key_set clientKeys() {
        kv_key_set k;
        service->queue()->sync([&] { k = kv_client_keys(); });
        return k;
    }

    KLTradeService* service = nullptr;
    KLUserRef user;
    srv_codec server;
    KLNotificationRecorder rec{{kKLNotifyLogin, kKLNotifyNetworkStatus, kKLNotifyPasswordChangeResponsed,
                                kKLNotifyRedIncreaseChange, kKLNotifyQuantityFavChange,
                                kKLNotifyOrderErrorPush}};
};

// The result code of the first login notification recorded.
int loginCode(const KLNotificationRecorder& rec) {
    return rec.named(kKLNotifyLogin).front().userInfo.value(kKLResponseResultCode).toInt();
}

} // namespace

TEST_F(TradeSessionTest, SuccessInstallsIdentityKeysAndErrorTable) {
    reply(1001, loginSuccess({}));
    ASSERT_TRUE(rec.waitFor(kKLNotifyLogin));
    ASSERT_TRUE(rec.waitFor(kKLNotifyNetworkStatus));
    EXPECT_EQ(loginCode(rec), 0);
    EXPECT_EQ(rec.named(kKLNotifyNetworkStatus).back().userInfo.value("Status").toInt(), 1);

    KLDataCenter* center = KLDataCenter::defaultCenter();
    EXPECT_TRUE(center->isLogined());
    EXPECT_EQ(center->serverTime().toSecsSinceEpoch(), 1800000000);
    EXPECT_EQ(center->webLinkPrefix(), QStringLiteral("https://web.example/extlogin?"));
    EXPECT_EQ(user->userID(), 80000001u);
    EXPECT_EQ(user->sessionID(), 0xABCDEFu);
    EXPECT_EQ(user->serviceType(), 0x03);
    EXPECT_EQ(user->identifier(), QStringLiteral("ID80000001"));
    EXPECT_EQ(user->name(), QStringLiteral("陳大文"));
    EXPECT_EQ(user->userState(), 2);
    EXPECT_TRUE(user->hasTradePassword());

    const kv_key_set k = clientKeys();
    EXPECT_EQ(k.ses_key, key(0x71));
    // A successful login rotates keys: the reply's session key is installed and the previous one,
    // 0x11, becomes the old key.
    EXPECT_EQ(k.ses_key_old, key(0x11));
    EXPECT_EQ(k.web_ses_key, key(0x72));
    service->queue()->sync([&] {
        KLTradeSocket* s = service->sessionSocket();
        EXPECT_EQ(s->secData(), 1003u); // account, order pushes and settings sent at login took 1001-1003
        EXPECT_EQ(s->keepAliveInterval(), 42);
        EXPECT_EQ(s->keyUpdateInterval(), 210);
        EXPECT_EQ(s->errorMessageForCode(7), QStringLiteral("Wrong password"));
    });
    EXPECT_EQ(KLUserDefaults::standardUserDefaults().integerForKey("KLErrorCodeVersion"), 3);
    EXPECT_TRUE(QFile::exists(KLTradeSocket::errorTablePath()));
    // Defaults written on the first login of this account.
    EXPECT_EQ(KLUserDefaults::standardUserDefaults().integerForUserKey(2122), 30);
    EXPECT_TRUE(KLUserDefaults::standardUserDefaults().boolForUserKey(2151));
}

TEST_F(TradeSessionTest, UpgradeFlags) {
    reply(1001, loginSuccess({.upgrade = 1}));
    ASSERT_TRUE(rec.waitFor(kKLNotifyLogin));
    // Upgrade flag 1 still logs in, reporting code 3.
    EXPECT_EQ(loginCode(rec), 3);

    rec.clear();
    KLDataCenter::defaultCenter()->setIsLogined(false);
    // A new session key makes any rotation visible. Flag 3 reports code 4, leaves the user logged
    // out and keeps 0x33.
    service->queue()->sync([] { set_ses_key(key(0x33).data()); });
    server.keys = clientKeys();
    reply(1001, loginSuccess({.upgrade = 3}));
    ASSERT_TRUE(rec.waitFor(kKLNotifyLogin));
    EXPECT_EQ(loginCode(rec), 4);
    EXPECT_FALSE(KLDataCenter::defaultCenter()->isLogined());
    EXPECT_EQ(clientKeys().ses_key, key(0x33));
}

TEST_F(TradeSessionTest, EmptyTableKeepsTheCachedOne) {
    reply(1001, loginSuccess({.tableVersion = 5}));
    ASSERT_TRUE(rec.waitFor(kKLNotifyLogin));
    rec.clear();
    // The previous login rotated the client keys, so the server codec must copy them again before
    // the next reply.
    server.keys = clientKeys();
    reply(1001, loginSuccess({.withTable = false}));
    ASSERT_TRUE(rec.waitFor(kKLNotifyLogin));
    // A reply without a table leaves the stored version 5, and code 12 still resolves from the
    // cached table.
    EXPECT_EQ(KLUserDefaults::standardUserDefaults().integerForKey("KLErrorCodeVersion"), 5);
    service->queue()->sync([&] {
        EXPECT_EQ(service->sessionSocket()->errorMessageForCode(12), QStringLiteral("Insufficient funds"));
    });
}

TEST_F(TradeSessionTest, RefusalsAndMalformedReplies) {
    reply(1001, {2, 0, 0});
    ASSERT_TRUE(rec.waitFor(kKLNotifyLogin));
    // A refusal byte 2 reports code 2, and 3 reports code 4.
    EXPECT_EQ(loginCode(rec), 2);

    rec.clear();
    reply(1001, {3});
    ASSERT_TRUE(rec.waitFor(kKLNotifyLogin));
    EXPECT_EQ(loginCode(rec), 4);

    // A success reply cut short is dropped without a word.
    rec.clear();
    auto cut = loginSuccess({});
    cut.resize(60);
    reply(1001, cut);
    // Draining the main queue lets any pending posts arrive before the check that none did.
    klDrainMain(100);
    EXPECT_TRUE(rec.all().empty());
    EXPECT_FALSE(KLDataCenter::defaultCenter()->isLogined());
}

TEST_F(TradeSessionTest, WrongPasswordLogsOutOnceThenReports) {
    reply(1001, {255, 0, 2, 'n', 'o'});
    ASSERT_TRUE(rec.waitFor(kKLNotifyLogin));
    // The drain makes sure nothing beyond the two notifications follows: status 3 first, then
    // login code 1.
    klDrainMain(50);
    const auto all = rec.all();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].name, kKLNotifyNetworkStatus);
    EXPECT_EQ(all[0].userInfo.value("Status").toInt(), 3);
    EXPECT_EQ(all[1].name, kKLNotifyLogin);
    EXPECT_EQ(loginCode(rec), 1);
}

TEST_F(TradeSessionTest, PasswordChangeReplies) {
    service->queue()->sync([&] {
        service->sessionSocket()->sessionLoginWithUsername(QString(), QStringLiteral("old"));
        service->sessionSocket()->sessionChangePasswordFrom(QStringLiteral("old"), QStringLiteral("new"),
                                                            false);
    });
    reply(1021, {1, 0, 0, 0, 0, 0, 0, 0, 0, 7});
    ASSERT_TRUE(rec.waitFor(kKLNotifyPasswordChangeResponsed));
    // With no error table loaded in this test, a failure code falls back to a ServerError text
    // carrying the code.
    EXPECT_EQ(
        rec.named(kKLNotifyPasswordChangeResponsed).back().userInfo.value(kKLResponseErrorMessage).toString(),
        QStringLiteral("ServerError7"));

    reply(1021, {0, 0, 0, 0, 0, 0, 0, 0, 0});
    // Waits for the second notification. Success posts an empty userInfo and makes the new
    // password current.
    ASSERT_TRUE(rec.waitFor(kKLNotifyPasswordChangeResponsed, 2));
    EXPECT_TRUE(rec.named(kKLNotifyPasswordChangeResponsed).back().userInfo.isEmpty());
    service->queue()->sync([&] { EXPECT_EQ(service->sessionSocket()->password(), QStringLiteral("new")); });

    reply(1022, {0});
    // A 1022 reply posts the fixed unknown-error text.
    ASSERT_TRUE(rec.waitFor(kKLNotifyPasswordChangeResponsed, 3));
    EXPECT_EQ(
        rec.named(kKLNotifyPasswordChangeResponsed).back().userInfo.value(kKLResponseErrorMessage).toString(),
        QStringLiteral("未知错误"));
}

TEST_F(TradeSessionTest, SettingsPushStoresValuesAndPostsOnce) {
    user->setIdentifier(QStringLiteral("ACC1"));
    // Builds a body of a 64-bit field, an entry count and entries of key, length 4 and a 32-bit
    // value. cutBytes drops bytes from the end.
    auto list = [](std::vector<std::pair<uint16_t, uint32_t>> entries, int cutBytes = 0) {
        std::vector<uint8_t> b(512);
        util_byteios w(b.data(), uint32_t(b.size()));
        w.write_u64(0).write_u16(uint16_t(entries.size()));
        for (auto [k, v] : entries)
            w.write_u16(k).write_u16(4).write_u32(v);
        b.resize(w.wpos - uint32_t(cutBytes));
        return b;
    };
    // These four entries give one quantity post and two red-increase posts. Of the two 2002
    // entries, the later value, 1, is stored.
    reply(1103, list({{2171, 100}, {2172, 200}, {2002, 0}, {2002, 1}}));
    ASSERT_TRUE(rec.waitFor(kKLNotifyQuantityFavChange));
    ASSERT_TRUE(rec.waitFor(kKLNotifyRedIncreaseChange, 2));
    klDrainMain(50);
    EXPECT_EQ(rec.count(kKLNotifyQuantityFavChange), 1);
    EXPECT_EQ(rec.count(kKLNotifyRedIncreaseChange), 2);
    KLUserDefaults& d = KLUserDefaults::standardUserDefaults();
    EXPECT_EQ(d.integerForUserKey(2171), 100);
    EXPECT_TRUE(d.boolForUserKey(2002));

    // A list cut inside its last entry keeps the entries before the cut; the download reply carries
    // a result byte first.
    std::vector<uint8_t> download = {0};
    // Cutting 2 bytes lands inside 2122's value, so 2121 is set to 0 and 2122 keeps 30.
    const auto body = list({{2121, 0}, {2122, 15}}, 2);
    download.insert(download.end(), body.begin(), body.end());
    d.setBool(true, 2121);
    d.setInteger(30, 2122);
    reply(1102, download);
    klWaitFor([&] { return !d.boolForUserKey(2121); }, 2000);
    EXPECT_FALSE(d.boolForUserKey(2121));
    EXPECT_EQ(d.integerForUserKey(2122), 30);
}

TEST_F(TradeSessionTest, OrderErrorPushes) {
    reply(1001, loginSuccess({}));
    ASSERT_TRUE(rec.waitFor(kKLNotifyLogin));
    // The login rotated keys, so the codec copies them again.
    server.keys = clientKeys();
    // Other kinds with code 0 say nothing; a code posts its message.
    reply(2221, {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 2, 0, 0});
    reply(2251, {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 2, 0, 12});
    ASSERT_TRUE(rec.waitFor(kKLNotifyOrderErrorPush));
    // Kind 1 carries an order ID before the code; the order of today's list gets the error.
    auto order = std::make_shared<KLOrder>();
    order->setOrderID(55);
    user->setOrders({order});
    // ID 55 matches the order in the user's list, which is given status 4 and the table's text for
    // code 7.
    reply(2221, {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 1, 9, 0, 0, 0, 0, 0, 0, 0, 55, 0, 7});
    ASSERT_TRUE(rec.waitFor(kKLNotifyOrderErrorPush, 2));
    klDrainMain(50);
    const auto pushes = rec.named(kKLNotifyOrderErrorPush);
    ASSERT_EQ(pushes.size(), 2u);
    // The first push comes from the 2251 reply with code 12.
    EXPECT_EQ(pushes[0].userInfo.value(kKLResponseErrorMessage).toString(),
              QStringLiteral("Insufficient funds"));
    EXPECT_EQ(pushes[1].userInfo.value(kKLResponseErrorMessage).toString(), QStringLiteral("Wrong password"));
    EXPECT_EQ(pushes[1].userInfo.value("KLTrade").value<KLOrderRef>(), order);
    EXPECT_EQ(order->status(), 4);
    EXPECT_EQ(order->errorMessage(), QStringLiteral("Wrong password"));
}

TEST_F(TradeSessionTest, KeepAliveAndKeyUpdateReplies) {
    const QDateTime before = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    KLDataCenter::defaultCenter()->setServerTime(before);
    reply(1003, {1, 0, 0, 0, 0, 0x6b, 0x49, 0xd2, 0x00});
    // The result-1 reply leaves the time alone; the wait looks for the time the result-0 reply
    // carries.
    reply(1003, {0, 0, 0, 0, 0, 0x6b, 0x49, 0xd2, 0x00});
    ASSERT_TRUE(klWaitFor(
        [] { return KLDataCenter::defaultCenter()->serverTime().toSecsSinceEpoch() == 1800000000; }));

    std::vector<uint8_t> update = {0};
    const kv_key s = key(0x91), w = key(0x92);
    update.insert(update.end(), s.begin(), s.end());
    update.insert(update.end(), w.begin(), w.end());
    // A result-1 key update changes nothing. A result-0 update installs the two 16-byte keys,
    // while the old key stays 0x11, the key held before.
    reply(1004, {1});
    reply(1004, update);
    const kv_key_set k = clientKeys();
    EXPECT_EQ(k.ses_key, key(0x91));
    EXPECT_EQ(k.ses_key_old, key(0x11));
    EXPECT_EQ(k.web_ses_key, key(0x92));
}
