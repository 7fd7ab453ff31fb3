#pragma once
// A request as the server sees it once opened, and a small builder for reply bodies.

#include "protocol/clt_pack_head.h"
#include "protocol/util_byteios.h"

#include <cstdint>
#include <vector>

struct SimRequest {
    clt_pack_head head;
    std::vector<uint8_t> body; // plain, exactly as the client built it

    uint16_t command() const { return head.command; }
    uint32_t serial() const { return head.serial; }
    util_byteios reader() const { return util_byteios(body.data(), uint32_t(body.size())); }
};

// Writes a body into its own buffer; take() is empty when anything overran the capacity.
class SimBody {
public:
    explicit SimBody(uint32_t capacity = 10240) : buffer_(capacity), writer_(buffer_.data(), capacity) {}
    SimBody(const SimBody&) = delete; // the writer points into the buffer
    SimBody& operator=(const SimBody&) = delete;

    util_byteios& w() { return writer_; }
    bool ok() const { return writer_.ok; }

    std::vector<uint8_t> take() {
        buffer_.resize(writer_.ok ? writer_.wpos : 0);
        return std::move(buffer_);
    }

private:
    std::vector<uint8_t> buffer_;
    util_byteios writer_;
};
