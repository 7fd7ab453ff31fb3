// The usage and device report: one UDP datagram to the log server at exit.
#include "service/KLTradeService.h"

#include "model/KLUser.h"
#include "net/KLQueue.h"
#include "protocol/util_byteios.h"
#include "service/KLDataCenter.h"
#include "support/KLDeployment.h"
#include "support/KLDeviceInfo.h"

namespace {

// Fixed header ahead of the body; header bytes not set below stay zero.
constexpr int kHeaderSize = 60;

// A text field is a 16-bit tag, type byte 12, a 16-bit UTF-8 length, then the bytes.
void writeText(util_byteios& w, uint16_t tag, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    w.write_u16(tag).write_u8(12).write_u16(static_cast<uint16_t>(bytes.size()));
    w.write(bytes.constData(), uint32_t(bytes.size()));
}

} // namespace

// Pairs bytes into words low byte first and adds a trailing odd byte alone: bytes 01 02 03 sum to
// 0x0201 + 0x03 = 0x0204, returned as ~0x0204 = 0xFDFB.
uint16_t KLTradeService::checksumOfData(const uint8_t* data, int length) {
    uint32_t sum = 0;
    int i = 0;
    for (; i + 1 < length; i += 2)
        sum += uint32_t(data[i]) | uint32_t(data[i + 1]) << 8;
    if (i < length) sum += data[i];
    sum = (sum >> 16) + (sum & 0xffff);
    // A second fold is needed because the first can carry again: 0x1FFFF folds to 0x10000, then to
    // 0x0001.
    sum = (sum >> 16) + (sum & 0xffff);
    return static_cast<uint16_t>(~sum);
}

QByteArray KLTradeService::usageDatagram(const KLDeviceInfo& device) {
    KLDataCenter* center = KLDataCenter::defaultCenter();
    const auto logDic = center->logDic();
    const KLUserRef user = center->user();

    uint8_t body[1024];
    util_byteios w(body, sizeof body);
    // The field count is the five fixed fields written next plus one per log entry.
    w.write_u8(1).write_u64(user ? user->userID() : 0).write_u16(static_cast<uint16_t>(logDic.size() + 5));
    writeText(w, 10010, device.model());
    writeText(w, 10011, device.mac());
    writeText(w, 10012, device.version());
    w.write_u16(10017).write_u8(3).write_u16(4).write_u32(static_cast<uint32_t>(device.memory()));
    const QList<int> sides = device.screenSideLengths();
    // The screen field, type 11, has a 32-bit length of 4 plus 2 per side, a pair count kept to 7
    // bits, then each side as 16 bits; four sides give length 12 and count 2.
    w.write_u16(10018).write_u8(11).write_u32(uint32_t(4 + 2 * sides.size()));
    w.write_u32(uint32_t(sides.size() / 2) & 0x7f);
    for (int side : sides)
        w.write_u16(static_cast<uint16_t>(side));
    for (const auto& [key, value] : logDic)
        w.write_u16(key).write_u8(2).write_u16(2).write_u16(static_cast<uint16_t>(value.toLongLong()));
    // A body past 1024 bytes clears ok and yields an empty datagram, which the upload skips.
    if (!w.ok) return {};

    QByteArray datagram(kHeaderSize, '\0');
    auto* head = reinterpret_cast<uint8_t*>(datagram.data());
    const uint16_t version = static_cast<uint16_t>(center->appVersion());
    head[0] = 'K';
    head[1] = 'V';
    head[2] = 3;
    head[3] = 0;
    head[4] = uint8_t(version & 0xff); // host order, least significant byte first
    head[5] = uint8_t(version >> 8);
    head[6] = static_cast<uint8_t>(center->appLanguage());
    util_put_be<uint16_t>(head + 18, 9001);
    util_put_be<uint32_t>(head + 46, w.wpos);
    datagram.append(reinterpret_cast<const char*>(body), int(w.wpos));

    auto* bytes = reinterpret_cast<uint8_t*>(datagram.data());
    // The sum covers the header with bytes 12 and 13 still zero, then is stored there low byte
    // first.
    const uint16_t checksum = checksumOfData(bytes, int(datagram.size()));
    bytes[12] = uint8_t(checksum & 0xff);
    bytes[13] = uint8_t(checksum >> 8);
    return datagram;
}

void KLTradeService::uploadLogWithDeviceInfo(const KLDeviceInfo& device) {
    const QByteArray datagram = usageDatagram(device);
    if (datagram.isEmpty()) return;
    const QString host = KLDeployment::shared().logServer();
    const uint16_t port = KLDeployment::shared().logPort();
    queue_->async([this, datagram, host, port] {
        // The socket is kept in the member so it outlives this closure; if binding to any free
        // port or starting to receive fails, nothing is sent.
        logSocket_ = std::make_unique<AsyncUdpSocket>(nullptr, queue_.get());
        if (!logSocket_->bindToPort(0, nullptr) || !logSocket_->beginReceiving(nullptr)) return;
        logSocket_->sendData(datagram, host, port, -1, 0);
    });
}
