#pragma once
// Orders as the orders panel lists them: the user's orders through one of three filters (all,
// filled, pending), one row per order in the user's order. The order history shows its records
// through the same model, with dates and without the action column.

#include "model/KLOrder.h"
#include "screens/trades/KVTradeCells.h"
#include "widgets/KVTableModel.h"

#include <QList>

class KVOrdersTableModel : public KVTableModel {
    Q_OBJECT

public:
    enum Column {
        Time = kRecordTime,
        Code = kRecordCode,
        Name = kRecordName,
        Direction = kRecordDirection,
        Price = kRecordPrice,
        Quantity = kRecordQuantity,
        Filled,
        Status,
        Action,
        ColumnCount
    };
    // The filter ("ratio"): every order, orders with something filled, orders waiting for a fill.
    enum Filter { All = 0, Successed = 1, Processing = 2 };
    // The row's KLOrderRef.
    static constexpr int OrderRole = Qt::UserRole + 1;

    explicit KVOrdersTableModel(QObject* parent = nullptr);

    // Filled: status 1 with a fill. Pending: status below 1, or status 1 without a fill. Any other
    // status shows only under All.
    static bool matches(const KLOrder& order, int filter);

    int filter() const { return filter_; }
    // Keeps the orders that pass the filter, in the order given.
    void setOrders(const QList<KLOrderRef>& orders, int filter);
    KLOrderRef orderAt(int row) const;
    const QList<KLOrderRef>& orders() const { return orders_; }
    // Times with their dates (past days).
    void setShowsDate(bool showsDate) { showsDate_ = showsDate; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<KLOrderRef> orders_;
    int filter_ = All;
    bool showsDate_ = false;
};
