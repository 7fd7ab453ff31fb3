// Today's orders: the paged list (2201) and the order push (2202).
#include "trade/KLTradeSocket.h"

#include "model/KLOrder.h"
#include "model/KLUser.h"
#include "net/KLQueue.h"
#include "service/KLDataCenter.h"
#include "service/KLNotificationCenter.h"
#include "service/KLNotifications.h"
#include "trade/KLOrderRecord.h"
#include "trade/KLPagedList.h"

// A cursor of 0 starts a new listing and drops whatever an earlier listing left in the
// accumulator; any other cursor continues the listing already being collected.
void KLTradeSocket::orderList(uint32_t cursor) {
    if (cursor == 0) orderAccumulator_.clear();
    auto packer = secDataPackerWithCommand(2201);
    packer->writer.write_u64(currentUserID()).write_u32(cursor);
    writePacker(packer.get());
}

void KLTradeSocket::orderListDecode(kv_packer* packer) {
    uint32_t next = 0;
    // Records are decoded with the connection's error table at hand, so an order can carry the
    // text for its error code.
    const auto decode = [this](util_byteios& r) { return decodeOrderRecord(r, errorText()); };
    // Deleted orders are not listed.
    const auto keep = [](const KLOrderRef& order) { return order->status() != 3; };
    // Each page is appended to orderAccumulator_; when KLReadPage reports failure nothing is
    // stored or posted, and the partial list stays until the next request with cursor 0.
    if (!KLReadPage(packer->reader, orderAccumulator_, next, decode, keep)) return;
    // Any cursor other than kKLLastPage asks for the next page at once, so the user only ever sees
    // a complete list.
    if (next != kKLLastPage) {
        orderList(next);
        return;
    }
    // std::exchange moves the finished list into the task and leaves the accumulator empty for the
    // next listing; the user and the notification are handled on the main queue.
    KLMainQueue::async([orders = std::exchange(orderAccumulator_, {})] {
        const KLUserRef user = KLDataCenter::defaultCenter()->user();
        if (!user) return;
        user->setOrders(orders);
        KLNotificationCenter::defaultCenter().post(kKLNotifyOrderTodayResponsed);
        user->insertHistoryStocks(QList<KLStockRef>(orders.cbegin(), orders.cend()));
    });
}

void KLTradeSocket::orderInfoDecode(kv_packer* packer) {
    const QList<KLOrderRef> pushed = KLReadPush<KLOrderRef>(
        packer->reader, [this](util_byteios& r) { return decodeOrderRecord(r, errorText()); });
    // An empty push changes nothing and posts nothing.
    if (pushed.isEmpty()) return;
    // Each pushed order is announced before the list changes.
    for (const KLOrderRef& order : pushed)
        postNotificationName(kKLNotifyOrderInfoUpdated, {},
                             {{QStringLiteral("KLTrade"), QVariant::fromValue(order)}});
    KLMainQueue::async([pushed] {
        const KLUserRef user = KLDataCenter::defaultCenter()->user();
        if (!user) return;
        // Pushed orders are merged into the user's current list rather than replacing it, and the
        // list notification is posted after the merge.
        user->setOrders(mergePushedOrders(user->orders(), pushed));
        KLNotificationCenter::defaultCenter().post(kKLNotifyOrderTodayResponsed);
    });
}
