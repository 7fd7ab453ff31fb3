#pragma once
// An order of today or of the history, and a conditional (trigger) order. The order actions are
// the user's commands from the order tables: they post request notifications that the
// application turns into screens or server requests, on the calling (main) thread.

#include "model/KLTrade.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <cstdint>
#include <memory>

class KLOrder;
using KLOrderRef = std::shared_ptr<KLOrder>;

class KLOrder : public KLTrade {
public:
    // Order-setting action codes ("Type" of kKLNotifyOrderSettingRequest).
    enum Action : int {
        ActionCancel = 0,
        ActionDeactivate = 1,
        ActionActivate = 2,
        ActionDelete = 3,
        ActionPriceIncrease = 4,
        ActionPriceDecrease = 5,
    };

    KLOrder() = default;

    uint32_t makeSerialNumber() const { return makeSerialNumber_; }
    void setMakeSerialNumber(uint32_t v) { makeSerialNumber_ = v; }
    uint64_t triggerOrderID() const { return triggerOrderID_; }
    void setTriggerOrderID(uint64_t v) { triggerOrderID_ = v; }
    QString errorMessage() const { return errorMessage_; }
    void setErrorMessage(const QString& v) { errorMessage_ = v; }
    uint8_t triggerState() const { return triggerState_; }
    void setTriggerState(uint8_t v) { triggerState_ = v; }
    uint32_t cancelSerialNumber() const { return cancelSerialNumber_; }
    void setCancelSerialNumber(uint32_t v) { cancelSerialNumber_ = v; }
    QDateTime triggerDate() const { return triggerDate_; }
    void setTriggerDate(const QDateTime& v) { triggerDate_ = v; }
    QDateTime triggerExpired() const { return triggerExpired_; }
    void setTriggerExpired(const QDateTime& v) { triggerExpired_ = v; }
    uint64_t oldQuantity() const { return oldQuantity_; }
    void setOldQuantity(uint64_t v) { oldQuantity_ = v; }
    // 0 ordinary, 1 auction; others as the server defines.
    int32_t orderType() const { return orderType_; }
    void setOrderType(int32_t v) { orderType_ = v; }
    uint32_t oldPrice() const { return oldPrice_; }
    void setOldPrice(uint32_t v) { oldPrice_ = v; }
    uint32_t triggerPrice() const { return triggerPrice_; }
    void setTriggerPrice(uint32_t v) { triggerPrice_ = v; }
    bool triggerOrder() const { return triggerOrder_; }
    void setTriggerOrder(bool v) { triggerOrder_ = v; }
    bool directionLock() const { return directionLock_; }
    void setDirectionLock(bool v) { directionLock_ = v; }
    bool triggerNotBigger() const { return triggerNotBigger_; }
    void setTriggerNotBigger(bool v) { triggerNotBigger_ = v; }
    bool codeLock() const { return codeLock_; }
    void setCodeLock(bool v) { codeLock_ = v; }
    int32_t status() const { return status_; }
    void setStatus(int32_t v) { status_ = v; }
    uint64_t successQuantity() const { return successQuantity_; }
    void setSuccessQuantity(uint64_t v) { successQuantity_ = v; }

    // Translated text of status, or of triggerState for a conditional order (null above 4).
    QString statusText() const;
    // status < 2.
    bool editable() const;
    // Not when fully filled; a cancelled order only when nothing was filled.
    bool modifiable() const;
    // "≤ price" or "≥ price" with the trigger price as kvPriceDisplayString.
    QString triggerDesc() const;

    // By status; equal status 1 by fill rank (none, part, all); then by date. -1, 0 or 1.
    int compareStatus(const KLOrder& other) const;

    // Another KLOrder with the same orderID.
    bool isEqual(const KLStock* other) const override;
    // orderID.
    size_t hash() const { return static_cast<size_t>(orderID()); }

    // Through the user's trading-password gate, then kKLNotifyOrderEditRequest with a locked copy.
    void onEdit();
    void onCancel();
    void onActive();
    void onDelete();
    // Back to the prices received from the server before the step change is requested.
    void onPriceIncrease();
    void onPriceDecrease();

protected:
    KLStockRef newInstance() const override;

private:
    // This order as a shared reference (a copy when it is not held by one).
    KLOrderRef selfRef();
    void postSettingRequest(int type);

    uint32_t makeSerialNumber_ = 0;
    uint64_t triggerOrderID_ = 0;
    QString errorMessage_;
    uint8_t triggerState_ = 0;
    uint32_t cancelSerialNumber_ = 0;
    QDateTime triggerDate_;
    QDateTime triggerExpired_;
    uint64_t oldQuantity_ = 0;
    int32_t orderType_ = 0;
    uint32_t oldPrice_ = 0;
    uint32_t triggerPrice_ = 0;
    bool triggerOrder_ = false;
    bool directionLock_ = false;
    bool triggerNotBigger_ = false;
    bool codeLock_ = false;
    int32_t status_ = 0;
    uint64_t successQuantity_ = 0;
};

Q_DECLARE_METATYPE(KLOrderRef)
