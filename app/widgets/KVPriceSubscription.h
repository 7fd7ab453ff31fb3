#pragma once
// The live prices one panel asks for: the set of codes it is subscribed to under its own name, so
// that closing the panel ends exactly its share and no other panel's.

#include <QStringList>

class KVPriceSubscription {
public:
    explicit KVPriceSubscription(const void* observer) : observer_(observer) {}
    ~KVPriceSubscription() { release(); }
    KVPriceSubscription(const KVPriceSubscription&) = delete;
    KVPriceSubscription& operator=(const KVPriceSubscription&) = delete;

    // Subscribes to these codes (empty ones dropped, order ignored); nothing is sent when the set
    // is the one already subscribed.
    void follow(const QStringList& codes);
    // Ends the subscription and asks again for these codes even when they are the same: the reply
    // prices the fresh records of an account that was just reloaded.
    void renew(const QStringList& codes);
    // Ends the subscription; later calls do nothing.
    void release();

    const QStringList& codes() const { return codes_; } // sorted

private:
    static QStringList normalised(const QStringList& codes);

    const void* observer_;
    QStringList codes_;
};
