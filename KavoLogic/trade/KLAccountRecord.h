#pragma once
// The account record of the 2021 reply and the 2022 push, decoded without touching the user; the
// trade connection applies it on the main thread with KLUser::applyAccountRecord.

#include "model/KLPosition.h"
#include "protocol/util_byteios.h"

#include <QList>

#include <cstdint>
#include <optional>

struct KLAccountRecord {
    uint64_t reserved = 0;
    uint8_t userState = 0;
    uint8_t accountType = 0;
    // Money in thousandths as on the wire.
    int64_t loanOrMta = 0;
    double cashFactor = 0;
    double positionFactor = 0;
    int64_t openMarketVal = 0;
    int64_t openCash = 0;
    int64_t withdrawCash = 0;
    int64_t freezeCash = 0;
    int64_t baseCash = 0;
    int64_t todayBuy = 0;
    int64_t todaySell = 0;
    int64_t todayWithdraw = 0;

    // Nothing when the record is cut before or at the entry count. Entries go to positions (names
    // missing on the wire from the stock list); an entry cut short ends them, the record stands.
    static std::optional<KLAccountRecord> decode(util_byteios& reader, QList<KLPositionRef>& positions);
};

// An IEEE 754 double stored little-endian, whatever the host order; stays at 0 on a failed read.
util_byteios& readLittleEndianDouble(util_byteios& reader, double& value);

// current with each pushed position replacing the one of the same code in place or appended,
// sorted by code.
QList<KLPositionRef> mergePushedPositions(const QList<KLPositionRef>& current,
                                          const QList<KLPositionRef>& pushed);
