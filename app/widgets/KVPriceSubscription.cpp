/*
 * Keeps one observer's market subscription in step with a set of codes. follow subscribes only
 * when the deduplicated, sorted set differs from the current one, while renew always releases
 * first and then subscribes again.
 */
#include "widgets/KVPriceSubscription.h"

#include "service/KLTradeService.h"

QStringList KVPriceSubscription::normalised(const QStringList& codes) {
    QStringList list;
    for (const QString& code : codes)
        if (!code.isEmpty() && !list.contains(code)) list.append(code);
    list.sort();
    return list;
}

void KVPriceSubscription::follow(const QStringList& codes) {
    const QStringList wanted = normalised(codes);
    // For example, {"B", "A", "A", ""} normalises to {"A", "B"}; if that is already the current
    // set, nothing is sent.
    if (wanted == codes_) return;
    renew(wanted);
}

void KVPriceSubscription::renew(const QStringList& codes) {
    release();
    codes_ = normalised(codes);
    if (!codes_.isEmpty()) KLTradeService::tradeService()->mktSubscribeStocks(codes_, false, observer_);
}

void KVPriceSubscription::release() {
    if (codes_.isEmpty()) return;
    KLTradeService::tradeService()->mktUnsbscribeObserver(observer_);
    codes_.clear();
}
