#pragma once
// Named notifications from the library to whoever listens. Observers register a callback under an
// owner (any address that identifies them) and a name; post() calls the callbacks synchronously on
// the posting thread, postOnMainQueue() queues the post to the main thread. Registration and
// removal are thread-safe; a callback removed before a post reaches it is not called.

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct KLNotification {
    QString name;
    QVariant object;
    QVariantMap userInfo;
};

using KLObserverFn = std::function<void(const KLNotification&)>;

class KLNotificationCenter {
public:
    static KLNotificationCenter& defaultCenter();

    void addObserver(const void* owner, const QString& name, KLObserverFn callback);
    void removeObserver(const void* owner);
    void removeObserver(const void* owner, const QString& name);

    void post(const QString& name, const QVariant& object = {}, const QVariantMap& userInfo = {});
    void postOnMainQueue(const QString& name, const QVariant& object = {}, const QVariantMap& userInfo = {});

private:
    struct Observer;
    std::mutex mutex_;
    std::vector<std::shared_ptr<Observer>> observers_;
};
