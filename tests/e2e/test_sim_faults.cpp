// What the simulator does to a connection on purpose (fault injection) and with connections that do
// not begin with a login it accepts.
#include "core/SimServer.h"
#include "e2e/sim_client.h"

#include <gtest/gtest.h>

namespace {

// Drives the in-process simulator's fault hooks and checks what a client sees. startSim adds a
// second account, so one session can be dropped or refused while another is checked to still work.
// loggedIn returns a client only after a successful login, and keepAliveAnswered proves a session
// is alive with one request and its matching reply. Each test starts its own server, injects one
// fault, and checks both the affected connection and that the rest of the server carries on.
std::unique_ptr<SimServer> startSim() {
    SimConfig config;
    config.extraAccounts.append(*SimNewAccount::parse(QStringLiteral("80000002:second-pw:222")));
    auto sim = SimServer::startInProcess(config);
    EXPECT_TRUE(sim);
    return sim;
}

std::unique_ptr<SimTestClient> loggedIn(SimServer& sim, const std::string& login,
                                        const std::string& password) {
    auto c = std::make_unique<SimTestClient>(sim.port());
    const SimLoginReply r = c->login(login, password);
    EXPECT_EQ(r.result, 0) << login;
    // Returns null instead of a client whose login failed, so the caller's ASSERT_TRUE on the
    // pointer stops the test, and the EXPECT names the login that failed.
    return r.result == 0 ? std::move(c) : nullptr;
}

bool keepAliveAnswered(SimTestClient& c) {
    const uint32_t serial = c.sendSec(1003);
    const auto p = c.read();
    // The session counts as alive only if the reply is opened, has the same command, and carries
    // the serial that sendSec returned. A missing or stale packet means no answer.
    return p && p->opened && p->head.command == 1003 && p->head.serial == serial;
}

} // namespace

TEST(SimFaults, ConnectionsThatDoNotStartWithAnAcceptedLoginAreClosed) {
    const auto sim = startSim();
    ASSERT_TRUE(sim);
    // The body starts with the demo login as a length-prefixed string. The fields after it are
    // filler the server must not accept.
    const std::vector<uint8_t> textLogin = simBody([](util_byteios& w) {
        w.write_str8("demo@kavo.example")
            .write_u32(0)
            .write(std::string(16, 'd').data(), 16)
            .write_u8(0x61)
            .write_u32(0);
    });
    const struct {
        uint16_t command;
        std::vector<uint8_t> body;
    } firsts[] = {
        {3001, std::vector<uint8_t>(28, 7)}, // market login naming no trade session
        {5011, textLogin},                   // quotation login under the wrong password
        {1003, {0, 0, 0, 1}},                // a trade request without a login
    };
    for (const auto& first : firsts) {
        SCOPED_TRACE(first.command);
        SimTestClient c(sim->port());
        ASSERT_TRUE(c.connected());
        c.send(first.command, first.body);
        EXPECT_TRUE(c.waitForDisconnect());
    }
    // After all three rejections a proper login still succeeds, so closing those connections left
    // the server serving.
    EXPECT_TRUE(loggedIn(*sim, "80000001", "demo1234"));
}

TEST(SimFaults, DroppingAnAccountClosesOnlyItsConnections) {
    const auto sim = startSim();
    ASSERT_TRUE(sim);
    const auto demo = loggedIn(*sim, "80000001", "demo1234");
    const auto other = loggedIn(*sim, "80000002", "second-pw");
    ASSERT_TRUE(demo && other);
    // Given a login, only that account's sessions are closed. The second account must still answer
    // and remain the one counted session.
    sim->dropConnections(QStringLiteral("demo@kavo.example"));
    EXPECT_TRUE(demo->waitForDisconnect());
    EXPECT_TRUE(keepAliveAnswered(*other));
    EXPECT_EQ(sim->sessionCount(), 1);

    // With no argument, every connection is dropped.
    sim->dropConnections();
    EXPECT_TRUE(other->waitForDisconnect());
    EXPECT_EQ(sim->sessionCount(), 0);
}

