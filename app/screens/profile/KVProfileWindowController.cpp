/*
 * Builds the funds and positions panel: two fixed-height funds tables above a positions table, all
 * fed by models made in the constructor. The funds models get the user present at construction,
 * while the positions model reads the data center's current user each time. An account record
 * reloads the positions, renews the price subscription with the new codes and redraws the funds. A
 * price batch redraws the funds only when it priced a shown position. release removes the
 * observers and drops the subscription only once, whether the window closes first or is destroyed
 * first.
 */
#include "screens/profile/KVProfileWindowController.h"

#include "screens/chart/KVChartWindowController.h"
#include "screens/profile/KVFundsTableModel.h"
#include "screens/profile/KVPositionsTableModel.h"
#include "service/KLDataCenter.h"
#include "service/KLNotificationCenter.h"
#include "service/KLNotifications.h"
#include "shell/KVMainWindowController.h"
#include "widgets/KVRowButtonDelegate.h"
#include "widgets/KVTableView.h"

#include <QHeaderView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A funds table: header and one row, never scrolled.
KVTableView* fundsTable(KVFundsTableModel* model, QWidget* parent) {
    auto* table = new KVTableView(parent);
    table->setModel(model);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The height is one header, exactly one row and the frame on both sides: with a 24-pixel
    // header, a 20-pixel row and a 1-pixel frame, the table is 46 pixels high.
    const int height =
        table->horizontalHeader()->sizeHint().height() + KVTableView::kRowHeight + 2 * table->frameWidth();
    table->setFixedHeight(height);
    return table;
}

} // namespace

KVProfileWindowController::KVProfileWindowController() {
    setTitle(tr("资金和持仓"));
    setIconImage(QStringLiteral("Toolbar_Profile"));
    setMinSize(QSize(560, 250));

    // users_ holds the user present now, if any. Both funds models share that user, and with none
    // they start empty.
    if (const KLUserRef user = KLDataCenter::defaultCenter()->user()) users_.append(user);
    const KLUserRef user = users_.isEmpty() ? nullptr : users_.first();
    userModelA_ = new KVFundsTableModel(user, KVFundsTableModel::cashFields(), this);
    userModelB_ = new KVFundsTableModel(user, KVFundsTableModel::creditFields(), this);
    positionsModel_ = new KVPositionsTableModel(this);

    KLNotificationCenter& center = KLNotificationCenter::defaultCenter();
    center.addObserver(this, kKLNotifyAccountInfoResponsed,
                       [this](const KLNotification&) { onAccountInfoResponsed(); });
    center.addObserver(this, kKLNotifyMktTradingResponsed,
                       [this](const KLNotification& n) { onPrices(n.userInfo); });
    center.addObserver(this, kKLNotifyRedIncreaseChange, [this](const KLNotification&) {
        positionsModel_->noteAllChanged(); // the new colours
    });
    // This subscribes to the codes counted by the first reload in the positions model's
    // constructor.
    subscribePositions();
}

KVProfileWindowController::~KVProfileWindowController() {
    release();
}

void KVProfileWindowController::didAwakeFromNib(QWidget* content) {
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    userTableA = fundsTable(userModelA_, content);
    userTableB = fundsTable(userModelB_, content);
    userTableA->setObjectName(QStringLiteral("userTableA"));
    userTableB->setObjectName(QStringLiteral("userTableB"));

    positionsTableView = new KVTableView(content);
    positionsTableView->setObjectName(QStringLiteral("positionsTableView"));
    positionsTableView->setModel(positionsModel_);
    positionsTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    QHeaderView* header = positionsTableView->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setMinimumSectionSize(40);
    // The ten widths go one per column in enum order from Code to Action, and a change to the
    // column list must keep them matched.
    const int widths[KVPositionsTableModel::ColumnCount] = {60, 110, 80, 80, 72, 72, 100, 100, 100, 60};
    for (int column = 0; column < KVPositionsTableModel::ColumnCount; ++column)
        positionsTableView->setColumnWidth(column, widths[column]);

    actionDelegate =
        new KVRowButtonDelegate({{KVPositionsTableModel::kSellTag, tr("卖出")}}, positionsTableView);
    positionsTableView->setItemDelegateForColumn(KVPositionsTableModel::Action, actionDelegate);
    connect(actionDelegate, &KVRowButtonDelegate::clicked, this, [this](const QModelIndex& index, int tag) {
        // Only the sell tag is acted on, and a click whose row no longer holds a position does
        // nothing.
        if (tag != KVPositionsTableModel::kSellTag) return;
        // The position asks for an order panel selling the whole holding ("kKLNotifyOrderEditRequest").
        if (const KLPositionRef position = positionsModel_->positionAt(index.row())) position->onSell();
    });
    // The chart menu gets the row's code, or an empty string for a row past the positions.
    KVChartWindowController::addChartMenu(positionsTableView, [this](int row) {
        const KLPositionRef position = positionsModel_->positionAt(row);
        return position ? position->code() : QString();
    });

    // A quick sale: the stock at its last price, the sellable quantity.
    connect(positionsTableView, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        const KLPositionRef position = positionsModel_->positionAt(index.row());
        auto* main = qobject_cast<KVMainWindowController*>(view()->window());
        // The Action column is left out, so a double click on the sell button does not also fill
        // the order panel. A negative sellable quantity becomes 0 before the unsigned cast, and
        // without the main window nothing happens.
        if (position && main && index.column() != KVPositionsTableModel::Action)
            main->fillOrderPanel(position->code(), position->price(),
                                 uint64_t(std::max<int64_t>(0, position->quantityTradeable())));
    });
    layout->addWidget(userTableA);
    layout->addWidget(userTableB);
    // Only the positions table takes the spare height, while the funds tables keep their fixed
    // height.
    layout->addWidget(positionsTableView, 1);
}

void KVProfileWindowController::subscribePositions() {
    // The subscription is renewed with the codes as last counted, so it must come after reload to
    // pick up a changed list.
    prices_.renew(positionsModel_->codes());
}

void KVProfileWindowController::onAccountInfoResponsed() {
    // Positions may have come or gone: the subscription follows the new list, whose reply also
    // prices the fresh position objects of the record.
    positionsModel_->reload();
    subscribePositions();
    userModelA_->noteAllChanged();
    userModelB_->noteAllChanged();
}

void KVProfileWindowController::onPrices(const QVariantMap& records) {
    // The account's figures are recomputed with every batch that prices a position.
    if (!positionsModel_->applyPrices(records)) return;
    userModelA_->noteAllChanged();
    userModelB_->noteAllChanged();
}

void KVProfileWindowController::willClose() {
    release();
}

void KVProfileWindowController::release() {
    // The flag makes release run only once, so willClose followed by destruction removes the
    // observers and releases the prices a single time.
    if (released_) return;
    released_ = true;
    KLNotificationCenter::defaultCenter().removeObserver(this);
    prices_.release();
}
