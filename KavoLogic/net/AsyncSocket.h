#pragma once
// An asynchronous TCP connection whose events arrive on a serial queue. Created on that queue (its
// socket lives on the queue's thread); connectToHost() and disconnect() may be called from any
// thread, the other operations on the queue.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class AsyncSocket;
class KLQueue;
class QTcpSocket;

class AsyncSocketDelegate {
public:
    virtual ~AsyncSocketDelegate() = default;
    virtual void socketDidConnectToHost(AsyncSocket* sock, const QString& host, uint16_t port) = 0;
    // error is empty for a disconnection this side asked for.
    virtual void socketDidDisconnect(AsyncSocket* sock, const QString& error) = 0;
    virtual void socketDidReadData(AsyncSocket* sock, const QByteArray& data, long tag) = 0;
    virtual void socketDidReadPartialDataOfLength(AsyncSocket*, size_t, long) {}
    // Seconds to extend a read that timed out; negative: no extension.
    virtual double socketShouldTimeoutReadWithTag(AsyncSocket*, long, double, size_t) { return -1; }
};

class AsyncSocket {
public:
    AsyncSocket(AsyncSocketDelegate* delegate, KLQueue* delegateQueue);
    virtual ~AsyncSocket();
    AsyncSocket(const AsyncSocket&) = delete;
    AsyncSocket& operator=(const AsyncSocket&) = delete;

    // Starts connecting; the result arrives as socketDidConnectToHost or socketDidDisconnect.
    // False with *error set when the attempt cannot even start (no host, no port, already connected
    // or connecting).
    bool connectToHost(const QString& host, uint16_t port, QString* error);
    bool isConnected() const;
    // A connection attempt is under way.
    bool isConnecting() const;
    // Closes the connection; the delegate hears socketDidDisconnect with an empty error.
    void disconnect();
    // Queued in order. A timeout of -1 means none.
    void writeData(const QByteArray& data, double timeout, long tag);
    // Delivers whatever bytes arrive next (or are already waiting) in one socketDidReadData.
    void readDataWithTimeout(double timeout, long tag);

    QString connectedHost() const;
    uint16_t connectedPort() const;
    KLQueue* delegateQueue() const { return queue_; }

private:
    struct Private;
    std::unique_ptr<Private> d;
    AsyncSocketDelegate* delegate_;
    KLQueue* queue_;
};

class AsyncUdpSocket;

class AsyncUdpSocketDelegate {
public:
    virtual ~AsyncUdpSocketDelegate() = default;
    virtual void udpSocketDidReceiveData(AsyncUdpSocket*, const QByteArray&, const QString&, uint16_t) {}
};

// A UDP socket whose events arrive on a serial queue; create and use it on that queue.
class AsyncUdpSocket {
public:
    AsyncUdpSocket(AsyncUdpSocketDelegate* delegate, KLQueue* delegateQueue);
    ~AsyncUdpSocket();
    AsyncUdpSocket(const AsyncUdpSocket&) = delete;
    AsyncUdpSocket& operator=(const AsyncUdpSocket&) = delete;

    // Port 0: any free port.
    bool bindToPort(uint16_t port, QString* error);
    bool beginReceiving(QString* error);
    // False when the datagram could not be handed to the system.
    bool sendData(const QByteArray& data, const QString& host, uint16_t port, double timeout, long tag);
    uint16_t localPort() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
