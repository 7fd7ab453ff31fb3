// Order and trade history and balance statements: the periods asked for, the requests, and the
// replies as the user info the screens receive.
#include "model/KLOrder.h"
#include "model/KLPosition.h"
#include "model/KLTrade.h"
#include "model/KLUser.h"
#include "protocol/kv_packer.h"
#include "service/KLDataCenter.h"
#include "service/KLNotifications.h"
#include "support/captured_requests.h"
#include "support/kl_test_util.h"
#include "support/kl_wire_builder.h"
#include "trade/KLHistoryQuery.h"
#include "trade/KLTradeSocket.h"

#include <QDateTime>

#include <cstring>
#include <functional>

namespace {

// Builds times in local time, so the decoders' local-day results match whatever time zone the
// tests run in.
uint64_t localSeconds(int year, int month, int day, int hour) {
    return uint64_t(QDateTime(QDate(year, month, day), QTime(hour, 0), Qt::LocalTime).toSecsSinceEpoch());
}

int localDay(uint64_t seconds) {
    return QDateTime::fromSecsSinceEpoch(qint64(seconds), Qt::LocalTime).date().day();
}

// A successful reply header: result byte 0 followed by eight bytes. Refused replies below use a
// non-zero result byte.
KLWireBuilder ok() {
    KLWireBuilder b;
    b.u8(0).u64(0);
    return b;
}

// One order record in wire order. Only the ID varies, so decoded records can be told apart by it.
KLWireBuilder& orderRecord(KLWireBuilder& b, uint64_t orderID) {
    b.u64(orderID).u8(1).u8(0).str("00700").str("name").u32(380200).u64(300).u64(100);
    return b.u8(1).u8(2).u64(1706760000).u64(0).u16(0);
}

// One trade record in wire order. Only the trade ID varies.
KLWireBuilder& tradeRecord(KLWireBuilder& b, uint64_t tradeID) {
    b.u64(9).u64(0).u64(0).u64(tradeID).u8(0).str("00700").str("name").u32(380200).u64(300);
    return b.u64(1706760000).u32(1234).str("broker");
}

template <class T>
QVariant wide(T v) {
    return QVariant::fromValue<T>(v);
}

// QVariant's == compares numbers across widths; the screens rely on the width as well.
::testing::AssertionResult same(const QVariant& actual, const QVariant& expected) {
    // Compares metatypes first and then values, and walks lists item by item. So {quint16 2023}
    // does not match {int 2023}, and a failure names the index.
    const auto describe = [](const QVariant& v) {
        return std::string(v.metaType().name() ? v.metaType().name() : "invalid") + " " +
               v.toString().toStdString();
    };
    if (actual.metaType() != expected.metaType())
        return ::testing::AssertionFailure() << describe(actual) << " vs " << describe(expected);
    if (actual.userType() == QMetaType::QVariantList) {
        const QVariantList a = actual.toList(), e = expected.toList();
        if (a.size() != e.size())
            return ::testing::AssertionFailure() << a.size() << " items vs " << e.size();
        for (qsizetype i = 0; i < a.size(); ++i)
            if (auto r = same(a[i], e[i]); !r) return r << " at " << i;
        return ::testing::AssertionSuccess();
    }
    if (actual != expected)
        return ::testing::AssertionFailure() << describe(actual) << " vs " << describe(expected);
    return ::testing::AssertionSuccess();
}

// The IDs of the decoded orders in "Records", in reply order.
QList<uint64_t> orderIDs(const QVariantMap& info) {
    QList<uint64_t> ids;
    for (const QVariant& v : info.value("Records").toList())
        ids.append(v.value<KLOrderRef>()->orderID());
    return ids;
}

} // namespace

