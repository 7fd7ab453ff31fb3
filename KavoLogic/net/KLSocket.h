#pragma once
// The base of the trade, market and quotation connections: where to connect, building and sending
// request packets, the process-wide serial number, the per-connection security counter, the
// keep-alive and key-update schedule, and the requests waiting for a reply. The service owns the
// connections, is their socket delegate and hands each decoded packet to decode().
//
// Everything here runs on the service queue, except the class-wide counters (atomic) and
// postNotificationName(), which queues the post to the main thread.

#include "net/AsyncSocket.h"
#include "net/KLBaseCommand.h"
#include "protocol/kv_packer.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <cstdint>
#include <memory>

class KLSocket : public AsyncSocket {
public:
    KLSocket(AsyncSocketDelegate* delegate, KLQueue* delegateQueue, const QString& name);
    ~KLSocket() override;

    // The host to connect to; each connection picks it from the environment.
    virtual QString server() const;
    uint16_t port() const { return port_; }
    void setPort(uint16_t port) { port_ = port; }
    QString name() const { return name_; }

    // Bytes of an incomplete packet kept between reads (managed by the read path).
    QByteArray& remainData() { return remainData_; }

    uint32_t secData() const { return secData_; }
    void setSecData(uint32_t v) { secData_ = v; }

    // Stored as 70 % of the server's interval, truncated; 0 disables.
    void setKeepAliveInterval(uint16_t seconds);
    void setKeyUpdateInterval(uint16_t seconds);
    uint16_t keepAliveInterval() const { return keepAliveInterval_; }
    uint16_t keyUpdateInterval() const { return keyUpdateInterval_; }

    QHash<uint32_t, KLBaseCommandRef>& commands() { return commands_; }

    static void setTimerInterval(double seconds);
    static double timerInterval();
    static void setSerialNumber(uint32_t serial);
    static uint32_t serial();

    // A request packet with its header filled; takes the next serial number.
    std::unique_ptr<kv_packer> packerWitchCommand(uint16_t command);
    // As above, with the incremented security counter written first in the body.
    std::unique_ptr<kv_packer> secDataPackerWithCommand(uint16_t command);
    // Encodes and sends. The serial counter's value (non-zero) when sent, 0 when the body overran
    // its buffer or could not be encoded (nothing is sent then).
    uint32_t writePacker(kv_packer* packer);
    // A request whose body is only the security counter (keep-alive, key update).
    void writeSecDataCommand(uint16_t command);
    // A short text: u8 count then UTF-8 bytes; empty when the reads fail.
    static QString stringDecode(util_byteios* reader);
    // Queued to the main thread; returns at once.
    void postNotificationName(const QString& name, const QVariant& object = {},
                              const QVariantMap& userInfo = {});

    // Starts connecting to server():port() unless connected; logs when the attempt cannot start.
    virtual void connect();
    // Timer tick: reconnect, or count towards the next keep-alive and key update.
    void checkConnection();

    virtual void login() {}
    virtual void keepAlive() {}
    virtual void keepAliveDecode(kv_packer* packer);
    virtual void keyUpdate() {}
    virtual void keyUpdateDecode(kv_packer*) {}
    virtual void decode(kv_packer*) {}

protected:
    // Connects to a host other than server():port() (a redirect), leaving both unchanged.
    void connectTo(const QString& host, uint16_t port);
    // A login reply's redirect: a short-text host and a u16 port; reconnects there when both read.
    void redirectDecode(util_byteios& reader);
    // Hands an encoded packet to the socket; tests look at what a connection sends here.
    virtual void sendPacket(const QByteArray& bytes, long tag) { writeData(bytes, -1, tag); }

private:
    QString name_;
    uint16_t port_ = 9527;
    QByteArray remainData_;
    uint32_t secData_ = 0;
    uint16_t keepAliveInterval_ = 0;
    uint16_t keepAliveElapsed_ = 0;
    uint16_t keyUpdateInterval_ = 0;
    uint16_t keyUpdateElapsed_ = 0;
    QHash<uint32_t, KLBaseCommandRef> commands_;
};
