// The notification centre: who is called, removal at any moment (inside a post, from another
// thread), and posts queued to the main thread.
#include "service/KLNotificationCenter.h"
#include "support/kl_test_util.h"

#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

namespace {

// Records, per post, which observers were called.
struct CallLog {
    // The mutex is needed because callbacks run on whichever thread posts, and some tests post
    // from several threads.
    std::mutex mutex;
    std::vector<QString> calls;
    void add(const QString& who) {
        std::lock_guard lock(mutex);
        calls.push_back(who);
    }
    std::vector<QString> take() {
        std::lock_guard lock(mutex);
        // Returns the calls so far and clears them, so each expectation sees only what happened
        // since the last take.
        return std::exchange(calls, {});
    }
};

// Callbacks for one name run in the order they were added, across owners, and one owner may add
// several callbacks. Posting a name nobody observes calls nothing.
TEST(KLNotificationCenter, CallsObserversOfTheNameInRegistrationOrderWithObjectAndUserInfo) {
    KLNotificationCenter center;
    CallLog log;
    int ownerA = 0, ownerB = 0;
    KLNotification received;
    center.addObserver(&ownerA, "x", [&](const KLNotification& n) {
        received = n;
        log.add("A1");
    });
    center.addObserver(&ownerB, "x", [&](const KLNotification&) { log.add("B"); });
    center.addObserver(&ownerA, "x", [&](const KLNotification&) { log.add("A2"); });
    center.addObserver(&ownerB, "y", [&](const KLNotification&) { log.add("By"); });

    // The object travels as a QVariant and the userInfo as a map; the first callback copies the
    // notification so both can be checked afterwards.
    center.post("x", QVariant::fromValue<quintptr>(42), {{"Status", 3}});
    EXPECT_EQ(log.take(), (std::vector<QString>{"A1", "B", "A2"}));
    EXPECT_EQ(received.name, "x");
    EXPECT_EQ(received.object.value<quintptr>(), 42u);
    EXPECT_EQ(received.userInfo.value("Status").toInt(), 3);

    center.post("nobody");
    EXPECT_TRUE(log.take().empty());
}

// Removing with a name drops only that owner's callbacks for that name. Removing without a name
// drops every callback of the owner under every name.
TEST(KLNotificationCenter, RemovesByOwnerOrByOwnerAndName) {
    KLNotificationCenter center;
    CallLog log;
    int ownerA = 0, ownerB = 0;
    for (const char* name : {"x", "y"}) {
        center.addObserver(&ownerA, name,
                           [&log, name](const KLNotification&) { log.add(QString("A") + name); });
        center.addObserver(&ownerA, name,
                           [&log, name](const KLNotification&) { log.add(QString("a") + name); });
        center.addObserver(&ownerB, name,
                           [&log, name](const KLNotification&) { log.add(QString("B") + name); });
    }

    center.removeObserver(&ownerB, "x");
    center.post("x");
    center.post("y");
    // ownerB lost only x, so By is still called; ownerA keeps both of its callbacks on both names.
    EXPECT_EQ(log.take(), (std::vector<QString>{"Ax", "ax", "Ay", "ay", "By"}));

    center.removeObserver(&ownerA); // both names, both callbacks
    center.post("x");
    center.post("y");
    EXPECT_EQ(log.take(), (std::vector<QString>{"By"}));
}

// While it runs, self removes itself and victim and adds newcomer. The trace shows that victim,
// not yet reached, is skipped in the same post, and that newcomer is first called on the next
// post, after survivor because it was added later.
TEST(KLNotificationCenter, ObserversRemovedOrAddedDuringAPostAreHandledSafely) {
    KLNotificationCenter center;
    CallLog log;
    int self = 0, victim = 0, newcomer = 0, survivor = 0;
    center.addObserver(&self, "x", [&](const KLNotification&) {
        log.add("self");
        center.removeObserver(&self);
        center.removeObserver(&victim);
        center.addObserver(&newcomer, "x", [&](const KLNotification&) { log.add("newcomer"); });
    });
    center.addObserver(&victim, "x", [&](const KLNotification&) { log.add("victim"); });
    center.addObserver(&survivor, "x", [&](const KLNotification&) { log.add("survivor"); });

    center.post("x");
    EXPECT_EQ(log.take(), (std::vector<QString>{"self", "survivor"}));
    center.post("x");
    EXPECT_EQ(log.take(), (std::vector<QString>{"survivor", "newcomer"}));
}

// The first callback blocks until the main thread has removed second. release is only set after
// removeObserver returns, so a removal that waited for the running post would hang the test.
TEST(KLNotificationCenter, ObserverRemovedFromAnotherThreadWhileAPostRunsIsNotCalled) {
    KLNotificationCenter center;
    CallLog log;
    int first = 0, second = 0;
    std::promise<void> firstEntered, released;
    std::shared_future<void> release = released.get_future().share();
    std::atomic<QThread*> callbackThread{nullptr};
    center.addObserver(&first, "x", [&](const KLNotification&) {
        callbackThread = QThread::currentThread();
        log.add("first");
        firstEntered.set_value();
        release.wait();
    });
    center.addObserver(&second, "x", [&](const KLNotification&) { log.add("second"); });

    std::thread poster([&] { center.post("x"); });
    firstEntered.get_future().wait();
    center.removeObserver(&second, "x"); // must not wait for the running post
    released.set_value();
    poster.join();

    // second was removed while first was still running, and the rest of that same post skips it.
    EXPECT_EQ(log.take(), (std::vector<QString>{"first"}));
    EXPECT_NE(callbackThread.load(), QThread::currentThread()); // called on the posting thread
}

// Each thread uses its own name and a fresh stack owner every round. The same stack address can
// come back in the next round, so a registration left behind would show up as extra calls.
TEST(KLNotificationCenter, ConcurrentAddPostRemoveKeepEachObserverExact) {
    KLNotificationCenter center;
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            const QString name = QStringLiteral("n%1").arg(t);
            for (int round = 0; round < kRounds; ++round) {
                int owner = 0;
                int calls = 0;
                center.addObserver(&owner, name, [&calls](const KLNotification&) { ++calls; });
                center.post(name);
                center.post(name);
                center.removeObserver(&owner);
                center.post(name);
                // Two posts while registered must give exactly 2. The post after removal must add
                // none, and a callback added by another thread must never land here.
                if (calls != 2) failures.fetch_add(1);
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(KLNotificationCenter, PostOnMainQueueDeliversOnTheMainThreadInOrder) {
    KLNotificationCenter& center = KLNotificationCenter::defaultCenter();
    // defaultCenter returns the same instance on every call.
    EXPECT_EQ(&center, &KLNotificationCenter::defaultCenter());
    int owner = 0;
    std::vector<int> order; // main thread only
    std::atomic<bool> offMain{false};
    center.addObserver(&owner, "kKLNotifyTest", [&](const KLNotification& n) {
        if (QThread::currentThread() != qApp->thread()) offMain = true;
        order.push_back(n.userInfo.value("Index").toInt());
    });

    bool postedSynchronously = false;
    std::thread poster([&] {
        for (int i = 0; i < 20; ++i)
            center.postOnMainQueue("kKLNotifyTest", {}, {{"Index", i}});
        postedSynchronously = !order.empty(); // nothing may run before the main loop turns
    });
    poster.join();
    EXPECT_FALSE(postedSynchronously);
    // Waits until all twenty posts have arrived on the main thread; they must come in the order
    // they were queued.
    ASSERT_TRUE(klWaitFor([&] { return order.size() == 20; }));
    EXPECT_FALSE(offMain);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(order[i], i);
    // The default centre outlives this test, while owner and the captured locals do not, so the
    // registration must be removed here.
    center.removeObserver(&owner);
}

} // namespace
