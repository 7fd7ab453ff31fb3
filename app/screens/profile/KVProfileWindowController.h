#pragma once
// The account's funds and its positions with live prices, each with a sell shortcut.

#include "model/KLUser.h"
#include "shell/KVChildViewController.h"
#include "widgets/KVPriceSubscription.h"

#include <QList>

class KVFundsTableModel;
class KVPositionsTableModel;
class KVRowButtonDelegate;
class KVTableView;

class KVProfileWindowController : public KVChildViewController {
    Q_OBJECT

public:
    KVProfileWindowController();
    ~KVProfileWindowController() override;

    void willClose() override;

    // The user whose funds the panel shows: the data center's user when the panel was made.
    const QList<KLUserRef>& users() const { return users_; }

    KVFundsTableModel* userModelA() const { return userModelA_; }
    KVFundsTableModel* userModelB() const { return userModelB_; }
    KVPositionsTableModel* positionsModel() const { return positionsModel_; }
    KVTableView* userTableA = nullptr;
    KVTableView* userTableB = nullptr;
    KVTableView* positionsTableView = nullptr;
    KVRowButtonDelegate* actionDelegate = nullptr;

protected:
    void didAwakeFromNib(QWidget* content) override;

private:
    // Prices of exactly the positions shown now.
    void subscribePositions();
    void onAccountInfoResponsed();
    void onPrices(const QVariantMap& records);
    void release();

    QList<KLUserRef> users_;
    KVFundsTableModel* userModelA_ = nullptr;
    KVFundsTableModel* userModelB_ = nullptr;
    KVPositionsTableModel* positionsModel_ = nullptr;
    bool released_ = false;
    KVPriceSubscription prices_{this};
};
