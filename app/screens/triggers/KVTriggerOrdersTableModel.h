#pragma once
// The conditional orders table. Row i is the i-th of the data center's user's `triggers`, read at
// drawing time; the rows are counted again when the list is loaded or a push changed it. The
// stocks' live prices come from the price records (conditional orders do not carry them), kept
// by code with the previous close they are coloured against.

#include "model/KLOrder.h"
#include "widgets/KVTableModel.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

class KVTriggerOrdersTableModel : public KVTableModel {
    Q_OBJECT

public:
    enum Column {
        Code,
        Name,
        Direction,
        Condition,
        Current,
        Price,
        Quantity,
        Expiry,
        Status,
        Action,
        ColumnCount
    };
    static constexpr int kEditTag = 1003;
    static constexpr int kDeleteTag = 1004;

    explicit KVTriggerOrdersTableModel(QObject* parent = nullptr);

    // The conditional order shown in a row now; null past the end.
    KLOrderRef orderAt(int row) const;
    // The stock codes of the rows, each once.
    QStringList codes() const;

    // The list was loaded or changed by a push.
    void reload();
    // The user info of "kKLNotifyMktTradingResponsed": keeps the prices of the rows' stocks and
    // marks their rows. Whether any row was touched.
    bool applyPrices(const QVariantMap& records);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Quote {
        int32_t current = 0;
        int32_t close = 0;
    };
    static QList<KLOrderRef> triggers();
    QVariant display(const KLOrder& order, int column) const;

    int rows_ = 0;
    QHash<QString, QList<int>> rowsByCode_;
    QHash<QString, Quote> quotes_;
};
