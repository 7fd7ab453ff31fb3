#pragma once
// The quotation ("info") connection: intraday charts, candles and pushed intraday points. It
// connects only where the deployment allows it for the logged-in account.
//
// Files: KLQuotationSocket.cpp (identity, session, subscriptions), KLQuotationCharts.cpp (chart
// requests and their decoders).

#include "net/KLSocket.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class KLQuotationSubscription {
public:
    QString code;
    uint64_t type = 0;
    QSet<const void*> observers;
};

using KLQuotationSubscriptionRef = std::shared_ptr<KLQuotationSubscription>;

class KLQuotationSocket : public KLSocket {
public:
    KLQuotationSocket(AsyncSocketDelegate* delegate, KLQueue* delegateQueue);

    // Always the production host.
    QString server() const override;
    // Only in production, only for an account the deployment designates.
    void connect() override;
    static bool allowedForCurrentUser();

    void login() override;
    void keepAlive() override;
    void keyUpdate() override;
    void keyUpdateDecode(kv_packer* packer) override;
    void decode(kv_packer* packer) override;
    void infoLoginDecode(kv_packer* packer);

    void infoSubscribeStocks(const QStringList& codes, uint64_t type, const void* observer);
    void infoUnsubscribeStocks(const QStringList& codes, uint64_t type, const void* observer);
    void infoUnsubscribeObserver(const void* observer);
    void infoSharingPlan(const QString& code);
    void infoKline(const QString& code, int type);

    void infoSubscribeDecode(kv_packer* packer);
    void infoSharingPlanDecode(kv_packer* packer);
    void infoKlineDecode(kv_packer* packer);
    void infoPushDecode(kv_packer* packer);

    static QString subscriptionKey(const QString& code, uint64_t type);
    const QHash<QString, KLQuotationSubscriptionRef>& subscriptions() const { return subscriptions_; }

private:
    void sendSubscriptions(const QList<KLQuotationSubscriptionRef>& records, uint8_t action);

    QHash<QString, KLQuotationSubscriptionRef> subscriptions_;
};
