#pragma once
// Trades as the orders panel lists them below the orders: the user's trades as they are. The trade
// history shows its records through the same model, with dates.

#include "model/KLTrade.h"
#include "screens/trades/KVTradeCells.h"
#include "widgets/KVTableModel.h"

#include <QList>

class KVTradesTableModel : public KVTableModel {
    Q_OBJECT

public:
    enum Column {
        Time = kRecordTime,
        Code = kRecordCode,
        Name = kRecordName,
        Direction = kRecordDirection,
        Price = kRecordPrice,
        Quantity = kRecordQuantity,
        Amount,
        ColumnCount
    };

    explicit KVTradesTableModel(QObject* parent = nullptr);

    // New trades after the ones shown are added as rows; any other change reloads the table.
    void setTrades(const QList<KLTradeRef>& trades);
    KLTradeRef tradeAt(int row) const;
    // Times with their dates (past days).
    void setShowsDate(bool showsDate) { showsDate_ = showsDate; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<KLTradeRef> trades_;
    bool showsDate_ = false;
};
