/*
 * Title and icon follow the type: trades for kTrades, orders otherwise. Both types share one
 * minimum size.
 */
#include "screens/KVOrderHistoryWindowController.h"

KVOrderHistoryWindowController::KVOrderHistoryWindowController(HistoryType type) : type_(type) {
    setTitle(type == kTrades ? tr("成交记录查询") : tr("历史订单查询"));
    setIconImage(type == kTrades ? QStringLiteral("Toolbar_History_Transaction")
                                 : QStringLiteral("Toolbar_History_Order"));
    setMinSize(QSize(520, 260));
}
