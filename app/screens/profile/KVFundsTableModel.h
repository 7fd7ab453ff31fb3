#pragma once
// One of the two funds tables at the top of the funds and positions panel: a single row of the
// user's figures, one column each. The user is the one the panel was made for; the values are
// read at drawing time, so a note of change after an account record or a price update is all it
// takes to show the new figures.

#include "model/KLUser.h"
#include "widgets/KVTableModel.h"

#include <QList>
#include <QString>

#include <functional>

class KVFundsTableModel : public KVTableModel {
    Q_OBJECT

public:
    struct Field {
        QString title;
        std::function<QString(const KLUser&)> text;
    };

    // Cash side: total assets, cash, market value, frozen and withdrawable cash.
    static QList<Field> cashFields();
    // Credit side: buying power, credit line, margin value, amount to recover, account type and state.
    static QList<Field> creditFields();

    KVFundsTableModel(KLUserRef user, QList<Field> fields, QObject* parent = nullptr);

    const KLUserRef& user() const { return user_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    KLUserRef user_;
    QList<Field> fields_;
};
