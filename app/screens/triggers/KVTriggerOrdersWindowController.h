#pragma once
// The account's conditional orders with their stocks' live prices; change or delete each.

#include "shell/KVChildViewController.h"
#include "widgets/KVPriceSubscription.h"

class KVRowButtonDelegate;
class KVTableView;
class KVTriggerOrdersTableModel;

class KVTriggerOrdersWindowController : public KVChildViewController {
    Q_OBJECT

public:
    KVTriggerOrdersWindowController();
    ~KVTriggerOrdersWindowController() override;

    void willClose() override;

    KVTriggerOrdersTableModel* model() const { return model_; }
    KVTableView* tableView = nullptr;
    KVRowButtonDelegate* actionDelegate = nullptr;

protected:
    void didAwakeFromNib(QWidget* content) override;

private:
    // Prices of exactly the stocks of the listed orders.
    void resubscribe();
    void onOrderSettingRequest(const QVariantMap& userInfo);
    void release();

    KVTriggerOrdersTableModel* model_ = nullptr;
    bool released_ = false;
    KVPriceSubscription prices_{this};
};
