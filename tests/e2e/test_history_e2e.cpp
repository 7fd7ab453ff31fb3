// Watchlist synchronisation, order and trade history and balance statements end to end: the
// library's requests against the simulated broker, with a second raw session of the same account
// where another device is needed.
#include "model/KLDateComponents.h"
#include "model/KLOrder.h"
#include "model/KLPosition.h"
#include "model/KLSymbol.h"
#include "model/KLTrade.h"
#include "sim_client.h"
#include "trade_e2e_fixture.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QTimeZone>

namespace {

// Keeps the list order, so the comparisons below check order as well as membership.
QStringList codesOf(const QList<KLSymbolRef>& symbols) {
    QStringList codes;
    for (const KLSymbolRef& s : symbols)
        codes << s->code();
    return codes;
}

// Base for both suites: forces an always-open market before starting the simulator, logs in, and
// waits for the stock list and the watchlist, so every test starts from a loaded session.
class LibraryAgainstSimE2E : public TradeE2E {
protected:
    void startAndLogin(SimConfig config) {
        config.alwaysOpen = true;
        // Set to 0 for every suite here; none of these tests reads prices.
        config.pushIntervalMs = 0;
        startSim(config);
        ASSERT_EQ(login(), 0);
        // The waits follow the order the download test relies on: stock list first, then
        // watchlist.
        ASSERT_TRUE(events.waitFor(kKLNotifyStockListFinishDownload));
        ASSERT_TRUE(events.waitFor(kKLNotifyFavStocksDownloaded));
    }

    // The recorder tracks only these names; every count and named() call below sees nothing else.
    KLNotificationRecorder events{{kKLNotifyStockListFinishDownload, kKLNotifyFavStocksDownloaded,
                                   kKLNotifyOrderHistoryResponsed, kKLNotifyTradeHistoryResponsed,
                                   kKLNotifyBalanceSummaryResponsed, kKLNotifyBalanceMonthResponsed,
                                   kKLNotifyBalanceDayResponsed}};
};

// ---------------------------------------------------------------------------------------------
// Watchlist

class WatchListSyncE2E : public LibraryAgainstSimE2E {
protected:
    void SetUp() override {
        SimConfig config;
        // No seeded history; the watchlist tests need none.
        config.historyDays = 0;
        startAndLogin(config);
    }

    static KLUserRef user() { return KLDataCenter::defaultCenter()->user(); }

    // The second session runs on the library's device: a login from another device would end the
    // first session.
    static constexpr const char* kLibraryDevice = "02:00:00:00:00:01";

