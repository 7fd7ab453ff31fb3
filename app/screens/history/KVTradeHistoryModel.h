#pragma once
// The rows of the trade history: one past fill per row, in the order the server lists them.

#include "model/KLTrade.h"
#include "widgets/KVTableModel.h"

#include <QList>

class KVTradeHistoryModel : public KVTableModel {
    Q_OBJECT

public:
    enum Column { Time, Code, Name, Direction, Price, Quantity, Amount, ColumnCount };

    explicit KVTradeHistoryModel(QObject* parent = nullptr);

    void setTrades(const QList<KLTradeRef>& trades);
    const QList<KLTradeRef>& trades() const { return trades_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<KLTradeRef> trades_;
};
