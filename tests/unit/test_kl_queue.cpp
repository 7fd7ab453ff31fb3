// Serial queues: order, thread identity, sync on and off the queue, draining on destruction, and
// work handed to the main thread.
#include "net/KLQueue.h"
#include "support/kl_test_util.h"

#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

TEST(KLQueue, RunsWorkOneAtATimeInOrderOnItsOwnThread) {
    KLQueue queue(QStringLiteral("com.kavo.test.queue"));
    EXPECT_EQ(queue.label(), QStringLiteral("com.kavo.test.queue"));
    EXPECT_NE(queue.thread(), QThread::currentThread());
    EXPECT_FALSE(queue.isCurrent());
    ASSERT_NE(queue.context(), nullptr);
    EXPECT_EQ(queue.context()->thread(), queue.thread());

    // Two producers: each one's items keep their order, and no two items ever overlap.
    std::mutex mutex;
    std::vector<int> seen[2];
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::atomic<bool> offQueue{false};
    auto produce = [&](int producer) {
        for (int i = 0; i < 300; ++i)
            queue.async([&, producer, i] {
                if (running.fetch_add(1) != 0) overlapped = true;
                if (!queue.isCurrent() || QThread::currentThread() != queue.thread()) offQueue = true;
                {
                    std::lock_guard lock(mutex);
                    seen[producer].push_back(i);
                }
                running.fetch_sub(1);
            });
    };
    std::thread other(produce, 1);
    produce(0);
    other.join();
    queue.sync([] {});

    EXPECT_FALSE(overlapped);
    EXPECT_FALSE(offQueue);
    for (const auto& items : seen) {
        ASSERT_EQ(items.size(), 300u);
        for (int i = 0; i < 300; ++i)
            EXPECT_EQ(items[i], i);
    }

    // Timers given the context fire on the queue too.
    std::atomic<QThread*> timerThread{nullptr};
    QTimer::singleShot(0, queue.context(), [&] { timerThread = QThread::currentThread(); });
    ASSERT_TRUE(klWaitFor([&] { return timerThread.load() != nullptr; }));
    EXPECT_EQ(timerThread.load(), queue.thread());
}

TEST(KLQueue, SyncWaitsForEarlierWorkAndRunsInlineOnTheQueue) {
    KLQueue queue(QStringLiteral("sync"));
    std::vector<int> order; // touched on the queue only
    for (int i = 0; i < 50; ++i)
        queue.async([&order, i] { order.push_back(i); });
    size_t seenBySync = 0;
    QThread* syncThread = nullptr;
    queue.sync([&] {
        seenBySync = order.size();
        syncThread = QThread::currentThread();
    });
    EXPECT_EQ(seenBySync, 50u);
    EXPECT_EQ(syncThread, queue.thread());

    // From queued work, and from inside sync itself, a nested sync must run at once instead of
    // waiting for the queue it is already on.
    std::atomic<bool> nestedInAsync{false};
    queue.async([&] { queue.sync([&] { nestedInAsync = queue.isCurrent(); }); });
    bool nestedInSync = false;
    queue.sync([&] {
        bool inner = false;
        queue.sync([&] { inner = true; });
        nestedInSync = inner; // set before the outer call returns: it ran inline
    });
    EXPECT_TRUE(nestedInSync);
    EXPECT_TRUE(nestedInAsync);
}

TEST(KLQueue, DestructorRunsEverythingQueuedIncludingWorkQueuedByWork) {
    std::atomic<int> ran{0};
    std::atomic<bool> offQueue{false};
    {
        KLQueue queue(QStringLiteral("drain"));
        for (int i = 0; i < 100; ++i)
            queue.async([&] {
                ran.fetch_add(1);
                queue.async([&] {
                    if (!queue.isCurrent()) offQueue = true;
                    ran.fetch_add(1);
                });
            });
    }
    EXPECT_EQ(ran.load(), 200);
    EXPECT_FALSE(offQueue);
}

TEST(KLMainQueue, RunsWorkOnTheApplicationThreadInOrder) {
    EXPECT_TRUE(KLMainQueue::isCurrent());
    KLQueue queue(QStringLiteral("to-main"));
    bool currentOnQueue = true;
    queue.sync([&] { currentOnQueue = KLMainQueue::isCurrent(); });
    EXPECT_FALSE(currentOnQueue);

    std::vector<int> order; // appended on the main thread only
    std::atomic<bool> offMain{false};
    queue.async([&] {
        for (int i = 0; i < 100; ++i)
            KLMainQueue::async([&, i] {
                if (!KLMainQueue::isCurrent() || QThread::currentThread() != qApp->thread()) offMain = true;
                order.push_back(i);
            });
    });
    ASSERT_TRUE(klWaitFor([&] { return order.size() == 100; }));
    EXPECT_FALSE(offMain);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[i], i);
}

} // namespace
