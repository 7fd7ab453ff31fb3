/*
 * Declares each notification name and user-info key as a header-wide QString whose text is its own
 * identifier. A poster and an observer that use the same constant therefore compare the same
 * string wherever the header is included. The macro is undefined at the end so it stays out of
 * every file that includes this one.
 */
#pragma once
// Names of the library's notifications and the keys of their user info.

#include <QString>

// #name turns the argument into text, so kKLNotifyLogin holds "kKLNotifyLogin"; inline gives one
// shared object across all translation units.
#define KL_NOTIFICATION(name) inline const QString name = QStringLiteral(#name)

// Observed by the trade service, which then connects its market and quotation connections.
KL_NOTIFICATION(kKLNotifyLogin);
KL_NOTIFICATION(kKLNotifyNetworkStatus);
KL_NOTIFICATION(kKLNotifyDisconnected);
// Posted both for a login elsewhere and for a changed password, each time with the localized
// reason under kKLResponseErrorMessage.
KL_NOTIFICATION(kKLNotifySessionForceQuit);
KL_NOTIFICATION(kKLNotifyMarketStatus);
// The market connection's state: {"Status": 1} once logged in, {"Status": 2} when it is lost.
KL_NOTIFICATION(kKLNotifyMarketConnection);
// Its user info maps each tip type, written as decimal text, to that type's count.
KL_NOTIFICATION(kKLNotifyTipsCount);
KL_NOTIFICATION(kKLNotifyOrderPasswordRequest);
KL_NOTIFICATION(kKLNotifyOrderErrorPush);
KL_NOTIFICATION(kKLNotifyPasswordChangeResponsed);
KL_NOTIFICATION(kKLNotifyRedIncreaseChange);
KL_NOTIFICATION(kKLNotifyQuantityFavChange);
KL_NOTIFICATION(kKLNotifyAccountInfoResponsed);
KL_NOTIFICATION(kKLNotifyOrderPasswordResponse);
KL_NOTIFICATION(kKLNotifyOrderTodayResponsed);
KL_NOTIFICATION(kKLNotifyOrderInfoUpdated);
KL_NOTIFICATION(kKLNotifyOrderMakeResponse);
KL_NOTIFICATION(kKLNotifyOrderEditRequest);
KL_NOTIFICATION(kKLNotifyOrderEditResponse);
KL_NOTIFICATION(kKLNotifyOrderSettingRequest);
KL_NOTIFICATION(kKLNotifyOrderSettingResponse);
KL_NOTIFICATION(kKLNotifyTradeTodayResponsed);
KL_NOTIFICATION(kKLNotifyTriggersResponsed);
KL_NOTIFICATION(kKLNotifyTriggerInfoUpdated);
KL_NOTIFICATION(kKLNotifyFavStocksDownloaded);
KL_NOTIFICATION(kKLNotifyOrderHistoryResponsed);
KL_NOTIFICATION(kKLNotifyTradeHistoryResponsed);
KL_NOTIFICATION(kKLNotifyBalanceSummaryResponsed);
KL_NOTIFICATION(kKLNotifyBalanceMonthResponsed);
KL_NOTIFICATION(kKLNotifyBalanceDayResponsed);
KL_NOTIFICATION(kKLNotifyStockListFinishDownload);
KL_NOTIFICATION(kKLNotifyMktTradingResponsed);
KL_NOTIFICATION(kKLNotifySharingData);
KL_NOTIFICATION(kKLNotifyKLineData);

// User-info keys.
KL_NOTIFICATION(kKLResponseResultCode);
KL_NOTIFICATION(kKLResponseErrorMessage);
KL_NOTIFICATION(kKLResponseData);

#undef KL_NOTIFICATION
