/*
 * Builds the two column lists and serves them as a one-row table, where each field pairs a header
 * title with a function that formats one figure of the user. data and headerData index the same
 * list by column, so titles and values line up. A missing user makes the table empty rather than a
 * row of blanks. Values are computed on each call, never stored.
 */
#include "screens/profile/KVFundsTableModel.h"

#include "screens/profile/KVMoneyText.h"

QList<KVFundsTableModel::Field> KVFundsTableModel::cashFields() {
    // Money figures go through kvMoneyText, so they show two decimals with thousands grouped.
    return {
        {tr("总资产"), [](const KLUser& u) { return kvMoneyText(u.balance()); }},
        {tr("现金结余"), [](const KLUser& u) { return kvMoneyText(u.cash()); }},
        {tr("股票市值"), [](const KLUser& u) { return kvMoneyText(u.positionValue()); }},
        {tr("冻结资金"), [](const KLUser& u) { return kvMoneyText(u.freezeCash()); }},
        {tr("可取资金"), [](const KLUser& u) { return kvMoneyText(u.withdrawCash()); }},
    };
}

// Four amounts come first, then two text columns taken straight from the user's own strings, which
// get no money formatting.
QList<KVFundsTableModel::Field> KVFundsTableModel::creditFields() {
    return {
        {tr("购买力"), [](const KLUser& u) { return kvMoneyText(u.puchasingPower()); }},
        {tr("信贷额度"), [](const KLUser& u) { return kvMoneyText(u.mta()); }},
        {tr("可按揭值"), [](const KLUser& u) { return kvMoneyText(u.positionMarginValue()); }},
        {tr("追收金额"), [](const KLUser& u) { return kvMoneyText(u.recoverCash()); }},
        {tr("账户类型"), [](const KLUser& u) { return u.accountTypeString(); }},
        {tr("账户状态"), [](const KLUser& u) { return u.accountStateString(); }},
    };
}

KVFundsTableModel::KVFundsTableModel(KLUserRef user, QList<Field> fields, QObject* parent)
    : KVTableModel(parent), user_(std::move(user)), fields_(std::move(fields)) {}

int KVFundsTableModel::rowCount(const QModelIndex& parent) const {
    // The table has zero rows with no user and one otherwise. A valid parent asks for a child
    // level, which this flat table does not have.
    return parent.isValid() || !user_ ? 0 : 1;
}

int KVFundsTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(fields_.size());
}

QVariant KVFundsTableModel::data(const QModelIndex& index, int role) const {
    // The guards match rowCount, plus one for a column past the field list, so a view still
    // holding an older column count gets nothing.
    if (!user_ || !index.isValid() || index.column() >= fields_.size()) return {};
    switch (role) {
    case Qt::DisplayRole:
        return fields_[index.column()].text(*user_);
    case Qt::TextAlignmentRole:
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant KVFundsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The header has titles only across the top. Vertical sections and out-of-range columns get
    // nothing.
    if (orientation != Qt::Horizontal || section < 0 || section >= fields_.size()) return {};
    if (role == Qt::DisplayRole) return fields_[section].title;
    if (role == Qt::TextAlignmentRole) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}
