#pragma once
// Reading what the simulator's market and quotation connections send, the way a client reads it,
// for the raw-client tests: the stock list, trading-data blocks and the price-step walk.

#include "e2e/sim_client.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct SimListedStock {
    std::string code;
    uint32_t unused = 1;
    uint32_t lot = 0;
    uint8_t spreadKey = 0;
    std::string simplifiedName, traditionalName, englishName, extra;
    std::vector<std::string> keywords;
};

struct SimStockList {
    std::string version;
    std::map<uint8_t, std::vector<std::pair<uint32_t, uint32_t>>> spreads; // key → {price, diff}
    std::vector<SimListedStock> stocks;

    const SimListedStock* find(const std::string& code) const {
        for (const SimListedStock& s : stocks)
            if (s.code == code) return &s;
        return nullptr;
    }
};

// The inflated blob, read to its end; nothing when anything is missing or left over.
inline std::optional<SimStockList> simParseStockList(const std::vector<uint8_t>& blob) {
    util_byteios r(blob.data(), uint32_t(blob.size()));
    SimStockList out;
    char version[32] = {};
    r.read(version, 32);
    out.version.assign(version, 32);
    uint8_t tables = 0;
    r.read_u8(tables);
    for (uint8_t t = 0; t < tables && r.ok; ++t) {
        uint8_t key = 0, count = 0;
        r.read_u8(key).read_u8(count);
        auto& entries = out.spreads[key];
        entries.clear();
        for (uint8_t e = 0; e < count && r.ok; ++e) {
            uint32_t price = 0, diff = 0;
            r.read_u32(price).read_u32(diff);
            entries.emplace_back(price, diff);
        }
    }
    uint32_t count = 0;
    r.read_u32(count);
    for (uint32_t i = 0; i < count && r.ok; ++i) {
        SimListedStock s;
        r.read_str8(s.code).read_u32(s.unused).read_u32(s.lot).read_u8(s.spreadKey);
        r.read_str8(s.simplifiedName)
            .read_str8(s.traditionalName)
            .read_str8(s.englishName)
            .read_str8(s.extra);
        uint8_t keywords = 0;
        r.read_u8(keywords);
        for (uint8_t k = 0; k < keywords && r.ok; ++k) {
            std::string word;
            r.read_str8(word);
            s.keywords.push_back(word);
        }
        out.stocks.push_back(std::move(s));
    }
    if (!r.ok || r.remaining() != 0) return std::nullopt;
    return out;
}

// The client's walk: start at 1; an entry whose price is at or above the price stops it, any other
// entry's diff becomes the step.
inline uint32_t simPriceStep(const std::vector<std::pair<uint32_t, uint32_t>>& table, uint32_t price) {
    uint32_t step = 1;
    for (const auto& [bound, diff] : table) {
        if (bound >= price) break;
        step = diff;
    }
    return step;
}

inline bool simOnTick(const std::vector<std::pair<uint32_t, uint32_t>>& table, uint32_t price) {
    return price > 0 && price % simPriceStep(table, price) == 0;
}

struct SimBookLevel {
    uint32_t price = 0;
    uint64_t quantity = 0;
};

struct SimTradingRecord {
    std::string code;
    bool hasPrice = false, hasBook = false, hasStats = false;
    uint32_t current = 0, fallback = 0, previousClose = 0;
    uint8_t levels = 0;
    std::array<SimBookLevel, 5> bids{}, asks{}; // first and second level of each pair
    uint64_t volume = 0, turnover = 0;
    uint32_t high = 0, low = 0;
};

// A trading-data block; nothing when it is cut short.
inline std::optional<std::vector<SimTradingRecord>> simParseTradingData(util_byteios& r) {
    uint32_t count = 0;
    r.read_u32(count);
    std::vector<SimTradingRecord> out;
    for (uint32_t i = 0; i < count && r.ok; ++i) {
        SimTradingRecord t;
        uint8_t flag = 0;
        r.read_str8(t.code).read_u8(flag);
        if ((t.hasPrice = flag != 0)) r.read_u32(t.current).read_u32(t.fallback).read_u32(t.previousClose);
        r.read_u8(flag);
        if ((t.hasBook = flag != 0)) {
            r.read_u8(t.levels);
            for (size_t k = 0; k < 5; ++k)
                r.read_u32(t.bids[k].price)
                    .read_u64(t.bids[k].quantity)
                    .read_u32(t.asks[k].price)
                    .read_u64(t.asks[k].quantity);
        }
        r.read_u8(flag);
        if ((t.hasStats = flag != 0))
            r.read_u64(t.volume).read_u64(t.turnover).read_u32(t.high).read_u32(t.low);
        out.push_back(std::move(t));
    }
    if (!r.ok) return std::nullopt;
    return out;
}

// The stock list as a client downloads it from the zero version: the announcement, then every chunk
// in the order the server names. Chunk sizes are gathered for the caller.
struct SimStockListDownload {
    std::string version; // announced
    uint32_t compressedSize = 0;
    uint32_t plainSize = 0;
    std::vector<uint32_t> chunkSizes;
    std::vector<uint8_t> compressed;
    std::vector<uint8_t> plain; // inflated; empty when inflation failed
};

inline std::vector<uint8_t> simStockListRequest(const std::string& version, uint32_t index) {
    return simBody([&](util_byteios& w) { w.write(version.data(), 32).write_u32(index); });
}

inline std::optional<SimStockListDownload> simDownloadStockList(SimTestClient& c) {
    const std::string zero(32, '0');
    c.send(3021, simStockListRequest(zero, 0xFFFFFFFF));
    auto p = c.read();
    if (!p || !p->opened || p->head.command != 3021) return std::nullopt;
    util_byteios r = p->reader();
    uint8_t result = 0xff;
    char version[32] = {};
    SimStockListDownload out;
    r.read_u8(result).read(version, 32).read_u32(out.compressedSize).read_u32(out.plainSize);
    if (!r.ok || result != 0 || r.remaining() != 0) return std::nullopt;
    out.version.assign(version, 32);
    uint32_t index = 0;
    while (index != 0xFFFFFFFF && out.chunkSizes.size() < 10000) {
        c.send(3021, simStockListRequest(out.version, index));
        p = c.read();
        if (!p || !p->opened || p->head.command != 3021) return std::nullopt;
        util_byteios chunk = p->reader();
        uint32_t length = 0;
        chunk.read_u8(result).read_u32(index).read_u32(length);
        if (!chunk.ok || result != 1 || length != chunk.remaining()) return std::nullopt;
        out.chunkSizes.push_back(length);
        out.compressed.insert(out.compressed.end(), chunk.read_ptr(), chunk.read_ptr() + length);
    }
    uLongf size = out.plainSize;
    out.plain.resize(out.plainSize);
    if (uncompress(out.plain.data(), &size, out.compressed.data(), uLong(out.compressed.size())) != Z_OK ||
        size != out.plainSize)
        out.plain.clear();
    return out;
}
