#pragma once
// The market-server connection: its login under the trade session key, the stock list with its
// price-step tables (version check, chunked download, cache), the market-status subscription, and
// live prices with their order books for the screens.
//
// Files: KLMarketSocket.cpp (identity, session, dispatch), KLStockListDownload.cpp,
// KLMarketSubscriptions.cpp, KLTradingData.cpp (the price block decoder).

#include "market/KLMarketSubscription.h"
#include "net/KLSocket.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <mutex>
#include <optional>

class KLMarketSocket : public KLSocket {
public:
    KLMarketSocket(AsyncSocketDelegate* delegate, KLQueue* delegateQueue);

    // Connects only while the trade session is logged in.
    void connect() override;
    void login() override;
    void keepAlive() override;
    void keyUpdate() override;
    void keyUpdateDecode(kv_packer* packer) override;
    void decode(kv_packer* packer) override;

    void mktLoginDecode(kv_packer* packer);
    void mktStatusSubscribe();
    void mktStatusSubscribeDecode(kv_packer*) {}

    // Stock list: -1 asks whether the cached list is current; other indexes fetch chunks.
    void mktStockList(int32_t index);
    // True when the list transaction is over.
    bool mktStockListDecodeFinish(kv_packer* packer);

    // Price subscriptions, counted by observer.
    void mktSubscribeStocks(const QStringList& codes, bool sprite, const void* observer);
    void mktUnsbscribeObserver(const void* observer);
    void mktUnsbscribeStocks(const QStringList& codes, const void* observer);
    void mktSubscribes(const QList<KLMarketSubscriptionRef>& records);
    void mktSubscribeDecode(kv_packer* packer);
    void mktPushedTradingDecode(kv_packer* packer);
    void mktTradingDecode(kv_packer* packer, bool push);
    // Applies decoded records to the user's positions and watchlist, stores them as the
    // subscriptions' last data and posts them. Main thread.
    void applyTradingData(const QHash<QString, KLPriceRecordRef>& records, bool push);

    // A snapshot of one subscription, for tests and diagnostics.
    std::optional<KLMarketSubscription> subscription(const QString& code) const;

    static QString zeroVersion() { return QString(32, QLatin1Char('0')); }
    static QString versionKey(bool production);
    // The largest stock list accepted, compressed or not.
    static constexpr uint32_t maxStockListSize = 64u * 1024 * 1024;

    QString stockListServerVersion;
    uint32_t stockListSrcLength = 0;
    std::optional<QByteArray> stockListData;

private:
    void finishStockList();

    // Changed on the service queue; the main thread stores received data under the same lock.
    mutable std::mutex subscriptionsMutex_;
    QHash<QString, KLMarketSubscriptionRef> stockSubscriptions_;
    uint32_t stockListCompressedLength_ = 0;
};
