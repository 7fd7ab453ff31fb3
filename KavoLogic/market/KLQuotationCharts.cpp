// Chart requests of the quotation connection and their decoders: the intraday line (6138), candles
// (6139) and pushed intraday points (6202).
#include "market/KLQuotationSocket.h"

#include "model/KLKLineItem.h"
#include "model/KLSymbolData.h"
#include "service/KLNotifications.h"

#include <QDateTime>

#include <algorithm>

namespace {

// Whole seconds looked back for each candle type: 200 days, weeks and months of 31 days.
uint32_t klineStart(int type) {
    const int64_t now = QDateTime::currentSecsSinceEpoch();
    int64_t back = 0;
    switch (type) {
    case 2:
        back = 17280000;
        break;
    case 3:
        back = 120960000;
        break;
    case 4:
        back = 535680000;
        break;
    // The intraday type and any unknown type send a start of 0.
    default:
        return 0;
    }
    // Clamped so a clock earlier than the look-back cannot wrap the unsigned start; for example,
    // now = 1,000,000 with type 2 gives 0.
    return uint32_t(std::max<int64_t>(0, now - back));
}

// The two lists of u32 pairs in front of the items, read and dropped.
void skipPairLists(util_byteios& r) {
    for (int list = 0; list < 2; ++list) {
        uint16_t count = 0;
        r.read_u16(count);
        // Each pair is 8 bytes, so a count of 3 skips 24 bytes.
        r.read(uint32_t(count) * 8);
    }
}

// A reply's series before its items.
KLSymbolDataRef newSeries(uint32_t code, int32_t type, uint32_t previousClose, uint32_t nextBegin) {
    auto data = std::make_shared<KLSymbolData>();
    data->setCode(int32_t(code));
    data->setType(type);
    data->setPush(false);
    data->setPreviousClosePrice(int32_t(previousClose));
    data->setNextBeginTime(int32_t(nextBegin));
    return data;
}

} // namespace

void KLQuotationSocket::infoSharingPlan(const QString& code) {
    auto packer = packerWitchCommand(6138);
    // code.toUInt() gives 0 for a code that is not a number.
    packer->writer.write_u32(0).write_u32(code.toUInt()).write_u32(0xFFFFFFFF);
    writePacker(packer.get());
}

void KLQuotationSocket::infoKline(const QString& code, int type) {
    auto packer = packerWitchCommand(6139);
    packer->writer.write_u32(0)
        .write_u32(code.toUInt())
        .write_u8(static_cast<uint8_t>(type))
        .write_u32(klineStart(type))
        .write_u32(0xFFFFFFFF);
    writePacker(packer.get());
}

void KLQuotationSocket::infoSharingPlanDecode(kv_packer* packer) {
    util_byteios& r = packer->reader;
    uint32_t unused = 0, code = 0, previousClose = 0, nextBegin = 0;
    uint8_t result = 0;
    uint16_t count = 0;
    r.read_u32(unused).read_u32(code).read_u8(result);
    // A missing header or a non-zero result posts nothing.
    if (!r.ok || result != 0) return;
    r.read_u32(previousClose).read_u32(nextBegin);
    skipPairLists(r);
    r.read_u16(count);
    if (!r.ok) return;

    const KLSymbolDataRef data = newSeries(code, 0, previousClose, nextBegin);
    // High and low start at the previous close, so the chart's range always includes it, even when
    // every point sits above it.
    int32_t high = int32_t(previousClose), low = int32_t(previousClose);
    uint64_t volumeHigh = 0, volumeTotal = 0, turnoverTotal = 0;
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t ignored8 = 0;
        uint32_t time = 0, price = 0;
        uint64_t peak = 0, ignored64 = 0, volume = 0, turnover = 0;
        r.read_u8(ignored8).read_u32(time).read_u32(price).read_u64(peak).read_u64(ignored64);
        r.read_u64(volume).read_u64(turnover);
        // A short reply posts nothing, not even the points already read.
        if (!r.ok) return;
        // Zero-price points are dropped and add nothing to the totals.
        if (price == 0) continue;
        volumeTotal += volume;
        turnoverTotal += turnover;
        auto item = std::make_shared<KLSharingPlanItem>();
        item->setTime(time);
        item->setClose(int32_t(price));
        item->setVolume(volume);
        item->setTurnover(turnover);
        // The average uses the running totals up to and including this point.
        item->setAverage(KLSharingPlanItem::averagePrice(turnoverTotal, volumeTotal, int32_t(price)));
        data->items().append(item);
        high = std::max(high, int32_t(price));
        low = std::min(low, int32_t(price));
        // Volume high comes from each point's peak field, not from its volume.
        volumeHigh = std::max(volumeHigh, peak);
    }
    data->setPriceHigh(high);
    data->setPriceLow(low);
    data->setVolumeHigh(volumeHigh);
    data->setVolumeTotal(volumeTotal);
    data->setTurnoverTotal(turnoverTotal);
    postNotificationName(kKLNotifySharingData, {}, {{kKLResponseData, QVariant::fromValue(data)}});
}

