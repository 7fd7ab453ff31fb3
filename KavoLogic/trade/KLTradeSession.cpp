// The trade session: login and its reply, logout, keep-alive, key update, tips and order error pushes.
#include "trade/KLTradeSocket.h"

#include "model/KLUser.h"
#include "net/KLQueue.h"
#include "protocol/kv_keys.h"
#include "service/KLDataCenter.h"
#include "service/KLNotificationCenter.h"
#include "service/KLNotifications.h"
#include "service/KLTradeService.h"
#include "support/KLMachineIdentifier.h"
#include "support/KLUserDefaults.h"

#include <QDateTime>

namespace {

// User-defaults key for the version of the error table saved on disk; login() sends the stored
// value and installErrorTable() replaces it.
const QString kErrorCodeVersion = QStringLiteral("KLErrorCodeVersion");

// Server times are whole seconds since the Unix epoch, read as UTC; for example 60 gives one
// minute past the epoch.
QDateTime dateFromSeconds(uint64_t seconds) {
    return QDateTime::fromSecsSinceEpoch(qint64(seconds), Qt::UTC);
}

} // namespace

// Only stores the credentials and starts the connection; the login request is built later by
// login() from these fields, and connect() does nothing while either is empty.
void KLTradeSocket::sessionLoginWithUsername(const QString& login, const QString& password) {
    login_ = login;
    password_ = password;
    connect();
}

void KLTradeSocket::login() {
    // Queued commands are cleared and the password is handed to set_pswd before the login request
    // is built.
    commands().clear();
    const QByteArray secret = password_.toUtf8();
    set_pswd(secret.constData(), static_cast<uint8_t>(secret.size()));

    auto packer = packerWitchCommand(1001);
    util_byteios& w = packer->writer;
    const QByteArray name = login_.toUtf8();
    const QByteArray device = KLDeviceText();
    w.write_str8(std::string_view(name.constData(), size_t(name.size())));
    w.write_u32(0);
    // Exactly 16 bytes of the device text are written, so KLDeviceText() must return at least 16
    // bytes.
    w.write(device.constData(), 16);
    w.write_u8(0x61);
    w.write_u32(uint32_t(KLUserDefaults::standardUserDefaults().integerForKey(kErrorCodeVersion)));
    writePacker(packer.get());
}

// Clears the logged-in flag, the remembered order password and both credentials, so connect()
// stays idle until new credentials arrive; then drops every trade-service connection and posts
// network status 3.
void KLTradeSocket::logout() {
    KLDataCenter* center = KLDataCenter::defaultCenter();
    center->setIsLogined(false);
    if (KLUserRef user = center->user()) user->setOrderPassword(QString());
    login_.clear();
    password_.clear();
    KLTradeService::tradeService()->disconnectAll();
    postNotificationName(kKLNotifyNetworkStatus, {}, {{QStringLiteral("Status"), 3}});
}

