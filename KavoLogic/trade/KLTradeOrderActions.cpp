// Acting on orders at the server: the trading password (2006), placing (2211 / 2241), changing
// (2212 / 2242) and the setting actions for one order or all (2213 / 2243).
#include "trade/KLTradeSocket.h"

#include "model/KLOrder.h"
#include "model/KLUser.h"
#include "net/KLQueue.h"
#include "protocol/kv_md5.h"
#include "service/KLDataCenter.h"
#include "service/KLNotificationCenter.h"
#include "service/KLNotifications.h"
#include "support/KLLocalized.h"
#include "trade/KLOrderCommands.h"
#include "trade/KLOrderRecord.h"

#include <QDateTime>

namespace {

uint64_t secondsOf(const QDateTime& date) {
    // An invalid date becomes 0 and one before the epoch is clamped to 0.
    return date.isValid() ? uint64_t(std::max<qint64>(0, date.toSecsSinceEpoch())) : 0;
}

// A changed conditional order expires at the start of the UTC day after its expiry.
uint64_t nextDayBoundary(const QDateTime& expiry) {
    // Rounds down to a multiple of 86400 and adds one day: an expiry at 100000 s gives 172800.
    return secondsOf(expiry) / 86400 * 86400 + 86400;
}

} // namespace

void KLTradeSocket::orderPassowrd(const QString& password) {
    // The password is stored on the user before the request goes out; a refusal in the reply
    // clears it again.
    if (const KLUserRef user = KLDataCenter::defaultCenter()->user()) user->setOrderPassword(password);
    auto packer = secDataPackerWithCommand(2006);
    util_byteios& w = packer->writer;
    w.write_u64(currentUserID());
    // A null password is sent as flag 0 with no digest; an empty but non-null one is still hashed.
    if (password.isNull()) {
        w.write_u8(0);
    } else {
        const QByteArray bytes = password.toUtf8();
        kv_md5_ctx ctx;
        MD5Init(&ctx);
        MD5Update(&ctx, bytes.constData(), size_t(bytes.size()));
        uint8_t digest[16];
        MD5Final(digest, &ctx);
        // Flag 1, a 2-byte length of 16 and the MD5 digest of the UTF-8 bytes.
        w.write_u8(1).write_u16(16).write(digest, 16);
    }
    writePacker(packer.get());
}

void KLTradeSocket::orderPasswordDecode(kv_packer* packer) {
    util_byteios& r = packer->reader;
    uint8_t result = 0;
    uint64_t unused = 0;
    if (!r.read_u8(result).read_u64(unused).ok) return;
    QVariantMap info{{kKLResponseResultCode, uint(result)}};
    // Only result 255 carries an error code; any other result is posted with its code alone.
    if (result == 255) {
        uint16_t code = 0;
        r.read_u16(code);
        info.insert(kKLResponseErrorMessage, errorMessageForCode(static_cast<uint8_t>(code & 0xff)));
        if (const KLUserRef user = KLDataCenter::defaultCenter()->user()) user->setOrderPassword(QString());
    }
    postNotificationName(kKLNotifyOrderPasswordResponse, {}, info);
}

void KLTradeSocket::orderMake(const KLOrderRef& order) {
    if (!order) return;
    // An order that already has an ID is changed instead of placed.
    if (order->orderID() != 0) {
        orderEdit(order);
        return;
    }
    order->setDate(QDateTime::currentDateTimeUtc());
    const QByteArray code = order->code().toUtf8();
    auto packer = secDataPackerWithCommand(order->triggerOrder() ? 2241 : 2211);
    util_byteios& w = packer->writer;
    w.write_u64(currentUserID())
        .write_u8(order->isSell() ? 1 : 0)
        .write_u8(static_cast<uint8_t>(order->orderType()));
    // Conditional orders insert the trigger fields between the order type and the code.
    if (order->triggerOrder())
        w.write_u8(order->triggerNotBigger() ? 1 : 0)
            .write_u32(order->triggerPrice())
            .write_u64(secondsOf(order->triggerExpired()));
    w.write_str8(std::string_view(code.constData(), size_t(code.size())));
    w.write_u64(order->quantity()).write_u32(static_cast<uint32_t>(order->price())).write_u8(1);
    writePacker(packer.get());
}

void KLTradeSocket::orderMakeDecode(kv_packer* packer) {
    util_byteios& r = packer->reader;
    uint8_t result = 0;
    uint64_t unused = 0;
    if (!r.read_u8(result).read_u64(unused).ok) return;
    KLOrderRef order;
    QString message;
    uint16_t code = 0;
    if (result != 0) {
        r.read_u16(code);
        message = refusalText(code);
    } else {
        // The reply's own command picks the decoder, so a 2241 reply is read as a
        // conditional-order record.
        order = packer->recv_head.command == 2241 ? decodeTriggerOrderRecord(r, errorText())
                                                  : decodeOrderRecord(r, errorText());
        // An order that did not decode was not placed as far as the client can tell.
        if (!order) return;
        // Any error text set from the record's error field is cleared for a placed order.
        order->setErrorMessage(QString());
    }
    // code stays 0 on success, so only a refusal with code 102 is dropped without a notification.
    if (code == 102) return;
    KLMainQueue::async([order, message] {
        QVariantMap info;
        if (order) info.insert(QStringLiteral("KLTrade"), QVariant::fromValue(order));
        // On refusal order is null, so the message key is always present then; on success only the
        // order is sent.
        if (!message.isEmpty() || !order) info.insert(kKLResponseErrorMessage, message);
        KLNotificationCenter::defaultCenter().post(kKLNotifyOrderMakeResponse, {}, info);
    });
}

