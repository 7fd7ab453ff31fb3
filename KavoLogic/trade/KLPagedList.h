#pragma once
// The page layout shared by today's orders, trades and conditional orders:
// result (1), 8 unused bytes; for result 0 the next cursor (4), a count (4) and that many records.

#include "protocol/util_byteios.h"

#include <QList>

#include <cstdint>

constexpr uint32_t kKLLastPage = 0xFFFFFFFF;

// Adds every record decode() yields (and keep() accepts) to page; false when the page could not be
// read (a failed result or a header cut short).
template <class Ref, class Decode, class Keep>
bool KLReadPage(util_byteios& r, QList<Ref>& page, uint32_t& next, Decode decode, Keep keep) {
    uint8_t result = 0;
    uint64_t unused = 0;
    uint32_t count = 0;
    if (!r.read_u8(result).read_u64(unused).ok || result != 0) return false;
    if (!r.read_u32(next).read_u32(count).ok) return false;
    for (uint32_t i = 0; i < count && r.ok; ++i)
        if (Ref record = decode(r); record && keep(record)) page.append(std::move(record));
    return true;
}

// A push: 8 unused bytes, a count and the records; records that fail to decode are skipped.
template <class Ref, class Decode>
QList<Ref> KLReadPush(util_byteios& r, Decode decode) {
    uint64_t unused = 0;
    uint32_t count = 0;
    QList<Ref> pushed;
    if (!r.read_u64(unused).read_u32(count).ok) return pushed;
    for (uint32_t i = 0; i < count && r.ok; ++i)
        if (Ref record = decode(r)) pushed.append(std::move(record));
    return pushed;
}