void KLTradeSocket::sessionLoginDecode(kv_packer* packer) {
    util_byteios& r = packer->reader;
    uint8_t result = 0;
    if (!r.read_u8(result).ok) return;
    // Result 0 goes on to read the session; 1 is a redirect; 2 and 3 post login codes 2 and 4; 255
    // logs out first and posts code 1; any other value is ignored.
    switch (result) {
    case 0:
        break;
    case 1: {
        redirectDecode(r);
        return;
    }
    case 2:
        postNotificationName(kKLNotifyLogin, {}, {{kKLResponseResultCode, 2}});
        return;
    case 3:
        postNotificationName(kKLNotifyLogin, {}, {{kKLResponseResultCode, 4}});
        return;
    case 255:
        logout();
        postNotificationName(kKLNotifyLogin, {}, {{kKLResponseResultCode, 1}});
        return;
    default:
        return;
    }

    uint64_t userID = 0, sessionID = 0, serverSeconds = 0;
    uint32_t unused = 0, serviceType = 0, secData = 0, compressedLength = 0, uncompressedLength = 0;
    uint8_t userState = 0, hasTradePassword = 0, upgrade = 0;
    uint16_t keyUpdateSeconds = 0, keepAliveSeconds = 0;
    uint8_t sessionKey[16] = {}, webKey[16] = {};
    // Fields are read in wire order; values read only to advance the reader are not used.
    r.read_u64(userID).read_u32(unused).read_u32(serviceType);
    const QString identifier = stringDecode(&r);
    r.read_u8(userState).read_u8(hasTradePassword);
    const QString name = stringDecode(&r);
    r.read_u64(sessionID).read(sessionKey, 16).read(webKey, 16);
    const QString webLinkPrefix = stringDecode(&r);
    r.read_u16(keyUpdateSeconds).read_u16(keepAliveSeconds).read_u32(secData).read_u64(serverSeconds);
    r.read_u8(upgrade);
    // Three entries, each a string followed by 2 bytes, are skipped.
    for (int i = 0; i < 3; ++i) {
        stringDecode(&r);
        r.read(uint32_t(2));
    }
    r.read_u32(compressedLength).read_u32(uncompressedLength);
    QByteArray compressed;
    // The compressed error table is copied only when its full length is still in the buffer;
    // otherwise the reader is marked failed and the whole login reply is dropped.
    if (r.ok && compressedLength <= r.remaining()) {
        compressed = QByteArray(reinterpret_cast<const char*>(r.read_ptr()), int(compressedLength));
        r.read(compressedLength);
    } else {
        r.ok = false;
    }
    if (!r.ok) return;

    // upgrade 0 gives code 0, upgrade 3 gives code 4, and any other value gives code 3 with the
    // login still going ahead; for example upgrade 1 gives 3. Code 4 stops before anything is
    // saved.
    const int resultCode = upgrade == 0 ? 0 : upgrade == 3 ? 4 : 3;
    if (resultCode == 4) {
        postNotificationName(kKLNotifyLogin, {}, {{kKLResponseResultCode, 4}});
        return;
    }

    // Session keys, intervals and server time are set even without a user object; only the user's
    // own fields depend on it.
    KLDataCenter* center = KLDataCenter::defaultCenter();
    KLUserRef user = center->user();
    if (user) {
        user->setUserID(userID);
        user->setSessionID(sessionID);
        user->setUserState(userState);
        user->setHasTradePassword(hasTradePassword != 0);
    }
    center->setServerTime(dateFromSeconds(serverSeconds));
    setKeepAliveInterval(keepAliveSeconds);
    setKeyUpdateInterval(keyUpdateSeconds);
    setSecData(secData);
    set_ses_key(sessionKey);
    set_web_ses_key(webKey);
    if (user) {
        user->setIdentifier(identifier);
        user->setName(name);
        user->setServiceType(static_cast<uint8_t>(serviceType & 0xff));
    }
    // The logged-in flag and web prefix are set before the login notification, so observers
    // already see the new session.
    center->setIsLogined(true);
    center->setWebLinkPrefix(webLinkPrefix);
    initDefaultSettings();
    postNotificationName(kKLNotifyLogin, {}, {{kKLResponseResultCode, resultCode}});

    // Follow-up requests: account info, the order push subscription, the settings download, and
    // the remembered order password if one is kept.
    accountInfo();
    orderPushSubscription();
    sessionSettingsDownload();
    if (user && !user->orderPassword().isEmpty()) orderPassowrd(user->orderPassword());
    KLTradeService::tradeService()->connectAll();
    postNotificationName(kKLNotifyNetworkStatus, {}, {{QStringLiteral("Status"), 1}});

    // The error table is installed after the login notification; a zero length means none was sent
    // and the one already loaded stays.
    if (compressedLength != 0) installErrorTable(compressed, uncompressedLength);
    uint32_t trailer = 0;
    // The trailer is read and its value is not used.
    r.read_u32(trailer).read(trailer);
}

void KLTradeSocket::installErrorTable(const QByteArray& compressed, uint32_t uncompressedLength) {
    // When the table cannot be rebuilt, the codes in memory, the file and the stored version all
    // stay as they were.
    const auto table = KLErrorTable::fromCompressed(compressed, uncompressedLength);
    if (!table) return;
    errorCodes_ = table->codes;
    // The table is saved to errorTablePath(), which the constructor loads on the next start, and
    // the version is stored with it.
    KLErrorTable::save(errorCodes_, errorTablePath());
    KLUserDefaults& defaults = KLUserDefaults::standardUserDefaults();
    defaults.setObject(QVariant::fromValue(table->version), kErrorCodeVersion);
    defaults.synchronize();
}

