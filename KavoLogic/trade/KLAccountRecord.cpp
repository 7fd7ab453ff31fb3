/*
 * Decodes an account record and its positions from a byte reader, then copies the record onto a
 * KLUser and either merges or replaces the user's positions. Money fields arrive as integers in
 * thousandths and are divided by 1000 when applied, so 12345 becomes 12.345. applyAccountRecord
 * takes the record and the positions list that decode fills.
 */
#include "trade/KLAccountRecord.h"

#include "model/KLUser.h"
#include "service/KLDataCenter.h"

#include <algorithm>
#include <bit>
#include <string>

namespace {
QString utf8(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

void sortByCode(QList<KLPositionRef>& positions) {
    // Stable, so positions that KLPosition::compare reports as equal keep their incoming order.
    std::stable_sort(positions.begin(), positions.end(),
                     [](const KLPositionRef& a, const KLPositionRef& b) { return a->compare(*b) < 0; });
}
} // namespace

util_byteios& readLittleEndianDouble(util_byteios& reader, double& value) {
    uint8_t bytes[8] = {};
    if (!reader.read(bytes, sizeof bytes).ok) return reader;
    uint64_t bits = 0;
    // Byte 7 is shifted in first and ends up most significant. For example, bytes 00 00 00 00 00
    // 00 F0 3F give 0x3FF0000000000000, which is 1.0. A failed read leaves value untouched.
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | bytes[i];
    value = std::bit_cast<double>(bits);
    return reader;
}

std::optional<KLAccountRecord> KLAccountRecord::decode(util_byteios& r, QList<KLPositionRef>& positions) {
    KLAccountRecord rec;
    r.read_u64(rec.reserved).read_u8(rec.userState).read_u8(rec.accountType).read_be(rec.loanOrMta);
    // The two factors are read with readLittleEndianDouble, unlike the read_be fields around them.
    readLittleEndianDouble(r, rec.cashFactor);
    readLittleEndianDouble(r, rec.positionFactor);
    r.read_be(rec.openMarketVal)
        .read_be(rec.openCash)
        .read_be(rec.withdrawCash)
        .read_be(rec.freezeCash)
        .read_be(rec.baseCash)
        .read_be(rec.todayBuy)
        .read_be(rec.todaySell)
        .read_be(rec.todayWithdraw);
    uint32_t count = 0;
    // A header cut short makes this read fail too, so the whole record is rejected and positions
    // is left as it was. From here on, the record is returned even if the positions stop early.
    if (!r.read_u32(count).ok) return std::nullopt;

    // Fetched once for the whole loop and used only to fill in missing names.
    const QHash<QString, KLStockRef> stocks = KLDataCenter::defaultCenter()->stocks();
    // The cursor's failure is sticky: once an entry is cut short every later one is too.
    for (uint32_t i = 0; i < count && r.ok; ++i) {
        std::string code, name;
        if (!r.read_str8(code).read_str8(name).ok) break;
        int64_t quantity = 0, tradeable = 0, totalCost = 0, totalSales = 0, buyQuantity = 0, buyValue = 0;
        int64_t sellQuantity = 0, sellValue = 0, lastDayValue = 0;
        int32_t nominalPrice = 0;
        double marginRatio = 0;
        r.read_be(quantity)
            .read_be(tradeable)
            .read_be(totalCost)
            .read_be(totalSales)
            .read_be(buyQuantity)
            .read_be(buyValue)
            .read_be(sellQuantity)
            .read_be(sellValue)
            .read_be(lastDayValue)
            .read_be(nominalPrice);
        // Any failure among the ten reads above shows up here, so a half-read entry is never
        // appended.
        if (!readLittleEndianDouble(r, marginRatio).ok) break;

        auto p = std::make_shared<KLPosition>();
        p->setCode(utf8(code));
        QString displayName = utf8(name);
        if (displayName.isEmpty()) {
            // A code missing from the stock list gives a null reference, which leaves the name
            // empty.
            if (const KLStockRef stock = stocks.value(p->code())) displayName = stock->name();
        }
        p->setName(displayName);
        p->setQuantity(quantity);
        p->setQuantityTradeable(tradeable);
        p->setTotalCost(static_cast<double>(totalCost) / 1000.0);
        p->setTotalSales(static_cast<double>(totalSales) / 1000.0);
        p->setTodayBuyQuantity(buyQuantity);
        p->setTodayBuyValue(static_cast<double>(buyValue) / 1000.0);
        p->setTodaySellQuantity(sellQuantity);
        p->setTodaySellValue(static_cast<double>(sellValue) / 1000.0);
        p->setLastDayValue(static_cast<double>(lastDayValue) / 1000.0);
        p->setNominalPrice(nominalPrice);
        p->setMarginRatio(marginRatio);
        // Appended to the caller's list, which is not cleared first.
        positions.append(p);
    }
    return rec;
}

QList<KLPositionRef> mergePushedPositions(const QList<KLPositionRef>& current,
                                          const QList<KLPositionRef>& pushed) {
    QList<KLPositionRef> merged = current;
    for (const KLPositionRef& p : pushed) {
        const auto it = std::find_if(merged.begin(), merged.end(),
                                     [&](const KLPositionRef& q) { return q->isEqual(p.get()); });
        // A pushed position replaces, in place, the one that isEqual matches. Current positions
        // without a match are kept.
        if (it != merged.end())
            *it = p;
        else
            merged.append(p);
    }
    sortByCode(merged);
    return merged;
}

void KLUser::applyAccountRecord(const KLAccountRecord& rec, const QList<KLPositionRef>& positions,
                                bool isPush) {
    setAccountType(rec.accountType);
    setUserState(rec.userState);
    setLoanOrMta(static_cast<double>(rec.loanOrMta) / 1000.0);
    setCashFactor(rec.cashFactor);
    setPositionFactor(rec.positionFactor);
    setOpenMarketVal(static_cast<double>(rec.openMarketVal) / 1000.0);
    setOpenCash(static_cast<double>(rec.openCash) / 1000.0);
    setWithdrawCash(static_cast<double>(rec.withdrawCash) / 1000.0);
    setFreezeCash(static_cast<double>(rec.freezeCash) / 1000.0);
    setTodayBuy(static_cast<double>(rec.todayBuy) / 1000.0);
    setTodaySell(static_cast<double>(rec.todaySell) / 1000.0);
    setTodayWithdraw(static_cast<double>(rec.todayWithdraw) / 1000.0);
    // A push is merged into the current list; otherwise the decoded list replaces it, sorted.
    if (isPush) {
        setPositions(mergePushedPositions(this->positions(), positions));
    } else {
        QList<KLPositionRef> sorted = positions;
        sortByCode(sorted);
        setPositions(sorted);
    }
    // Summed as integers before the division, as the server counts it; wrapping, so a hostile record
    // cannot overflow a partial sum (the result is exact whenever it fits).
    const auto cash = static_cast<int64_t>(uint64_t(rec.todaySell) + uint64_t(rec.baseCash) +
                                           uint64_t(rec.todayWithdraw) - uint64_t(rec.todayBuy));
    // Example: todaySell 5000, baseCash 100000, todayWithdraw 0 and todayBuy 20000 give 85000, so
    // cash is 85.0.
    setCash(static_cast<double>(cash) / 1000.0);
    // This reads back the loanOrMta set above, so it must follow setLoanOrMta. An account type of
    // 0 gives an MTA of 0.
    setMta(rec.accountType != 0 ? loanOrMta() : 0);
}
