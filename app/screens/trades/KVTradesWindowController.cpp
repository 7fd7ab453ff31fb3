/*
 * Builds the window that lists the user's orders above their trades and runs the actions on one
 * order or on all of them. didAwakeFromNib lays out a bar of filter radio buttons and all-orders
 * buttons over a vertical splitter holding the two tables, then registers notification observers
 * and does a first subscribe and reload. Order and trade list responses re-subscribe prices for
 * the codes of both lists and reload the matching model. A row button calls the order's own
 * action; the resulting setting request comes back through onOrderSettingRequest, passes the
 * trading-password block, then usually a confirm dialog, before the trade service is called.
 * release, run from willClose and the destructor, drops the observers and the price subscription.
 */
#include "screens/trades/KVTradesWindowController.h"

#include "model/KLUser.h"
#include "screens/chart/KVChartWindowController.h"
#include "screens/trades/KVOrderPriceStep.h"
#include "screens/trades/KVOrdersTableModel.h"
#include "screens/trades/KVTradesTableModel.h"
#include "service/KLDataCenter.h"
#include "service/KLNotificationCenter.h"
#include "service/KLNotifications.h"
#include "service/KLTradeService.h"
#include "widgets/KVConfirmWindowController.h"
#include "widgets/KVTableView.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// Keys of a setting request's user info: kKeyTrade holds the order and kKeyType holds the KLOrder
// action as an int.
const QString kKeyTrade = QStringLiteral("KLTrade");
const QString kKeyType = QStringLiteral("Type");

// Usage clicks.
constexpr uint16_t kClickFilterAll = 14665;
constexpr uint16_t kClickFilterFilled = 14666;
constexpr uint16_t kClickFilterPending = 14667;
// Logged by onManageAll, one per all-orders button; the three filter keys above are logged by
// onFilter.
constexpr uint16_t kClickDeactivateAll = 14565;
constexpr uint16_t kClickActivateAll = 14566;
constexpr uint16_t kClickCancelAll = 14567;

// Every column becomes user-resizable and no section can shrink below 24 pixels; only the listed
// columns get a starting width, the others keep the header's default.
void setColumnWidths(QHeaderView* header, std::initializer_list<std::pair<int, int>> widths) {
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setMinimumSectionSize(24);
    for (const auto& [column, width] : widths)
        header->resizeSection(column, width);
}

} // namespace

// Only the window chrome is set here; the tables, models and observers are created later in
// didAwakeFromNib.
KVTradesWindowController::KVTradesWindowController() {
    setTitle(tr("订单和成交记录"));
    setIconImage(QStringLiteral("Toolbar_Account_Records"));
    setMinSize(QSize(510, 170));
}

// The destructor and willClose both run release, so the observers are removed whichever way the
// controller goes away.
KVTradesWindowController::~KVTradesWindowController() {
    release();
}