void KLTradeSocket::initDefaultSettings() {
    KLUserDefaults& defaults = KLUserDefaults::standardUserDefaults();
    // Defaults are written only while key 2122 reads 0; after the first run it holds 30, so later
    // logins keep the user's choices.
    if (defaults.integerForUserKey(2122) != 0) return;
    defaults.setBool(true, 2002);
    defaults.setBool(true, 2121);
    defaults.setInteger(30, 2122);
    for (int key : {2151, 2152, 2153, 2154, 2155, 2156, 2101})
        defaults.setBool(true, static_cast<uint16_t>(key));
}

void KLTradeSocket::keepAlive() {
    writeSecDataCommand(1003);
}

void KLTradeSocket::keepAliveDecode(kv_packer* packer) {
    uint8_t result = 0;
    uint64_t seconds = 0;
    // Server time is updated only when the whole reply was read and the result is 0.
    if (!packer->reader.read_u8(result).read_u64(seconds).ok || result != 0) return;
    KLMainQueue::async([seconds] { KLDataCenter::defaultCenter()->setServerTime(dateFromSeconds(seconds)); });
}

void KLTradeSocket::keyUpdate() {
    writeSecDataCommand(1004);
}

void KLTradeSocket::keyUpdateDecode(kv_packer* packer) {
    uint8_t result = 0;
    uint8_t sessionKey[16], webKey[16];
    // New keys take effect only when the result is 0 and both 16-byte keys were read in full;
    // otherwise the current keys stay.
    if (!packer->reader.read_u8(result).ok || result != 0) return;
    if (!packer->reader.read(sessionKey, 16).read(webKey, 16).ok) return;
    set_ses_key(sessionKey);
    set_web_ses_key(webKey);
}

void KLTradeSocket::tipMarkID(uint32_t tip, int32_t status) {
    auto packer = secDataPackerWithCommand(1152);
    // Only the low byte of status is sent.
    packer->writer.write_u32(tip).write_u8(static_cast<uint8_t>(status));
    writePacker(packer.get());
}

// The tip replies carry nothing the client acts on.
void KLTradeSocket::tipListDecode(kv_packer*) {}
void KLTradeSocket::tipMarkDecode(kv_packer*) {}

void KLTradeSocket::errorMessageDecode(kv_packer* packer) {
    util_byteios& r = packer->reader;
    uint64_t unused64 = 0, orderID = 0;
    uint32_t unused32 = 0;
    uint16_t kind = 0, code = 0;
    uint8_t unused8 = 0;
    // Only kind 1 carries an extra byte and an order ID before the error code.
    r.read_u64(unused64).read_u32(unused32).read_u16(kind);
    if (kind == 1) r.read_u8(unused8).read_u64(orderID);
    r.read_u16(code);
    if (!r.ok) return;
    // Only the code's low byte is looked up; for example 0x0105 looks up code 5, and an unknown
    // code gives an empty message.
    const QString message = errorMessageForCode(static_cast<uint8_t>(code & 0xff));
    if (kind != 1) {
        // Errors not tied to an order are posted only for a nonzero code, and directly rather than
        // through the main queue.
        if (code != 0)
            postNotificationName(kKLNotifyOrderErrorPush, {}, {{kKLResponseErrorMessage, message}});
        return;
    }
    // The order is looked up where today's orders live, on the main thread.
    KLMainQueue::async([orderID, message] {
        QVariantMap info{{kKLResponseErrorMessage, message}};
        if (const KLUserRef user = KLDataCenter::defaultCenter()->user()) {
            for (const KLOrderRef& order : user->orders()) {
                if (order->orderID() != orderID) continue;
                // The matching order is marked with status 4 and the message; when no order
                // matches, the notification is still posted without the KLTrade entry.
                order->setStatus(4);
                order->setErrorMessage(message);
                info.insert(QStringLiteral("KLTrade"), QVariant::fromValue(order));
                break;
            }
        }
        KLNotificationCenter::defaultCenter().post(kKLNotifyOrderErrorPush, {}, info);
    });
}
