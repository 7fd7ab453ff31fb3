#pragma once
// The positions table of the funds and positions panel. Row i is the i-th position of the data
// center's user, read at drawing time (no copy is kept); the rows are counted again when the
// account's positions are reloaded. Live prices reach the positions through the market
// connection; the price records tell which rows changed and the previous close each price is
// coloured against.

#include "model/KLPosition.h"
#include "widgets/KVTableModel.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

class KVPositionsTableModel : public KVTableModel {
    Q_OBJECT

public:
    enum Column {
        Code,
        Name,
        Quantity,
        Tradeable,
        Price,
        Change,
        Value,
        Profit,
        TodayProfit,
        Action,
        ColumnCount
    };
    static constexpr int kSellTag = 1001;

    explicit KVPositionsTableModel(QObject* parent = nullptr);

    // The position shown in a row now; null past the end.
    KLPositionRef positionAt(int row) const;
    // The codes of the rows, in order.
    QStringList codes() const;

    // The account's positions were loaded or pushed: same stocks in the same order are a change of
    // values, anything else a new set of rows.
    void reload();
    // The user info of "kKLNotifyMktTradingResponsed": marks the rows of the codes it carries.
    // Whether any row was touched.
    bool applyPrices(const QVariantMap& records);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    static QList<KLPositionRef> positions();
    QVariant display(const KLPosition& p, int column) const;
    // Change against the previous close; nothing while no close is known.
    std::optional<int64_t> change(const KLPosition& p) const;

    QStringList codes_; // the rows' codes when they were last counted
    QHash<QString, QList<int>> rowsByCode_;
    QHash<QString, int32_t> closes_; // previous close by code, from the price records
};
