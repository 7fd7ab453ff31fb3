// Password changes and the user's numbered settings kept in step with the server.
#include "trade/KLTradeSocket.h"

#include "model/KLUser.h"
#include "protocol/kv_md5.h"
#include "service/KLDataCenter.h"
#include "service/KLNotifications.h"
#include "support/KLLocalized.h"
#include "support/KLUserDefaults.h"

namespace {

// Writes a length of 16 followed by the MD5 digest of the password's UTF-8 bytes.
void writeDigest(util_byteios& w, const QString& password) {
    const QByteArray bytes = password.toUtf8();
    kv_md5_ctx ctx;
    MD5Init(&ctx);
    MD5Update(&ctx, bytes.constData(), size_t(bytes.size()));
    uint8_t digest[16];
    MD5Final(digest, &ctx);
    w.write_u16(16).write(digest, 16);
}

// Keys the download asks for, closed by a zero.
constexpr uint16_t kDownloadKeys[16] = {2002, 2101, 2121, 2122, 2151, 2152, 2153, 2154,
                                        2155, 2156, 2171, 2172, 2173, 2174, 2175, 0};

} // namespace

void KLTradeSocket::sessionChangePasswordFrom(const QString& oldPassword, const QString& newPassword,
                                              bool tradding) {
    // Command 1022 changes the trading password and 1021 the login password; the reply decoder
    // tells them apart by the same number.
    auto packer = secDataPackerWithCommand(tradding ? 1022 : 1021);
    util_byteios& w = packer->writer;
    w.write_u64(currentUserID());
    // The trading password is changed under the login password, not the old trading password.
    writeDigest(w, tradding ? password_ : oldPassword);
    writeDigest(w, newPassword);
    // The new password is kept as pending only when the request was written; it is applied when a
    // successful reply arrives.
    if (!w.ok || writePacker(packer.get()) == 0) return;
    if (tradding)
        newTradingPassword_ = newPassword;
    else
        newPassword_ = newPassword;
}

// Unreadable reply gives a generic message, a nonzero result gives the localized text for
// ServerError plus the code, and success applies the pending password; the notification is always
// posted, with an error message only on failure.
void KLTradeSocket::sessionChangePasswordDecode(kv_packer* packer) {
    util_byteios& r = packer->reader;
    uint8_t result = 0;
    uint64_t unused = 0;
    QString message;
    if (!r.read_u8(result).read_u64(unused).ok) {
        message = KLLocalizedString("未知错误");
    } else if (result != 0) {
        uint8_t code = 0;
        r.read_u8(code);
        message = KLLocalizedString(QStringLiteral("ServerError%1").arg(code));
    } else if (packer->recv_head.command == 1021) {
        // A successful 1021 makes the new login password the one the next login() sends.
        password_ = newPassword_;
        newPassword_.clear();
    } else {
        if (KLUserRef user = KLDataCenter::defaultCenter()->user()) {
            user->setHasTradePassword(true);
            user->setOrderPassword(newTradingPassword_);
        }
        newTradingPassword_.clear();
    }
    QVariantMap info;
    if (!message.isEmpty()) info.insert(kKLResponseErrorMessage, message);
    postNotificationName(kKLNotifyPasswordChangeResponsed, {}, info);
}

void KLTradeSocket::sessionSettingsUpload(const QMap<uint16_t, qint64>& settings) {
    auto packer = secDataPackerWithCommand(1101);
    util_byteios& w = packer->writer;
    // The count is the map's size cast to 16 bits; each entry is its key, a length of 4 and the
    // value cut to 32 bits.
    w.write_u64(currentUserID()).write_u16(static_cast<uint16_t>(settings.size()));
    for (auto it = settings.constBegin(); it != settings.constEnd(); ++it)
        w.write_u16(it.key()).write_u16(4).write_u32(static_cast<uint32_t>(it.value()));
    if (w.ok) writePacker(packer.get());
}

void KLTradeSocket::sessionSettingsDownload() {
    auto packer = secDataPackerWithCommand(1102);
    util_byteios& w = packer->writer;
    // The count of 16 covers all of kDownloadKeys, so the closing zero is sent as a key too.
    w.write_u64(currentUserID()).write_u16(16);
    for (uint16_t key : kDownloadKeys)
        w.write_u16(key);
    if (w.ok) writePacker(packer.get());
}

void KLTradeSocket::sessionSettingsUploadDecode(kv_packer*) {}

void KLTradeSocket::sessionSettingsDownloadDecode(kv_packer* packer) {
    uint8_t result = 0;
    // The result byte must be readable but its value is not checked before the list is read.
    if (!packer->reader.read_u8(result).ok) return;
    settingsListDecode(packer->reader);
}

void KLTradeSocket::sessionSettingsPushDecode(kv_packer* packer) {
    settingsListDecode(packer->reader);
}

// Shared by the download reply and the settings push; every value is read as 32 bits, matching the
// 4 bytes that sessionSettingsUpload writes.
void KLTradeSocket::settingsListDecode(util_byteios& r) {
    uint64_t unused = 0;
    uint16_t count = 0;
    if (!r.read_u64(unused).ok) return;
    r.read_u16(count);
    KLUserDefaults& defaults = KLUserDefaults::standardUserDefaults();
    bool quantitiesChanged = false;
    // Reading stops at the first entry that cannot be read; entries before it are still saved.
    for (uint16_t i = 0; i < count && r.ok; ++i) {
        uint16_t key = 0, length = 0;
        uint32_t value = 0;
        if (!r.read_u16(key).read_u16(length).read_u32(value).ok) break;
        defaults.setObject(QVariant::fromValue(value), key);
        // Key 2002 posts once per occurrence, while any of keys 2171 to 2175 are gathered into one
        // notification after the loop.
        if (key == 2002) postNotificationName(kKLNotifyRedIncreaseChange);
        if (key >= 2171 && key <= 2175) quantitiesChanged = true;
    }
    defaults.synchronize();
    if (quantitiesChanged) postNotificationName(kKLNotifyQuantityFavChange);
}
