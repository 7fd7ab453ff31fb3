// Trade session end to end: the library's service against the simulated broker.
#include "protocol/kv_keys.h"
#include "sim_client.h"
#include "support/KLUserDefaults.h"
#include "trade_e2e_fixture.h"

TEST_F(TradeE2E, LoginSucceedsWithAccountNumberAndEmail) {
    startSim();
    EXPECT_EQ(login(QStringLiteral("80000001")), 0);
    KLUserRef user = KLDataCenter::defaultCenter()->user();
    EXPECT_EQ(user->name(), QStringLiteral("Demo Investor"));
    EXPECT_FALSE(user->identifier().isEmpty());
    EXPECT_NE(user->sessionID(), 0u);
    EXPECT_TRUE(KLDataCenter::defaultCenter()->isLogined());
    // The wait reads only the latest network-status notification, so an earlier status of 1
    // followed by a different one does not satisfy it.
    ASSERT_TRUE(klWaitFor([&] {
        const auto status = rec.named(kKLNotifyNetworkStatus);
        return !status.empty() && status.back().userInfo.value("Status").toInt() == 1;
    }));
    // The server's error table arrived with the first login.
    service->queue()->sync([&] { EXPECT_FALSE(service->sessionSocket()->errorCodes().isEmpty()); });

    // The test waits for isLogined to turn false before the second login, so the email login
    // starts from a logged-out service rather than racing the teardown of the first session.
    service->logout();
    ASSERT_TRUE(klWaitFor([&] { return !KLDataCenter::defaultCenter()->isLogined(); }));
    EXPECT_EQ(login(QString::fromLatin1(kDemoLogin)), 0);
}

// Each simulator refusal maps to a login result code: 1 for a wrong password or an unknown
// account, 2 while busy, 4 when an upgrade is required or the upgrade flag is 3, and 3 for flag 1.
TEST_F(TradeE2E, EveryRefusal) {
    startSim();
    EXPECT_EQ(login(QString::fromLatin1(kDemoLogin), QStringLiteral("wrong")), 1);
    EXPECT_EQ(login(QStringLiteral("nobody@kavo.example"), QStringLiteral("x")), 1);

    // Every switch is turned back off and the service logged out before the next case, so one
    // refusal's state never carries into the next login.
    sim->setBusy(true);
    EXPECT_EQ(login(), 2);
    sim->setBusy(false);
    service->logout();

    sim->setUpgradeRequired(true);
    EXPECT_EQ(login(), 4);
    sim->setUpgradeRequired(false);
    service->logout();

    sim->setUpgradeFlag(3);
    EXPECT_EQ(login(), 4);
    // With flag 3 the session stays logged out, while with flag 1 below the result is 3 and the
    // session is logged in.
    EXPECT_FALSE(KLDataCenter::defaultCenter()->isLogined());
    service->logout();

    sim->setUpgradeFlag(1);
    EXPECT_EQ(login(), 3);
    EXPECT_TRUE(KLDataCenter::defaultCenter()->isLogined());
}

TEST_F(TradeE2E, RedirectLogsInAtTheOtherListenerAndReconnectsToTheConfiguredOne) {
    SimConfig second;
    // A second in-process simulator is the redirect target; the session counts then show that the
    // login landed only there and never on the configured listener.
    auto other = SimServer::startInProcess(second);
    ASSERT_TRUE(other);
    startSim();
    sim->setRedirect(QStringLiteral("127.0.0.1"), other->port());
    EXPECT_EQ(login(), 0);
    EXPECT_EQ(other->sessionCount(), 1);
    EXPECT_EQ(sim->sessionCount(), 0);

    // A later reconnection by the timer goes to the configured server again.
    sim->setRedirect(QString(), 0);
    // The redirect was cleared just before this drop, so the reconnection the tick makes can only
    // count as a session on the configured simulator.
    other->dropConnections();
    ASSERT_TRUE(rec.waitFor(kKLNotifyDisconnected));
    tick();
    // A count of 2 waits for the second login notification, because the redirected login already
    // produced the first.
    ASSERT_TRUE(rec.waitFor(kKLNotifyLogin, 2));
    EXPECT_TRUE(klWaitFor([&] { return sim->sessionCount() == 1; }));
}

TEST_F(TradeE2E, KeepAliveSetsTheServerClock) {
    SimConfig config;
    config.keepAliveInterval = 2; // 70 % is one second: every tick sends one
    startSim(config);
    ASSERT_EQ(login(), 0);
    // The clock is set back to epoch second 1000 so the keep-alive reply is recognisable: the wait
    // passes only once serverTime is within 60 seconds of the current time.
    const QDateTime past = QDateTime::fromSecsSinceEpoch(1000, Qt::UTC);
    KLDataCenter::defaultCenter()->setServerTime(past);
    tick();
    ASSERT_TRUE(klWaitFor([] {
        return KLDataCenter::defaultCenter()->serverTime().secsTo(QDateTime::currentDateTimeUtc()) < 60;
    }));
}

