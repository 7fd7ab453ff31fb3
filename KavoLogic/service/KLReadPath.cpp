// Received bytes → whole packets → the connection (or the push decoder) that decodes each.
#include "service/KLTradeService.h"

#include "market/KLMarketSocket.h"
#include "market/KLQuotationSocket.h"
#include "net/KLSocket.h"
#include "protocol/kv_packer.h"
#include "support/KLLog.h"
#include "trade/KLTradeSocket.h"

KLTradeService::Route KLTradeService::routeForCommand(uint16_t command) {
    if (command == 1005 || command == 2005 || command == 3005) return Route::Push;
    if (command >= 5001) return Route::Quotation;
    if (command >= 3001 && command <= 3999) return Route::Market;
    return Route::Trade;
}

void KLTradeService::route(KLSocket*, kv_packer* packer) {
    KLSocket* target = nullptr;
    switch (routeForCommand(packer->recv_head.command)) {
    case Route::Push:
        pushNotificationDecode(packer);
        return;
    case Route::Trade:
        target = sessionSocket_;
        break;
    case Route::Market:
        target = mktSocket_;
        break;
    case Route::Quotation:
        target = infoSocket_;
        break;
    }
    // A slot without a connection drops its packets.
    if (target) target->decode(packer);
}

uint32_t KLTradeService::decodePacker(KLSocket* connection, kv_packer* packer, const uint8_t* data,
                                      uint32_t length) {
    uint32_t offset = 0;
    while (offset < length) {
        const uint8_t* at = data + offset;
        const uint32_t left = length - offset;
        const int used = packer->decode(at, left);
        if (used > 0) {
            route(connection, packer);
            offset += uint32_t(used);
            continue;
        }
        const bool headerSound = left >= 32 && clt_pack_head_magic_ok(at);
        if (used == 0) {
            // Waiting for the rest of a packet, unless its header claims more than any packet holds.
            if (!headerSound || uint64_t(packer->recv_head.body_len) + 32 <= maxPacketSize) return offset;
        }
        KLLogError("[decode] 数据错误 cmd=%i", int(packer->recv_head.command));
        if (used < 0 && headerSound && uint64_t(packer->recv_head.body_len) + 32 <= left) {
            // Sound header, body that no key opens: skip this packet alone.
            offset += 32 + packer->recv_head.body_len;
            continue;
        }
        // A bad magic or an impossible length: the stream is out of step. Reconnecting (and
        // logging in again) is the only way back into step.
        if (connection) connection->disconnect();
        return length;
    }
    return offset;
}

void KLTradeService::socketDidReadData(AsyncSocket* sock, const QByteArray& data, long) {
    auto* connection = static_cast<KLSocket*>(sock);
    QByteArray& remain = connection->remainData();
    // A kept fragment always continues with the next read: TCP is a byte stream, and a packet's
    // continuation may begin with any bytes, "KV" among them.
    QByteArray input = remain.isEmpty() ? data : remain + data;
    remain.clear();

    kv_packer packer;
    packer.init(0, uint32_t(input.size()));
    const auto* bytes = reinterpret_cast<const uint8_t*>(input.constData());
    const uint32_t used = decodePacker(connection, &packer, bytes, uint32_t(input.size()));
    if (used < uint32_t(input.size())) remain = input.mid(int(used));
    if (connection->isConnected()) connection->readDataWithTimeout(-1, 0);
}
