#pragma once
// Which handler serves each command of a logged-in quotation connection. The login (5011) is
// handled before this table.

#include "core/SimCommand.h"

namespace sim::quote {

// Nothing for a command the server does not serve.
const SimCommand* findQuoteCommand(uint16_t command);

} // namespace sim::quote
