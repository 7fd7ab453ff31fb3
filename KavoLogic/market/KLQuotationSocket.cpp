/*
 * Runs the quotation connection's session and its chart subscriptions. connect goes ahead only
 * when the deployment enables quotation, the app is in production, a user is logged in and the
 * designated account matches. Login sends the account name and device bytes under 5011. A
 * successful reply installs the key and intervals and re-sends every held subscription.
 * Subscriptions are keyed by code and type and counted by observer: the server hears of a key when
 * its first observer arrives (action 1) or its last one leaves (action 0).
 */
#include "market/KLQuotationSocket.h"

#include "model/KLUser.h"
#include "protocol/kv_keys.h"
#include "service/KLDataCenter.h"
#include "support/KLDeployment.h"
#include "support/KLLog.h"
#include "support/KLMachineIdentifier.h"

KLQuotationSocket::KLQuotationSocket(AsyncSocketDelegate* delegate, KLQueue* delegateQueue)
    : KLSocket(delegate, delegateQueue, QStringLiteral("quotation")) {}

QString KLQuotationSocket::server() const {
    return KLDeployment::shared().productionHost();
}

bool KLQuotationSocket::allowedForCurrentUser() {
    const KLDeployment& deployment = KLDeployment::shared();
    KLDataCenter* center = KLDataCenter::defaultCenter();
    if (!deployment.quotationEnabled() || !center->appProductEnv() || !center->isLogined()) return false;
    const QString designated = deployment.quotationAccount();
    const KLUserRef user = center->user();
    // An empty designation or a missing user keeps the connection closed.
    if (designated.isEmpty() || !user) return false;
    // "*" opens the connection to every account of the deployment.
    return designated == QLatin1String("*") || designated == QString::number(user->userID());
}

void KLQuotationSocket::connect() {
    if (!allowedForCurrentUser()) return;
    KLSocket::connect();
}

void KLQuotationSocket::login() {
    const KLUserRef user = KLDataCenter::defaultCenter()->user();
    // With no user an empty name is sent.
    const QByteArray name = user ? user->login().toUtf8() : QByteArray();
    const QByteArray device = KLDeviceText();
    auto packer = packerWitchCommand(5011);
    packer->writer.write_str8(std::string_view(name.constData(), size_t(name.size())))
        .write_u32(0)
        .write(device.constData(), 16)
        .write_u8(97);
    writePacker(packer.get());
}

void KLQuotationSocket::keepAlive() {
    writeSecDataCommand(5003);
}

void KLQuotationSocket::keyUpdate() {
    writeSecDataCommand(5004);
}

void KLQuotationSocket::keyUpdateDecode(kv_packer* packer) {
    uint8_t result = 0;
    uint8_t key[16];
    if (!packer->reader.read_u8(result).ok || result != 0) return;
    if (packer->reader.read(key, 16).ok) set_info_key(key);
}

void KLQuotationSocket::infoLoginDecode(kv_packer* packer) {
    util_byteios& r = packer->reader;
    uint8_t result = 0;
    if (!r.read_u8(result).ok) return;
    if (result == 0) {
        uint64_t u64 = 0;
        uint8_t u8 = 0, key[16], unused[16];
        uint16_t keyUpdateSeconds = 0, keepAliveSeconds = 0, u16 = 0;
        uint32_t sec = 0;
        // Fields this client does not use are read into scratch variables only to advance the
        // reader, so the order must match the reply exactly.
        r.read_u64(u64).read_u8(u8);
        stringDecode(&r);
        r.read_u64(u64).read(key, 16).read(unused, 16).read_u16(keyUpdateSeconds).read_u16(keepAliveSeconds);
        r.read_u32(sec).read_u64(u64).read_u8(u8);
        stringDecode(&r);
        r.read_u16(u16);
        // One check covers the whole chain of reads; nothing is installed unless all of them
        // succeeded.
        if (!r.ok) return;
        set_info_key(key);
        setKeyUpdateInterval(keyUpdateSeconds);
        setKeepAliveInterval(keepAliveSeconds);
        setSecData(sec);
        // A new connection starts with no subscriptions on the server's side: ask again for what
        // the screens still hold, or their charts would stop without a word.
        if (!subscriptions_.isEmpty()) sendSubscriptions(subscriptions_.values(), 1);
    } else if (result == 1) {
        // Result 1 is handed to the redirect handling after the result byte.
        redirectDecode(r);
    } else if (result == 255) {
        std::string text;
        // Result 255 carries a text that is logged; other results are ignored.
        r.read_str16(text);
        KLLogError("登录quotation服务器失败:%s", text.c_str());
    }
}

