#pragma once
// The order panel: one KLOrder being edited, of one of three kinds (ordinary, conditional,
// auction). Several can be open at once. The layout keeps what the user chose for it (stock,
// quantity, direction, locks, kind), never its prices.

#include "model/KLOrder.h"
#include "shell/KVChildViewController.h"

#include <QVariantMap>

class KVOrderWindowController : public KVChildViewController {
    Q_OBJECT

public:
    // Widths of a panel without and with the price table.
    static constexpr int kNarrowWidth = 210;
    static constexpr int kFullWidth = 390;

    KVOrderWindowController() : KVOrderWindowController(std::make_shared<KLOrder>()) {}
    explicit KVOrderWindowController(KLOrderRef order);

    const KLOrderRef& order() const { return order_; }
    bool isAuction() const { return order_->orderType() == 1; }
    bool isConditional() const { return !isAuction() && order_->triggerOrder(); }
    // The panel's width for this user: with the price table for full-service users and conditional
    // orders.
    int panelWidth() const;

    // The layout's "Order" entry of this panel, and a new order from one (the stock's name, spread
    // table and lot from the stock list when it still lists the code).
    QVariantMap orderEntry() const;
    static KLOrderRef orderFromEntry(const QVariantMap& entry);

private:
    KLOrderRef order_;
};