// The models are created here, and reloadOrders and reloadTrades return early until they exist.
// The observers are registered only after both tables are built, and the first subscribe and
// reloads run last, with whatever the data center holds at that moment.
void KVTradesWindowController::didAwakeFromNib(QWidget* content) {
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(4, 2, 4, 4);
    layout->setSpacing(4);

    // Filters on the left, the actions on all orders on the right.
    auto* bar = new QHBoxLayout;
    bar->setSpacing(8);
    allButton = new QRadioButton(tr("全部"), content);
    processingButton = new QRadioButton(tr("待成交"), content);
    successedButton = new QRadioButton(tr("已成交"), content);
    // The group keeps the three radio buttons exclusive; onFilter still sets all three checked
    // states itself, so they stay right whichever filter value it is given.
    auto* filters = new QButtonGroup(content);
    for (QRadioButton* button : {allButton, processingButton, successedButton}) {
        filters->addButton(button);
        bar->addWidget(button);
    }
    allButton->setChecked(true);
    connect(allButton, &QRadioButton::clicked, this, [this] { onFilter(KVOrdersTableModel::All); });
    connect(processingButton, &QRadioButton::clicked, this,
            [this] { onFilter(KVOrdersTableModel::Processing); });
    connect(successedButton, &QRadioButton::clicked, this,
            [this] { onFilter(KVOrdersTableModel::Successed); });
    bar->addStretch();
    cancelAllButton = new QPushButton(tr("全部撤单"), content);
    activeAllButton = new QPushButton(tr("全部生效"), content);
    deactiveAllButton = new QPushButton(tr("全部失效"), content);
    for (QPushButton* button : {cancelAllButton, activeAllButton, deactiveAllButton}) {
        // With autoDefault off, none of these buttons becomes the default button that Enter
        // presses, so a key press cannot start cancelling all orders.
        button->setAutoDefault(false);
        bar->addWidget(button);
    }
    connect(cancelAllButton, &QPushButton::clicked, this, [this] { onManageAll(KLOrder::ActionCancel); });
    connect(activeAllButton, &QPushButton::clicked, this, [this] { onManageAll(KLOrder::ActionActivate); });
    connect(deactiveAllButton, &QPushButton::clicked, this,
            [this] { onManageAll(KLOrder::ActionDeactivate); });
    layout->addLayout(bar);

    // Both models are children of the controller, so Qt deletes them with it.
    ordersModel_ = new KVOrdersTableModel(this);
    ordersTableView = new KVTableView;
    ordersTableView->setObjectName(QStringLiteral("ordersTableView"));
    ordersTableView->setModel(ordersModel_);
    ordersTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ordersTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    // One delegate serves both the Price and Action columns; it is parented to the table view and
    // reports the order and the button through buttonClicked, which onRowButton handles.
    actionDelegate_ = new KVOrderActionDelegate(ordersTableView);
    ordersTableView->setItemDelegateForColumn(KVOrdersTableModel::Price, actionDelegate_);
    ordersTableView->setItemDelegateForColumn(KVOrdersTableModel::Action, actionDelegate_);
    connect(actionDelegate_, &KVOrderActionDelegate::buttonClicked, this,
            &KVTradesWindowController::onRowButton);
    // The chart menu maps a row to its order's stock code; a row with no order yields an empty
    // string.
    KVChartWindowController::addChartMenu(ordersTableView, [this](int row) {
        const KLOrderRef order = ordersModel_->orderAt(row);
        return order ? order->code() : QString();
    });
    setColumnWidths(ordersTableView->horizontalHeader(), {{KVOrdersTableModel::Time, 62},
                                                          {KVOrdersTableModel::Code, 66},
                                                          {KVOrdersTableModel::Name, 84},
                                                          {KVOrdersTableModel::Direction, 40},
                                                          {KVOrdersTableModel::Price, 112},
                                                          {KVOrdersTableModel::Quantity, 66},
                                                          {KVOrdersTableModel::Filled, 66},
                                                          {KVOrdersTableModel::Status, 66},
                                                          {KVOrdersTableModel::Action, 120}});

    tradesModel_ = new KVTradesTableModel(this);
    tradesTableView = new KVTableView;
    tradesTableView->setObjectName(QStringLiteral("tradesTableView"));
    tradesTableView->setModel(tradesModel_);
    tradesTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tradesTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    setColumnWidths(tradesTableView->horizontalHeader(), {{KVTradesTableModel::Time, 62},
                                                          {KVTradesTableModel::Code, 66},
                                                          {KVTradesTableModel::Name, 84},
                                                          {KVTradesTableModel::Direction, 40},
                                                          {KVTradesTableModel::Price, 80},
                                                          {KVTradesTableModel::Quantity, 80},
                                                          {KVTradesTableModel::Amount, 100}});

    // Children cannot collapse, so neither table can be dragged shut; the minimum heights below
    // then bound the divider.
    splitView = new QSplitter(Qt::Vertical, content);
    splitView->setChildrenCollapsible(false);
    splitView->setHandleWidth(5);
    splitView->addWidget(ordersTableView);
    splitView->addWidget(tradesTableView);
    // The divider's limits: the panes never get smaller than this.
    ordersTableView->setMinimumHeight(kDividerTopMargin);
    tradesTableView->setMinimumHeight(kDividerBottomMargin);
    // Extra height is split 3:2. For example, if the window grows by 100 pixels, the orders table
    // gains 60 and the trades table 40.
    splitView->setStretchFactor(0, 3);
    splitView->setStretchFactor(1, 2);
    layout->addWidget(splitView, 1);

    // An order list response or an order-made response re-subscribes, because subscribe collects
    // codes from both lists, and then reloads only the orders table.
    KLNotificationCenter& center = KLNotificationCenter::defaultCenter();
    const auto ordersChanged = [this](const KLNotification&) {
        subscribe();
        reloadOrders();
    };
    center.addObserver(this, kKLNotifyOrderTodayResponsed, ordersChanged);
    center.addObserver(this, kKLNotifyOrderMakeResponse, ordersChanged);
    center.addObserver(this, kKLNotifyTradeTodayResponsed, [this](const KLNotification&) {
        subscribe();
        reloadTrades();
    });
    // Order actions come back here as setting requests; onOrderSettingRequest drops conditional
    // orders, which the conditional orders panel handles.
    center.addObserver(this, kKLNotifyOrderSettingRequest,
                       [this](const KLNotification& n) { onOrderSettingRequest(n); });
    subscribe();
    reloadOrders();
    reloadTrades();
}