void KLQuotationSocket::decode(kv_packer* packer) {
    switch (packer->recv_head.command) {
    case 5003:
        keepAliveDecode(packer);
        break;
    case 5004:
        keyUpdateDecode(packer);
        break;
    case 5011:
        infoLoginDecode(packer);
        break;
    case 6138:
        infoSharingPlanDecode(packer);
        break;
    case 6139:
        infoKlineDecode(packer);
        break;
    case 6201:
        infoSubscribeDecode(packer);
        break;
    case 6202:
        infoPushDecode(packer);
        break;
    default:
        break;
    }
}

QString KLQuotationSocket::subscriptionKey(const QString& code, uint64_t type) {
    // For example, code 600000 with type 256 gives "600000-256", so one code can hold several
    // types at once.
    return code + QStringLiteral("-%1").arg(type);
}

void KLQuotationSocket::infoSubscribeStocks(const QStringList& codes, uint64_t type, const void* observer) {
    QList<KLQuotationSubscriptionRef> added;
    for (const QString& code : codes) {
        KLQuotationSubscriptionRef& record = subscriptions_[subscriptionKey(code, type)];
        if (!record) {
            record = std::make_shared<KLQuotationSubscription>();
            record->code = code;
            record->type = type;
            // Only new keys are sent; a further observer on an existing key just joins its set.
            added.append(record);
        }
        record->observers.insert(observer);
    }
    // Called even when nothing was added, which writes a 6201 request with a count of 0.
    sendSubscriptions(added, 1);
}

void KLQuotationSocket::infoUnsubscribeStocks(const QStringList& codes, uint64_t type, const void* observer) {
    QList<KLQuotationSubscriptionRef> removed;
    for (const QString& code : codes) {
        const QString key = subscriptionKey(code, type);
        const KLQuotationSubscriptionRef record = subscriptions_.value(key);
        if (!record) continue;
        record->observers.remove(observer);
        // A key goes only when its last observer leaves; codes not held are skipped.
        if (record->observers.isEmpty()) {
            subscriptions_.remove(key);
            removed.append(record);
        }
    }
    sendSubscriptions(removed, 0);
}

void KLQuotationSocket::infoUnsubscribeObserver(const void* observer) {
    QList<KLQuotationSubscriptionRef> removed;
    for (auto it = subscriptions_.begin(); it != subscriptions_.end();) {
        it.value()->observers.remove(observer);
        if (it.value()->observers.isEmpty()) {
            removed.append(it.value());
            // erase returns the next position, so entries are removed during the walk without
            // skipping any.
            it = subscriptions_.erase(it);
        } else {
            ++it;
        }
    }
    sendSubscriptions(removed, 0);
}

void KLQuotationSocket::sendSubscriptions(const QList<KLQuotationSubscriptionRef>& records, uint8_t action) {
    auto packer = packerWitchCommand(6201);
    util_byteios& w = packer->writer;
    // The count is written as 16 bits, so only its low 16 bits are sent.
    w.write_u16(static_cast<uint16_t>(records.size()));
    for (const KLQuotationSubscriptionRef& record : records)
        w.write_u32(0).write_u32(record->code.toUInt()).write_u64(record->type).write_u8(action);
    writePacker(packer.get());
}

void KLQuotationSocket::infoSubscribeDecode(kv_packer* packer) {
    util_byteios& r = packer->reader;
    uint8_t result = 0;
    uint16_t count = 0;
    if (!r.read_u8(result).ok || result != 0) return;
    r.read_u16(count);
    for (uint16_t i = 0; i < count && r.ok; ++i)
        r.read(uint32_t(4 + 4 + 8 + 1));
}
