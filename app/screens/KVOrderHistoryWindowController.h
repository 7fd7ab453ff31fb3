#pragma once
// Past orders (type 0) or past trades (type 1) of a chosen year, month and day, gathered page by
// page, with a one-line summary.

#include "shell/KVChildViewController.h"

class KVOrderHistoryWindowController : public KVChildViewController {
    Q_OBJECT

public:
    enum HistoryType { kOrders = 0, kTrades = 1 };

    KVOrderHistoryWindowController() : KVOrderHistoryWindowController(kOrders) {}
    explicit KVOrderHistoryWindowController(HistoryType type);
    HistoryType historyType() const { return type_; }

private:
    HistoryType type_;
};

// The same panel listing past trades; its own class so that each kind opens once.
class KVTraderHistoryWindowController : public KVOrderHistoryWindowController {
    Q_OBJECT

public:
    KVTraderHistoryWindowController() : KVOrderHistoryWindowController(kTrades) {}
};
