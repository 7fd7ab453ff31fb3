// Balance statements (4041 summary, 4042 month, 4043 day), asked for by the balance screen.
#include "trade/KLTradeSocket.h"

#include "service/KLNotifications.h"
#include "trade/KLHistoryQuery.h"

void KLTradeSocket::balanceSummaryFrom(uint64_t from, uint64_t to) {
    auto packer = secDataPackerWithCommand(4041);
    // The range goes out as given after the user ID; from and to are neither checked nor
    // reordered.
    packer->writer.write_u64(currentUserID()).write_u64(from).write_u64(to);
    writePacker(packer.get());
}

void KLTradeSocket::balanceMonth(uint64_t time) {
    auto packer = secDataPackerWithCommand(4042);
    // One time value picks the month; the day request below has the same layout under 4043.
    packer->writer.write_u64(currentUserID()).write_u64(time);
    writePacker(packer.get());
}

void KLTradeSocket::balanceDay(uint64_t time) {
    auto packer = secDataPackerWithCommand(4043);
    packer->writer.write_u64(currentUserID()).write_u64(time);
    writePacker(packer.get());
}

void KLTradeSocket::balanceSummaryDecode(kv_packer* packer) {
    // A refused or unreadable result posts nothing, so the screen gets no notification for it; a
    // body cut short still posts what was read.
    if (const auto info = decodeBalanceSummary(packer->reader))
        postNotificationName(kKLNotifyBalanceSummaryResponsed, {}, *info);
}

void KLTradeSocket::balanceMonthDecode(kv_packer* packer) {
    if (const auto info = decodeBalanceMonth(packer->reader))
        postNotificationName(kKLNotifyBalanceMonthResponsed, {}, *info);
}

void KLTradeSocket::balanceDayDecode(kv_packer* packer) {
    if (const auto info = decodeBalanceDay(packer->reader))
        postNotificationName(kKLNotifyBalanceDayResponsed, {}, *info);
}
