#include "core/trade/TradeDispatch.h"

#include "core/trade/KeepAliveHandler.h"
#include "core/trade/KeyUpdateHandler.h"
#include "core/trade/PasswordChangeHandler.h"
#include "core/trade/SettingsHandler.h"
#include "core/trade/TipsHandler.h"

namespace sim::trade {

namespace {

// Every request below starts with the security counter.
constexpr TradeCommand kCommands[] = {
    {1003, "keep-alive", false, &KeepAliveHandler::handle},
    {1004, "key update", false, &KeyUpdateHandler::handle},
    {1021, "login password change", true, &PasswordChangeHandler::handle},
    {1022, "trading password change", true, &PasswordChangeHandler::handle},
    {1101, "settings upload", true, &SettingsHandler::upload},
    {1102, "settings download", true, &SettingsHandler::download},
    {1151, "tips list", false, &TipsHandler::list},
    {1152, "tip mark", false, &TipsHandler::mark},
};

} // namespace

const TradeCommand* findTradeCommand(uint16_t command) {
    for (const TradeCommand& c : kCommands)
        if (c.command == command) return &c;
    return nullptr;
}

} // namespace sim::trade
