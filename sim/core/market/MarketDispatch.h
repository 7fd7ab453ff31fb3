#pragma once
// Which handler serves each command of a logged-in market connection. The login (3001) is handled
// before this table.

#include "core/SimCommand.h"

namespace sim::market {

// Nothing for a command the server does not serve.
const SimCommand* findMarketCommand(uint16_t command);

} // namespace sim::market