// nullopt gives all zeros. A fourth field of 0 gives one instant with start equal to end. 1 and 2
// both span the month, 29 days for February 2024 and 28 for February 2023, but only 1 sets the
// month flag.
TEST(HistoryPeriod, ComponentsGiveStartEndAndMonthFlag) {
    const uint64_t feb2024 = localSeconds(2024, 2, 1, 1);
    struct Case {
        std::optional<KLDateComponents> components;
        KLHistoryPeriod expected;
    };
    const Case cases[] = {
        {std::nullopt, {0, 0, 0}},
        {KLDateComponents{2024, 3, 15, 0}, {localSeconds(2024, 3, 15, 0), localSeconds(2024, 3, 15, 0), 0}},
        {KLDateComponents{2024, 2, 1, 1}, {feb2024, feb2024 + 29 * 86400, 1}},
        {KLDateComponents{2024, 2, 1, 2},
         {localSeconds(2024, 2, 1, 2), localSeconds(2024, 2, 1, 2) + 29 * 86400, 0}},
        {KLDateComponents{2023, 2, 1, 1},
         {localSeconds(2023, 2, 1, 1), localSeconds(2023, 2, 1, 1) + 28 * 86400, 1}},
    };
    for (const Case& c : cases) {
        const KLHistoryPeriod p = historyPeriod(c.components);
        const std::string label =
            c.components ? std::to_string(c.components->month) + "/" + std::to_string(c.components->hour)
                         : "none";
        EXPECT_EQ(p.start, c.expected.start) << label;
        EXPECT_EQ(p.end, c.expected.end) << label;
        EXPECT_EQ(p.monthFlag, c.expected.monthFlag) << label;
    }
}

TEST(HistoryReplies, OrderHistoryCarriesYearsLocalDaysAndRecords) {
    // Hours near midnight: the local day differs from the UTC day both east and west of UTC.
    const uint64_t t1 = localSeconds(2024, 2, 3, 1), t2 = localSeconds(2024, 2, 17, 23), t3 = t1 + 20 * 86400;
    KLWireBuilder body = ok();
    // Layout after the header: page u32, year count u8 with u16 years, day count u32 with a u64
    // time and a u32 per day, then the record count and the records.
    body.u32(0xFFFFFFFF).u8(2).u16(2023).u16(2024);
    body.u32(3).u64(t1).u32(0).u64(t2).u32(0).u64(t3).u32(0);
    body.u32(2);
    orderRecord(body, 11);
    orderRecord(body, 12);

    util_byteios r = body.reader();
    const auto info = decodeOrderHistory(r, {});
    ASSERT_TRUE(info);
    EXPECT_TRUE(same(info->value("Page"), wide<quint32>(0xFFFFFFFF)));
    EXPECT_TRUE(same(info->value("Years"), QVariantList{wide<quint16>(2023), wide<quint16>(2024)}));
    // When there are day entries, "Days" starts with an extra 0, followed by each time's local day
    // of the month.
    EXPECT_TRUE(same(info->value("Days"), QVariantList{0, localDay(t1), localDay(t2), localDay(t3)}));
    EXPECT_EQ(orderIDs(*info), (QList<uint64_t>{11, 12}));
}

TEST(HistoryReplies, NoDayEntriesGiveNoDays) {
    KLWireBuilder body = ok();
    // Zero day entries give an empty "Days" with no leading 0, yet the record is still read.
    body.u32(1).u8(0).u32(0).u32(1);
    orderRecord(body, 7);
    util_byteios r = body.reader();
    const auto info = decodeOrderHistory(r, {});
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->value("Days").toList().isEmpty());
    EXPECT_EQ(orderIDs(*info), (QList<uint64_t>{7}));
}

TEST(HistoryReplies, AReplyCutShortKeepsWhatWasRead) {
    const uint64_t t1 = localSeconds(2024, 5, 9, 12);
    KLWireBuilder head = ok();
    head.u32(4).u8(1).u16(2024).u32(2).u64(t1).u32(0);
    // 5 bytes into the second day's u64 time.
    const size_t midDay = head.size() + 5;
    head.u64(t1 + 86400).u32(0).u32(2);
    orderRecord(head, 21);
    // 10 bytes into the second record, inside its u64 ID.
    const size_t midRecord = head.size() + 10;
    orderRecord(head, 22);

    util_byteios cutInDays = head.reader(long(midDay));
    auto info = decodeOrderHistory(cutInDays, {});
    ASSERT_TRUE(info);
    EXPECT_TRUE(same(info->value("Page"), wide<quint32>(4)));
    EXPECT_TRUE(same(info->value("Years"), QVariantList{wide<quint16>(2024)}));
    // The first day is kept, behind the leading 0. The cut day and all records are dropped, yet
    // the reply still decodes.
    EXPECT_TRUE(same(info->value("Days"), QVariantList{0, localDay(t1)}));
    EXPECT_TRUE(info->value("Records").toList().isEmpty());

    util_byteios cutInRecords = head.reader(long(midRecord));
    info = decodeOrderHistory(cutInRecords, {});
    ASSERT_TRUE(info);
    // 3 = the leading 0 plus both days. Only the complete first record survives.
    EXPECT_EQ(info->value("Days").toList().size(), 3);
    EXPECT_EQ(orderIDs(*info), (QList<uint64_t>{21}));

    // A bare header still gives a result, with page 0 and no days.
    const KLWireBuilder header = ok();
    util_byteios headerOnly = header.reader();
    info = decodeOrderHistory(headerOnly, {});
    ASSERT_TRUE(info);
    EXPECT_TRUE(same(info->value("Page"), wide<quint32>(0)));
    EXPECT_TRUE(info->value("Days").toList().isEmpty());
}

