#pragma once
// The page of today's lists (orders, trades, conditional orders): request sec, u64 user ID, u32
// cursor (0 first) → u8 0, u64 0, u32 next cursor (0xFFFFFFFF on the last page), u32 count, records.
// The cursor is the position in the list; one past the end (or unreadable) gives an empty last page.

#include "core/SimPacket.h"
#include "core/SimSession.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace sim::trade {

constexpr uint32_t kListPageSize = 20;
constexpr uint32_t kListLastPage = 0xFFFFFFFF;

// write(server, writer, record) writes one record of at most recordSize bytes.
template <class Record, class Write>
void answerListPage(SimSession& session, const SimRequest& request, const std::vector<Record>& records,
                    uint32_t recordSize, Write write) {
    util_byteios r = request.reader();
    uint32_t cursor = 0;
    r.read(4 + 8).read_u32(cursor);
    const uint32_t size = uint32_t(records.size());
    if (!r.ok || cursor > size) cursor = size;
    const uint32_t count = std::min(kListPageSize, size - cursor);
    const uint32_t next = cursor + count >= size ? kListLastPage : cursor + count;
    SimBody body(count * recordSize + 32);
    body.w().write_u8(0).write_u64(0).write_u32(next).write_u32(count);
    for (uint32_t i = cursor; i < cursor + count; ++i)
        write(session.server(), body.w(), records[i]);
    session.reply(request, body.take());
}

} // namespace sim::trade
