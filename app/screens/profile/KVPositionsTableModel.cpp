/*
 * Keeps only three things: the codes of the rows as last counted, an index from code to rows, and
 * the previous closes seen in price records. Everything else is read from the data center's user
 * on each call. reload recounts the rows and resets the model only when the list of codes differs.
 * applyPrices notes which cells a price batch moved. data and headerData turn a position into
 * text, alignment, rise and fall colours, staleness greying and the sell button of the last
 * column.
 */
#include "screens/profile/KVPositionsTableModel.h"

#include "market/KLTradingData.h"
#include "model/KLUser.h"
#include "screens/profile/KVMoneyText.h"
#include "service/KLDataCenter.h"
#include "support/KLNumberFormat.h"
#include "widgets/KVFormatters.h"
#include "widgets/KVQuoteFreshness.h"
#include "widgets/KVRowButtonDelegate.h"
#include "widgets/KVTheme.h"

KVPositionsTableModel::KVPositionsTableModel(QObject* parent) : KVTableModel(parent) {
    // The model registers with the shared KVQuoteFreshness, whose staleCell answers grey the price
    // columns in data.
    KVQuoteFreshness::shared().watch(this);
    reload();
}

QList<KLPositionRef> KVPositionsTableModel::positions() {
    const KLUserRef user = KLDataCenter::defaultCenter()->user();
    return user ? user->positions() : QList<KLPositionRef>();
}

KLPositionRef KVPositionsTableModel::positionAt(int row) const {
    const QList<KLPositionRef> list = positions();
    // The row is checked against both the live list and the counted rows, so a row beyond either
    // gives null rather than an out-of-range read.
    return row >= 0 && row < list.size() && row < codes_.size() ? list[row] : nullptr;
}

QStringList KVPositionsTableModel::codes() const {
    return codes_;
}

void KVPositionsTableModel::reload() {
    QStringList codes;
    for (const KLPositionRef& p : positions())
        codes.append(p->code());
    // This is sent on every reload, even when the rows are unchanged, because the Name title
    // depends on the user's state rather than on the rows.
    emit headerDataChanged(Qt::Horizontal, Name, Name); // the account's state names the column
    // The same codes in the same order keep the rows and only redraw, whereas [A, B] reloaded as
    // [B, A] is a new set and resets the model.
    if (codes == codes_) {
        noteAllChanged(); // quantities and costs may have changed
        return;
    }
    flushChanges();
    beginResetModel();
    codes_ = codes;
    rowsByCode_.clear();
    // A code can hold several rows, so each code keeps a list: [A, B, A] maps A to [0, 2] and B to
    // [1].
    for (int row = 0; row < codes_.size(); ++row)
        rowsByCode_[codes_[row]].append(row);
    endResetModel();
}

bool KVPositionsTableModel::applyPrices(const QVariantMap& records) {
    bool touched = false;
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        const auto found = rowsByCode_.constFind(it.key());
        if (found == rowsByCode_.cend()) continue; // "Push", or a stock this table does not show
        // A previous close is kept only from records that carry a price, so a code whose records
        // never do has no close and shows no change.
        if (const KLPriceRecordRef record = it.value().value<KLPriceRecordRef>();
            record && record->has(KLPriceRecord::Price))
            closes_.insert(it.key(), int32_t(record->close));
        // Price to TodayProfit spans columns 4 to 8 of the enum, so Change, Value and Profit are
        // redrawn along with them.
        for (int row : *found)
            noteRowChanged(row, Price, TodayProfit); // what a price moves
        touched = true;
    }
    return touched;
}

int KVPositionsTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(codes_.size());
}

int KVPositionsTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

std::optional<int64_t> KVPositionsTableModel::change(const KLPosition& p) const {
    const auto close = closes_.constFind(p.code());
    // There is no change without a known close, or with a zero close or a zero price. Otherwise
    // the change is price minus close in 64 bits, so 1050 against 1000 gives 50.
    if (close == closes_.cend() || *close == 0 || p.price() == 0) return std::nullopt;
    return int64_t(p.price()) - int64_t(*close);
}

QVariant KVPositionsTableModel::display(const KLPosition& p, int column) const {
    switch (column) {
    case Code:
        return p.code();
    case Name:
        return kvStockName(p);
    case Quantity:
        return kvString(p.quantity());
    case Tradeable:
        return kvString(p.quantityTradeable());
    case Price:
        return kvPriceText(p.price());
    case Change: {
        const std::optional<int64_t> c = change(p);
        return c ? kvPriceChangeText(*c) : QString();
    }
    case Value:
        return kvMoneyText(p.value());
    case Profit:
        return kvSignedMoneyText(p.profit());
    case TodayProfit:
        return kvSignedMoneyText(p.todayProfit());
    default:
        return {};
    }
}

QVariant KVPositionsTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int column = index.column();
    // Alignment is answered before any position lookup, so it holds for every cell: code, name and
    // the button column align left, numbers align right.
    if (role == Qt::TextAlignmentRole) {
        const bool text = column == Code || column == Name || column == Action;
        return QVariant((text ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    }
    // Only these roles need the position, and any other role ends here.
    if (role != Qt::DisplayRole && role != Qt::ForegroundRole && role != Qt::ToolTipRole &&
        role != KVRowButtonDelegate::kButtonTagsRole)
        return {};
    const KLPositionRef p = positionAt(index.row());
    if (!p) return {};
    if (column == Price || column == Change) {
        // A price that stopped while the market trades is greyed, with its age.
        const QVariant stale = KVQuoteFreshness::shared().staleCell(p->code(), role);
        // On the price columns a tooltip comes only from the freshness checker. The other columns
        // fall through and get no tooltip just below.
        if (stale.isValid() || role == Qt::ToolTipRole) return stale;
    }
    if (role == Qt::ToolTipRole) return {};
    // Only the Action column carries a button, the sell tag that the view's delegate draws.
    if (role == KVRowButtonDelegate::kButtonTagsRole)
        return column == Action ? QVariant(QVariantList{kSellTag}) : QVariant();
    if (role == Qt::DisplayRole) return display(*p, column);
    // Rises and falls in the user's colours: prices against the previous close, profits by sign.
    switch (column) {
    case Price:
    case Change:
        // A price with no known close is coloured as zero, the same as no change.
        return KVTheme::textColorForValue(change(*p).value_or(0));
    case Profit:
        // Profits are coloured by their rounded cents, so an amount shown as 0.00 is not drawn as
        // a rise or a fall.
        return KVTheme::textColorForValue(kvMoneySign(p->profit()));
    case TodayProfit:
        return KVTheme::textColorForValue(kvMoneySign(p->todayProfit()));
    default:
        return {};
    }
}

QVariant KVPositionsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::TextAlignmentRole) {
        const bool text = section == Code || section == Name || section == Action;
        return QVariant((text ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole) return {};
    switch (section) {
    case Code:
        return tr("代码");
    case Name: {
        // An account that is not open yet names its holdings by nickname.
        const KLUserRef user = KLDataCenter::defaultCenter()->user();
        // With no user at all, the title is the stock name.
        return user && user->userState() < 2 ? tr("昵称") : tr("名称");
    }
    case Quantity:
        return tr("持仓数量");
    case Tradeable:
        return tr("可卖数量");
    case Price:
        return tr("现价");
    case Change:
        return tr("涨跌");
    case Value:
        return tr("市值");
    case Profit:
        return tr("盈亏");
    case TodayProfit:
        return tr("今日盈亏");
    case Action:
        return tr("操作");
    default:
        return {};
    }
}
