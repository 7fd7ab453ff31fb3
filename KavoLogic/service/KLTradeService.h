#pragma once
// The one object through which the application drives the library. It owns the server
// connections and the serial queue they run on, drives their timer, receives every byte they read,
// cuts it into packets and routes each to the connection that decodes it, decodes the server's
// pushed notices itself, forwards the application's requests, builds web links and uploads the
// usage log. Results reach the application as notifications (service/KLNotifications.h).
//
// Files: KLTradeService.cpp (life cycle, session, forwarders, socket events), KLReadPath.cpp (framing
// and routing), KLPushDecoder.cpp, KLWebLink.cpp, KLUsageLog.cpp.

#include "model/KLDateComponents.h"
#include "model/KLOrder.h"
#include "net/AsyncSocket.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <memory>
#include <optional>

class KLDeviceInfo;
class KLMarketSocket;
class KLQuotationSocket;
class KLQueue;
class KLSocket;
class KLTradeSocket;
class QTimer;
class ReachabilityMonitor;
class kv_packer;

class KLTradeService : public AsyncSocketDelegate {
public:
    static KLTradeService* tradeService();

    KLQueue* queue() const { return queue_.get(); }
    double timerPeriod() const { return period_; }
    KLTradeSocket* sessionSocket() const { return sessionSocket_; }
    KLMarketSocket* mktSocket() const { return mktSocket_; }
    KLQuotationSocket* infoSocket() const { return infoSocket_; }

    // Session.
    void sessionLoginWithUsername(const QString& login, const QString& password);
    void logout();
    void connectAll();
    void disconnectAll();
    void onTimerFire();

    // Requests forwarded to the trade connection on the queue.
    void tipMarkID(uint32_t tip, int32_t status);
    void sessionChangePasswordFrom(const QString& oldPassword, const QString& newPassword, bool tradding);
    void sessionSettingsUpload(const QMap<uint16_t, qint64>& settings);
    void orderPassowrd(const QString& password);
    void orderMake(const KLOrderRef& order);
    void orderSettingOrderOrAll(const KLOrderRef& order, int actionType);
    void watchListUploadWitchAction(int action, const QStringList& codes);
    void historyType(int kind, std::optional<KLDateComponents> components, uint32_t page);
    void balanceSummaryFrom(uint64_t from, uint64_t to);
    void balanceMonth(uint64_t time);
    void balanceDay(uint64_t time);

    // Live prices, forwarded to the market connection. An observer is any address that identifies
    // it; it unsubscribes before it goes away.
    void mktSubscribeStocks(const QStringList& codes, bool sprite, const void* observer);
    void mktUnsbscribeObserver(const void* observer);
    void mktUnsbscribeStocks(const QStringList& codes, const void* observer);

    // Charts, forwarded to the quotation connection.
    void infoSubscribeStocks(const QStringList& codes, uint64_t type, const void* observer);
    void infoUnsubscribeStocks(const QStringList& codes, uint64_t type, const void* observer);
    void infoUnsubscribeObserver(const void* observer);
    void infoSharingPlan(const QString& code);
    void infoKline(const QString& code, int type);

    QUrl urlForPageID(int page);
    void uploadLogWithDeviceInfo(const KLDeviceInfo& device);
    // RFC 1071 ones'-complement sum over 16-bit words in host order (least significant byte first).
    static uint16_t checksumOfData(const uint8_t* data, int length);
    // The usage datagram: 60-byte header and body, as sent (exposed for tests).
    static QByteArray usageDatagram(const KLDeviceInfo& device);

    // Socket events, on the queue.
    void socketDidConnectToHost(AsyncSocket* sock, const QString& host, uint16_t port) override;
    void socketDidDisconnect(AsyncSocket* sock, const QString& error) override;
    void socketDidReadData(AsyncSocket* sock, const QByteArray& data, long tag) override;

    // Cuts packets from input and routes them; returns the bytes used. Exposed for tests.
    uint32_t decodePacker(KLSocket* connection, kv_packer* packer, const uint8_t* data, uint32_t length);
    // Where a received packet goes, by its command number.
    enum class Route { Push, Trade, Market, Quotation };
    static Route routeForCommand(uint16_t command);
    void pushNotificationDecode(kv_packer* packer);

    // Largest packet the read path keeps waiting for; anything claiming more is out of step.
    static constexpr uint32_t maxPacketSize = 32 + 1024 * 1024;

private:
    KLTradeService();
    void postNotificationName(const QString& name, const QVariantMap& userInfo = {});
    // Every connection the service holds, trade first.
    QList<KLSocket*> connections() const;
    void route(KLSocket* connection, kv_packer* packer);

    std::unique_ptr<KLQueue> queue_;
    QTimer* timer_ = nullptr;
    double period_ = 5.0;
    KLTradeSocket* sessionSocket_ = nullptr;
    KLMarketSocket* mktSocket_ = nullptr;
    KLQuotationSocket* infoSocket_ = nullptr;
    std::unique_ptr<ReachabilityMonitor> serverReach_;
    std::unique_ptr<AsyncUdpSocket> logSocket_;
};
