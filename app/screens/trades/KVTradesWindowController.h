#pragma once
// Today's orders above today's trades, with the actions on one order or on all of them.
//
// The orders table filters the user's orders (all, pending, filled); its row buttons go through the
// order model's actions, which come back here as "kKLNotifyOrderSettingRequest" (editing opens an
// order panel through the main window instead). Every action passes the trading-password gate;
// cancelling and switching an order on or off ask first when the user wants it (settings 2153 and
// 2154), as do the actions on all orders (2155, 2156). The tables change only when the server's
// lists and pushes arrive.

#include "screens/trades/KVOrderActionDelegate.h"
#include "shell/KVChildViewController.h"
#include "widgets/KVPriceSubscription.h"

#include <QStringList>

class KVOrdersTableModel;
class KVTableView;
class KVTradesTableModel;
class QPushButton;
class QRadioButton;
class QSplitter;
struct KLNotification;

class KVTradesWindowController : public KVChildViewController {
    Q_OBJECT

public:
    // Settings of the questions.
    static constexpr uint16_t kConfirmCancel = 2153;
    static constexpr uint16_t kConfirmActive = 2154;
    static constexpr uint16_t kConfirmCancelAll = 2155;
    static constexpr uint16_t kConfirmActiveAll = 2156;
    // The split view's divider keeps this far from the top and the bottom.
    static constexpr int kDividerTopMargin = 25;
    static constexpr int kDividerBottomMargin = 34;

    KVTradesWindowController();
    ~KVTradesWindowController() override;

    void willClose() override;

    // The order filter: KVOrdersTableModel::Filter.
    int ratio() const { return ratio_; }
    KVOrdersTableModel* ordersModel() const { return ordersModel_; }
    KVTradesTableModel* tradesModel() const { return tradesModel_; }
    KVOrderActionDelegate* actionDelegate() const { return actionDelegate_; }

    KVTableView* ordersTableView = nullptr;
    KVTableView* tradesTableView = nullptr;
    QSplitter* splitView = nullptr;
    QRadioButton* allButton = nullptr;
    QRadioButton* successedButton = nullptr;
    QRadioButton* processingButton = nullptr;
    QPushButton* cancelAllButton = nullptr;
    QPushButton* activeAllButton = nullptr;
    QPushButton* deactiveAllButton = nullptr;

protected:
    void didAwakeFromNib(QWidget* content) override;

private:
    void reloadOrders();
    void reloadTrades();
    // One subscription for the stocks of both tables.
    void subscribe();
    void onFilter(int ratio);
    void onRowButton(const KLOrderRef& order, KVOrderActionDelegate::Button button);
    void onOrderSettingRequest(const KLNotification& notification);
    void performOrderSetting(const KLOrderRef& order, int type);
    void onManageAll(int action);
    void release();

    KVOrdersTableModel* ordersModel_ = nullptr;
    KVTradesTableModel* tradesModel_ = nullptr;
    KVOrderActionDelegate* actionDelegate_ = nullptr;
    int ratio_ = 0;
    KVPriceSubscription prices_{this};
};
