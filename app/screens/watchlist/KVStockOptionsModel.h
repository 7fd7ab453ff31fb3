#pragma once
// The entries of the watchlist's search drop-down: stocks matching the typed text, or the recently
// traded ones, as code and name.

#include "model/KLStock.h"
#include "widgets/KVTableModel.h"

#include <QList>

class KVStockOptionsModel : public KVTableModel {
    Q_OBJECT

public:
    enum Column { CodeColumn, NameColumn, ColumnCount };

    explicit KVStockOptionsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const QList<KLStockRef>& options() const { return options_; }
    void setOptions(const QList<KLStockRef>& options);
    KLStockRef stockAt(int row) const {
        return row >= 0 && row < options_.size() ? options_.at(row) : nullptr;
    }

private:
    QList<KLStockRef> options_;
};