TEST(SimFaults, GarbageIsNotAPacket) {
    const auto sim = startSim();
    ASSERT_TRUE(sim);
    const auto c = loggedIn(*sim, "80000001", "demo1234");
    ASSERT_TRUE(c);
    sim->sendGarbage(24, QStringLiteral("80000001"));
    const QByteArray junk = c->readRaw(24);
    ASSERT_EQ(junk.size(), 24);
    // Exactly 24 raw bytes arrive, and they must not begin with "KV", which the test takes as the
    // start of a packet.
    EXPECT_FALSE(junk.startsWith("KV"));
}

TEST(SimFaults, ASplitReplyArrivesInTwoPieces) {
    const auto sim = startSim();
    ASSERT_TRUE(sim);
    const auto c = loggedIn(*sim, "80000001", "demo1234");
    ASSERT_TRUE(c);
    sim->splitNextReply(1500);
    const uint32_t serial = c->sendSec(1003);
    // The first half comes alone (a keep-alive reply is 80 bytes); the rest follows after the pause.
    ASSERT_TRUE(c->waitForData());
    // Some, but not all, of the 80 bytes are buffered, which proves the first piece came on its
    // own.
    EXPECT_GT(c->buffered(), 0);
    EXPECT_LT(c->buffered(), 80);
    // read() still returns the whole reply, joined across both pieces, with the request's serial.
    const auto reply = c->read();
    ASSERT_TRUE(reply && reply->opened);
    EXPECT_EQ(reply->head.serial, serial);
    // Only that one reply was split.
    const uint32_t next = c->sendSec(1003);
    ASSERT_TRUE(c->waitForData());
    // All 80 bytes arrive at once, so the split applied to one reply only.
    EXPECT_EQ(c->buffered(), 80);
    const auto whole = c->read();
    ASSERT_TRUE(whole && whole->opened);
    EXPECT_EQ(whole->head.serial, next);
}

TEST(SimFaults, DelayedRepliesKeepTheirOrder) {
    const auto sim = startSim();
    ASSERT_TRUE(sim);
    const auto c = loggedIn(*sim, "80000001", "demo1234");
    ASSERT_TRUE(c);
    sim->setReplyDelay(300);
    const uint32_t first = c->sendSec(1003);
    const uint32_t second = c->sendSec(1003);
    EXPECT_EQ(sim->sessionCount(), 1); // the server's thread is not held up by the delay
    const auto a = c->read();
    const auto b = c->read();
    ASSERT_TRUE(a && b && a->opened && b->opened);
    // Two replies held back by the same delay must still arrive in request order.
    EXPECT_EQ(a->head.serial, first);
    EXPECT_EQ(b->head.serial, second);
}

TEST(SimFaults, RefusingNewConnectionsLeavesTheLiveOnes) {
    const auto sim = startSim();
    ASSERT_TRUE(sim);
    const auto live = loggedIn(*sim, "80000001", "demo1234");
    ASSERT_TRUE(live);
    sim->setRefuseConnections(true);
    SimTestClient refused(sim->port());
    // While refusing, a new connection is closed at once, yet the earlier session still answers.
    EXPECT_TRUE(refused.waitForDisconnect());
    EXPECT_TRUE(keepAliveAnswered(*live));
    sim->setRefuseConnections(false);
    EXPECT_TRUE(loggedIn(*sim, "80000002", "second-pw"));
}

TEST(SimFaults, ListensOnlyOnLoopbackUnlessAllowed) {
    SimConfig config;
    config.listenAddress = QStringLiteral("192.0.2.1");
    // A non-loopback listen address makes start fail and return no server.
    EXPECT_FALSE(SimServer::startInProcess(config));
    config.listenAddress = QStringLiteral("localhost");
    const auto sim = SimServer::startInProcess(config);
    ASSERT_TRUE(sim);
    // A host name is accepted and reported as the resolved loopback address, with a real port
    // bound.
    EXPECT_EQ(sim->address(), QStringLiteral("127.0.0.1"));
    EXPECT_NE(sim->port(), 0);
}
