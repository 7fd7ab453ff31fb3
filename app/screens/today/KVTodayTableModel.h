#pragma once
// The five figures of the statistics panel, one row each: the label in the "Name" column, the value
// in the other.

#include "model/KLPosition.h"
#include "model/KLTrade.h"
#include "widgets/KVTableModel.h"

#include <QList>

struct KVTodayFigures {
    double openCash = 0;
    double openMarketVal = 0;
    qsizetype tradeCount = 0;
    float turnover = 0;
    float todayProfit = 0;

    // Σ price ÷ 1000 × quantity over the trades, in single precision.
    static float turnoverOf(const QList<KLTradeRef>& trades);
    // Σ todayProfit over the positions, in single precision.
    static float todayProfitOf(const QList<KLPositionRef>& positions);
};

class KVTodayTableModel : public KVTableModel {
    Q_OBJECT

public:
    enum Column { Name, Value, ColumnCount };
    enum Row { OpenCash, OpenMarketValue, TradeCount, Turnover, TodayProfit, RowCount };

    explicit KVTodayTableModel(QObject* parent = nullptr);

    const KVTodayFigures& figures() const { return figures_; }
    void setFigures(const KVTodayFigures& figures);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    KVTodayFigures figures_;
};