TEST_F(TradeE2E, KeyUpdateThenRepliesUnderTheOldKeyStillDecode) {
    SimConfig config;
    config.keepAliveInterval = 2;
    // The simulator is set to send one reply under the replaced key after a key update.
    config.oldKeyRepliesAfterKeyUpdate = 1;
    startSim(config);
    ASSERT_EQ(login(), 0);
    // The session key is read on the service queue, where keyUpdate also runs. Polling until the
    // key differs from the saved one shows the update has completed.
    kv_key before{};
    service->queue()->sync([&] {
        before = kv_client_keys().ses_key;
        service->sessionSocket()->keyUpdate();
    });
    ASSERT_TRUE(klWaitFor([&] {
        kv_key now{};
        service->queue()->sync([&] { now = kv_client_keys().ses_key; });
        return now != before;
    }));
    // The next reply still travels under the replaced key.
    KLDataCenter::defaultCenter()->setServerTime(QDateTime::fromSecsSinceEpoch(1000, Qt::UTC));
    // The keep-alive this tick sends gets the reply under the old key, and the server time moving
    // past 1000 shows that reply was decoded.
    tick();
    ASSERT_TRUE(
        klWaitFor([] { return KLDataCenter::defaultCenter()->serverTime().toSecsSinceEpoch() > 1000; }));
}

TEST_F(TradeE2E, PasswordChangeThenTheTimerLogsInWithTheNewPassword) {
    startSim();
    ASSERT_EQ(login(), 0);
    // A wrong old password must come back with an error message in userInfo, and the right one
    // with an empty userInfo.
    service->sessionChangePasswordFrom(QStringLiteral("wrong"), QStringLiteral("new-pass-1"), false);
    ASSERT_TRUE(rec.waitFor(kKLNotifyPasswordChangeResponsed));
    EXPECT_TRUE(
        rec.named(kKLNotifyPasswordChangeResponsed).back().userInfo.contains(kKLResponseErrorMessage));

    service->sessionChangePasswordFrom(QString::fromLatin1(kDemoPassword), QStringLiteral("new-pass-1"),
                                       false);
    ASSERT_TRUE(rec.waitFor(kKLNotifyPasswordChangeResponsed, 2));
    EXPECT_TRUE(rec.named(kKLNotifyPasswordChangeResponsed).back().userInfo.isEmpty());

    // Dropping the connection makes the timer log in again on its own. Result 0 shows it used the
    // new password, since the old one was replaced above.
    sim->dropConnections();
    ASSERT_TRUE(rec.waitFor(kKLNotifyDisconnected));
    tick();
    ASSERT_TRUE(rec.waitFor(kKLNotifyLogin, 2));
    EXPECT_EQ(rec.named(kKLNotifyLogin).back().userInfo.value(kKLResponseResultCode).toInt(), 0);
}

TEST_F(TradeE2E, DroppedConnectionIsReestablishedByTheTimer) {
    startSim();
    ASSERT_EQ(login(), 0);
    sim->dropConnections();
    ASSERT_TRUE(rec.waitFor(kKLNotifyDisconnected));
    EXPECT_FALSE(service->sessionSocket()->isConnected());
    tick();
    ASSERT_TRUE(rec.waitFor(kKLNotifyLogin, 2));
    EXPECT_TRUE(service->sessionSocket()->isConnected());
    // Exactly one session for the demo login shows the reconnection replaced the dropped session
    // rather than adding a second one.
    EXPECT_EQ(sim->sessionCount(QString::fromLatin1(kDemoLogin)), 1);
}

TEST_F(TradeE2E, GarbageDropsTheStreamAndTheTimerRecovers) {
    startSim();
    ASSERT_EQ(login(), 0);
    // The bytes make the client close the stream. The wait checks the socket directly because no
    // notification is awaited before the tick.
    sim->sendGarbage(100);
    ASSERT_TRUE(klWaitFor([&] { return !service->sessionSocket()->isConnected(); }));
    tick();
    ASSERT_TRUE(rec.waitFor(kKLNotifyLogin, 2));
    EXPECT_EQ(rec.named(kKLNotifyLogin).back().userInfo.value(kKLResponseResultCode).toInt(), 0);
}

