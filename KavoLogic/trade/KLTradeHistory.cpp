// Order and trade history pages (4021, 4022), asked for by the history screens; nothing is kept.
#include "trade/KLTradeSocket.h"

#include "service/KLNotifications.h"
#include "trade/KLHistoryQuery.h"

void KLTradeSocket::historyType(int kind, const std::optional<KLDateComponents>& components, uint32_t page) {
    const KLHistoryPeriod period = historyPeriod(components);
    // Any kind other than 0 asks for trades.
    auto packer = secDataPackerWithCommand(kind == 0 ? 4021 : 4022);
    // Without date components the period is all zeros, so start, end and flag go out as 0.
    packer->writer.write_u64(currentUserID())
        .write_u64(period.start)
        .write_u64(period.end)
        .write_u8(period.monthFlag)
        .write_u32(page);
    writePacker(packer.get());
}

void KLTradeSocket::orderHistoryDecode(kv_packer* packer) {
    // Order history needs the error text lookup for each record's error code; trade records carry
    // none.
    if (const auto info = decodeOrderHistory(packer->reader, errorText()))
        postNotificationName(kKLNotifyOrderHistoryResponsed, {}, *info);
}

void KLTradeSocket::tradeHistoryDecode(kv_packer* packer) {
    if (const auto info = decodeTradeHistory(packer->reader))
        postNotificationName(kKLNotifyTradeHistoryResponsed, {}, *info);
}
