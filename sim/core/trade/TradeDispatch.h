#pragma once
// Which handler serves each command of a logged-in trade connection. The login (1001) is handled
// before this table, as it is the one request that may come before a session exists.

#include <cstdint>

class SimSession;
struct SimRequest;

namespace sim::trade {

using TradeHandler = void (*)(SimSession& session, const SimRequest& request);

struct TradeCommand {
    uint16_t command;
    const char* name;   // for the log
    bool carriesUserId; // the body has the account's u64 user ID right after the security counter
    TradeHandler handle;
};

// Nothing for a command the server does not serve.
const TradeCommand* findTradeCommand(uint16_t command);

} // namespace sim::trade
