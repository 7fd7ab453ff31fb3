// Today's trades: the paged list (2101) and the trade push (2102).
#include "trade/KLTradeSocket.h"

#include "model/KLTrade.h"
#include "model/KLUser.h"
#include "net/KLQueue.h"
#include "service/KLDataCenter.h"
#include "service/KLNotifications.h"
#include "trade/KLOrderRecord.h"
#include "trade/KLPagedList.h"

// A cursor of 0 starts a new listing and clears trades left over from an earlier one.
void KLTradeSocket::tradeList(uint32_t cursor) {
    if (cursor == 0) tradeAccumulator_.clear();
    auto packer = secDataPackerWithCommand(2101);
    packer->writer.write_u64(currentUserID()).write_u32(cursor);
    writePacker(packer.get());
}

void KLTradeSocket::tradeListDecode(kv_packer* packer) {
    uint32_t next = 0;
    const auto keep = [](const KLTradeRef&) { return true; };
    // Every trade is kept; pages are appended until the last-page cursor arrives, and a page that
    // cannot be read stops the listing.
    if (!KLReadPage(packer->reader, tradeAccumulator_, next, decodeTradeRecord, keep)) return;
    if (next != kKLLastPage) {
        tradeList(next);
        return;
    }
    QList<KLTradeRef> trades = std::exchange(tradeAccumulator_, {});
    // The full list is sorted by date in ascending order before it replaces the user's trades.
    sortByDateAsc(trades);
    KLMainQueue::async([trades] {
        if (const KLUserRef user = KLDataCenter::defaultCenter()->user()) user->setTrades(trades);
    });
    // Posted from this connection at once, so observers may run before setTrades has run on the
    // main queue.
    postNotificationName(kKLNotifyTradeTodayResponsed);
}

void KLTradeSocket::tradeInfoDecode(kv_packer* packer) {
    // An empty push changes nothing and posts nothing; otherwise pushed trades are merged into the
    // user's current list.
    const QList<KLTradeRef> pushed = KLReadPush<KLTradeRef>(packer->reader, decodeTradeRecord);
    if (pushed.isEmpty()) return;
    KLMainQueue::async([pushed] {
        if (const KLUserRef user = KLDataCenter::defaultCenter()->user())
            user->setTrades(mergePushedTrades(user->trades(), pushed));
    });
    postNotificationName(kKLNotifyTradeTodayResponsed);
}
