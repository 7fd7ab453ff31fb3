/*
 * Builds, numbers and sends request packets and drives reconnection, keep-alive and key update for
 * each connection. Every packet header takes its number from one process-wide atomic counter.
 * Encoded bytes go out through sendPacket. Server intervals are stored at 70 %. Each timer tick
 * adds the class-wide interval to this connection's elapsed counters until they reach those
 * intervals.
 */
#include "net/KLSocket.h"

#include "service/KLDataCenter.h"
#include "service/KLNotificationCenter.h"
#include "support/KLDeployment.h"
#include "support/KLLog.h"

#include <atomic>
#include <cmath>

namespace {
// Shared by all connections: fetch_add gives each packet its own number and leaves the counter one
// past it.
std::atomic<uint32_t> gSerial{0};
// Seconds per checkConnection tick. It stays 0 until setTimerInterval runs, and until then the
// elapsed counters never grow.
std::atomic<double> gTimerInterval{0.0};

// Truncated toward zero: 30 gives 21, while 1 gives 0, which turns that schedule off in
// checkConnection.
uint16_t scaled(uint16_t seconds) {
    return static_cast<uint16_t>(std::trunc(seconds * 0.7));
}
} // namespace

KLSocket::KLSocket(AsyncSocketDelegate* delegate, KLQueue* delegateQueue, const QString& name)
    : AsyncSocket(delegate, delegateQueue), name_(name), port_(KLDeployment::shared().port()) {}

KLSocket::~KLSocket() = default;

QString KLSocket::server() const {
    const KLDeployment& deployment = KLDeployment::shared();
    return KLDataCenter::defaultCenter()->appProductEnv() ? deployment.productionHost()
                                                          : deployment.testHost();
}

void KLSocket::setKeepAliveInterval(uint16_t seconds) {
    keepAliveInterval_ = scaled(seconds);
    // Restarting the count puts the next event one full scaled interval after this change.
    keepAliveElapsed_ = 0;
}

void KLSocket::setKeyUpdateInterval(uint16_t seconds) {
    keyUpdateInterval_ = scaled(seconds);
    keyUpdateElapsed_ = 0;
}

void KLSocket::setTimerInterval(double seconds) {
    gTimerInterval = seconds;
}
double KLSocket::timerInterval() {
    return gTimerInterval;
}
void KLSocket::setSerialNumber(uint32_t serial) {
    gSerial = serial;
}
uint32_t KLSocket::serial() {
    return gSerial;
}

std::unique_ptr<kv_packer> KLSocket::packerWitchCommand(uint16_t command) {
    auto packer = std::make_unique<kv_packer>();
    packer->init(kv_packer_buffer_size, kv_packer_buffer_size);
    const KLDataCenter* center = KLDataCenter::defaultCenter();
    clt_pack_head& head = packer->send_head;
    head.version = 3;
    head.mode = 1;
    head.app_version = static_cast<uint16_t>(center->appVersion());
    head.language = static_cast<uint8_t>(center->appLanguage());
    head.reserved = 0;
    // fetch_add returns the old value: with the counter at 5, this packet carries 5 and the
    // counter becomes 6.
    head.serial = gSerial.fetch_add(1);
    head.command = command;
    return packer;
}

std::unique_ptr<kv_packer> KLSocket::secDataPackerWithCommand(uint16_t command) {
    auto packer = packerWitchCommand(command);
    // Pre-increment: counting from 0, the first secured request carries 1.
    ++secData_;
    packer->writer.write_u32(secData_);
    return packer;
}

uint32_t KLSocket::writePacker(kv_packer* packer) {
    if (!packer) return 0;
    if (!packer->writer.ok) {
        // Too large for one packet: never sent, so say so rather than lose the request silently.
        KLLogError("Request %u does not fit in a packet and was not sent",
                   unsigned(packer->send_head.command));
        return 0;
    }
    QByteArray out(int(kv_packer_buffer_size), Qt::Uninitialized);
    const int len = packer->enc_end(reinterpret_cast<uint8_t*>(out.data()), kv_packer_buffer_size);
    // enc_end gives 0 when the buffer is too small and -1 on failure; in both cases nothing is
    // sent.
    if (len <= 0) return 0;
    out.truncate(len);
    // The counter is never 0 right after a packet took its number (until it wraps).
    const uint32_t counter = gSerial.load();
    sendPacket(out, long(counter));
    // The counter read after this packet, not the packet's own serial; if it has wrapped to 0, 1
    // is returned so that 0 keeps meaning not sent.
    return counter ? counter : 1;
}

void KLSocket::writeSecDataCommand(uint16_t command) {
    auto packer = secDataPackerWithCommand(command);
    writePacker(packer.get());
}

QString KLSocket::stringDecode(util_byteios* reader) {
    std::string text;
    reader->read_str8(text);
    return QString::fromStdString(text);
}

void KLSocket::postNotificationName(const QString& name, const QVariant& object,
                                    const QVariantMap& userInfo) {
    KLNotificationCenter::defaultCenter().postOnMainQueue(name, object, userInfo);
}

void KLSocket::connect() {
    // One attempt at a time: the timer and the login both ask while the first is still under way.
    if (isConnected() || isConnecting()) return;
    connectTo(server(), port());
}

void KLSocket::connectTo(const QString& host, uint16_t port) {
    QString error;
    if (!connectToHost(host, port, &error))
        KLLogWarn("Error connecting %s server: %s", name_.toUtf8().constData(), error.toUtf8().constData());
}

void KLSocket::redirectDecode(util_byteios& reader) {
    const QString host = stringDecode(&reader);
    uint16_t redirectPort = 0;
    // An unreadable port leaves the current connection as it is; an unreadable host has already
    // come back empty.
    if (!reader.read_u16(redirectPort).ok) return;
    // Drop the link first, because connectToHost refuses while connected or connecting.
    disconnect();
    connectTo(host, redirectPort);
}

void KLSocket::checkConnection() {
    // While disconnected, a tick only tries to connect, and neither counter advances.
    if (!isConnected()) {
        connect();
        return;
    }
    const double interval = gTimerInterval;
    // Counted in whole seconds: with an interval of 21 and ticks of 5 the count runs 5, 10, 15,
    // 20, 25, then the keep-alive fires and 4 carries over.
    keepAliveElapsed_ = static_cast<uint16_t>(std::trunc(keepAliveElapsed_ + interval));
    if (keepAliveInterval_ != 0 && keepAliveElapsed_ >= keepAliveInterval_) {
        keepAliveElapsed_ = static_cast<uint16_t>(keepAliveElapsed_ - keepAliveInterval_);
        keepAlive();
    }
    keyUpdateElapsed_ = static_cast<uint16_t>(std::trunc(keyUpdateElapsed_ + interval));
    if (keyUpdateInterval_ != 0 && keyUpdateElapsed_ >= keyUpdateInterval_) {
        keyUpdateElapsed_ = static_cast<uint16_t>(keyUpdateElapsed_ - keyUpdateInterval_);
        keyUpdate();
    }
}

void KLSocket::keepAliveDecode(kv_packer* packer) {
    packer->reader.read(uint32_t(1));
}
