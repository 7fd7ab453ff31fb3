/*
 * Serializes the spread tables and the stock universe into the list body. It names the body by its
 * MD5 hex digest, puts that version in front and zlib-compresses the whole for chunked download.
 * body sizes its buffer from capacityFor. The constructor treats an empty body as a build failure
 * and leaves the blob invalid.
 */
#include "core/market/StockListBlob.h"

#include "core/SimLog.h"
#include "protocol/kv_md5.h"
#include "protocol/util_byteios.h"

#include <zlib.h>

#include <algorithm>

namespace sim::market {

namespace {

uint64_t textSize(const QString& text) {
    // One length byte plus the UTF-8 bytes.
    return 1 + uint64_t(text.toUtf8().size());
}

uint32_t capacityFor(const StockUniverse& universe) {
    // One byte for the table count and four for the stock count. Each table adds a key byte, an
    // entry-count byte and 8 bytes per entry.
    uint64_t size = 1 + 4;
    for (const SpreadTable& t : spreadTables())
        size += 2 + 8 * t.entries.size();
    for (const SimStock& s : universe.stocks()) {
        // The 9 covers the u32 0, the u32 board lot and the u8 spread key. The 2 covers the empty
        // short text and the keyword-count byte. Every keyword is counted even though at most 255
        // are written, which only enlarges the buffer.
        size += textSize(s.code) + 9 + textSize(s.simplifiedName) + textSize(s.traditionalName) +
                textSize(s.englishName) + 2;
        for (const QString& k : s.keywords)
            size += textSize(k);
    }
    return uint32_t(std::min<uint64_t>(size, UINT32_MAX));
}

} // namespace

std::vector<uint8_t> StockListBlob::body(const StockUniverse& universe) {
    std::vector<uint8_t> out(capacityFor(universe));
    util_byteios w(out.data(), uint32_t(out.size()));
    const std::span<const SpreadTable> tables = spreadTables();
    w.write_u8(uint8_t(tables.size()));
    for (const SpreadTable& t : tables) {
        w.write_u8(t.key).write_u8(uint8_t(t.entries.size()));
        for (const SpreadEntry& e : t.entries)
            w.write_u32(e.price).write_u32(e.diff);
    }
    w.write_u32(uint32_t(universe.size()));
    for (const SimStock& s : universe.stocks()) {
        w.write_str8(s.code.toStdString()).write_u32(0).write_u32(s.boardLot).write_u8(s.spreadKey);
        w.write_str8(s.simplifiedName.toStdString())
            .write_str8(s.traditionalName.toStdString())
            .write_str8(s.englishName.toStdString())
            .write_str8("");
        // The count field is one byte, so keywords past the 255th are dropped.
        const qsizetype keywords = std::min<qsizetype>(s.keywords.size(), 255);
        w.write_u8(uint8_t(keywords));
        for (qsizetype i = 0; i < keywords; ++i)
            w.write_str8(s.keywords[i].toStdString());
    }
    // Trimmed to the bytes written; a failed write yields an empty body.
    out.resize(w.ok ? w.wpos : 0);
    return out;
}

StockListBlob::StockListBlob(const StockUniverse& universe) {
    const std::vector<uint8_t> rest = body(universe);
    if (rest.empty()) {
        simLog("the stock list cannot be built");
        return;
    }
    kv_md5_ctx md5;
    uint8_t digest[16];
    MD5Init(&md5);
    MD5Update(&md5, rest.data(), rest.size());
    MD5Final(digest, &md5);
    char hex[33];
    MD5Bin2Hex(hex, digest);
    // 32 hex digits, matching the fixed 32-byte version field on the wire.
    version_.assign(hex, 32);

    std::vector<uint8_t> plain(version_.begin(), version_.end());
    plain.insert(plain.end(), rest.begin(), rest.end());
    // compressBound sizes the buffer for any input; compress2 then sets size to the actual
    // compressed length.
    uLongf size = compressBound(uLong(plain.size()));
    std::vector<uint8_t> packed(size);
    if (compress2(packed.data(), &size, plain.data(), uLong(plain.size()), Z_BEST_COMPRESSION) != Z_OK) {
        simLog("the stock list cannot be compressed");
        // On failure compressed_ and plainSize_ stay unset, so valid() reports false even though
        // version_ is already filled.
        return;
    }
    packed.resize(size);
    plainSize_ = uint32_t(plain.size());
    compressed_ = std::move(packed);
    simLog("stock list %s: %zu instruments, %u bytes, %zu compressed", version_.c_str(), universe.size(),
           plainSize_, compressed_.size());
}

uint32_t StockListBlob::chunkCount() const {
    // Rounds up: 20,000 bytes make chunks of 8192, 8192 and 3616.
    return uint32_t((compressed_.size() + kChunkSize - 1) / kChunkSize);
}

std::span<const uint8_t> StockListBlob::chunk(uint32_t index) const {
    if (index >= chunkCount()) return {};
    const size_t begin = size_t(index) * kChunkSize;
    return std::span<const uint8_t>(compressed_)
        .subspan(begin, std::min<size_t>(kChunkSize, compressed_.size() - begin));
}

} // namespace sim::market
