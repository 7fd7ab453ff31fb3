#pragma once
// The logged-in account. The trade connection's decoders fill it while the interface reads it on
// the main thread, so every field (lists included) is read and written whole under a lock; list
// getters return copies.

#include "model/KLOrder.h"
#include "model/KLPosition.h"
#include "model/KLSymbol.h"
#include "model/KLTrade.h"

#include <QList>
#include <QMetaType>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

struct KLAccountRecord;
struct KLNotification;

class KLUser {
public:
    // Observes kKLNotifyOrderPasswordResponse until destroyed.
    KLUser();
    ~KLUser();
    KLUser(const KLUser&) = delete;
    KLUser& operator=(const KLUser&) = delete;

    QString login() const { return get(login_); }
    void setLogin(const QString& v) { set(login_, v); }
    QString password() const { return get(password_); }
    void setPassword(const QString& v) { set(password_, v); }
    QString identifier() const { return get(identifier_); }
    void setIdentifier(const QString& v) { set(identifier_, v); }
    QString name() const { return get(name_); }
    void setName(const QString& v) { set(name_, v); }
    uint64_t userID() const { return get(userID_); }
    void setUserID(uint64_t v) { set(userID_, v); }
    uint64_t sessionID() const { return get(sessionID_); }
    void setSessionID(uint64_t v) { set(sessionID_, v); }
    int32_t userState() const { return get(userState_); }
    // Also sets accountStateString.
    void setUserState(int32_t v);
    bool hasTradePassword() const { return get(hasTradePassword_); }
    void setHasTradePassword(bool v) { set(hasTradePassword_, v); }
    uint8_t serviceType() const { return get(serviceType_); }
    void setServiceType(uint8_t v) { set(serviceType_, v); }
    // The trading password once entered; empty (null) until then.
    QString orderPassword() const { return get(orderPassword_); }
    void setOrderPassword(const QString& v) { set(orderPassword_, v); }

    // Money in currency units.
    double loanOrMta() const { return get(loanOrMta_); }
    void setLoanOrMta(double v) { set(loanOrMta_, v); }
    double cashFactor() const { return get(cashFactor_); }
    void setCashFactor(double v) { set(cashFactor_, v); }
    double positionFactor() const { return get(positionFactor_); }
    void setPositionFactor(double v) { set(positionFactor_, v); }
    double openMarketVal() const { return get(openMarketVal_); }
    void setOpenMarketVal(double v) { set(openMarketVal_, v); }
    double openCash() const { return get(openCash_); }
    void setOpenCash(double v) { set(openCash_, v); }
    double withdrawCash() const { return get(withdrawCash_); }
    void setWithdrawCash(double v) { set(withdrawCash_, v); }
    double freezeCash() const { return get(freezeCash_); }
    void setFreezeCash(double v) { set(freezeCash_, v); }
    double todayBuy() const { return get(todayBuy_); }
    void setTodayBuy(double v) { set(todayBuy_, v); }
    double todaySell() const { return get(todaySell_); }
    void setTodaySell(double v) { set(todaySell_, v); }
    double todayWithdraw() const { return get(todayWithdraw_); }
    void setTodayWithdraw(double v) { set(todayWithdraw_, v); }
    QString accountStateString() const { return get(accountStateString_); }
    void setAccountStateString(const QString& v) { set(accountStateString_, v); }
    // 0 cash account, other values margin account.
    uint8_t accountType() const { return get(accountType_); }
    void setAccountType(uint8_t v) { set(accountType_, v); }
    QString accountTypeString() const;

    // Derived values: set by the account record (cash, mta) and recaculateValue().
    double positionValue() const { return get(positionValue_); }
    void setPositionValue(double v) { set(positionValue_, v); }
    double cash() const { return get(cash_); }
    void setCash(double v) { set(cash_, v); }
    double balance() const { return get(balance_); }
    void setBalance(double v) { set(balance_, v); }
    double puchasingPower() const { return get(puchasingPower_); }
    void setPuchasingPower(double v) { set(puchasingPower_, v); }
    double recoverCash() const { return get(recoverCash_); }
    void setRecoverCash(double v) { set(recoverCash_, v); }
    double mta() const { return get(mta_); }
    void setMta(double v) { set(mta_, v); }
    double positionMarginValue() const { return get(positionMarginValue_); }
    void setPositionMarginValue(double v) { set(positionMarginValue_, v); }

