#pragma once
// The market side of the server: the instrument universe, its stock list, the simulation and the
// clock that drives them. Each tick (a timer every SimConfig::pushIntervalMs, or advance()) moves the
// market and pushes prices (3152) and intraday points (6202) to the connections that subscribed; a
// change of market state is pushed (3005) to the market connections that asked for it. Lives on the
// server's thread.

#include "core/market/MarketSimulation.h"
#include "core/market/StockListBlob.h"
#include "core/market/StockUniverse.h"

#include <QObject>
#include <QTimer>

#include <cstdint>

class SimServer;

namespace sim::market {

class MarketFeed : public QObject {
    Q_OBJECT

public:
    static constexpr uint16_t kStatePushCommand = 3005;

    explicit MarketFeed(SimServer& server);

    const StockUniverse& universe() const { return universe_; }
    const StockListBlob& stockList() const { return stockList_; }
    MarketSimulation& simulation() { return simulation_; }
    uint8_t state() const { return state_; }

    void advance(int ticks);
    // 3005 with this state to every market connection subscribed to the market status.
    void pushState(uint8_t state);

private:
    void tick();
    void updateState(int64_t now);

    SimServer& server_;
    StockUniverse universe_;
    StockListBlob stockList_;
    MarketSimulation simulation_;
    uint8_t state_;
    QTimer tickTimer_;
    QTimer clockTimer_;
};

} // namespace sim::market
