#pragma once
// Serial work queues. A KLQueue is one thread with its own event loop; work queued with async()
// runs there one item at a time, in order. The main queue is the QCoreApplication thread.

#include <QString>

#include <functional>
#include <memory>

class QObject;
class QThread;

class KLQueue {
public:
    explicit KLQueue(const QString& label);
    // Stops the thread after the work already queued has run.
    ~KLQueue();
    KLQueue(const KLQueue&) = delete;
    KLQueue& operator=(const KLQueue&) = delete;

    QString label() const;
    // Queue fn; returns at once.
    void async(std::function<void()> fn);
    // Run fn on the queue and wait for it; runs inline when called on the queue itself.
    void sync(const std::function<void()>& fn);
    bool isCurrent() const;
    QThread* thread() const;
    // An object living on the queue's thread, usable as a context for Qt connections and timers.
    QObject* context() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

struct KLMainQueue {
    // Queue fn to the QCoreApplication thread; returns at once.
    static void async(std::function<void()> fn);
    static bool isCurrent();
};