    QList<KLTradeRef> trades() const { return get(trades_); }
    void setTrades(const QList<KLTradeRef>& v) { set(trades_, v); }
    QList<KLOrderRef> orders() const { return get(orders_); }
    void setOrders(const QList<KLOrderRef>& v) { set(orders_, v); }
    QList<KLOrderRef> triggers() const { return get(triggers_); }
    void setTriggers(const QList<KLOrderRef>& v) { set(triggers_, v); }
    QList<KLPositionRef> positions() const { return get(positions_); }
    void setPositions(const QList<KLPositionRef>& v) { set(positions_, v); }

    // The watchlist; an empty list after construction.
    QList<KLSymbolRef> favStocks() const { return get(favStocks_); }
    void setFavStocks(const QList<KLSymbolRef>& v) { set(favStocks_, v); }

    // Orders still working: status 0 or below, or status 1 not fully filled.
    int64_t pendingCount() const;

    // Recomputes positionValue, balance, puchasingPower, recoverCash and positionMarginValue from
    // the positions' prices and the account fields.
    void recaculateValue();
    // Sets the price of every position of code (the market connection, before recaculateValue).
    void applyPrice(const QString& code, int32_t price);

    // Applies a decoded account record: the account fields in wire order, then the positions (a
    // reply replaces them, a push merges them by code; sorted by code), then cash and mta.
    void applyAccountRecord(const KLAccountRecord& record, const QList<KLPositionRef>& positions,
                            bool isPush);

    // Recently traded stocks: the codes kept under the per-user setting 34484, resolved through the
    // stock list on the first read (codes no longer listed are dropped).
    QList<KLStockRef> historyStocks();
    void setHistoryStocks(const QList<KLStockRef>& v);
    // Adds items of new codes until the list holds 5 or more, sorts by code and saves the codes.
    void insertHistoryStocks(const QList<KLStockRef>& items);

    // Runs block now when the trading password is known; otherwise keeps it (replacing an earlier
    // one) and posts kKLNotifyOrderPasswordRequest on the calling thread.
    void executeOrderPasswordRequiredBlock(std::function<void()> block);
    // A password reply: result 0 runs the kept block once; any other result keeps it.
    void onPasswordResponse(const KLNotification& notification);
    // Drops the kept block: the user turned the password request down, so a later unlock must not
    // run the action it was asked for.
    void cancelOrderPasswordRequiredBlock();

private:
    template <class T>
    T get(const T& field) const {
        std::lock_guard lock(mutex_);
        return field;
    }
    template <class T>
    void set(T& field, const T& value) {
        std::lock_guard lock(mutex_);
        field = value;
    }

    mutable std::mutex mutex_;
    QString login_, password_, identifier_, name_, orderPassword_;
    uint64_t userID_ = 0;
    uint64_t sessionID_ = 0;
    int32_t userState_ = 0;
    bool hasTradePassword_ = false;
    uint8_t serviceType_ = 0;
    double loanOrMta_ = 0;
    double cashFactor_ = 0;
    double positionFactor_ = 0;
    double openMarketVal_ = 0;
    double openCash_ = 0;
    double withdrawCash_ = 0;
    double freezeCash_ = 0;
    double todayBuy_ = 0;
    double todaySell_ = 0;
    double todayWithdraw_ = 0;
    QString accountStateString_;
    uint8_t accountType_ = 0;
    double positionValue_ = 0;
    double cash_ = 0;
    double balance_ = 0;
    double puchasingPower_ = 0;
    double recoverCash_ = 0;
    double mta_ = 0;
    double positionMarginValue_ = 0;
    QList<KLTradeRef> trades_;
    QList<KLOrderRef> orders_;
    QList<KLOrderRef> triggers_;
    QList<KLPositionRef> positions_;
    QList<KLSymbolRef> favStocks_;
    QList<KLStockRef> historyStocks_;
    bool historyLoaded_ = false;
    std::function<void()> pendingOperation_;
};

using KLUserRef = std::shared_ptr<KLUser>;
Q_DECLARE_METATYPE(KLUserRef)
