#pragma once
// The entries of the order panel's code list: stocks (search matches or recently traded stocks,
// shown as code and name), or a single message row that cannot be chosen.

#include "model/KLStock.h"
#include "widgets/KVTableModel.h"

#include <QList>
#include <QString>

class KVCodeListModel : public KVTableModel {
    Q_OBJECT

public:
    explicit KVCodeListModel(QObject* parent = nullptr) : KVTableModel(parent) {}

    // The stocks, or the message alone when there are none.
    void setStocks(const QList<KLStockRef>& stocks, const QString& emptyMessage);
    // The stock of the row; null for the message row or a row out of range.
    KLStockRef stockAt(int row) const;
    const QString& message() const { return message_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QList<KLStockRef> stocks_;
    QString message_;
};
