/*
 * Maps each trade command number to a log name, a flag saying whether the body has the user ID
 * after the counter, and the handler function. The table is constant, and a lookup returns a
 * pointer into it or null for an unknown number. Four entries, 1003, 1004, 1151 and 1152, have no
 * user ID in the body. Commands 1021 and 1022 share one handler, which tells them apart by the
 * command number.
 */
#include "core/trade/TradeDispatch.h"

#include "core/trade/AccountHandler.h"
#include "core/trade/BalanceHandler.h"
#include "core/trade/HistoryHandler.h"
#include "core/trade/KeepAliveHandler.h"
#include "core/trade/KeyUpdateHandler.h"
#include "core/trade/OrderChangeHandler.h"
#include "core/trade/OrderListHandler.h"
#include "core/trade/OrderPasswordHandler.h"
#include "core/trade/OrderPlaceHandler.h"
#include "core/trade/OrderSettingHandler.h"
#include "core/trade/PasswordChangeHandler.h"
#include "core/trade/SettingsHandler.h"
#include "core/trade/TipsHandler.h"
#include "core/trade/TradeListHandler.h"
#include "core/trade/TriggerOrderHandler.h"
#include "core/trade/WatchListHandler.h"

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
    {2006, "trading password", true, &OrderPasswordHandler::handle},
    {2011, "order-push subscription", true, &AccountHandler::orderPushSubscription},
    {2021, "account record", true, &AccountHandler::accountInfo},
    {2101, "today's trades", true, &TradeListHandler::handle},
    {2201, "today's orders", true, &OrderListHandler::handle},
    {2211, "order placing", true, &OrderPlaceHandler::handle},
    {2212, "order change", true, &OrderChangeHandler::handle},
    {2213, "order setting", true, &OrderSettingHandler::handle},
    {2231, "conditional orders", true, &TriggerOrderHandler::list},
    {2241, "conditional order placing", true, &TriggerOrderHandler::place},
    {2242, "conditional order change", true, &TriggerOrderHandler::change},
    {2243, "conditional order setting", true, &TriggerOrderHandler::setting},
    {4021, "order history", true, &HistoryHandler::orders},
    {4022, "trade history", true, &HistoryHandler::trades},
    {4041, "balance summary", true, &BalanceHandler::summary},
    {4042, "monthly statement", true, &BalanceHandler::month},
    {4043, "daily statement", true, &BalanceHandler::day},
    {4301, "watchlist download", true, &WatchListHandler::download},
    {4302, "watchlist upload", true, &WatchListHandler::upload},
};

} // namespace

// Scans the table in order and returns the first entry with a matching number. The pointer stays
// valid for the whole run because the table has static storage.
const TradeCommand* findTradeCommand(uint16_t command) {
    for (const TradeCommand& c : kCommands)
        if (c.command == command) return &c;
    return nullptr;
}

} // namespace sim::trade
