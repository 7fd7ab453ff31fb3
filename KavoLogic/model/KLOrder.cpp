/*
 * Implements an order's display logic and its table actions. Status texts and comparisons read
 * status and successQuantity against quantity; conditional orders are answered from triggerState
 * instead. Each action posts a KLNotificationCenter notification carrying the order under
 * "KLTrade", and setting requests add an action code under "Type". It then logs a click key
 * through KLDataCenter. Editing first passes through the user's password-gated block and then
 * sends a fresh locked copy.
 */
#include "model/KLOrder.h"

#include "model/KLUser.h"
#include "service/KLDataCenter.h"
#include "service/KLNotificationCenter.h"
#include "service/KLNotifications.h"
#include "support/KLLocalized.h"
#include "support/KLNumberFormat.h"

namespace {
// The trade key must match the literal that KLPosition::onSell posts under, so both notifications
// are read the same way.
const QString kKeyTrade = QStringLiteral("KLTrade");
const QString kKeyType = QStringLiteral("Type");

// Returns 0 when nothing is filled, 1 when partly filled and 2 when fully filled; a fill above the
// quantity also ranks 2.
int fillRank(const KLOrder& o) {
    if (o.successQuantity() == 0) return 0;
    return o.successQuantity() < o.quantity() ? 1 : 2;
}

int sign(int v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}
} // namespace

QString KLOrder::statusText() const {
    // A conditional order is described by triggerState alone; status is not consulted.
    if (triggerOrder_) {
        switch (triggerState_) {
        case 0:
            return KLLocalizedString("等待触发");
        case 1:
            return KLLocalizedString("触发成功");
        case 2:
            return KLLocalizedString("触发失败");
        case 3:
            return KLLocalizedString("已过期");
        case 4:
            return KLLocalizedString("已删除");
        default:
            return QString();
        }
    }
    switch (status_) {
    case 0:
        return KLLocalizedString("等待成交");
    case 1:
        // Quantity 100 with 40 filled reads as partly filled; with 100 or more filled it reads as
        // fully filled.
        if (successQuantity_ == 0) return KLLocalizedString("等待成交");
        if (successQuantity_ < quantity()) return KLLocalizedString("部分成交");
        return KLLocalizedString("全部成交");
    case 2:
        return KLLocalizedString("已撤单");
    case 3:
        return KLLocalizedString("已删除");
    case 4:
        return KLLocalizedString("下单失败");
    default:
        return KLLocalizedString("未知状态");
    }
}

bool KLOrder::editable() const {
    return status_ < 2;
}

bool KLOrder::modifiable() const {
    if (quantity() == successQuantity_) return false;
    if (status_ != 2) return true;
    return successQuantity_ == 0;
}

QString KLOrder::triggerDesc() const {
    const QString format = triggerNotBigger_ ? QStringLiteral("≤ %1") : QStringLiteral("≥ %1");
    return format.arg(kvPriceDisplayString(int64_t(triggerPrice_)));
}

int KLOrder::compareStatus(const KLOrder& other) const {
    // The lower status sorts first, so any status-1 order comes before a status-2 one whatever its
    // fill.
    if (status_ != other.status_) return status_ < other.status_ ? -1 : 1;
    // Statuses are equal here, so fill rank decides only between two status-1 orders; other ties
    // fall to compareDateAsc.
    if (status_ == 1) {
        const int c = sign(fillRank(*this) - fillRank(other));
        if (c != 0) return c;
    }
    return compareDateAsc(other);
}

bool KLOrder::isEqual(const KLStock* other) const {
    const auto* order = dynamic_cast<const KLOrder*>(other);
    return order && order->orderID() == orderID();
}

KLStockRef KLOrder::newInstance() const {
    return std::make_shared<KLOrder>();
}

KLOrderRef KLOrder::selfRef() {
    // When no shared_ptr owns this order, the lock yields null and a copy is returned. Later
    // changes to this object then do not reach the posted reference.
    if (auto self = std::dynamic_pointer_cast<KLOrder>(weak_from_this().lock())) return self;
    return std::make_shared<KLOrder>(*this);
}

void KLOrder::onEdit() {
    KLDataCenter* center = KLDataCenter::defaultCenter();
    center->logClickKey(triggerOrder_ ? 24475 : 14495);
    const KLUserRef user = center->user();
    // Without a user nothing happens, not even the password prompt.
    if (!user) return;
    // The order is held by a shared reference so it outlives the wait for the password block to
    // run.
    const KLOrderRef self = selfRef();
    user->executeOrderPasswordRequiredBlock([self] {
        // Only the fields listed are copied, plus the two locks. Name, successQuantity, the serial
        // numbers and oldPrice/oldQuantity keep their defaults.
        auto order = std::make_shared<KLOrder>();
        order->setOrderID(self->orderID());
        order->setCode(self->code());
        order->setUnit(self->unit());
        order->setSpreadKey(self->spreadKey());
        order->setQuantity(self->quantity());
        order->setPrice(self->price());
        order->setIsSell(self->isSell());
        order->setStatus(self->status());
        order->setTriggerDate(self->triggerDate());
        order->setTriggerExpired(self->triggerExpired());
        order->setTriggerNotBigger(self->triggerNotBigger());
        order->setTriggerOrderID(self->triggerOrderID());
        order->setTriggerPrice(self->triggerPrice());
        order->setTriggerState(self->triggerState());
        order->setTriggerOrder(self->triggerOrder());
        order->setOrderType(self->orderType());
        order->setCodeLock(true);
        order->setDirectionLock(true);
        KLNotificationCenter::defaultCenter().post(kKLNotifyOrderEditRequest, {},
                                                   {{kKeyTrade, QVariant::fromValue(order)}});
    });
}

void KLOrder::postSettingRequest(int type) {
    KLNotificationCenter::defaultCenter().post(
        kKLNotifyOrderSettingRequest, {}, {{kKeyTrade, QVariant::fromValue(selfRef())}, {kKeyType, type}});
}

void KLOrder::onCancel() {
    postSettingRequest(ActionCancel);
    KLDataCenter::defaultCenter()->logClickKey(status_ != 0 ? 14496 : 14485);
}

void KLOrder::onActive() {
    // This toggles the order: an enabled order asks for deactivation, a disabled one for
    // activation.
    const bool active = enabled();
    postSettingRequest(active ? ActionDeactivate : ActionActivate);
    KLDataCenter::defaultCenter()->logClickKey(active ? 14497 : 14498);
}

void KLOrder::onDelete() {
    postSettingRequest(ActionDelete);
    uint16_t key = 14505;
    // Delete logs one of three keys: one for ordinary orders and two for conditional ones,
    // depending on whether triggerOrderID is set.
    if (triggerOrder_) key = triggerOrderID_ != 0 ? 24485 : 24476;
    KLDataCenter::defaultCenter()->logClickKey(key);
}

void KLOrder::onPriceIncrease() {
    // The restore runs before postSettingRequest so that the posted reference, or the copy made
    // when the order is not shared, carries the restored values.
    setPrice(static_cast<int32_t>(oldPrice_));
    setQuantity(oldQuantity_);
    postSettingRequest(ActionPriceIncrease);
    KLDataCenter::defaultCenter()->logClickKey(14475);
}

void KLOrder::onPriceDecrease() {
    setPrice(static_cast<int32_t>(oldPrice_));
    setQuantity(oldQuantity_);
    postSettingRequest(ActionPriceDecrease);
    KLDataCenter::defaultCenter()->logClickKey(14476);
}
