/*
 * Serializes the 3151/3152 trading-data block. tradingDataCapacity sizes the buffer up front, and
 * writeTradingData then fills it, taking each record's code from the universe and its prices from
 * the simulation by the record's instrument index.
 */
#include "core/market/TradingDataBlock.h"

namespace sim::market {

uint32_t tradingDataCapacity(size_t records) {
    // code ≤ 256, price 13, book 2 + 5 × 24, statistics 25
    return uint32_t(4 + records * (256 + 13 + 122 + 25));
}

void writeTradingData(util_byteios& w, const StockUniverse& universe, const MarketSimulation& simulation,
                      const TradingRecord* records, size_t count) {
    w.write_u32(uint32_t(count));
    for (size_t i = 0; i < count; ++i) {
        const TradingRecord& r = records[i];
        const StockQuote& q = simulation.quote(r.index);
        w.write_str8(universe.at(r.index).code.toStdString());
        // Current is written as 0 until the quote has traded, while the last-price field always
        // carries q.last.
        w.write_u8(1).write_u32(q.traded() ? q.last : 0).write_u32(q.last).write_u32(q.previousClose);
        w.write_u8(r.book ? 1 : 0);
        if (r.book) {
            w.write_u8(uint8_t(q.bids.size()));
            for (size_t k = 0; k < q.bids.size(); ++k) {
                w.write_u32(q.bids[k].price).write_u64(q.bids[k].quantity);
                w.write_u32(q.asks[k].price).write_u64(q.asks[k].quantity);
            }
        }
        w.write_u8(1).write_u64(q.volume).write_u64(q.turnover).write_u32(q.high).write_u32(q.low);
    }
}

} // namespace sim::market
