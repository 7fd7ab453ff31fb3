/*
 * Holds one KVTodayFigures and shows it as a fixed table of five rows and two columns. The static
 * helpers compute the turnover and today's profit, which a controller stores in the figures before
 * setFigures replaces them all at once.
 */
#include "screens/today/KVTodayTableModel.h"

float KVTodayFigures::turnoverOf(const QList<KLTradeRef>& trades) {
    float sum = 0;
    for (const KLTradeRef& trade : trades)
        if (trade) sum += float(trade->price()) / 1000.0f * float(trade->quantity());
    return sum;
}

float KVTodayFigures::todayProfitOf(const QList<KLPositionRef>& positions) {
    float sum = 0;
    for (const KLPositionRef& position : positions)
        if (position) sum += float(position->todayProfit());
    return sum;
}

KVTodayTableModel::KVTodayTableModel(QObject* parent) : KVTableModel(parent) {}

void KVTodayTableModel::setFigures(const KVTodayFigures& figures) {
    // Any cell may change, so the whole table is noted as changed.
    figures_ = figures;
    noteAllChanged();
}

int KVTodayTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : RowCount;
}

int KVTodayTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant KVTodayTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    // Values sit on the right and labels on the left, both vertically centred.
    if (role == Qt::TextAlignmentRole)
        return int((index.column() == Value ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    if (index.column() == Name) {
        switch (index.row()) {
        case OpenCash:
            return tr("开盘现金结余");
        case OpenMarketValue:
            return tr("开盘股票市值");
        case TradeCount:
            return tr("今日成交笔数");
        case Turnover:
            return tr("今日成交总额");
        case TodayProfit:
            return tr("今日总盈亏");
        default:
            return {};
        }
    }
    switch (index.row()) {
    case OpenCash:
        // Cash shows two decimals (1234.5 gives "1234.50"), market value shows three, and the
        // trade count is a whole number.
        return QString::asprintf("%.2f", figures_.openCash);
    case OpenMarketValue:
        return QString::asprintf("%.3f", figures_.openMarketVal);
    case TradeCount:
        return QString::number(figures_.tradeCount);
    case Turnover:
        return QString::asprintf("%.2f", double(figures_.turnover));
    case TodayProfit:
        return QString::asprintf("%.2f", double(figures_.todayProfit));
    default:
        return {};
    }
}
