/*
 * Decodes one binary trading-data block into price records keyed by code. The block is a u32
 * record count, then records that each hold a length-prefixed code and three flag-guarded
 * sections: price, five-level book and statistics. Records gather in a local list and reach the
 * caller's hash only when the whole block was read cleanly, so a failure leaves the hash
 * untouched.
 */
#include "market/KLTradingData.h"

#include <QStringDecoder>

#include <algorithm>
#include <vector>

namespace {

// Reads a u8 length and that many bytes as the code. When the bytes run short it fails the reader
// and returns false; otherwise it returns true, with invalid set when non-ASCII bytes are not
// valid UTF-8.
bool decodeCode(util_byteios& r, QString& code, bool& invalid) {
    uint8_t length = 0;
    if (!r.read_u8(length).ok || length > r.remaining()) {
        r.ok = false;
        return false;
    }
    const uint8_t* bytes = r.read_ptr();
    r.read(uint32_t(length));
    // Codes are nearly always ASCII digits: skip the decoder for them.
    bool ascii = true;
    for (uint8_t i = 0; i < length && ascii; ++i)
        ascii = bytes[i] < 0x80;
    if (ascii) {
        code = QString::fromLatin1(reinterpret_cast<const char*>(bytes), length);
        invalid = false;
        return true;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    code = utf8.decode(QByteArrayView(bytes, length));
    invalid = utf8.hasError();
    return true;
}

} // namespace

bool KLDecodeTradingData(util_byteios& r, QHash<QString, KLPriceRecordRef>& result) {
    uint32_t count = 0;
    if (!r.read_u32(count).ok) return false;
    std::vector<std::shared_ptr<KLPriceRecord>> decoded;
    // Capped at 4096 so that a count read from the block cannot force a huge allocation before any
    // record is read.
    decoded.reserve(std::min<uint32_t>(count, 4096));
    for (uint32_t i = 0; i < count && r.ok; ++i) {
        auto record = std::make_shared<KLPriceRecord>();
        bool invalid = false;
        if (!decodeCode(r, record->code, invalid)) break;
        if (invalid) return false;

        uint8_t priceFlag = 0, bookFlag = 0, statsFlag = 0;
        r.read_u8(priceFlag);
        if (priceFlag) {
            uint32_t current = 0, fallback = 0, close = 0;
            if (r.read_u32(current).read_u32(fallback).read_u32(close).ok) {
                // A zero current price falls back to the second field: current 0 with fallback
                // 1250 gives 1250.
                record->current = current ? current : fallback;
                record->close = close;
                record->fields |= KLPriceRecord::Price;
            }
        }
        r.read_u8(bookFlag);
        if (bookFlag) {
            uint8_t levels = 0;
            r.read_u8(levels);
            SLPriceOption book[10];
            // k = 1 fills book[5] with the -1 bid and book[4] with the +1 ask; k = 5 fills book[9]
            // and book[0]. The list therefore runs +5 … +1, -1 … -5.
            for (int k = 1; k <= 5; ++k) {
                uint32_t bidPrice = 0, askPrice = 0;
                uint64_t bidQuantity = 0, askQuantity = 0;
                r.read_u32(bidPrice).read_u64(bidQuantity).read_u32(askPrice).read_u64(askQuantity);
                // The first level of pair k goes after -(k-1), the second before +(k-1).
                book[4 + k] = SLPriceOption(-k, int32_t(bidPrice), bidQuantity);
                book[5 - k] = SLPriceOption(k, int32_t(askPrice), askQuantity);
            }
            if (r.ok) {
                record->fields |= KLPriceRecord::Book;
                // Book is marked even when levels is 0; options then stays empty, so hasOptions()
                // is false.
                if (levels != 0) record->options = QList<SLPriceOption>(std::begin(book), std::end(book));
            }
        }
        r.read_u8(statsFlag);
        if (statsFlag) {
            if (r.read_u64(record->volume)
                    .read_u64(record->turnover)
                    .read_u32(record->high)
                    .read_u32(record->low)
                    .ok)
                record->fields |= KLPriceRecord::Statistics;
        }
        if (priceFlag || bookFlag) decoded.push_back(std::move(record));
    }
    // A block cut short publishes nothing: its last record may be partly read.
    if (!r.ok) return false;
    // In block order, so a later record for a code replaces an earlier one.
    for (auto& record : decoded) {
        // The code is copied before the insert because the record is moved in the same call, and
        // the order in which arguments are built is unspecified.
        const QString code = record->code;
        result.insert(code, std::move(record));
    }
    return true;
}
