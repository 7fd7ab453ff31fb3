#include "screens/trades/KVOrderPriceStep.h"

#include <climits>

std::optional<int32_t> kvSteppedOrderPrice(const KLOrder& order, bool up) {
    const int32_t price = order.price();
    const int32_t step = order.priceStep();
    if (step <= 0 || price < 1) return std::nullopt;
    if (!up) {
        if (price <= step) return std::nullopt;
        return price - step;
    }
    // The step at a price is the one of the band below it; one thousandth above is the band the
    // raised price falls in.
    KLStock above;
    above.setSpreadKey(order.spreadKey());
    above.setPrice(price == INT32_MAX ? price : price + 1);
    const int32_t upStep = above.priceStep();
    if (upStep <= 0 || price > INT32_MAX - upStep) return std::nullopt;
    return price + upStep;
}
