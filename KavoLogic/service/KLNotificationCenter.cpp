#include "service/KLNotificationCenter.h"

#include "net/KLQueue.h"

#include <algorithm>
#include <atomic>

struct KLNotificationCenter::Observer {
    const void* owner;
    QString name;
    KLObserverFn callback;
    // Cleared on removal: a post that took its snapshot earlier skips the entry from then on.
    std::atomic<bool> active{true};
};

KLNotificationCenter& KLNotificationCenter::defaultCenter() {
    // Never destroyed: posts queued to the main thread or made by exiting threads may still use it.
    static KLNotificationCenter* center = new KLNotificationCenter;
    return *center;
}

void KLNotificationCenter::addObserver(const void* owner, const QString& name, KLObserverFn callback) {
    if (!callback) return;
    auto observer = std::make_shared<Observer>();
    observer->owner = owner;
    observer->name = name;
    observer->callback = std::move(callback);
    std::lock_guard lock(mutex_);
    observers_.push_back(std::move(observer));
}

void KLNotificationCenter::removeObserver(const void* owner) {
    std::lock_guard lock(mutex_);
    std::erase_if(observers_, [owner](const std::shared_ptr<Observer>& o) {
        if (o->owner != owner) return false;
        o->active = false;
        return true;
    });
}

void KLNotificationCenter::removeObserver(const void* owner, const QString& name) {
    std::lock_guard lock(mutex_);
    std::erase_if(observers_, [owner, &name](const std::shared_ptr<Observer>& o) {
        if (o->owner != owner || o->name != name) return false;
        o->active = false;
        return true;
    });
}

void KLNotificationCenter::post(const QString& name, const QVariant& object, const QVariantMap& userInfo) {
    std::vector<std::shared_ptr<Observer>> matching;
    {
        std::lock_guard lock(mutex_);
        for (const auto& o : observers_)
            if (o->name == name) matching.push_back(o);
    }
    if (matching.empty()) return;
    const KLNotification note{name, object, userInfo};
    // Callbacks run unlocked so they may add or remove observers, or post, themselves.
    for (const auto& o : matching)
        if (o->active) o->callback(note);
}

void KLNotificationCenter::postOnMainQueue(const QString& name, const QVariant& object,
                                           const QVariantMap& userInfo) {
    KLMainQueue::async([this, name, object, userInfo] { post(name, object, userInfo); });
}