TEST(HistoryReplies, FailedResultOrShortHeaderGivesNothing) {
    KLWireBuilder refused;
    // Result byte 1 means refused, so order history and balance summary both return nothing.
    refused.u8(1).u64(0).u32(0).u8(0).u32(0).u32(0);
    util_byteios r1 = refused.reader();
    EXPECT_FALSE(decodeOrderHistory(r1, {}));
    util_byteios r2 = refused.reader();
    EXPECT_FALSE(decodeBalanceSummary(r2));
    const KLWireBuilder header = ok();
    // 5 bytes stops inside the 9-byte header, so no result.
    util_byteios shortHeader = header.reader(5);
    EXPECT_FALSE(decodeTradeHistory(shortHeader));
}

TEST(HistoryReplies, TradeHistoryCarriesItsTotalAndTrades) {
    KLWireBuilder body = ok();
    // The total 0x100000002 needs more than 32 bits and must come back as quint64. No years are
    // sent and one day, 31 January, is given.
    body.u32(2).u64(0x100000002ull).u8(0).u32(1).u64(localSeconds(2024, 1, 31, 9)).u32(0).u32(2);
    tradeRecord(body, 501);
    tradeRecord(body, 502);
    util_byteios r = body.reader();
    const auto info = decodeTradeHistory(r);
    ASSERT_TRUE(info);
    EXPECT_TRUE(same(info->value("Page"), wide<quint32>(2)));
    EXPECT_TRUE(same(info->value("Total"), wide<quint64>(0x100000002ull)));
    EXPECT_TRUE(same(info->value("Days"), QVariantList{0, 31}));
    QList<uint64_t> ids;
    for (const QVariant& v : info->value("Records").toList())
        ids.append(v.value<KLTradeRef>()->tradeID());
    EXPECT_EQ(ids, (QList<uint64_t>{501, 502}));
}

TEST(BalanceReplies, SummaryMaxIsTheLargestValueAndNeverNegative) {
    struct Case {
        std::vector<int64_t> values;
        qint64 max;
    };
    // Max is the largest value, floored at 0: {-5, 3, 2} gives 3, while {-5} and no values both
    // give 0.
    const Case cases[] = {{{-5, 3, 2}, 3}, {{-5}, 0}, {{}, 0}};
    for (const Case& c : cases) {
        KLWireBuilder body = ok();
        body.u8(1).u16(2024).u32(uint32_t(c.values.size()));
        for (size_t i = 0; i < c.values.size(); ++i)
            body.u64(1700000000 + i).i64(c.values[i]);
        util_byteios r = body.reader();
        const auto info = decodeBalanceSummary(r);
        ASSERT_TRUE(info);
        EXPECT_TRUE(same(info->value("Max"), wide<qint64>(c.max))) << c.values.size();
        const QVariantList records = info->value("Records").toList();
        ASSERT_EQ(records.size(), qsizetype(c.values.size()));
        for (size_t i = 0; i < c.values.size(); ++i) {
            const QVariantMap record = records[qsizetype(i)].toMap();
            EXPECT_TRUE(same(record.value("Time"), wide<quint64>(1700000000 + i)));
            EXPECT_TRUE(same(record.value("Value"), wide<qint64>(c.values[i])));
        }
        EXPECT_TRUE(same(info->value("Years"), QVariantList{wide<quint16>(2024)}));
    }
}

