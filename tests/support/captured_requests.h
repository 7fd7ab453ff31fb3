#pragma once
// A connection under test whose requests are kept instead of sent, and read back the way the
// server reads them.

#include "net/AsyncSocket.h"
#include "net/KLQueue.h"
#include "protocol/kv_keys.h"
#include "protocol/kv_packer.h"
#include "protocol/srv_codec.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

struct KLCapturedRequest {
    clt_pack_head head;
    std::vector<uint8_t> body;
    util_byteios reader() const { return util_byteios(body.data(), uint32_t(body.size())); }
};

class KLNullDelegate : public AsyncSocketDelegate {
public:
    void socketDidConnectToHost(AsyncSocket*, const QString&, uint16_t) override {}
    void socketDidDisconnect(AsyncSocket*, const QString&) override {}
    void socketDidReadData(AsyncSocket*, const QByteArray&, long) override {}
};

template <class Connection>
class KLCapturing : public Connection {
public:
    using Connection::Connection;

    // Requests sent since the last call, opened with the client's current keys.
    std::vector<KLCapturedRequest> take() {
        std::vector<QByteArray> wire;
        {
            std::lock_guard lock(mutex_);
            wire.swap(sent_);
        }
        srv_codec server;
        server.keys = kv_client_keys();
        std::vector<KLCapturedRequest> out;
        for (const QByteArray& bytes : wire) {
            KLCapturedRequest request;
            const int used = server.decode_request(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                                   uint32_t(bytes.size()), request.head, request.body);
            EXPECT_EQ(used, bytes.size());
            out.push_back(std::move(request));
        }
        return out;
    }

protected:
    void sendPacket(const QByteArray& bytes, long) override {
        std::lock_guard lock(mutex_);
        sent_.push_back(bytes);
    }

private:
    std::mutex mutex_;
    std::vector<QByteArray> sent_;
};

// One connection of type T living on a queue of its own.
template <class Connection>
struct KLConnectionFixture {
    KLQueue queue{QStringLiteral("test.connection")};
    KLNullDelegate delegate;
    std::unique_ptr<KLCapturing<Connection>> connection;

    KLConnectionFixture() {
        queue.sync([&] { connection = std::make_unique<KLCapturing<Connection>>(&delegate, &queue); });
    }
    ~KLConnectionFixture() {
        queue.sync([&] { connection.reset(); });
    }
    template <class F>
    void run(F f) {
        queue.sync([&] { f(*connection); });
    }
    // Hands the connection a received packet (command, header serial, opened body) on its queue,
    // as the read path does.
    void receive(uint16_t command, const std::vector<uint8_t>& body, uint32_t serial = 0) {
        run([&](Connection& c) {
            kv_packer packer;
            packer.init(0, uint32_t(body.size() + 1));
            if (!body.empty()) memcpy(packer.recv_buf, body.data(), body.size());
            packer.reader.reset(packer.recv_buf, uint32_t(body.size()));
            packer.recv_head.command = command;
            packer.recv_head.serial = serial;
            c.decode(&packer);
        });
    }
};
