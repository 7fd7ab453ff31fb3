#pragma once
// The trade-server connection: the session (login, keep-alive, key update, logout, tips, order
// error pushes, the server's error table), password changes and numbered settings, the account's
// lists and orders, the watchlist, history and balance queries, and the command → decoder table
// for every reply and push the trade server sends.
//
// Each concern lives in its own file: KLTradeSocket.cpp (identity and dispatch), KLTradeSession.cpp,
// KLTradeSettings.cpp, KLTradeAccount.cpp, KLTradeOrders.cpp, KLTradeTrades.cpp,
// KLTradeTriggers.cpp, KLTradeOrderActions.cpp, KLTradeWatchList.cpp, KLTradeHistory.cpp,
// KLTradeBalance.cpp.

#include "model/KLDateComponents.h"
#include "model/KLOrder.h"
#include "model/KLTrade.h"
#include "net/KLSocket.h"
#include "trade/KLErrorTable.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

class KLTradeSocket : public KLSocket {
public:
    KLTradeSocket(AsyncSocketDelegate* delegate, KLQueue* delegateQueue);

    void connect() override;
    void decode(kv_packer* packer) override;

    // Session.
    void sessionLoginWithUsername(const QString& login, const QString& password);
    void login() override;
    void logout();
    void keepAlive() override;
    void keepAliveDecode(kv_packer* packer) override;
    void keyUpdate() override;
    void keyUpdateDecode(kv_packer* packer) override;
    void tipList() {}
    void tipMarkID(uint32_t tip, int32_t status);
    QString errorMessageForCode(uint8_t code) const;
    void initDefaultSettings();

    // Passwords and settings.
    void sessionChangePasswordFrom(const QString& oldPassword, const QString& newPassword, bool tradding);
    void sessionSettingsUpload(const QMap<uint16_t, qint64>& settings);
    void sessionSettingsDownload();

    // Account and orders.
    void accountInfo();
    void orderPushSubscription();
    void orderList(uint32_t cursor);
    void tradeList(uint32_t cursor);
    void triggerOrderList(uint32_t cursor);
    void orderPassowrd(const QString& password);
    void orderMake(const KLOrderRef& order);
    void orderEdit(const KLOrderRef& order);
    void orderSettingOrderOrAll(const KLOrderRef& order, int actionType);
    // After a stock-list load: the watchlist and today's lists, decoded against the new list.
    void onStockListFinishDownload();

    // Watchlist: action 0 adds the codes, 1 removes them, 2 sends the whole list in order.
    void watchListDownload();
    void watchListUploadWitchAction(int action, const QStringList& codes);

    // History and balance queries; kind 0 asks for orders, any other for trades.
    void historyType(int kind, const std::optional<KLDateComponents>& components, uint32_t page);
    void balanceSummaryFrom(uint64_t from, uint64_t to);
    void balanceMonth(uint64_t time);
    void balanceDay(uint64_t time);

    QString loginName() const { return login_; }
    QString password() const { return password_; }
    const KLErrorCodes& errorCodes() const { return errorCodes_; }
    static QString errorTablePath();

    // Reply and push decoders, reached through decode().
    void sessionLoginDecode(kv_packer* packer);
    void tipListDecode(kv_packer* packer);
    void tipMarkDecode(kv_packer* packer);
    void errorMessageDecode(kv_packer* packer);
    void sessionChangePasswordDecode(kv_packer* packer);
    void sessionSettingsUploadDecode(kv_packer* packer);
    void sessionSettingsDownloadDecode(kv_packer* packer);
    void sessionSettingsPushDecode(kv_packer* packer);
    void accountInfoDecode(kv_packer* packer);
    void accountInfoPushDecode(kv_packer* packer);
    void orderPushSubscriptionDecode(kv_packer* packer);
    void orderListDecode(kv_packer* packer);
    void orderInfoDecode(kv_packer* packer);
    void tradeListDecode(kv_packer* packer);
    void tradeInfoDecode(kv_packer* packer);
    void triggerOrderListDecode(kv_packer* packer);
    void triggerOrderInfoDecode(kv_packer* packer);
    void orderPasswordDecode(kv_packer* packer);
    void orderMakeDecode(kv_packer* packer);
    void orderEditDecode(kv_packer* packer);
    void orderSettingDecode(kv_packer* packer);
    void watchListDownloadDecode(kv_packer* packer);
    void watchListUploadDecode(kv_packer* packer);
    void watchListPushDecode(kv_packer* packer);
    void orderHistoryDecode(kv_packer* packer);
    void tradeHistoryDecode(kv_packer* packer);
    void balanceSummaryDecode(kv_packer* packer);
    void balanceMonthDecode(kv_packer* packer);
    void balanceDayDecode(kv_packer* packer);

private:
    void settingsListDecode(util_byteios& reader);
    void installErrorTable(const QByteArray& compressed, uint32_t uncompressedSize);
    void accountInfoInnerDecode(util_byteios& reader, bool isPush);
    // The reply to a change or a setting action (result, two unused u64, error code): the error
    // text (empty on success), or nothing when it cannot be read. Drops the pending record.
    std::optional<QString> orderCommandReply(kv_packer* packer);
    // The text of a refusal: the error table's, or a generic one naming the code; never empty.
    QString refusalText(uint16_t code) const;
    // The logged-in account's ID, the first field of nearly every request; 0 without a user.
    static uint64_t currentUserID();
    // Error texts by code, for the record decoders.
    std::function<QString(uint8_t)> errorText() const {
        return [this](uint8_t code) { return errorMessageForCode(code); };
    }

    QString login_;
    QString password_;
    QString newPassword_;
    QString newTradingPassword_;
    KLErrorCodes errorCodes_;
    QList<KLOrderRef> orderAccumulator_;
    QList<KLTradeRef> tradeAccumulator_;
    QList<KLOrderRef> triggerAccumulator_;
};