TEST(BalanceReplies, MonthMaxIsTheLargestPositionPlusCash) {
    struct Row {
        int64_t position, cash;
    };
    struct Case {
        std::vector<Row> rows;
        qint64 max;
    };
    // Position plus cash: rows 50 and 40 give 50. Rows -50 and -2 are floored to 0.
    const Case cases[] = {{{{70, -20}, {10, 30}}, 50}, {{{-70, 20}, {-1, -1}}, 0}};
    for (const Case& c : cases) {
        KLWireBuilder body = ok();
        body.u8(uint8_t(c.rows.size()));
        for (const Row& row : c.rows)
            body.u64(1706745600).i64(row.position).i64(row.cash).u8(1);
        util_byteios r = body.reader();
        const auto info = decodeBalanceMonth(r);
        ASSERT_TRUE(info);
        EXPECT_TRUE(same(info->value("Max"), wide<qint64>(c.max)));
        const QVariantMap first = info->value("Records").toList().value(0).toMap();
        EXPECT_TRUE(same(first.value("Time"), wide<quint64>(1706745600)));
        EXPECT_TRUE(same(first.value("Position"), wide<qint64>(c.rows[0].position)));
        EXPECT_TRUE(same(first.value("Cash"), wide<qint64>(c.rows[0].cash)));
        EXPECT_TRUE(same(first.value("Modify"), wide<quint8>(1)));
    }
}

TEST(BalanceReplies, DayKeepsReadablePositionsWithTheirValueAsSent) {
    KLWireBuilder body = ok();
    body.u64(1706745600).i64(-250000);
    body.u32(3);
    // Each string is a one-byte length followed by its bytes. The four-character name takes 12
    // bytes in UTF-8.
    body.str("00700").str("腾讯控股").u64(300).i64(-1234567);
    body.str("00005").str("\xc3").u64(1).i64(1); // a name that is not UTF-8
    body.str("00388").str("HKEX").u64(400).i64(98765);
    body.u32(2).u64(0).u8(1).i64(5000).u64(0).u8(2).i64(-7000);
    body.u32(1).u64(0).u8(1).str("00700").str("腾讯控股").u64(100);

    const auto positionsOf = [](const QVariantMap& info) {
        QList<KLPositionRef> out;
        for (const QVariant& v : info.value("Positions").toList())
            out.append(v.value<KLPositionRef>());
        return out;
    };
    util_byteios r = body.reader();
    const auto info = decodeBalanceDay(r);
    ASSERT_TRUE(info);
    // The dropped entry is still consumed: the reader ends exactly at the end of the body, with no
    // error.
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_TRUE(same(info->value("Time"), wide<quint64>(1706745600)));
    EXPECT_TRUE(same(info->value("Cash"), wide<qint64>(-250000)));
    const QList<KLPositionRef> positions = positionsOf(*info);
    // The entry whose name is not UTF-8 is left out. The other two keep their quantities, and
    // their values come back as doubles equal to what was sent.
    ASSERT_EQ(positions.size(), 2);
    EXPECT_EQ(positions[0]->code(), "00700");
    EXPECT_EQ(positions[0]->name(), "腾讯控股");
    EXPECT_EQ(positions[0]->quantity(), 300);
    EXPECT_EQ(positions[0]->value(), -1234567.0);
    EXPECT_EQ(positions[1]->code(), "00388");
    EXPECT_EQ(positions[1]->value(), 98765.0);

    // Running out inside the second entry leaves it out and keeps the statement's own fields.
    const size_t first = ok().size() + 16 + 4 + (1 + 5) + (1 + 12) + 16, second = (1 + 5) + (1 + 1) + 16;
    util_byteios cut = body.reader(long(first + second + (1 + 5) + (1 + 4) + 4)); // inside the quantity
    const auto partial = decodeBalanceDay(cut);
    ASSERT_TRUE(partial);
    EXPECT_TRUE(same(partial->value("Cash"), wide<qint64>(-250000)));
    ASSERT_EQ(positionsOf(*partial).size(), 1);
    EXPECT_EQ(positionsOf(*partial)[0]->code(), "00700");
}

namespace {

class HistoryConnection : public ::testing::Test {
protected:
    void SetUp() override {
        // The user must be set on the center before the fixture is built, so that requests carry
        // its ID 777.
        user = std::make_shared<KLUser>();
        user->setUserID(777);
        KLDataCenter::defaultCenter()->setUser(user);
        f = std::make_unique<KLConnectionFixture<KLTradeSocket>>();
    }