TEST_F(TradeE2E, SplitRepliesAndSlowRepliesStillArrive) {
    startSim();
    // Login must still answer 0 with the next reply split and every reply delayed.
    sim->splitNextReply(300);
    sim->setReplyDelay(500);
    EXPECT_EQ(login(), 0);
}

TEST_F(TradeE2E, SettingsRoundTripAndPushes) {
    startSim();
    ASSERT_EQ(login(), 0);
    KLUserDefaults& defaults = KLUserDefaults::standardUserDefaults();
    service->sessionSettingsUpload({{2171, 300}, {2002, 0}});
    // An empty block synced on the queue returns only after the work queued before it, including
    // the upload, has run there.
    service->queue()->sync([] {});
    // Log in afresh: the download brings back what was uploaded.
    defaults.setInteger(0, 2171);
    // Key 2171 was reset to 0 locally just before logout, so reading 300 after the new login can
    // only come from the server's download.
    service->logout();
    // The push count is taken before login so the wait below needs one push more than had already
    // been seen.
    const int pushes = rec.count(kKLNotifyQuantityFavChange);
    ASSERT_EQ(login(), 0);
    ASSERT_TRUE(rec.waitFor(kKLNotifyQuantityFavChange, pushes + 1));
    EXPECT_EQ(defaults.integerForUserKey(2171), 300);
    EXPECT_FALSE(defaults.boolForUserKey(2002));
}

TEST_F(TradeE2E, MarketStatePushReachesTheApplication) {
    startSim();
    ASSERT_EQ(login(), 0);
    // The market connection's status subscription brings the current state first.
    ASSERT_TRUE(rec.waitFor(kKLNotifyMarketStatus));
    const int seen = rec.count(kKLNotifyMarketStatus);
    // State 3 must reach both the notification's Message and the data center's marketState.
    sim->pushMarketState(3);
    ASSERT_TRUE(rec.waitFor(kKLNotifyMarketStatus, seen + 1));
    EXPECT_EQ(rec.named(kKLNotifyMarketStatus).back().userInfo.value("Message").toString(),
              QStringLiteral("MarketStatus3"));
    EXPECT_EQ(KLDataCenter::defaultCenter()->marketState(), 3);
}

TEST_F(TradeE2E, MachineWithoutHardwareAddressStillLogsIn) {
    startSim();
    // The empty address is set after startSim, replacing the one the fixture gives.
    KLDataCenter::defaultCenter()->setAppMac(QString());
    EXPECT_EQ(login(), 0);
}

TEST_F(TradeE2E, LoginFromAnotherDeviceForcesThisSessionOut) {
    startSim();
    ASSERT_EQ(login(), 0);
    SimTestClient other(sim->port());
    // The other client uses a different hardware address. Unlike the same-address client in the
    // next test, this forces the first session out.
    ASSERT_EQ(other.login(kDemoLogin, kDemoPassword, "ff:ee:dd:cc:bb:aa").result, 0);
    ASSERT_TRUE(rec.waitFor(kKLNotifySessionForceQuit));
    ASSERT_TRUE(klWaitFor([&] { return !KLDataCenter::defaultCenter()->isLogined(); }));
    // Logged out for good: the timer does not bring this session back.
    tick();
    // After the forced quit, a tick and 300 ms of draining must add no login notification: the
    // count stays at the first login's one.
    klDrainMain(300);
    EXPECT_EQ(rec.count(kKLNotifyLogin), 1);
}

TEST_F(TradeE2E, SettingsChangedByAnotherSessionArePushedHere) {
    startSim();
    ASSERT_EQ(login(), 0);
    const KLUserRef user = KLDataCenter::defaultCenter()->user();
    SimTestClient other(sim->port());
    // The same device: both sessions live side by side.
    ASSERT_EQ(other.login(kDemoLogin, kDemoPassword, "02:00:00:00:00:01").result, 0);
    // The message carries the user id and an entry count of 2, then each entry as a key, a 16-bit
    // 4 and a 32-bit value: key 2172 gets 500 and key 2002 gets 0.
    other.sendSec(1101, simBody([&](util_byteios& w) {
                      w.write_u64(other.userId).write_u16(2);
                      w.write_u16(2172).write_u16(4).write_u32(500);
                      w.write_u16(2002).write_u16(4).write_u32(0);
                  }));
    ASSERT_TRUE(rec.waitFor(kKLNotifyQuantityFavChange));
    ASSERT_TRUE(rec.waitFor(kKLNotifyRedIncreaseChange));
    EXPECT_EQ(KLUserDefaults::standardUserDefaults().integerForUserKey(2172), 500);
    // No force-quit notification shows the session on the same device was not pushed out.
    EXPECT_EQ(rec.count(kKLNotifySessionForceQuit), 0);
}