void KLTradeSocket::orderEdit(const KLOrderRef& order) {
    const bool trigger = order->triggerOrder();
    auto packer = secDataPackerWithCommand(trigger ? 2242 : 2212);
    util_byteios& w = packer->writer;
    w.write_u64(currentUserID()).write_u64(order->orderID());
    if (trigger)
        w.write_u8(order->triggerNotBigger() ? 1 : 0)
            .write_u32(order->triggerPrice())
            .write_u64(nextDayBoundary(order->triggerExpired()));
    w.write_u64(order->quantity()).write_u32(static_cast<uint32_t>(order->price()));
    // The serial is read before sending so the command can be filed under it.
    const uint32_t serial = packer->send_head.serial;
    // A write that returns 0 files no command, so a reply for that serial finds none and is
    // ignored.
    if (writePacker(packer.get()) == 0) return;
    auto command = std::make_shared<KLOrderEditCommand>();
    command->cmd = packer->send_head.command;
    command->serial = serial;
    command->order = order;
    // The command stays filed by serial until orderCommandReply removes it.
    commands().insert(serial, command);
}

void KLTradeSocket::orderSettingOrderOrAll(const KLOrderRef& order, int actionType) {
    const bool trigger = order && order->triggerOrder();
    auto packer = secDataPackerWithCommand(trigger ? 2243 : 2213);
    packer->writer.write_u64(currentUserID())
        .write_u64(order ? order->orderID() : 0)
        .write_u8(static_cast<uint8_t>(actionType))
        .write_u8(order ? 0 : 1);
    const uint32_t serial = packer->send_head.serial;
    if (writePacker(packer.get()) == 0) return;
    auto command = std::make_shared<KLOrderSettingCommand>();
    command->cmd = packer->send_head.command;
    command->serial = serial;
    command->order = order;
    command->type = uint64_t(actionType);
    commands().insert(serial, command);
}

std::optional<QString> KLTradeSocket::orderCommandReply(kv_packer* packer) {
    util_byteios& r = packer->reader;
    uint8_t result = 0;
    uint64_t unused = 0;
    uint16_t code = 0;
    // The reply is result, two unused u64 and a 2-byte code; a reply cut short returns nothing and
    // leaves the command filed.
    if (!r.read_u8(result).read_u64(unused).read_u64(unused).read_u16(code).ok) return std::nullopt;
    // Each reply is handled once: its record goes as soon as the reply is read.
    commands().remove(packer->recv_head.serial);
    return result != 0 ? refusalText(code) : QString();
}

QString KLTradeSocket::refusalText(uint16_t code) const {
    // Only the low byte of the code is looked up, as in the order records.
    const QString text = code != 0 ? errorMessageForCode(static_cast<uint8_t>(code & 0xff)) : QString();
    // An empty text reads as success to every observer, so a code the table lacks still gets one.
    return text.isEmpty() ? KLLocalizedString("操作失败，错误码：%1").arg(code) : text;
}

void KLTradeSocket::orderEditDecode(kv_packer* packer) {
    const auto command =
        std::dynamic_pointer_cast<KLOrderEditCommand>(commands().value(packer->recv_head.serial));
    if (!command) return;
    const std::optional<QString> message = orderCommandReply(packer);
    if (!message) return;
    KLMainQueue::async([command, message = *message] {
        // On success the message is empty, which clears any earlier error text on the order.
        command->order->setErrorMessage(message);
        KLNotificationCenter::defaultCenter().post(
            kKLNotifyOrderEditResponse, {},
            {{QStringLiteral("KLTrade"), QVariant::fromValue(command->order)}});
    });
}

void KLTradeSocket::orderSettingDecode(kv_packer* packer) {
    const auto command =
        std::dynamic_pointer_cast<KLOrderSettingCommand>(commands().value(packer->recv_head.serial));
    if (!command) return;
    const std::optional<QString> message = orderCommandReply(packer);
    if (!message) return;
    KLMainQueue::async([command, message = *message] {
        // The text goes on the command as well, since with a null order it has nowhere else to go.
        command->errorMessage = message;
        if (command->order) command->order->setErrorMessage(message);
        KLNotificationCenter::defaultCenter().post(
            kKLNotifyOrderSettingResponse, {}, {{QStringLiteral("KLCommand"), QVariant::fromValue(command)}});
    });
}