    // Feeds a body to the socket as a reply with the given command.
    void reply(uint16_t command, const KLWireBuilder& body) { f->receive(command, body.bytes); }

    KLUserRef user;
    std::unique_ptr<KLConnectionFixture<KLTradeSocket>> f;
};

} // namespace

TEST_F(HistoryConnection, RequestsCarryTheirFieldsAfterCounterAndUser) {
    const uint64_t feb = localSeconds(2024, 2, 1, 1);
    struct Case {
        std::function<void(KLTradeSocket&)> send;
        uint16_t command;
        KLWireBuilder fields;
    };
    std::vector<Case> cases;
    cases.push_back({[](KLTradeSocket& c) {
                         c.historyType(0, KLDateComponents{2024, 2, 1, 1}, 7);
                     },
                     4021,
                     {}});
    // The same month span and flag that historyPeriod gives for February 2024, followed by page 7.
    cases.back().fields.u64(feb).u64(feb + 29 * 86400).u8(1).u32(7);
    cases.push_back({[](KLTradeSocket& c) { c.historyType(3, std::nullopt, 0xFFFFFFFF); }, 4022, {}});
    cases.back().fields.u64(0).u64(0).u8(0).u32(0xFFFFFFFF);
    cases.push_back({[](KLTradeSocket& c) { c.balanceSummaryFrom(0, 1800000000); }, 4041, {}});
    cases.back().fields.u64(0).u64(1800000000);
    cases.push_back({[](KLTradeSocket& c) { c.balanceMonth(1706745600); }, 4042, {}});
    cases.back().fields.u64(1706745600);
    cases.push_back({[](KLTradeSocket& c) { c.balanceDay(1706832000); }, 4043, {}});
    cases.back().fields.u64(1706832000);

    for (const Case& c : cases) {
        f->run(c.send);
        const auto sent = f->connection->take();
        ASSERT_EQ(sent.size(), 1u) << c.command;
        EXPECT_EQ(sent[0].head.command, c.command);
        util_byteios r = sent[0].reader();
        uint32_t sec = 0;
        // The first u32 of each request must equal the socket's secData(). The socket is read
        // through run(), the same way the request was sent.
        r.read_u32(sec);
        f->run([&](KLTradeSocket& s) { EXPECT_EQ(sec, s.secData()) << c.command; });
        KLWireBuilder expected;
        // The expected remainder: user ID 777, then the case's own fields.
        expected.u64(777).append(c.fields);
        EXPECT_EQ(std::vector<uint8_t>(r.read_ptr(), r.read_ptr() + r.remaining()), expected.bytes)
            << c.command;
    }
}

TEST_F(HistoryConnection, EachReplyPostsItsNotificationUnlessRefused) {
    const std::pair<uint16_t, QString> routes[] = {
        {4021, kKLNotifyOrderHistoryResponsed},   {4022, kKLNotifyTradeHistoryResponsed},
        {4041, kKLNotifyBalanceSummaryResponsed}, {4042, kKLNotifyBalanceMonthResponsed},
        {4043, kKLNotifyBalanceDayResponsed},
    };
    QStringList names;
    for (const auto& [command, name] : routes)
        names.append(name);
    KLNotificationRecorder rec(names);

    KLWireBuilder refused;
    // Result byte 2: every one of the five refused replies must post nothing.
    refused.u8(2).u64(0);
    for (const auto& [command, name] : routes)
        reply(command, refused);
    for (const auto& [command, name] : routes)
        reply(command, ok()); // empty bodies: every collection empty, still posted
    // Waits for the five posts, then drains the main loop for another 50 ms, so a stray sixth post
    // would be caught by the size check below.
    ASSERT_TRUE(klWaitFor([&] { return rec.all().size() >= std::size(routes); }));
    klDrainMain(50);

    const auto seen = rec.all();
    ASSERT_EQ(seen.size(), std::size(routes));
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i].name, routes[i].second);
    // Even an empty trade history reply carries "Total" as a quint64 0, and an empty balance day
    // reply carries an empty "Positions" list.
    EXPECT_TRUE(same(seen[1].userInfo.value("Total"), wide<quint64>(0)));
    EXPECT_TRUE(seen[4].userInfo.value("Positions").toList().isEmpty());
}
