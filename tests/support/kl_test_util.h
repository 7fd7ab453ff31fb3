#pragma once
// Helpers for tests that run the library's queues: waiting on the main event loop and recording
// notifications.

#include "service/KLNotificationCenter.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>

#include <functional>
#include <mutex>
#include <vector>

// Runs the main event loop until pred holds or the deadline passes; returns pred().
inline bool klWaitFor(const std::function<bool()>& pred, int ms = 10000) {
    QDeadlineTimer deadline(ms);
    while (!pred()) {
        if (deadline.hasExpired()) return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

// Lets already-queued main-thread work run.
inline void klDrainMain(int ms = 100) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Records every notification of the given names, in order.
class KLNotificationRecorder {
public:
    explicit KLNotificationRecorder(const QStringList& names) {
        for (const QString& name : names)
            KLNotificationCenter::defaultCenter().addObserver(this, name, [this](const KLNotification& n) {
                std::lock_guard lock(mutex_);
                seen_.push_back(n);
            });
    }
    ~KLNotificationRecorder() { KLNotificationCenter::defaultCenter().removeObserver(this); }

    std::vector<KLNotification> all() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    std::vector<KLNotification> named(const QString& name) const {
        std::vector<KLNotification> out;
        for (const auto& n : all())
            if (n.name == name) out.push_back(n);
        return out;
    }
    int count(const QString& name) const { return int(named(name).size()); }
    bool waitFor(const QString& name, int n = 1, int ms = 10000) {
        return klWaitFor([&] { return count(name) >= n; }, ms);
    }
    void clear() {
        std::lock_guard lock(mutex_);
        seen_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<KLNotification> seen_;
};
