// Notices the server pushes on 1005, 2005 and 3005: forced logout, market state, tips, user state,
// trading-password state.
#include "service/KLTradeService.h"

#include "model/KLUser.h"
#include "protocol/kv_packer.h"
#include "service/KLDataCenter.h"
#include "service/KLNotifications.h"
#include "support/KLLocalized.h"
#include "trade/KLTradeSocket.h"

namespace {

// Largest nested body accepted; a longer claim, or one past the bytes left in the packet, drops
// the whole notice.
constexpr uint32_t kMaxNestedBody = 10240;

// States 0 to 7 each have their own localized key, MarketStatus0 to MarketStatus7; any other
// value, say 9, gets the fallback text with "9" put in place of %i.
QString marketStateText(uint8_t state) {
    if (state <= 7) return KLLocalizedString(QStringLiteral("MarketStatus%1").arg(state));
    return KLLocalizedString("未知状态%i").replace(QLatin1String("%i"), QString::number(state));
}

} // namespace

void KLTradeService::pushNotificationDecode(kv_packer* packer) {
    util_byteios& r = packer->reader;
    uint8_t category = 0, kind = 0;
    uint32_t length = 0;
    // Chained reads leave ok false once any read runs short, so a header shorter than six bytes
    // drops the notice.
    if (!r.read_u8(category).read_u8(kind).read_u32(length).ok) return;
    if (length > kMaxNestedBody || length > r.remaining()) return;
    // body reads the notice's bytes in place, and the outer reader is then moved past them, so it
    // ends after the notice whatever the body parsing consumes.
    util_byteios body(r.read_ptr(), length);
    r.read(length);

    // Category 1, kind 0 is a tip table: a 16-bit count, then that many (type, count) pairs. A
    // short table posts nothing, and a repeated type keeps its last count.
    if (category == 1) {
        if (kind != 0) return;
        uint16_t count = 0;
        if (!body.read_u16(count).ok) return;
        QVariantMap tips;
        for (uint16_t i = 0; i < count; ++i) {
            uint16_t type = 0, tipCount = 0;
            if (!body.read_u16(type).read_u16(tipCount).ok) return;
            tips.insert(QString::number(type), tipCount);
        }
        postNotificationName(kKLNotifyTipsCount, tips);
        return;
    }
    if (category != 0) return;

    KLDataCenter* center = KLDataCenter::defaultCenter();
    switch (kind) {
    case 0:
        // The session is closed on this queue before the notice reaches the main thread.
        sessionSocket_->logout();
        postNotificationName(
            kKLNotifySessionForceQuit,
            {{kKLResponseErrorMessage,
              KLLocalizedString("您的帐户已在别处登录，如果这不是您本人的操作，您的登录密码有可能已经泄漏，"
                                "建议您修改登录密码。")}});
        return;
    case 2: {
        uint8_t state = 0;
        if (!body.read_u8(state).ok) return;
        center->setMarketState(state);
        postNotificationName(kKLNotifyMarketStatus, {{QStringLiteral("Message"), marketStateText(state)}});
        return;
    }
    case 4:
        postNotificationName(kKLNotifySessionForceQuit,
                             {{kKLResponseErrorMessage,
                               KLLocalizedString("您的登录密码已修改，请重新登录。如果这不是您本人的操作，"
                                                 "您的登录密码有可能已经泄漏，建议您修改登录密码。")}});
        return;
    // The body byte must be present, though its value is not used.
    case 5: {
        uint8_t unused = 0;
        if (!body.read_u8(unused).ok) return;
        if (KLUserRef user = center->user()) user->setHasTradePassword(true);
        postNotificationName(kKLNotifyOrderPasswordRequest);
        return;
    }
    case 6: {
        uint8_t state = 0;
        if (!body.read_u8(state).ok) return;
        if (KLUserRef user = center->user()) user->setUserState(state);
        return;
    }
    default:
        // 1 (a text the client does not show), 3 and anything newer are ignored.
        return;
    }
}
