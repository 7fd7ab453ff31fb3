#pragma once
// Five figures of the account for today: opening cash and stock value from the account, the
// number and total of today's trades, and today's profit over the positions, kept current by the
// account, trade and price notifications.

#include "shell/KVChildViewController.h"
#include "widgets/KVPriceSubscription.h"

class KVTableView;
class KVTodayTableModel;

class KVTodayWindowController : public KVChildViewController {
    Q_OBJECT

public:
    KVTodayWindowController();
    ~KVTodayWindowController() override;

    void willClose() override;

    KVTodayTableModel* model() const { return model_; }
    KVTableView* tableView = nullptr;

protected:
    void didAwakeFromNib(QWidget* content) override;

private:
    // Turnover from today's trades as the user holds them now.
    void onTradeToday();
    void subscribePositions();
    void reload();
    void release();

    KVTodayTableModel* model_ = nullptr;
    float turnover_ = 0;
    KVPriceSubscription prices_{this};
};
