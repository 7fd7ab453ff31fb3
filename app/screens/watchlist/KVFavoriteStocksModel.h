#pragma once
// The watchlist's rows: the user's favStocks as the table shows them, with live prices coloured by
// the rise/fall convention. The rows are the user's own symbol objects, which the market connection
// updates in place; the panel marks the rows whose prices came in.

#include "model/KLSymbol.h"
#include "widgets/KVTableModel.h"

#include <QList>
#include <QStringList>

class KVFavoriteStocksModel : public KVTableModel {
    Q_OBJECT

public:
    enum Column { CodeColumn, NameColumn, PriceColumn, ChangeColumn, PercentColumn, ColumnCount };

    explicit KVFavoriteStocksModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const QList<KLSymbolRef>& rows() const { return rows_; }
    KLSymbolRef symbolAt(int row) const { return row >= 0 && row < rows_.size() ? rows_.at(row) : nullptr; }
    // The row of that code; -1 when absent.
    int rowOfCode(const QString& code) const;
    // True when the rows are exactly these symbol objects, in this order.
    bool shows(const QList<KLSymbolRef>& list) const;

    // A list that changed elsewhere (download, another session): shown whole, selection lost.
    void resetRows(const QList<KLSymbolRef>& list);
    void appendRow(const KLSymbolRef& symbol);
    void removeRowAt(int row);
    // Takes the row out and puts it back at index to of the shortened list.
    void moveRowTo(int from, int to);
    // Prices of these codes came in.
    void noteCodesChanged(const QStringList& codes);

private:
    QList<KLSymbolRef> rows_;
};
