/*
 * Counts the observers of one stock code. Subscribing reports whether the price or order-book
 * level rises. Unsubscribing removes the observer from both sets and reports whether either level
 * falls.
 */
#include "market/KLMarketSubscription.h"

bool KLMarketSubscription::shouldSubscribeSprite(bool sprite, const void* observer) {
    const bool rises = priceObservers.isEmpty() || (sprite && tableObservers.isEmpty());
    priceObservers.insert(observer);
    if (sprite) tableObservers.insert(observer);
    return rises;
}

bool KLMarketSubscription::shouldUnscribeDelegate(const void* observer) {
    bool falls = false;
    if (priceObservers.size() == 1 && priceObservers.contains(observer))
        falls = true;
    else if (tableObservers.size() == 1 && tableObservers.contains(observer))
        falls = true;
    priceObservers.remove(observer);
    tableObservers.remove(observer);
    return falls;
}
