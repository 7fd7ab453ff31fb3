#pragma once
// Past orders (type 0) or past trades (type 1) of a chosen year, month and day, gathered page by
// page, with a one-line summary.
//
// Replies to history queries say nothing of the query they answer, so one query is out at a time
// (KVRequestGate): a choice made while one is out waits for it, and that reply is dropped. The
// records of a replaced query never join the ones of the query that replaced it.

#include "model/KLDateComponents.h"
#include "shell/KVChildViewController.h"

#include <QList>
#include <QVariant>

#include <cstdint>
#include <optional>

class KVOptionView;
class KVOrdersTableModel;
class KVRequestGate;
class KVTableView;
class KVTradesTableModel;
class QLabel;
class QLineEdit;
class QToolButton;
struct KLNotification;

class KVOrderHistoryWindowController : public KVChildViewController {
    Q_OBJECT

public:
    enum HistoryType { kOrders = 0, kTrades = 1 };
    // "Page" of the last page of a reply.
    static constexpr uint32_t kLastPage = 0xFFFFFFFF;

    KVOrderHistoryWindowController() : KVOrderHistoryWindowController(kOrders) {}
    explicit KVOrderHistoryWindowController(HistoryType type);
    ~KVOrderHistoryWindowController() override;
    HistoryType historyType() const { return type_; }

    void willClose() override;

    // The date of the last query chosen; the hour tells its kind (2 month chosen, 1 whole month,
    // 0 one day).
    KLDateComponents components() const { return components_; }
    // Days of the chosen month that hold records (from the first reply after the month was chosen).
    QList<int> enabledDays() const { return enabledDays_; }
    // A query is out or waiting to go out.
    bool fetching() const;
    KVRequestGate* requestGate() const { return gate_; }
    KVOrdersTableModel* ordersModel() const { return ordersModel_; }
    KVTradesTableModel* tradesModel() const { return tradesModel_; }

    QLineEdit* yearField = nullptr;
    QLineEdit* monthField = nullptr;
    QLineEdit* dayField = nullptr;
    QToolButton* yearButton = nullptr;
    QToolButton* monthButton = nullptr;
    QToolButton* dayButton = nullptr;
    KVOptionView* yearOptions = nullptr;
    KVOptionView* monthOptions = nullptr;
    KVOptionView* dayOptions = nullptr;
    QLabel* summaryLabel = nullptr;
    KVTableView* tableView = nullptr;

protected:
    void didAwakeFromNib(QWidget* content) override;

private:
    struct Query {
        std::optional<KLDateComponents> components;
        uint32_t page = 0;
    };

    void togglePicker(KVOptionView* options, QToolButton* anchor);
    void hidePickers();
    void chooseYearOrMonth(KVOptionView* options, QLineEdit* field, const QString& title, uint16_t clickKey);
    void chooseDay(const QString& title);
    // Starts gathering a new query from its first page.
    void startQuery(const std::optional<KLDateComponents>& components);
    void sendPage(const Query& query);
    void onReply(const KLNotification& notification);
    void onNetworkStatus(const KLNotification& notification);
    void refreshDayButtons();
    void setYears(const QVariantList& years);
    void showGathered(uint64_t total);
    void writeSummary(qsizetype count, uint64_t amount);
    void stopObserving();

    HistoryType type_;
    KLDateComponents components_;
    QList<int> enabledDays_;
    QVariantList fetchingArray_;
    Query query_;      // the latest query and the page asked for last
    QList<int> years_; // the year options
    bool observing_ = false;
    bool connectionLost_ = false;
    KVRequestGate* gate_ = nullptr;
    KVOrdersTableModel* ordersModel_ = nullptr;
    KVTradesTableModel* tradesModel_ = nullptr;
};

// The same panel listing past trades; its own class so that each kind opens once.
class KVTraderHistoryWindowController : public KVOrderHistoryWindowController {
    Q_OBJECT

public:
    KVTraderHistoryWindowController() : KVOrderHistoryWindowController(kTrades) {}
};
