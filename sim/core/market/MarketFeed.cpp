/*
 * Drives the simulated market on the server's thread. The constructor builds the universe, the
 * stock list and the simulation from the configured seed. One timer calls tick, and a second
 * follows the timetable once a second. Each tick updates the state first and moves the simulation.
 * It then runs matching and pushes prices and charts only in continuous trading. A state change
 * goes only to market sessions that subscribed to the status.
 */
#include "core/market/MarketFeed.h"

#include "core/SimLog.h"
#include "core/SimServer.h"
#include "core/SimSession.h"
#include "core/market/MarketClock.h"
#include "core/market/PriceSubscriptionHandler.h"
#include "core/quote/ChartSubscriptionHandler.h"
#include "core/trade/OrderMatcher.h"
#include "core/trade/PushBuilder.h"
#include "core/trade/TriggerWatcher.h"

#include <QDateTime>

namespace sim::market {

namespace {

int64_t nowSeconds() {
    return QDateTime::currentSecsSinceEpoch();
}

} // namespace

// Members are initialised in declaration order, so universe_ exists before stockList_ and
// simulation_ take it. A negative instrument count becomes 0.
MarketFeed::MarketFeed(SimServer& server)
    : server_(server),
      universe_(StockUniverse::load(std::max(0, server.config().instruments), server.config().seed)),
      stockList_(universe_),
      simulation_(universe_, server.config().seed, server.config().alwaysOpen, nowSeconds()),
      state_(simulation_.stateAt(nowSeconds())) {
    const SimConfig& config = server.config();
    simLog("market %s, state %u, ticks every %d ms",
           config.alwaysOpen ? "always open" : "on the Hong Kong timetable", state_, config.pushIntervalMs);
    connect(&tickTimer_, &QTimer::timeout, this, &MarketFeed::tick);
    // With an interval of 0 or less no timer runs, and the market moves only through advance().
    if (config.pushIntervalMs > 0) tickTimer_.start(config.pushIntervalMs);
    // The timetable is followed even when ticks come only from advance().
    connect(&clockTimer_, &QTimer::timeout, this, [this] { updateState(nowSeconds()); });
    // With alwaysOpen the clock timer never starts; the state is then checked only inside tick().
    if (!config.alwaysOpen) clockTimer_.start(1000);
}

// The ticks run synchronously, and each one reads the wall clock; zero or fewer ticks do nothing.
void MarketFeed::advance(int ticks) {
    for (int i = 0; i < ticks; ++i)
        tick();
}

void MarketFeed::tick() {
    const int64_t now = nowSeconds();
    // The state is updated first, so a tick that crosses into a break pushes the new state and
    // skips matching and price pushes.
    updateState(now);
    simulation_.tick(now);
    // The trigger watcher sees every tick, with a flag saying whether trading is continuous.
    sim::trade::TriggerWatcher::onTick(server_, isContinuous(state_));
    if (!isContinuous(state_)) return; // nothing moved
    sim::trade::OrderMatcher::onTick(server_);
    for (SimSession* s : server_.loggedInSessions(SimSession::Kind::Market))
        PriceSubscriptionHandler::pushPrices(*s, *this);
    for (SimSession* s : server_.loggedInSessions(SimSession::Kind::Quotation))
        sim::quote::ChartSubscriptionHandler::pushCharts(*s, *this);
}

// Only a change is pushed, so the tick path and the clock timer never resend the same state.
void MarketFeed::updateState(int64_t now) {
    const uint8_t state = simulation_.stateAt(now);
    if (state == state_) return;
    state_ = state;
    pushState(state);
}

// Public callers can push any state this way without changing state_.
void MarketFeed::pushState(uint8_t state) {
    simLog("market state %u pushed to the market connections", state);
    const std::vector<uint8_t> body = sim::trade::PushBuilder::marketState(state);
    for (SimSession* s : server_.loggedInSessions(SimSession::Kind::Market))
        if (s->marketSubscriptions().status) s->push(kStatePushCommand, body);
}

} // namespace sim::market
