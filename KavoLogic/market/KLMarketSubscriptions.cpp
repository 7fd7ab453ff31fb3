// Live prices: subscriptions counted by observer, the 3151 request, and the trading data that comes
// back in its reply and in 3152 pushes.
#include "market/KLMarketSocket.h"

#include "model/KLSymbol.h"
#include "model/KLUser.h"
#include "net/KLQueue.h"
#include "service/KLDataCenter.h"
#include "service/KLNotifications.h"

void KLMarketSocket::mktSubscribeStocks(const QStringList& codes, bool sprite, const void* observer) {
    QList<KLMarketSubscriptionRef> send;
    QVariantMap cached;
    {
        std::lock_guard lock(subscriptionsMutex_);
        for (const QString& code : codes) {
            // operator[] inserts an empty ref for a new code, which the next line fills, so each
            // code keeps a single record.
            KLMarketSubscriptionRef& record = stockSubscriptions_[code];
            if (!record) record = std::make_shared<KLMarketSubscription>(code);
            // The return value is ignored, so every listed code is sent again even when its level
            // did not rise.
            record->shouldSubscribeSprite(sprite, observer);
            if (record->data) cached.insert(code, QVariant::fromValue(record->data));
            // A code listed twice still yields one entry in the request.
            if (!send.contains(record)) send.append(record);
        }
    }
    // The new observer sees the last known price without waiting for the server.
    if (!cached.isEmpty()) postNotificationName(kKLNotifyMktTradingResponsed, {}, cached);
    // Sent after the lock is released, because mktSubscribes takes the same mutex.
    mktSubscribes(send);
}

void KLMarketSocket::mktUnsbscribeObserver(const void* observer) {
    QList<KLMarketSubscriptionRef> send;
    {
        std::lock_guard lock(subscriptionsMutex_);
        // Only records whose level falls are sent; their flags are read at sending time, so a
        // record left with no observers goes out with both flags zero.
        for (const KLMarketSubscriptionRef& record : std::as_const(stockSubscriptions_))
            if (record->shouldUnscribeDelegate(observer)) send.append(record);
        for (const KLMarketSubscriptionRef& record : std::as_const(send))
            if (!record->priceFlag() && !record->tableFlag()) stockSubscriptions_.remove(record->code);
    }
    mktSubscribes(send);
}

void KLMarketSocket::mktUnsbscribeStocks(const QStringList& codes, const void* observer) {
    QList<KLMarketSubscriptionRef> send;
    {
        std::lock_guard lock(subscriptionsMutex_);
        for (const QString& code : codes) {
            const KLMarketSubscriptionRef record = stockSubscriptions_.value(code);
            // The request carries the record's current flags, which are zero once its last
            // observer has left.
            if (record && record->shouldUnscribeDelegate(observer) && !send.contains(record))
                send.append(record);
        }
    }
    mktSubscribes(send);
}

void KLMarketSocket::mktSubscribes(const QList<KLMarketSubscriptionRef>& records) {
    // An empty list, as after an unsubscribe where no level fell, sends nothing.
    if (records.isEmpty()) return;
    auto packer = packerWitchCommand(3151);
    util_byteios& w = packer->writer;
    w.write_u32(uint32_t(records.size()));
    {
        // The flags are read under the lock, so each entry matches the observer sets at the moment
        // of sending.
        std::lock_guard lock(subscriptionsMutex_);
        for (const KLMarketSubscriptionRef& record : records) {
            const QByteArray code = record->code.toUtf8();
            // One record without a code spoils the whole request.
            if (code.isEmpty()) return;
            const uint8_t price = record->priceFlag() ? 1 : 0;
            w.write_str8(std::string_view(code.constData(), size_t(code.size())));
            // Each entry is the code, then the price flag, the order-book flag and the price flag
            // once more.
            w.write_u8(price).write_u8(record->tableFlag() ? 1 : 0).write_u8(price);
        }
    }
    writePacker(packer.get());
}

void KLMarketSocket::mktSubscribeDecode(kv_packer* packer) {
    uint8_t result = 0;
    // The result value is not checked: any value goes on to the trading data behind it, and only a
    // missing byte stops.
    if (!packer->reader.read_u8(result).ok) return;
    mktTradingDecode(packer, false);
}

