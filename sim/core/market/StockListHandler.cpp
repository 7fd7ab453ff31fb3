/*
 * Answers stock list requests from the server's single StockListBlob. It compares the client's
 * version and chunk index to choose between no change, a new-version header, one chunk or an
 * error.
 */
#include "core/market/StockListHandler.h"

#include "core/SimLog.h"
#include "core/SimPacket.h"
#include "core/SimServer.h"
#include "core/SimSession.h"
#include "core/market/MarketFeed.h"

#include <string_view>

namespace sim::market {

void StockListHandler::handle(SimSession& session, const SimRequest& request) {
    const StockListBlob& list = session.server().market().stockList();
    util_byteios r = request.reader();
    char version[32] = {};
    uint32_t index = 0;
    r.read(version, sizeof version).read_u32(index);
    // A request too short for both fields gets no reply at all.
    if (!r.ok) {
        simLog("%s: malformed stock list request ignored", qPrintable(session.peer()));
        return;
    }
    SimBody body(StockListBlob::kChunkSize + 64);
    util_byteios& w = body.w();
    const bool current = std::string_view(version, sizeof version) == list.version();
    // An invalid list answers 2 before the version is even considered.
    if (!list.valid()) {
        w.write_u8(2); // nothing to offer; the client keeps what it has
    } else if (index == kVersionCheck && current) {
        w.write_u8(2);
    } else if (!current) {
        w.write_u8(0).write(list.version().data(), 32).write_u32(uint32_t(list.compressed().size()));
        w.write_u32(list.plainSize());
    } else if (const std::span<const uint8_t> chunk = list.chunk(index); !chunk.empty()) {
        // With 3 chunks, index 2 answers next = kVersionCheck to mark the end.
        const uint32_t next = index + 1 < list.chunkCount() ? index + 1 : kVersionCheck;
        w.write_u8(1)
            .write_u32(next)
            .write_u32(uint32_t(chunk.size()))
            .write(chunk.data(), uint32_t(chunk.size()));
    } else {
        simLog("%s: stock list chunk %u does not exist", qPrintable(session.peer()), index);
        w.write_u8(3);
    }
    session.reply(request, body.take());
}

} // namespace sim::market
