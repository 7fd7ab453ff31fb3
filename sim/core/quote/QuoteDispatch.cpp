/*
 * Maps each logged-in quotation command number to its handler through a fixed table.
 */
#include "core/quote/QuoteDispatch.h"

#include "core/quote/CandleHandler.h"
#include "core/quote/ChartSubscriptionHandler.h"
#include "core/quote/IntradayChartHandler.h"
#include "core/quote/QuoteKeepAliveHandler.h"
#include "core/quote/QuoteKeyUpdateHandler.h"

namespace sim::quote {

namespace {

constexpr SimCommand kCommands[] = {
    {5003, "keep-alive", true, &QuoteKeepAliveHandler::handle},
    {5004, "key update", true, &QuoteKeyUpdateHandler::handle},
    {6138, "intraday chart", false, &IntradayChartHandler::handle},
    {6139, "candles", false, &CandleHandler::handle},
    {6201, "chart subscription", false, &ChartSubscriptionHandler::handle},
};

} // namespace

// Scans the table in order and returns the first entry with that number, or null for any other
// number.
const SimCommand* findQuoteCommand(uint16_t command) {
    for (const SimCommand& c : kCommands)
        if (c.command == command) return &c;
    return nullptr;
}

} // namespace sim::quote
