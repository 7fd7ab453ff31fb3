/*
 * Sets up the trade connection and routes each incoming packet to its decoder. The constructor
 * loads the saved error table, or removes its stored version so the next login asks for a new one,
 * and subscribes to the end of the stock-list download. decode() finds the packet's command in a
 * fixed table and calls the matching member; unlisted commands are dropped. Once the stock list is
 * loaded, the watchlist and today's trades, orders and trigger orders are requested from cursor 0.
 * Error texts are taken from the loaded table in the app's language.
 */
#include "trade/KLTradeSocket.h"

#include "model/KLUser.h"
#include "service/KLDataCenter.h"
#include "service/KLNotificationCenter.h"
#include "service/KLNotifications.h"
#include "support/KLDeployment.h"
#include "support/KLUserDefaults.h"
#include "support/NSPathEx.h"

#include <unordered_map>

namespace {
// The same key as in the session file; the constructor and installErrorTable() must use the same
// value.
const QString kErrorCodeVersion = QStringLiteral("KLErrorCodeVersion");
}

KLTradeSocket::KLTradeSocket(AsyncSocketDelegate* delegate, KLQueue* delegateQueue)
    : KLSocket(delegate, delegateQueue, QStringLiteral("trade")) {
    if (auto codes = KLErrorTable::load(errorTablePath())) {
        errorCodes_ = *codes;
    } else {
        // Without a table on disk the next login must ask for the whole table.
        KLUserDefaults& defaults = KLUserDefaults::standardUserDefaults();
        defaults.removeObjectForKey(kErrorCodeVersion);
        defaults.synchronize();
    }
    // Posted by the market connection on this connection's queue.
    KLNotificationCenter::defaultCenter().addObserver(
        this, kKLNotifyStockListFinishDownload,
        [this](const KLNotification&) { onStockListFinishDownload(); });
}

// Every list starts at cursor 0, which clears its accumulator before the first page is asked for.
void KLTradeSocket::onStockListFinishDownload() {
    watchListDownload();
    tradeList(0);
    orderList(0);
    triggerOrderList(0);
}

uint64_t KLTradeSocket::currentUserID() {
    const KLUserRef user = KLDataCenter::defaultCenter()->user();
    return user ? user->userID() : 0;
}

// Saved by installErrorTable() and read back by the constructor.
QString KLTradeSocket::errorTablePath() {
    return NSPathEx::docPath() + QStringLiteral("/errors.dat");
}

// Does nothing when already connected or when either credential is empty; status 2 is posted
// before the base class connects.
void KLTradeSocket::connect() {
    if (isConnected()) return;
    if (login_.isEmpty() || password_.isEmpty()) return;
    postNotificationName(kKLNotifyNetworkStatus, {}, {{QStringLiteral("Status"), 2}});
    KLSocket::connect();
}

QString KLTradeSocket::errorMessageForCode(uint8_t code) const {
    // Codes are keyed by their decimal text, so code 7 looks up "7"; an unknown code gives an
    // empty string.
    const auto entry = errorCodes_.constFind(QString::number(code));
    if (entry == errorCodes_.constEnd()) return {};
    return entry->value(KLDataCenter::defaultCenter()->appLanguageKey());
}

void KLTradeSocket::decode(kv_packer* packer) {
    using Handler = void (KLTradeSocket::*)(kv_packer*);
    // Replies and pushes of the trade connection; numbers not listed are ignored.
    static const std::unordered_map<uint16_t, Handler> table = {
        {1001, &KLTradeSocket::sessionLoginDecode},
        {1003, &KLTradeSocket::keepAliveDecode},
        {1004, &KLTradeSocket::keyUpdateDecode},
        {1021, &KLTradeSocket::sessionChangePasswordDecode},
        {1022, &KLTradeSocket::sessionChangePasswordDecode},
        {1101, &KLTradeSocket::sessionSettingsUploadDecode},
        {1102, &KLTradeSocket::sessionSettingsDownloadDecode},
        {1103, &KLTradeSocket::sessionSettingsPushDecode},
        {1151, &KLTradeSocket::tipListDecode},
        {1152, &KLTradeSocket::tipMarkDecode},
        {2006, &KLTradeSocket::orderPasswordDecode},
        {2011, &KLTradeSocket::orderPushSubscriptionDecode},
        {2021, &KLTradeSocket::accountInfoDecode},
        {2022, &KLTradeSocket::accountInfoPushDecode},
        {2101, &KLTradeSocket::tradeListDecode},
        {2102, &KLTradeSocket::tradeInfoDecode},
        {2201, &KLTradeSocket::orderListDecode},
        {2202, &KLTradeSocket::orderInfoDecode},
        {2211, &KLTradeSocket::orderMakeDecode},
        {2241, &KLTradeSocket::orderMakeDecode},
        {2212, &KLTradeSocket::orderEditDecode},
        {2242, &KLTradeSocket::orderEditDecode},
        {2213, &KLTradeSocket::orderSettingDecode},
        {2243, &KLTradeSocket::orderSettingDecode},
        {2221, &KLTradeSocket::errorMessageDecode},
        {2231, &KLTradeSocket::triggerOrderListDecode},
        {2232, &KLTradeSocket::triggerOrderInfoDecode},
        {2251, &KLTradeSocket::errorMessageDecode},
        {4021, &KLTradeSocket::orderHistoryDecode},
        {4022, &KLTradeSocket::tradeHistoryDecode},
        {4041, &KLTradeSocket::balanceSummaryDecode},
        {4042, &KLTradeSocket::balanceMonthDecode},
        {4043, &KLTradeSocket::balanceDayDecode},
        {4301, &KLTradeSocket::watchListDownloadDecode},
        {4302, &KLTradeSocket::watchListUploadDecode},
        {4303, &KLTradeSocket::watchListPushDecode},
    };
    const auto handler = table.find(packer->recv_head.command);
    // Commands with no entry are ignored without any notice.
    if (handler != table.end()) (this->*handler->second)(packer);
}
