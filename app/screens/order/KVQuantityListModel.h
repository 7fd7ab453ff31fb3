#pragma once
// The entries of the order panel's common-quantity list: the user's common quantities, then the
// entry that opens their settings.

#include "widgets/KVTableModel.h"

#include <QList>

#include <cstdint>

class KVQuantityListModel : public KVTableModel {
    Q_OBJECT

public:
    explicit KVQuantityListModel(QObject* parent = nullptr) : KVTableModel(parent) {}

    void setQuantities(const QList<uint64_t>& quantities);
    const QList<uint64_t>& quantities() const { return quantities_; }
    // The last row: "设置常用数量".
    bool isSettingsRow(int row) const { return row == int(quantities_.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<uint64_t> quantities_;
};
