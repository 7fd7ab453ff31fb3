// The account record (2021 reply, 2022 push) and the subscription to order pushes (2011).
#include "trade/KLTradeSocket.h"

#include "model/KLPosition.h"
#include "model/KLUser.h"
#include "net/KLQueue.h"
#include "service/KLDataCenter.h"
#include "service/KLNotifications.h"
#include "trade/KLAccountRecord.h"

void KLTradeSocket::accountInfo() {
    auto packer = secDataPackerWithCommand(2021);
    packer->writer.write_u64(currentUserID());
    writePacker(packer.get());
}

void KLTradeSocket::accountInfoDecode(kv_packer* packer) {
    uint8_t result = 0;
    if (!packer->reader.read_u8(result).ok) return;
    // A refused request reads its 8 trailing bytes and stops: no record is applied and no
    // notification is posted.
    if (result != 0) {
        uint64_t unused = 0;
        packer->reader.read_u64(unused);
        return;
    }
    accountInfoInnerDecode(packer->reader, false);
}

void KLTradeSocket::accountInfoPushDecode(kv_packer* packer) {
    // A push has no result byte and goes straight to the record.
    accountInfoInnerDecode(packer->reader, true);
}

void KLTradeSocket::accountInfoInnerDecode(util_byteios& reader, bool isPush) {
    QList<KLPositionRef> positions;
    const std::optional<KLAccountRecord> record = KLAccountRecord::decode(reader, positions);
    if (!record) return;
    // The record and positions are copied into the task, and the user is looked up when it runs,
    // so nothing is applied if no user exists by then.
    KLMainQueue::async([record = *record, positions, isPush] {
        if (const KLUserRef user = KLDataCenter::defaultCenter()->user())
            user->applyAccountRecord(record, positions, isPush);
    });
    // Posted without waiting for the queued apply, for replies and pushes alike.
    postNotificationName(kKLNotifyAccountInfoResponsed);
}

void KLTradeSocket::orderPushSubscription() {
    auto packer = secDataPackerWithCommand(2011);
    packer->writer.write_u64(currentUserID());
    writePacker(packer.get());
}

// The reply carries nothing the client acts on.
void KLTradeSocket::orderPushSubscriptionDecode(kv_packer*) {}
