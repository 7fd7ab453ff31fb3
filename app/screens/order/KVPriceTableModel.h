#pragma once
// The order panel's ten-level book: five asks above five bids (best ask in row 4, best bid in row
// 5), each row a label, a price coloured against the previous close and a quantity that flashes the
// theme's background when it grew or shrank since the previous update.

#include "model/SLPriceOption.h"
#include "widgets/KVTableModel.h"

#include <QList>

class KVPriceTableModel : public KVTableModel {
    Q_OBJECT

public:
    enum Column { kLabelColumn = 0, kPriceColumn = 1, kQuantityColumn = 2, kColumnCount = 3 };
    static constexpr int kLevels = 10;

    explicit KVPriceTableModel(QObject* parent = nullptr);

    // A table without rows (conditional orders show no book).
    void setHasRows(bool hasRows);
    // New levels: when the old and the new lists both hold ten, each new level keeps the old one's
    // quantity as its previous quantity and the column under the pointer.
    void setOptions(QList<SLPriceOption> options);
    const QList<SLPriceOption>& options() const { return options_; }
    void setClosePrice(int32_t closePrice);
    // The stock whose book this is: its levels are greyed while its prices have stopped.
    void setCode(const QString& code) { code_ = code; }
    // The level shown in the row; null without levels.
    SLPriceOption* optionAt(int row);
    // The level index of a row: 5 to 1 for the asks, -1 to -5 for the bids.
    int indexOfRow(int row) const;
    // Marks the cell under the pointer; a row of -1 clears the mark.
    void setOverCell(int row, int column);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<SLPriceOption> options_;
    int32_t closePrice_ = 0;
    bool hasRows_ = true;
    QString code_;
};
