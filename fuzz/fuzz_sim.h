#pragma once
// The simulator's dispatch as the fuzz programs use it, without a connection in between: what a
// command's request starts with, and running its handler on a logged-in session. Kinds: 0 trade,
// 1 market, 2 quotation.

#include "core/SimSession.h"
#include "core/market/MarketDispatch.h"
#include "core/quote/QuoteDispatch.h"
#include "core/trade/TradeDispatch.h"

#include <cstdint>
#include <utility>

namespace fuzzsim {

// Whether the command's request starts with the security counter, and then the user ID.
inline std::pair<bool, bool> prefix(int kind, uint16_t command) {
    if (kind == 0) {
        const auto* c = sim::trade::findTradeCommand(command);
        return {true, c && c->carriesUserId};
    }
    const SimCommand* c =
        kind == 1 ? sim::market::findMarketCommand(command) : sim::quote::findQuoteCommand(command);
    return {c && c->carriesSecurityCounter, false};
}

inline void handle(int kind, SimSession& s, const SimRequest& r) {
    if (kind == 0) {
        if (const auto* c = sim::trade::findTradeCommand(r.command())) c->handle(s, r);
        return;
    }
    const SimCommand* c =
        kind == 1 ? sim::market::findMarketCommand(r.command()) : sim::quote::findQuoteCommand(r.command());
    if (c) c->handle(s, r);
}

} // namespace fuzzsim
