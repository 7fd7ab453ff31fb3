#pragma once
// One client of the load run: a trade connection and a market connection to the simulator, driven
// without blocking from the main thread's event loop, as a terminal would drive them. It logs in,
// unlocks trading, logs in to the market, subscribes to its stocks and then counts every price
// push and times every order it is told to place.

#include "protocol/kv_keys.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTcpSocket>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

struct LoadAccount {
    std::string login;
    std::string password;
    std::string tradingPassword;
};

// A connection that frames requests and opens replies under its own keys.
class LoadConnection : public QObject {
    Q_OBJECT

public:
    using PacketHandler =
        std::function<void(uint16_t command, uint32_t serial, const std::vector<uint8_t>& body)>;

    LoadConnection(PacketHandler onPacket, std::function<void(const QString&)> onFailure);

    void connectTo(uint16_t port, std::function<void()> onConnected);
    // Frames and writes; the serial used.
    uint32_t send(uint16_t command, const std::vector<uint8_t>& body);
    // A request that starts with the next security counter.
    uint32_t sendWithCounter(uint16_t command, const std::vector<uint8_t>& rest = {});

    kv_key_set keys;
    uint32_t counter = 0;
    uint64_t bytesIn = 0;

private:
    void onReadyRead();

    QTcpSocket socket_;
    QByteArray pending_;
    PacketHandler onPacket_;
    std::function<void(const QString&)> onFailure_;
    std::function<void()> onConnected_;
};

class LoadClient : public QObject {
    Q_OBJECT

public:
    enum class Stage { Idle, TradeLogin, Unlock, MarketLogin, Subscribe, Ready, Unsubscribe, Done, Failed };

    LoadClient(int index, LoadAccount account, std::vector<std::string> codes, QObject* parent = nullptr);

    // Connects and works through the stages up to Ready (or Failed).
    void start(uint16_t port);
    // Places one buy at the lowest price of a stock (it rests on the book and ties up next to no
    // money); the round trip is timed from here to its reply.
    void placeOrder(const std::string& code, uint64_t quantity);
    void keepAlive();
    // Cancels every subscription; Done once the server has answered, so nothing more is pushed.
    void unsubscribe();

    Stage stage() const { return stage_; }
    const QString& failure() const { return failure_; }
    int index() const { return index_; }

    // Figures since the subscriptions were answered.
    uint64_t pushes = 0;          // 3152 packets
    uint64_t priceRecords = 0;    // records they carried
    uint64_t malformedPushes = 0; // pushes that did not read to their end
    uint64_t ordersSent = 0;
    uint64_t ordersAccepted = 0;
    uint64_t ordersRefused = 0;
    std::vector<double> roundTripsMs;
    qint64 worstPushGapMs = 0; // longest silence between two pushes while counting gaps
    bool countGaps = false;

    uint64_t outstandingOrders() const { return pending_.size(); }
    uint64_t bytesIn() const { return trade_.bytesIn + market_.bytesIn; }

signals:
    void stageChanged(LoadClient* client);

private:
    void setStage(Stage stage);
    void fail(const QString& why);
    void onTradePacket(uint16_t command, uint32_t serial, const std::vector<uint8_t>& body);
    void onMarketPacket(uint16_t command, uint32_t serial, const std::vector<uint8_t>& body);
    std::vector<uint8_t> subscription(bool on) const;
    std::vector<uint8_t> withUser(const std::vector<uint8_t>& rest) const;

    const int index_;
    const LoadAccount account_;
    const std::vector<std::string> codes_;
    uint16_t port_ = 0;
    Stage stage_ = Stage::Idle;
    QString failure_;
    uint64_t userId_ = 0;
    uint64_t sessionId_ = 0;
    LoadConnection trade_;
    LoadConnection market_;
    QElapsedTimer clock_;
    qint64 lastPushMs_ = -1;
    std::unordered_map<uint32_t, qint64> pending_; // order serial → sent at (ns on clock_)
};
