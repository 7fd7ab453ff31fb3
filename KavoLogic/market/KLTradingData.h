#pragma once
// Price records decoded from the market server's trading data (the 3151 reply and 3152 pushes).
//
// A record stands for the dictionary the screens read, key by key:
//   "KLCode" code, "KLPriceCurrent" current, "KLPriceClose" close, "KLPriceOptions" options,
//   "KLVolume" volume, "KLTurnover" turnover, "KLPriceHigh" high, "KLPriceLow" low.
// A value that was not in the block is absent (has() is false) and reads as zero.

#include "model/SLPriceOption.h"
#include "protocol/util_byteios.h"

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>

#include <cstdint>
#include <memory>

struct KLPriceRecord {
    enum Field : uint8_t { Price = 1, Book = 2, Statistics = 4 };

    QString code;
    uint32_t current = 0; // the fallback price when the current price is 0
    uint32_t close = 0;
    QList<SLPriceOption> options; // +5 … +1, -1 … -5; present only when the level count was non-zero
    uint64_t volume = 0;
    uint64_t turnover = 0;
    uint32_t high = 0;
    uint32_t low = 0;
    uint8_t fields = 0;

    bool has(Field f) const { return (fields & f) != 0; }
    bool hasOptions() const { return has(Book) && !options.isEmpty(); }
};

using KLPriceRecordRef = std::shared_ptr<const KLPriceRecord>;
Q_DECLARE_METATYPE(KLPriceRecordRef)

// Decodes one trading-data block into result. Records carrying only statistics are dropped; a later
// record for a code replaces an earlier one. Returns false, adding nothing, when the block is cut
// short or a code is not valid UTF-8.
bool KLDecodeTradingData(util_byteios& reader, QHash<QString, KLPriceRecordRef>& result);
