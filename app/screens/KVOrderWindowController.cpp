/*
 * Sets up an order panel from the order it edits, and converts that order to and from the layout's
 * saved entry. The kind picks title and icon, with auction checked before conditional and ordinary
 * last. The width comes from panelWidth. orderEntry writes the user's choices under fixed keys,
 * and orderFromEntry reads them back, filling name, spread key and lot from the data center's
 * stock list.
 */
#include "screens/KVOrderWindowController.h"

#include "service/KLDataCenter.h"
#include "shell/KVObjects.h"

namespace {

// orderEntry and orderFromEntry must share these keys, or a saved layout loses the value.
const QString kCode = QStringLiteral("Code");
const QString kQuantity = QStringLiteral("Quantity");
const QString kIsSell = QStringLiteral("IsSell");
const QString kDirectionLock = QStringLiteral("DirectionLock");
const QString kCodeLock = QStringLiteral("CodeLock");
const QString kOrderType = QStringLiteral("OrderType");
const QString kTrigger = QStringLiteral("Trigger");

} // namespace

KVOrderWindowController::KVOrderWindowController(KLOrderRef order) : order_(std::move(order)) {
    if (isAuction()) {
        setTitle(tr("竞价卖出"));
        setIconImage(QStringLiteral("ToolBar_Trade_Auction"));
    } else if (isConditional()) {
        setTitle(tr("条件交易"));
        setIconImage(QStringLiteral("ToolBar_Trade_Condition"));
    } else {
        setTitle(tr("普通交易"));
        setIconImage(QStringLiteral("ToolBar_Trade_Ordinary"));
    }
    // panelWidth is read once here, so the minimum width follows the user's service type at
    // construction.
    setMinSize(QSize(panelWidth(), 330));
}

int KVOrderWindowController::panelWidth() const {
    const KLUserRef user = KVObjects::user();
    // With no logged-in user, only a conditional order gets the full width.
    const bool fullService = user && user->serviceType() == 1;
    return fullService || isConditional() ? kFullWidth : kNarrowWidth;
}

QVariantMap KVOrderWindowController::orderEntry() const {
    QVariantMap entry;
    // An empty code or zero quantity is left out. Reading back, a missing key gives an empty code
    // and quantity 0, so the order comes back the same.
    if (!order_->code().isEmpty()) entry.insert(kCode, order_->code());
    if (order_->quantity() != 0) entry.insert(kQuantity, QVariant::fromValue<qulonglong>(order_->quantity()));
    entry.insert(kIsSell, order_->isSell());
    entry.insert(kDirectionLock, order_->directionLock());
    entry.insert(kCodeLock, order_->codeLock());
    entry.insert(kOrderType, QVariant::fromValue<uint>(uint(order_->orderType())));
    entry.insert(kTrigger, order_->triggerOrder());
    return entry;
}

KLOrderRef KVOrderWindowController::orderFromEntry(const QVariantMap& entry) {
    auto order = std::make_shared<KLOrder>();
    const QString code = entry.value(kCode).toString();
    order->setCode(code);
    if (!code.isEmpty()) {
        const QHash<QString, KLStockRef> stocks = KLDataCenter::defaultCenter()->stocks();
        // A code the stock list no longer has, or has with a null stock, keeps the code but leaves
        // name, spread key and lot unset.
        if (const auto it = stocks.constFind(code); it != stocks.constEnd() && *it) {
            order->setName((*it)->name());
            order->setSpreadKey((*it)->spreadKey());
            order->setUnit((*it)->unit());
        }
    }
    order->setQuantity(entry.value(kQuantity).toULongLong());
    order->setIsSell(entry.value(kIsSell).toBool());
    order->setDirectionLock(entry.value(kDirectionLock).toBool());
    order->setCodeLock(entry.value(kCodeLock).toBool());
    // The type is stored as uint and read back as int32_t, so 1 (auction) comes back as 1.
    order->setOrderType(int32_t(entry.value(kOrderType).toUInt()));
    order->setTriggerOrder(entry.value(kTrigger).toBool());
    return order;
}