void KLMarketSocket::mktPushedTradingDecode(kv_packer* packer) {
    mktTradingDecode(packer, true);
}

void KLMarketSocket::mktTradingDecode(kv_packer* packer, bool push) {
    QHash<QString, KLPriceRecordRef> records;
    // A failed decode or an empty batch posts nothing.
    if (!KLDecodeTradingData(packer->reader, records) || records.isEmpty()) return;
    // The batch moves into the closure and is applied on the main thread; this is captured as a
    // raw pointer, so the socket must outlive the queued call.
    KLMainQueue::async([this, records = std::move(records), push] { applyTradingData(records, push); });
}

namespace {

// The cached record a new observer gets: the latest parts of each kind, as a push carries only
// the parts that changed.
KLPriceRecordRef mergedPriceRecord(const KLPriceRecordRef& cached, const KLPriceRecordRef& update) {
    // The first record for a code is kept as it arrived.
    if (!cached) return update;
    // Copied rather than changed in place, since the cached record may already have been handed
    // out in a notification.
    auto merged = std::make_shared<KLPriceRecord>(*cached);
    if (update->has(KLPriceRecord::Price)) {
        merged->current = update->current;
        merged->close = update->close;
    }
    if (update->has(KLPriceRecord::Book)) merged->options = update->options;
    if (update->has(KLPriceRecord::Statistics)) {
        merged->volume = update->volume;
        merged->turnover = update->turnover;
        merged->high = update->high;
        merged->low = update->low;
    }
    // The merged record reports every part it has received; for example, a cached Price record
    // merged with a Book push has both bits.
    merged->fields |= update->fields;
    return merged;
}

} // namespace

void KLMarketSocket::applyTradingData(const QHash<QString, KLPriceRecordRef>& records, bool push) {
    const KLUserRef user = KLDataCenter::defaultCenter()->user();
    // With no user the watchlist is empty, and positions and account value are left alone.
    const QList<KLSymbolRef> watchlist = user ? user->favStocks() : QList<KLSymbolRef>();
    QVariantMap info;
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        const KLPriceRecord& record = **it;
        // A record carries only the parts that changed: a book-only push must not zero the price.
        const bool price = record.has(KLPriceRecord::Price);
        const bool statistics = record.has(KLPriceRecord::Statistics);
        for (const KLSymbolRef& symbol : watchlist) {
            if (symbol->code() != record.code) continue;
            if (price) {
                // The old price is saved before setPrice overwrites it.
                symbol->setOldPrice(symbol->price());
                symbol->setPrice(int32_t(record.current));
                symbol->setPreviousClose(int32_t(record.close));
            }
            if (statistics) {
                symbol->setVolume(int64_t(record.volume));
                symbol->setTurnover(int64_t(record.turnover));
                symbol->setHigh(int32_t(record.high));
                symbol->setLow(int32_t(record.low));
            }
        }
        // Positions take only the current price, and only when the record carries one.
        if (user && price) user->applyPrice(record.code, int32_t(record.current));
        {
            std::lock_guard lock(subscriptionsMutex_);
            // Only codes still subscribed keep last data; a record for a dropped code is still
            // posted below.
            if (const KLMarketSubscriptionRef subscription = stockSubscriptions_.value(record.code))
                subscription->data = mergedPriceRecord(subscription->data, *it);
        }
        info.insert(record.code, QVariant::fromValue(*it));
    }
    // Recalculated once after the whole batch rather than for each record.
    if (user) user->recaculateValue();
    // Push sits beside the codes in the same map and tells 3152 pushes from 3151 replies.
    info.insert(QStringLiteral("Push"), push);
    postNotificationName(kKLNotifyMktTradingResponsed, {}, info);
}

std::optional<KLMarketSubscription> KLMarketSocket::subscription(const QString& code) const {
    std::lock_guard lock(subscriptionsMutex_);
    const KLMarketSubscriptionRef record = stockSubscriptions_.value(code);
    if (!record) return std::nullopt;
    // Returns a copy, so later changes to the observer sets do not reach the caller, though data
    // still points at the shared record.
    return *record;
}