void KVTradesWindowController::willClose() {
    release();
}

// Called from both willClose and the destructor.
void KVTradesWindowController::release() {
    KLNotificationCenter::defaultCenter().removeObserver(this);
    prices_.release();
}

// The code list includes each order's and each trade's code, so a code appearing in several rows
// is listed several times. With no user the list is empty.
void KVTradesWindowController::subscribe() {
    const KLUserRef user = KLDataCenter::defaultCenter()->user();
    QStringList codes;
    if (user) {
        for (const KLOrderRef& order : user->orders())
            codes.append(order->code());
        for (const KLTradeRef& trade : user->trades())
            codes.append(trade->code());
    }
    prices_.follow(codes);
}

// ratio_ is passed to the model as the current filter, so a reload after a push keeps the filter
// the user picked.
void KVTradesWindowController::reloadOrders() {
    if (!ordersModel_) return;
    const KLUserRef user = KLDataCenter::defaultCenter()->user();
    ordersModel_->setOrders(user ? user->orders() : QList<KLOrderRef>(), ratio_);
}

// After a reload that leaves any rows, the trades table scrolls to its last row.
void KVTradesWindowController::reloadTrades() {
    if (!tradesModel_) return;
    const KLUserRef user = KLDataCenter::defaultCenter()->user();
    tradesModel_->setTrades(user ? user->trades() : QList<KLTradeRef>());
    if (tradesModel_->rowCount() > 0) tradesTableView->scrollToBottom();
}

// ratio holds a KVOrdersTableModel filter value. The logged key is chosen from it: Successed logs
// the filled key, Processing the pending key, and any other value the all key.
void KVTradesWindowController::onFilter(int ratio) {
    becomeActive();
    ratio_ = ratio;
    allButton->setChecked(ratio == KVOrdersTableModel::All);
    successedButton->setChecked(ratio == KVOrdersTableModel::Successed);
    processingButton->setChecked(ratio == KVOrdersTableModel::Processing);
    reloadOrders();
    const uint16_t click = ratio == KVOrdersTableModel::Successed    ? kClickFilterFilled
                           : ratio == KVOrdersTableModel::Processing ? kClickFilterPending
                                                                     : kClickFilterAll;
    KLDataCenter::defaultCenter()->logClickKey(click);
}

void KVTradesWindowController::onRowButton(const KLOrderRef& order, KVOrderActionDelegate::Button button) {
    if (!order) return;
    // The order's own actions: they record their usage and come back as setting or edit requests.
    switch (button) {
    case KVOrderActionDelegate::Edit:
        order->onEdit();
        break;
    case KVOrderActionDelegate::Toggle:
        order->onActive();
        break;
    case KVOrderActionDelegate::Cancel:
        order->onCancel();
        break;
    case KVOrderActionDelegate::Delete:
        order->onDelete();
        break;
    case KVOrderActionDelegate::PriceUp:
        order->onPriceIncrease();
        break;
    case KVOrderActionDelegate::PriceDown:
        order->onPriceDecrease();
        break;
    }
}

