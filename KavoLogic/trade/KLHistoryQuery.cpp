/*
 * Builds the period a history query sends and turns history and balance replies into QVariantMaps.
 * historyPeriod normalises date components through localMoment. Each decoder first checks the
 * reply header with replySucceeded, then reads counts and records in wire order from one
 * util_byteios whose cleared ok flag stops every later loop. Order and trade history share
 * readHistoryBody and pass their record decoder in; the balance decoders read their own entries
 * and keep a maximum that never falls below 0.
 */
#include "trade/KLHistoryQuery.h"

#include "model/KLPosition.h"
#include "trade/KLWatchListMerge.h"

#include <QDateTime>
#include <QVariantList>

#include <algorithm>
#include <limits>
#include <string>

namespace {

const QString kTime = QStringLiteral("Time");
const QString kRecords = QStringLiteral("Records");
const QString kMax = QStringLiteral("Max");
const QString kYears = QStringLiteral("Years");

// Out-of-range fields carry into the next unit, so month 13 is January of the next year.
QDateTime localMoment(const KLDateComponents& c) {
    // Whole days carried out of the hour, rounded towards negative infinity: hour 25 gives 1 and
    // 1:00 the next day, hour -1 gives -1 and 23:00 the day before.
    const int dayCarry = c.hour >= 0 ? c.hour / 24 : -((23 - c.hour) / 24);
    // Starting from the first of January and adding months and days lets month 13 or day 0 roll
    // over; day 0 is the last day of the previous month.
    const QDate date = QDate(c.year, 1, 1).addMonths(c.month - 1).addDays(qint64(c.day) - 1 + dayCarry);
    return QDateTime(date, QTime(c.hour - dayCarry * 24, 0), Qt::LocalTime);
}

// The result byte and 8 ignored bytes; false unless both read and the result is 0.
bool replySucceeded(util_byteios& r) {
    uint8_t result = 0;
    uint64_t ignored = 0;
    // result starts at 0, so the ok check is what makes a reply cut within these 9 bytes fail.
    return r.read_u8(result).read_u64(ignored).ok && result == 0;
}

// A count that cannot be read counts as 0.
uint32_t readCount(util_byteios& r) {
    uint32_t count = 0;
    r.read_u32(count);
    return r.ok ? count : 0;
}

// 0 when it cannot be read.
int64_t readSigned(util_byteios& r) {
    uint64_t raw = 0;
    r.read_u64(raw);
    return r.ok ? static_cast<int64_t>(raw) : 0;
}

// Server figures near the limits must not overflow the sum.
int64_t saturatedSum(int64_t a, int64_t b) {
    int64_t sum = 0;
    // __builtin_add_overflow reports whether the sum wrapped; only operands of the same sign can
    // overflow, so the sign of a picks the limit: INT64_MAX + 1 gives INT64_MAX.
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return a < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
}

// A one-byte count of two-byte years.
QVariantList readYears(util_byteios& r) {
    uint8_t count = 0;
    // An unreadable count gives no years; a list cut short keeps the years read before the cut.
    if (!r.read_u8(count).ok) count = 0;
    QVariantList years;
    for (uint8_t i = 0; i < count; ++i) {
        uint16_t year = 0;
        if (!r.read_u16(year).ok) break;
        years.append(QVariant::fromValue<quint16>(year));
    }
    return years;
}

// Years, days and records: what both history replies carry after their header.
template <class Decode>
void readHistoryBody(util_byteios& r, QVariantMap& info, Decode decodeRecord) {
    const QVariantList years = readYears(r);

    const uint32_t dayCount = readCount(r);
    QVariantList days;
    // The leading 0 is added only when entries are announced, before any of them is read.
    if (dayCount != 0) days.append(0);
    for (uint32_t i = 0; i < dayCount; ++i) {
        uint64_t time = 0;
        // Each day entry is 12 bytes: the 8-byte time and 4 bytes skipped.
        if (!r.read_u64(time).read(uint32_t(4)).ok) break;
        const QDateTime local = QDateTime::fromSecsSinceEpoch(qint64(time), Qt::LocalTime);
        days.append(local.toString(QStringLiteral("dd")).toInt());
    }

    const uint32_t recordCount = readCount(r);
    QVariantList records;
    // A null record is not added; the loop stops once the reader has failed, even if the count is
    // larger.
    for (uint32_t i = 0; i < recordCount && r.ok; ++i)
        if (auto record = decodeRecord(r)) records.append(QVariant::fromValue(record));

    info.insert(kYears, years);
    info.insert(QStringLiteral("Days"), days);
    info.insert(kRecords, records);
}

} // namespace

KLHistoryPeriod historyPeriod(const std::optional<KLDateComponents>& components) {
    if (!components) return {};
    const QDateTime moment = localMoment(*components);
    if (!moment.isValid()) return {}; // no such date (year 0): no period
    KLHistoryPeriod period;
    period.start = uint64_t(std::max<qint64>(0, moment.toSecsSinceEpoch()));
    if (components->hour == 0) {
        period.end = period.start;
        return period;
    }
    const QDate date = moment.date();
    // The span is the month's length counted from start, not to the month's end: from the 10th of
    // a 30-day month, end is start + 2,592,000.
    period.end = period.start + uint64_t(QDate(date.year(), date.month(), 1).daysInMonth()) * 86400;
    period.monthFlag = components->hour == 1 ? 1 : 0;
    return period;
}

