#pragma once
// The price of an order one step up or down its stock's price-step table, as the orders table's
// steppers change it.

#include "model/KLOrder.h"

#include <cstdint>
#include <optional>

// Nothing when the stock has no step or the price is below 1; down, nothing when the price is at or
// below one step (never zero or less). Up from a band's upper bound takes the step of the band
// above, which is the next price the exchange accepts.
std::optional<int32_t> kvSteppedOrderPrice(const KLOrder& order, bool up);
