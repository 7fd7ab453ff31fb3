#pragma once
// The valid prices next to a price, from the stock's price-step table: each step applies to prices
// above its band's bound, so the price above a bound moves by the upper band's step and the price
// below it by the lower band's. A price between two valid prices moves to the nearer one on that
// side.

#include "model/KLSpreadTable.h"

#include <cstdint>

// The lowest valid price above price; price itself when none fits in a price.
int32_t kvPriceTickUp(int32_t price, const KLSpreadTable* table);
// The highest valid price below price; 0 when price is at or below the step at its own level.
int32_t kvPriceTickDown(int32_t price, const KLSpreadTable* table);
