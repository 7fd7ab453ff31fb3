/*
 * Runs the market connection's session. connect goes ahead only while the trade session is logged
 * in. login sends command 3001 carrying the user and session IDs, and decode routes each received
 * command to its decoder. A successful login reply installs the key and the key-update and
 * keep-alive intervals. It then asks for the stock list version check, re-sends every held price
 * subscription, asks for market status and posts the connection status. Keep-alive and key update
 * reuse the secure-data command under 3003 and 3004.
 */
#include "market/KLMarketSocket.h"

#include "model/KLUser.h"
#include "protocol/kv_keys.h"
#include "service/KLDataCenter.h"
#include "service/KLNotificationCenter.h"
#include "service/KLNotifications.h"
#include "support/KLLog.h"

#include <unordered_map>

KLMarketSocket::KLMarketSocket(AsyncSocketDelegate* delegate, KLQueue* delegateQueue)
    : KLSocket(delegate, delegateQueue, QStringLiteral("mkt")) {}

QString KLMarketSocket::versionKey(bool production) {
    return production ? QStringLiteral("KLStockListVersion") : QStringLiteral("KLStockListVersionSandbox");
}

void KLMarketSocket::connect() {
    if (!KLDataCenter::defaultCenter()->isLogined()) return;
    KLSocket::connect();
}

void KLMarketSocket::login() {
    const KLUserRef user = KLDataCenter::defaultCenter()->user();
    const uint64_t userID = user ? user->userID() : 0;
    const uint64_t sessionID = user ? user->sessionID() : 0;
    // The payload is user ID, session ID, a zero u32, then the user ID again; with no user both
    // IDs go out as zero.
    auto packer = packerWitchCommand(3001);
    packer->writer.write_u64(userID).write_u64(sessionID).write_u32(0).write_u64(userID);
    writePacker(packer.get());
}

void KLMarketSocket::keepAlive() {
    writeSecDataCommand(3003);
}

void KLMarketSocket::keyUpdate() {
    writeSecDataCommand(3004);
}

void KLMarketSocket::keyUpdateDecode(kv_packer* packer) {
    uint8_t result = 0;
    uint8_t key[16];
    // A short reply or a non-zero result leaves the current key in place.
    if (!packer->reader.read_u8(result).ok || result != 0) return;
    if (packer->reader.read(key, 16).ok) set_mkt_key(key);
}

void KLMarketSocket::mktLoginDecode(kv_packer* packer) {
    util_byteios& r = packer->reader;
    uint8_t result = 0;
    if (!r.read_u8(result).ok) return;
    switch (result) {
    case 0: {
        uint8_t key[16];
        uint16_t keyUpdateSeconds = 0, keepAliveSeconds = 0;
        uint32_t sec = 0;
        // The reads chain on one reader, so the single r.ok check below covers every field, and
        // nothing is applied unless all of them arrived.
        r.read(key, 16).read_u16(keyUpdateSeconds).read_u16(keepAliveSeconds).read_u32(sec);
        if (!r.ok) return;
        set_mkt_key(key);
        setKeyUpdateInterval(keyUpdateSeconds);
        setKeepAliveInterval(keepAliveSeconds);
        setSecData(sec);
        // Index -1 asks whether the cached stock list version is current.
        mktStockList(-1);
        QList<KLMarketSubscriptionRef> all;
        {
            // The records are copied under the lock and sent after it is released, because
            // mktSubscribes locks the same non-recursive mutex.
            std::lock_guard lock(subscriptionsMutex_);
            all = stockSubscriptions_.values();
        }
        // Every held record goes out in one 3151 request; an empty hash sends nothing.
        mktSubscribes(all);
        mktStatusSubscribe();
        postNotificationName(kKLNotifyMarketConnection, {}, {{QStringLiteral("Status"), 1}});
        return;
    }
    case 1: {
        // Result 1 is handed to the redirect handling with the reader positioned after the result
        // byte.
        redirectDecode(r);
        return;
    }
    case 3: {
        uint16_t reason = 0;
        if (r.read_u16(reason).ok) KLLogWarn("Market Server refuse %i", int(reason));
        return;
    }
    case 255:
        KLLogError("%s", "报价服务器登录失败");
        return;
    default:
        // Other results are dropped without a log.
        return;
    }
}

void KLMarketSocket::mktStatusSubscribe() {
    auto packer = packerWitchCommand(3171);
    packer->writer.write_u8(1);
    writePacker(packer.get());
}

void KLMarketSocket::decode(kv_packer* packer) {
    switch (packer->recv_head.command) {
    case 3001:
        mktLoginDecode(packer);
        break;
    case 3003:
        keepAliveDecode(packer);
        break;
    case 3004:
        keyUpdateDecode(packer);
        break;
    // mktStockListDecodeFinish returns true once per list transaction, so the notification also
    // fires when a download was refused, abandoned or failed to inflate.
    case 3021:
        // Posted here, on the service queue, where the trade connection waits for it; the new list is
        // already visible to its decoders.
        if (mktStockListDecodeFinish(packer))
            KLNotificationCenter::defaultCenter().post(kKLNotifyStockListFinishDownload);
        break;
    case 3151:
        mktSubscribeDecode(packer);
        break;
    case 3152:
        mktPushedTradingDecode(packer);
        break;
    case 3171:
        mktStatusSubscribeDecode(packer);
        break;
    default:
        break;
    }
}
