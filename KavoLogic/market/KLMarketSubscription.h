#pragma once
// One subscribed stock code on the market connection: who wants its price, who also wants its order
// book, and the last record received for it.

#include "market/KLTradingData.h"

#include <QSet>
#include <QString>

#include <memory>

class KLMarketSubscription {
public:
    explicit KLMarketSubscription(const QString& stockCode) : code(stockCode) {}

    // Adds the observer (to both sets when sprite is set); true when the level rises.
    bool shouldSubscribeSprite(bool sprite, const void* observer);
    // Removes the observer from both sets; true when the level falls.
    bool shouldUnscribeDelegate(const void* observer);

    bool priceFlag() const { return !priceObservers.isEmpty(); }
    bool tableFlag() const { return !tableObservers.isEmpty(); }

    QString code;
    QSet<const void*> priceObservers;
    QSet<const void*> tableObservers;
    KLPriceRecordRef data;
};

using KLMarketSubscriptionRef = std::shared_ptr<KLMarketSubscription>;
