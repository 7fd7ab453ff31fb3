#include "screens/order/KVPriceSteps.h"

#include "model/KLStock.h"

#include <climits>

int32_t kvPriceTickUp(int32_t price, const KLSpreadTable* table) {
    if (price < 0) price = 0;
    const int64_t above = int64_t(price) + 1;
    if (above > INT32_MAX) return price;
    const int64_t step = KLStock::priceStepInTable(int32_t(above), table);
    if (step <= 0) return price;
    // Band bounds are multiples of the steps on both sides, so rounding up stays in the band.
    const int64_t next = (above + step - 1) / step * step;
    return next > INT32_MAX ? price : int32_t(next);
}

int32_t kvPriceTickDown(int32_t price, const KLSpreadTable* table) {
    if (price <= KLStock::priceStepInTable(price, table)) return 0;
    const int32_t below = price - 1;
    const int32_t step = KLStock::priceStepInTable(below, table);
    if (step <= 0) return below;
    return below - below % step;
}
