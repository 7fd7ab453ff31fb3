#pragma once
// The rows of the order history: one past order per row, in the order the server lists them.

#include "model/KLOrder.h"
#include "widgets/KVTableModel.h"

#include <QList>

class KVOrderHistoryModel : public KVTableModel {
    Q_OBJECT

public:
    enum Column { Time, Code, Name, Direction, Price, Quantity, Filled, Status, ColumnCount };

    explicit KVOrderHistoryModel(QObject* parent = nullptr);

    void setOrders(const QList<KLOrderRef>& orders);
    const QList<KLOrderRef>& orders() const { return orders_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<KLOrderRef> orders_;
};