void KLQuotationSocket::infoKlineDecode(kv_packer* packer) {
    util_byteios& r = packer->reader;
    uint32_t unused = 0, code = 0, previousClose = 0, nextBegin = 0;
    uint8_t type = 0, result = 0;
    uint16_t count = 0;
    r.read_u32(unused).read_u32(code).read_u8(type).read_u8(result);
    if (!r.ok || result != 0) return;
    r.read_u32(previousClose).read_u32(nextBegin);
    skipPairLists(r);
    r.read_u16(count);
    if (!r.ok) return;

    const KLSymbolDataRef data = newSeries(code, type, previousClose, nextBegin);
    int32_t high = int32_t(previousClose), low = int32_t(previousClose);
    uint64_t volumeHigh = 0;
    QList<KLKLineItemRef> candles;
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t ignored = 0;
        uint32_t time = 0, open = 0, close = 0, hi = 0, lo = 0;
        uint64_t volume = 0, turnover = 0;
        r.read_u8(ignored).read_u32(time).read_u32(open).read_u32(close).read_u32(hi).read_u32(lo);
        r.read_u64(volume).read_u64(turnover);
        if (!r.ok) return;
        // Candles with a zero close are dropped and do not widen the range.
        if (close == 0) continue;
        auto candle = std::make_shared<KLKLineItem>();
        candle->setTime(time);
        candle->setOpen(int32_t(open));
        candle->setClose(int32_t(close));
        candle->setHigh(int32_t(hi));
        candle->setLow(int32_t(lo));
        candle->setVolume(volume);
        candle->setTurnover(turnover);
        candles.append(candle);
        high = std::max(high, int32_t(hi));
        low = std::min(low, int32_t(lo));
        volumeHigh = std::max(volumeHigh, volume);
    }
    // Moving averages are computed over the kept candles only, before they join the series.
    KLKLineItem::computeMovingAverages(candles);
    for (const KLKLineItemRef& candle : candles)
        data->items().append(candle);
    data->setPriceHigh(high);
    data->setPriceLow(low);
    data->setVolumeHigh(volumeHigh);
    postNotificationName(kKLNotifyKLineData, {}, {{kKLResponseData, QVariant::fromValue(data)}});
}

void KLQuotationSocket::infoPushDecode(kv_packer* packer) {
    util_byteios& r = packer->reader;
    uint16_t groups = 0;
    if (!r.read_u16(groups).ok) return;
    QList<KLSymbolDataRef> series;
    for (uint16_t g = 0; g < groups; ++g) {
        uint32_t unused = 0, code = 0;
        uint16_t entries = 0;
        r.read_u32(unused).read_u32(code).read_u16(entries);
        // Both loops stop as soon as the reader fails.
        for (uint16_t e = 0; e < entries && r.ok; ++e) {
            uint64_t type = 0;
            uint32_t ignored = 0;
            r.read_u64(type).read_u32(ignored);
            // Only entries of type 256 are decoded into series.
            if (type != 256) continue;
            uint16_t points = 0;
            r.read_u16(points);
            auto data = std::make_shared<KLSymbolData>();
            data->setCode(int32_t(code));
            data->setPush(true);
            for (uint16_t p = 0; p < points && r.ok; ++p) {
                uint8_t kind = 0, extra = 0;
                r.read_u8(kind);
                // Kind 1 has one extra byte ahead of the fields it shares with kind 2; other kinds
                // are passed over after their kind byte.
                if (kind == 1) r.read_u8(extra);
                if (kind != 1 && kind != 2) continue;
                uint32_t time = 0, price = 0;
                uint64_t volume = 0, turnover = 0;
                // A short point ends this series, and the failed reader keeps it out of the list.
                if (!r.read_u32(time).read_u32(price).read_u64(volume).read_u64(turnover).ok) break;
                if (price == 0) continue;
                auto item = std::make_shared<KLSharingPlanItem>();
                item->setTime(time);
                item->setClose(int32_t(price));
                item->setVolume(volume);
                item->setTurnover(turnover);
                data->items().append(item);
            }
            if (r.ok) series.append(data);
        }
        // A failure in any group returns before posting, so even complete series from earlier
        // groups are lost.
        if (!r.ok) return;
    }
    // Each series is posted on its own, only after the whole reply has parsed.
    for (const KLSymbolDataRef& data : series)
        postNotificationName(kKLNotifySharingData, {}, {{kKLResponseData, QVariant::fromValue(data)}});
}
