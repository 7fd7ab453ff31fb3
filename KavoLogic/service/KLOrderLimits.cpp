#include "service/KLOrderLimits.h"

#include "service/KLDataCenter.h"

#include <cmath>

namespace {
// Signed: a fill reported above the quantity gives a negative remainder rather than a wrap.
double unfilled(const KLOrder& order) {
    return static_cast<double>(static_cast<int64_t>(order.oldQuantity() - order.successQuantity()));
}
} // namespace

double maxBuyForOrder(const KLOrder& order, const KLUser& user) {
    if (order.price() <= 0) return 0;
    double power = user.puchasingPower();
    if (order.orderID() != 0) power += order.oldPrice() / 1000.0 * unfilled(order);
    if (order.unit() == 0) return 0;
    // The lot's cost in thousandths is exact as an integer; divide once.
    const double lotCost = static_cast<double>(int64_t(order.unit()) * order.price()) / 1000.0;
    return std::floor(power / lotCost) * order.unit();
}

double maxSellForOrder(const KLOrder& order, const KLUser& user) {
    double quantity = 0;
    for (const KLPositionRef& p : user.positions()) {
        if (p->code() == order.code()) {
            quantity = static_cast<double>(p->quantityTradeable());
            break;
        }
    }
    if (order.orderID() != 0) quantity += unfilled(order);
    return quantity;
}

double maxBuyForOrder(const KLOrder& order) {
    const KLUserRef user = KLDataCenter::defaultCenter()->user();
    return user ? maxBuyForOrder(order, *user) : 0;
}

double maxSellForOrder(const KLOrder& order) {
    const KLUserRef user = KLDataCenter::defaultCenter()->user();
    return user ? maxSellForOrder(order, *user) : 0;
}