// A request with no order, or with a conditional order, is ignored, as is one when no user is
// logged in. The action type read from kKeyType then waits behind the trading-password block.
void KVTradesWindowController::onOrderSettingRequest(const KLNotification& notification) {
    const KLOrderRef order = notification.userInfo.value(kKeyTrade).value<KLOrderRef>();
    // Conditional orders are the conditional orders panel's.
    if (!order || order->triggerOrder()) return;
    const KLUserRef user = KLDataCenter::defaultCenter()->user();
    if (!user) return;
    const int type = notification.userInfo.value(kKeyType).toInt();
    becomeActive();
    // The password block can run after the window has closed; the QPointer is null by then, and
    // the block does nothing.
    const QPointer<KVTradesWindowController> self(this);
    user->executeOrderPasswordRequiredBlock([self, order, type] {
        if (self) self->performOrderSetting(order, type);
    });
}

// Cancel, deactivate and activate go through the shared confirm dialog under their setting keys.
// Delete is sent without a question, a price step sends a changed copy of the order, and any other
// type does nothing.
void KVTradesWindowController::performOrderSetting(const KLOrderRef& order, int type) {
    KLTradeService* service = KLTradeService::tradeService();
    KVConfirmWindowController* confirm = KVConfirmWindowController::sharedInstance();
    QWidget* window = view()->window();
    switch (type) {
    case KLOrder::ActionCancel:
        confirm->showMessage(tr("请确认撤销该订单？"), kConfirmCancel, window, [service, order] {
            service->orderSettingOrderOrAll(order, KLOrder::ActionCancel);
        });
        break;
    case KLOrder::ActionDeactivate:
    case KLOrder::ActionActivate:
        // The row changes when the server's push arrives, not before: a refused request leaves it
        // as it is.
        confirm->showMessage(
            type == KLOrder::ActionDeactivate ? tr("请确认失效该订单？") : tr("请确认生效该订单？"),
            kConfirmActive, window, [service, order, type] { service->orderSettingOrderOrAll(order, type); });
        break;
    case KLOrder::ActionDelete:
        service->orderSettingOrderOrAll(order, KLOrder::ActionDelete);
        break;
    case KLOrder::ActionPriceIncrease:
    case KLOrder::ActionPriceDecrease:
        // When kvSteppedOrderPrice returns no value, nothing is sent.
        if (const std::optional<int32_t> price =
                kvSteppedOrderPrice(*order, type == KLOrder::ActionPriceIncrease)) {
            // A copy goes out: the listed order keeps the server's price until the push.
            auto changed = std::make_shared<KLOrder>(*order);
            changed->setPrice(*price);
            service->orderMake(changed);
        }
        break;
    default:
        break;
    }
}

// The defaults describe cancelling; activate and deactivate replace them but share the
// kConfirmActiveAll setting key. The click is logged before the user check, so it is recorded even
// when no user is logged in.
void KVTradesWindowController::onManageAll(int action) {
    uint16_t click = kClickCancelAll;
    uint16_t key = kConfirmCancelAll;
    QString question = tr("确定要全部撤单吗？");
    if (action == KLOrder::ActionActivate) {
        click = kClickActivateAll;
        key = kConfirmActiveAll;
        question = tr("确定要全部生效吗？");
    } else if (action == KLOrder::ActionDeactivate) {
        click = kClickDeactivateAll;
        key = kConfirmActiveAll;
        question = tr("确定要全部失效吗？");
    }
    KLDataCenter::defaultCenter()->logClickKey(click);
    const KLUserRef user = KLDataCenter::defaultCenter()->user();
    if (!user) return;
    becomeActive();
    const QPointer<KVTradesWindowController> self(this);
    // The password comes first and the question second; self is checked again, since the window
    // may have closed while the password was being entered.
    user->executeOrderPasswordRequiredBlock([self, action, key, question] {
        if (!self) return;
        KVConfirmWindowController::sharedInstance()->showMessage(
            question, key, self->view()->window(),
            [action] { KLTradeService::tradeService()->orderSettingOrderOrAll(nullptr, action); });
    });
}