std::optional<QVariantMap> decodeOrderHistory(util_byteios& r, const KLErrorTextFn& errorText) {
    if (!replySucceeded(r)) return std::nullopt;
    QVariantMap info;
    info.insert(QStringLiteral("Page"), QVariant::fromValue<quint32>(readCount(r)));
    readHistoryBody(r, info, [&](util_byteios& reader) { return decodeOrderRecord(reader, errorText); });
    return info;
}

std::optional<QVariantMap> decodeTradeHistory(util_byteios& r) {
    if (!replySucceeded(r)) return std::nullopt;
    QVariantMap info;
    info.insert(QStringLiteral("Page"), QVariant::fromValue<quint32>(readCount(r)));
    uint64_t total = 0;
    // A cut here leaves Total 0 and the reader failed, so the body that follows yields empty
    // lists.
    if (!r.read_u64(total).ok) total = 0;
    info.insert(QStringLiteral("Total"), QVariant::fromValue<quint64>(total));
    readHistoryBody(r, info, [](util_byteios& reader) { return decodeTradeRecord(reader); });
    return info;
}

std::optional<QVariantMap> decodeBalanceSummary(util_byteios& r) {
    if (!replySucceeded(r)) return std::nullopt;
    const QVariantList years = readYears(r);

    const uint32_t count = readCount(r);
    QVariantList records;
    int64_t max = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t time = 0;
        r.read_u64(time);
        const int64_t value = readSigned(r);
        // The check follows both reads, so an entry cut in either field is dropped and ends the
        // list.
        if (!r.ok) break;
        records.append(QVariantMap{{kTime, QVariant::fromValue<quint64>(time)},
                                   {QStringLiteral("Value"), QVariant::fromValue<qint64>(value)}});
        // Starting max at 0 keeps it at 0 when every value is negative or there are no records.
        max = std::max(max, value);
    }
    return QVariantMap{{kYears, years}, {kRecords, records}, {kMax, QVariant::fromValue<qint64>(max)}};
}

std::optional<QVariantMap> decodeBalanceMonth(util_byteios& r) {
    if (!replySucceeded(r)) return std::nullopt;
    uint8_t count = 0;
    if (!r.read_u8(count).ok) count = 0;
    QVariantList records;
    int64_t max = 0;
    for (uint8_t i = 0; i < count; ++i) {
        uint64_t time = 0;
        uint8_t modify = 0;
        r.read_u64(time);
        const int64_t position = readSigned(r);
        const int64_t cash = readSigned(r);
        if (!r.read_u8(modify).ok) break;
        records.append(QVariantMap{{kTime, QVariant::fromValue<quint64>(time)},
                                   {QStringLiteral("Position"), QVariant::fromValue<qint64>(position)},
                                   {QStringLiteral("Cash"), QVariant::fromValue<qint64>(cash)},
                                   {QStringLiteral("Modify"), QVariant::fromValue<quint8>(modify)}});
        // The sum saturates, so extreme position and cash values give the int64 limit instead of
        // wrapping.
        max = std::max(max, saturatedSum(position, cash));
    }
    return QVariantMap{{kRecords, records}, {kMax, QVariant::fromValue<qint64>(max)}};
}

std::optional<QVariantMap> decodeBalanceDay(util_byteios& r) {
    if (!replySucceeded(r)) return std::nullopt;
    uint64_t time = 0;
    r.read_u64(time);
    const int64_t cash = readSigned(r);

    const uint32_t positionCount = readCount(r);
    QVariantList positions;
    for (uint32_t i = 0; i < positionCount && r.ok; ++i) {
        QString code, name;
        const bool codeRead = readEntryText(r, code);
        const bool nameRead = readEntryText(r, name);
        uint64_t quantity = 0;
        r.read_u64(quantity);
        const int64_t value = readSigned(r);
        // The loop goes on after an unreadable code or name while the reader is still ok, so only
        // that position is dropped.
        if (!r.ok || !codeRead || !nameRead) continue;
        auto position = std::make_shared<KLPosition>();
        position->setCode(code);
        position->setName(name);
        position->setQuantity(static_cast<int64_t>(quantity));
        position->setValue(static_cast<double>(value)); // as sent: not in thousandths here
        positions.append(QVariant::fromValue(position));
    }

    // Cash movements and trades: read for the layout only.
    const uint32_t movementCount = readCount(r);
    for (uint32_t i = 0; i < movementCount && r.ok; ++i)
        r.read(uint32_t(8 + 1 + 8));
    const uint32_t tradeCount = readCount(r);
    for (uint32_t i = 0; i < tradeCount && r.ok; ++i) {
        std::string code, name;
        // Each trade is 9 bytes, two length-prefixed texts and 8 bytes; the texts must be read to
        // find their length.
        r.read(uint32_t(8 + 1)).read_str8(code).read_str8(name).read(uint32_t(8));
    }

    return QVariantMap{{kTime, QVariant::fromValue<quint64>(time)},
                       {QStringLiteral("Cash"), QVariant::fromValue<qint64>(cash)},
                       {QStringLiteral("Positions"), positions}};
}