    // The next watchlist push the raw session receives: action and codes.
    static std::optional<std::pair<uint8_t, QStringList>> nextPush(SimTestClient& c) {
        // Each read waits up to 10 s, and every packet that is not opened or carries a different
        // command is skipped; nullopt comes back once a read yields nothing.
        while (const std::optional<SimPacketIn> p = c.read(10000)) {
            if (!p->opened || p->head.command != 4303) continue;
            util_byteios r = p->reader();
            uint64_t unused = 0;
            uint8_t action = 0;
            uint32_t count = 0;
            // The leading u64 is read only to step past it.
            r.read_u64(unused).read_u8(action).read_u32(count);
            QStringList codes;
            // r.ok ends the loop as soon as the body runs short, so a count larger than the body
            // cannot read past its end.
            for (uint32_t i = 0; i < count && r.ok; ++i) {
                std::string code, name;
                r.read_str8(code).read_str8(name);
                codes << QString::fromStdString(code);
            }
            // A truncated body gives nullopt rather than a partial list.
            if (!r.ok) return std::nullopt;
            return std::make_pair(action, codes);
        }
        return std::nullopt;
    }
};

TEST_F(WatchListSyncE2E, DownloadFillsTheUsersWatchlistAfterTheStockList) {
    const QVariantMap info = events.named(kKLNotifyFavStocksDownloaded).back().userInfo;
    EXPECT_EQ(info.value(kKLResponseResultCode).toInt(), 0);
    // Polled because the watchlist may fill after the notification was recorded.
    ASSERT_TRUE(klWaitFor([] { return !user()->favStocks().isEmpty(); }));
    EXPECT_EQ(codesOf(user()->favStocks()).first(), QStringLiteral("00700"));
}

TEST_F(WatchListSyncE2E, EditsUploadedHereArriveAsPushesInTheOtherSession) {
    SimTestClient other(sim->port());
    ASSERT_EQ(other.login(kDemoLogin, kDemoPassword, kLibraryDevice).result, 0);
    ASSERT_TRUE(klWaitFor([] { return !user()->favStocks().isEmpty(); }));
    const QStringList before = codesOf(user()->favStocks());
    ASSERT_FALSE(before.contains(QStringLiteral("00002")));

    // Action 0 with one code; the other session must get a push with the same action and exactly
    // that code.
    service->watchListUploadWitchAction(0, {QStringLiteral("00002")});
    auto push = nextPush(other);
    ASSERT_TRUE(push);
    EXPECT_EQ(push->first, 0);
    EXPECT_EQ(push->second, QStringList{QStringLiteral("00002")});

    // The full list with the new code prepended, then reversed, so its order differs from both the
    // old list and a plain append: before [A, B] gives [00002, A, B] and then [B, A, 00002].
    QStringList reordered = before;
    reordered.prepend(QStringLiteral("00002"));
    std::reverse(reordered.begin(), reordered.end());
    service->watchListUploadWitchAction(2, reordered);
    push = nextPush(other);
    ASSERT_TRUE(push);
    EXPECT_EQ(push->first, 2);
    EXPECT_EQ(push->second, reordered);

    // Action 1 with two codes; the push is compared as a set, since this test fixes no order for
    // it.
    service->watchListUploadWitchAction(1, {QStringLiteral("00002"), before.first()});
    push = nextPush(other);
    ASSERT_TRUE(push);
    EXPECT_EQ(push->first, 1);
    EXPECT_EQ(QSet<QString>(push->second.begin(), push->second.end()),
              (QSet<QString>{QStringLiteral("00002"), before.first()}));
}

// The reverse direction: the raw session uploads, and the library's own watchlist must follow.
TEST_F(WatchListSyncE2E, APushFromAnotherSessionChangesTheWatchlistHere) {
    SimTestClient other(sim->port());
    ASSERT_EQ(other.login(kDemoLogin, kDemoPassword, kLibraryDevice).result, 0);
    ASSERT_TRUE(klWaitFor([] { return !user()->favStocks().isEmpty(); }));
    const QStringList before = codesOf(user()->favStocks());

    const auto upload = [&](uint8_t action, const QStringList& codes) {
        other.sendSec(4302, simBody([&](util_byteios& w) {
                          // The body is the user id, the action byte, a u32 count and each code as
                          // str8, with no name, unlike the pushes nextPush reads, which carry a
                          // name after every code.
                          w.write_u64(other.userId).write_u8(action).write_u32(uint32_t(codes.size()));
                          for (const QString& code : codes)
                              w.write_str8(code.toStdString());
                      }));
    };
    upload(0, {QStringLiteral("00002")});
    // The added code is expected at the end of the library's list.
    EXPECT_TRUE(klWaitFor([&] { return codesOf(user()->favStocks()) == before + QStringList{"00002"}; }));

    upload(1, {before.first()});
    EXPECT_TRUE(klWaitFor([&] { return !codesOf(user()->favStocks()).contains(before.first()); }));
    // The size equals the original because one code was added and one removed.
    EXPECT_EQ(codesOf(user()->favStocks()).size(), before.size());

    // Reversing the current list gives an order the library does not already hold, so the final
    // wait proves the push was applied.
    QStringList reversed = codesOf(user()->favStocks());
    std::reverse(reversed.begin(), reversed.end());
    upload(2, reversed);
    EXPECT_TRUE(klWaitFor([&] { return codesOf(user()->favStocks()) == reversed; }));
}

// ---------------------------------------------------------------------------------------------
// History and balance statements on the seeded past

class HistoryStatementsE2E : public LibraryAgainstSimE2E {
protected:
    // A small page size makes one month span several pages.
    static constexpr uint32_t kPageSize = 4;

