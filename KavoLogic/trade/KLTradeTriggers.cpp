// Conditional orders: the paged list (2231) and their push (2232).
#include "trade/KLTradeSocket.h"

#include "model/KLOrder.h"
#include "model/KLUser.h"
#include "net/KLQueue.h"
#include "service/KLDataCenter.h"
#include "service/KLNotificationCenter.h"
#include "service/KLNotifications.h"
#include "trade/KLOrderRecord.h"
#include "trade/KLPagedList.h"

// Asks for one page of the conditional-order list (2231) from cursor. Cursor 0 begins a new
// gathering, so pages kept from an earlier run are dropped first.
void KLTradeSocket::triggerOrderList(uint32_t cursor) {
    if (cursor == 0) triggerAccumulator_.clear();
    auto packer = secDataPackerWithCommand(2231);
    packer->writer.write_u64(currentUserID()).write_u32(cursor);
    writePacker(packer.get());
}

void KLTradeSocket::triggerOrderListDecode(kv_packer* packer) {
    uint32_t next = 0;
    const auto decode = [this](util_byteios& r) { return decodeTriggerOrderRecord(r, errorText()); };
    const auto keep = [](const KLOrderRef&) { return true; };
    // Decoded records are gathered in triggerAccumulator_ and keep accepts every one. When the
    // page can't be read, this method returns with no request and no post, and leaves the
    // accumulator as it is.
    if (!KLReadPage(packer->reader, triggerAccumulator_, next, decode, keep)) return;
    // Any cursor other than kKLLastPage asks for the next page at once. The list is handed on only
    // after the last page.
    if (next != kKLLastPage) {
        triggerOrderList(next);
        return;
    }
    // std::exchange moves the gathered list into the task and leaves the accumulator empty. With
    // no user logged in, the list is dropped.
    KLMainQueue::async([triggers = std::exchange(triggerAccumulator_, {})] {
        const KLUserRef user = KLDataCenter::defaultCenter()->user();
        if (!user) return;
        user->setTriggers(triggers);
        KLNotificationCenter::defaultCenter().post(kKLNotifyTriggersResponsed);
        user->insertHistoryStocks(QList<KLStockRef>(triggers.cbegin(), triggers.cend()));
    });
}

void KLTradeSocket::triggerOrderInfoDecode(kv_packer* packer) {
    const QList<KLOrderRef> pushed = KLReadPush<KLOrderRef>(
        packer->reader, [this](util_byteios& r) { return decodeTriggerOrderRecord(r, errorText()); });
    // A push that yields no record changes nothing and posts nothing.
    if (pushed.isEmpty()) return;
    KLMainQueue::async([pushed] {
        const KLUserRef user = KLDataCenter::defaultCenter()->user();
        if (!user) return;
        // The merge runs on the main queue against the user's list as it is at that moment.
        user->setTriggers(mergePushedTriggers(user->triggers(), pushed));
        KLNotificationCenter::defaultCenter().post(kKLNotifyTriggerInfoUpdated);
    });
}
