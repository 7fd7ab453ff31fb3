/*
 * Window controller for the conditional orders panel. The constructor creates the model and
 * registers every observer before any view exists; didAwakeFromNib later only builds the table and
 * its row buttons. A list or info push reloads the model and then renews the price subscription to
 * the codes on screen, price pushes go into the model, and setting requests act only on deleting
 * conditional orders. release runs at most once, from willClose or the destructor.
 */
#include "screens/triggers/KVTriggerOrdersWindowController.h"

#include "model/KLUser.h"
#include "screens/triggers/KVTriggerOrdersTableModel.h"
#include "service/KLDataCenter.h"
#include "service/KLNotificationCenter.h"
#include "service/KLNotifications.h"
#include "service/KLTradeService.h"
#include "widgets/KVRowButtonDelegate.h"
#include "widgets/KVTableView.h"

#include <QHeaderView>
#include <QVBoxLayout>

KVTriggerOrdersWindowController::KVTriggerOrdersWindowController() {
    setTitle(tr("条件管理"));
    setIconImage(QStringLiteral("ToolBar_Trade_ConditionMgr"));
    setMinSize(QSize(480, 170));

    // The model exists before the observers, because their handlers use it even while the view is
    // not yet built.
    model_ = new KVTriggerOrdersTableModel(this);
    KLNotificationCenter& center = KLNotificationCenter::defaultCenter();
    // A push that adds, changes or deletes an order changes the rows as a reload does.
    for (const QString& name : {kKLNotifyTriggersResponsed, kKLNotifyTriggerInfoUpdated})
        center.addObserver(this, name, [this](const KLNotification&) {
            model_->reload();
            resubscribe();
        });
    center.addObserver(this, kKLNotifyOrderSettingRequest,
                       [this](const KLNotification& n) { onOrderSettingRequest(n.userInfo); });
    center.addObserver(this, kKLNotifyMktTradingResponsed,
                       [this](const KLNotification& n) { model_->applyPrices(n.userInfo); });
    // This notification only marks every cell as changed; nothing is reloaded.
    center.addObserver(this, kKLNotifyRedIncreaseChange,
                       [this](const KLNotification&) { model_->noteAllChanged(); });
    resubscribe();
}

KVTriggerOrdersWindowController::~KVTriggerOrdersWindowController() {
    release();
}

void KVTriggerOrdersWindowController::didAwakeFromNib(QWidget* content) {
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(4, 4, 4, 4);
    tableView = new KVTableView(content);
    tableView->setObjectName(QStringLiteral("triggersTableView"));
    tableView->setModel(model_);
    tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    QHeaderView* header = tableView->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setMinimumSectionSize(40);
    // Ten widths, one per column in the enum's order; the array size is tied to ColumnCount.
    const int widths[KVTriggerOrdersTableModel::ColumnCount] = {52, 90, 40, 76, 64, 64, 56, 80, 64, 104};
    for (int column = 0; column < KVTriggerOrdersTableModel::ColumnCount; ++column)
        tableView->setColumnWidth(column, widths[column]);

    actionDelegate = new KVRowButtonDelegate({{KVTriggerOrdersTableModel::kEditTag, tr("修改")},
                                              {KVTriggerOrdersTableModel::kDeleteTag, tr("删除")}},
                                             tableView);
    tableView->setItemDelegateForColumn(KVTriggerOrdersTableModel::Action, actionDelegate);
    // Edit is honoured only while triggerState is 0, the same rule the model uses to offer the
    // edit button.
    connect(actionDelegate, &KVRowButtonDelegate::clicked, this, [this](const QModelIndex& index, int tag) {
        const KLOrderRef order = model_->orderAt(index.row());
        if (!order) return;
        // The order's own actions: a change opens an order panel (through the trading password),
        // a delete comes back here as a setting request.
        if (tag == KVTriggerOrdersTableModel::kEditTag && order->triggerState() == 0) order->onEdit();
        if (tag == KVTriggerOrdersTableModel::kDeleteTag) order->onDelete();
    });
    layout->addWidget(tableView);
}

// Runs after model_->reload, so the subscription covers exactly the codes on screen, each once.
void KVTriggerOrdersWindowController::resubscribe() {
    prices_.renew(model_->codes());
}

void KVTriggerOrdersWindowController::onOrderSettingRequest(const QVariantMap& userInfo) {
    const KLOrderRef order = userInfo.value(QStringLiteral("KLTrade")).value<KLOrderRef>();
    if (!order || !order->triggerOrder()) return; // ordinary orders belong to the orders panel
    becomeActive();
    // Deleting is the one setting this panel offers; other actions are not asked for the password.
    if (userInfo.value(QStringLiteral("Type")).toInt() != KLOrder::ActionDelete) return;
    const KLUserRef user = KLDataCenter::defaultCenter()->user();
    if (!user) return;
    user->executeOrderPasswordRequiredBlock(
        [order] { KLTradeService::tradeService()->orderSettingOrderOrAll(order, KLOrder::ActionDelete); });
}

void KVTriggerOrdersWindowController::willClose() {
    release();
}

// The released_ flag turns the second call into a no-op, such as the destructor's call after
// willClose.
void KVTriggerOrdersWindowController::release() {
    if (released_) return;
    released_ = true;
    KLNotificationCenter::defaultCenter().removeObserver(this);
    prices_.release();
}