    void SetUp() override {
        SimConfig config;
        // Seventy days of seeded history reach back past the start of last month, so that month is
        // complete.
        config.historyDays = 70;
        config.historyPageSize = kPageSize;
        startAndLogin(config);
    }

    // The whole month before this one, gathered page by page as the history panel does.
    struct Gathered {
        QVariantList records;
        QList<int> pageSizes;
        QList<QVariantMap> replies;
    };
    // Kind 0 asks for order history and any other kind for trade history. It starts at page 0 and
    // asks next for the page each reply names, stopping at 0xFFFFFFFF, when a reply fails to
    // arrive, or after 100 requests.
    Gathered gatherLastMonth(int kind) {
        const QDate first = QDate::currentDate().addMonths(-1);
        const KLDateComponents month{first.year(), first.month(), 1, 1};
        const QString name = kind == 0 ? kKLNotifyOrderHistoryResponsed : kKLNotifyTradeHistoryResponsed;
        Gathered out;
        uint32_t page = 0;
        for (int guard = 0; guard < 100; ++guard) {
            const int before = events.count(name);
            service->historyType(kind, month, page);
            if (!events.waitFor(name, before + 1)) break;
            const QVariantMap reply = events.named(name).back().userInfo;
            out.replies << reply;
            const QVariantList records = reply.value(QStringLiteral("Records")).toList();
            out.records += records;
            out.pageSizes << int(records.size());
            page = reply.value(QStringLiteral("Page")).toUInt();
            if (page == 0xFFFFFFFF) break;
        }
        return out;
    }
};

TEST_F(HistoryStatementsE2E, AMonthOfOrdersArrivesWholeOverSeveralPages) {
    const Gathered got = gatherLastMonth(0);
    // At least three pages, every page but the last holding exactly kPageSize records; the last
    // may hold fewer.
    ASSERT_GE(got.pageSizes.size(), 3);
    EXPECT_EQ(got.replies.back().value(QStringLiteral("Page")).toUInt(), 0xFFFFFFFFu);
    for (int i = 0; i + 1 < got.pageSizes.size(); ++i)
        EXPECT_EQ(got.pageSizes[i], int(kPageSize));

    const QDate month = QDate::currentDate().addMonths(-1);
    QSet<uint64_t> ids;
    QSet<int> days;
    for (const QVariant& v : got.records) {
        const KLOrderRef order = v.value<KLOrderRef>();
        ASSERT_TRUE(order);
        ids.insert(order->orderID());
        // Dates are judged in Hong Kong time, so a record near midnight counts in its Hong Kong
        // month rather than the machine's local one.
        const QDate date = order->date().toTimeZone(QTimeZone("Asia/Hong_Kong")).date();
        EXPECT_EQ(date.year(), month.year());
        EXPECT_EQ(date.month(), month.month());
        days.insert(date.day());
    }
    // Ids gathered across all pages must be distinct, so any overlap between pages fails here.
    EXPECT_EQ(ids.size(), got.records.size()) << "a record arrived twice";

    // "Days" lists exactly the days that hold records, after the leading 0.
    QVariantList listed = got.replies.front().value(QStringLiteral("Days")).toList();
    ASSERT_FALSE(listed.isEmpty());
    // The first reply's Days list must begin with 0, which is removed before comparing the
    // remaining days as a set with the days seen in the records.
    EXPECT_EQ(listed.takeFirst().toInt(), 0);
    QSet<int> listedDays;
    for (const QVariant& d : listed)
        listedDays.insert(d.toInt());
    EXPECT_EQ(listedDays, days);
    // Only the first reply's Years is checked, for last month's year.
    EXPECT_TRUE(got.replies.front()
                    .value(QStringLiteral("Years"))
                    .toList()
                    .contains(QVariant::fromValue(quint16(month.year()))));
}

// The Total in every reply, not just the last, must equal the sum of price times quantity over all
// pages of the query.
TEST_F(HistoryStatementsE2E, TradeHistoryTotalIsTheTurnoverOfTheWholeQuery) {
    const Gathered got = gatherLastMonth(1);
    ASSERT_FALSE(got.records.isEmpty());
    quint64 turnover = 0;
    for (const QVariant& v : got.records) {
        const KLTradeRef trade = v.value<KLTradeRef>();
        ASSERT_TRUE(trade);
        // Widened to 64 bits before multiplying, so a large price times quantity cannot overflow.
        turnover += quint64(trade->price()) * trade->quantity();
    }
    for (const QVariantMap& reply : got.replies)
        EXPECT_EQ(reply.value(QStringLiteral("Total")).toULongLong(), turnover);
}

TEST_F(HistoryStatementsE2E, BalanceStatementsCoverTheSeededPast) {
    const quint64 now = quint64(QDateTime::currentSecsSinceEpoch());
    // A range from 0 to now covers all seeded history.
    service->balanceSummaryFrom(0, now);
    ASSERT_TRUE(events.waitFor(kKLNotifyBalanceSummaryResponsed));
    const QVariantMap summary = events.named(kKLNotifyBalanceSummaryResponsed).back().userInfo;
    const QVariantList points = summary.value(QStringLiteral("Records")).toList();
    ASSERT_GE(points.size(), 40); // about fifty weekdays and today
    qint64 largest = 0;
    quint64 previous = 0;
    // Times must strictly increase; the first point only has to be above 0. Max must equal the
    // largest Value, taken from a floor of 0.
    for (const QVariant& v : points) {
        const QVariantMap p = v.toMap();
        EXPECT_GT(p.value(QStringLiteral("Time")).toULongLong(), previous);
        previous = p.value(QStringLiteral("Time")).toULongLong();
        largest = std::max(largest, p.value(QStringLiteral("Value")).toLongLong());
    }
    EXPECT_EQ(summary.value(QStringLiteral("Max")).toLongLong(), largest);

    // Noon on the date a month back always falls inside last month, even when addMonths clamps the
    // day, e.g. 31 March becomes 28 or 29 February.
    const QDateTime inLastMonth = QDateTime(QDate::currentDate().addMonths(-1), QTime(12, 0));
    service->balanceMonth(quint64(inLastMonth.toSecsSinceEpoch()));
    ASSERT_TRUE(events.waitFor(kKLNotifyBalanceMonthResponsed));
    const QVariantMap month = events.named(kKLNotifyBalanceMonthResponsed).back().userInfo;
    const QVariantList days = month.value(QStringLiteral("Records")).toList();
    ASSERT_GE(days.size(), 15);
    qint64 monthMax = 0;
    quint64 tradingDay = 0;
    for (const QVariant& v : days) {
        const QVariantMap d = v.toMap();
        // The month's Max is compared with the largest Position plus Cash of any day.
        monthMax = std::max(monthMax, d.value(QStringLiteral("Position")).toLongLong() +
                                          d.value(QStringLiteral("Cash")).toLongLong());
        // Keeps the last day with a non-zero Modify; its Time is then used to ask for that day's
        // statement.
        if (d.value(QStringLiteral("Modify")).toUInt() != 0)
            tradingDay = d.value(QStringLiteral("Time")).toULongLong();
    }
    EXPECT_EQ(month.value(QStringLiteral("Max")).toLongLong(), monthMax);
    ASSERT_NE(tradingDay, 0u) << "no day of last month changed the books";

    // The day statement must echo the requested Time and list positions, each with a code and a
    // positive quantity and value.
    service->balanceDay(tradingDay);
    ASSERT_TRUE(events.waitFor(kKLNotifyBalanceDayResponsed));
    const QVariantMap day = events.named(kKLNotifyBalanceDayResponsed).back().userInfo;
    EXPECT_EQ(day.value(QStringLiteral("Time")).toULongLong(), tradingDay);
    const QVariantList positions = day.value(QStringLiteral("Positions")).toList();
    ASSERT_FALSE(positions.isEmpty());
    for (const QVariant& v : positions) {
        const KLPositionRef p = v.value<KLPositionRef>();
        ASSERT_TRUE(p);
        EXPECT_FALSE(p->code().isEmpty());
        EXPECT_GT(p->quantity(), 0);
        EXPECT_GT(p->value(), 0);
    }
}

} // namespace
