/*
 * Tests how a price series merges pushed points and keeps its volume and turnover totals, price
 * high and low, volume high and a running average price, and how moving averages are computed over
 * candles. morning() builds a two-point base series and pushed() wraps new points in a series
 * flagged as a push. appendData either replaces the base's last point or appends. It then updates
 * the totals and extremes and gives each new point the turnover total divided by the volume total.
 * averagePrice does that division in single precision and truncates the result.
 */
#include "model/KLKLineItem.h"
#include "model/KLSymbolData.h"

#include <QTimeZone>
#include <QVariant>
#include <gtest/gtest.h>

namespace {

// Makes a shared point with only time, close, volume and turnover set.
KLSharingPlanItemRef point(uint32_t time, int32_t close, uint64_t volume, uint64_t turnover) {
    auto item = std::make_shared<KLSharingPlanItem>();
    item->setTime(time);
    item->setClose(close);
    item->setVolume(volume);
    item->setTurnover(turnover);
    return item;
}

// An intraday series of two points at 09:30 and 09:31 with its totals.
KLSymbolData morning() {
    KLSymbolData data;
    data.setPriceHigh(3300);
    data.setPriceLow(3200);
    data.setVolumeHigh(500);
    // The totals below are set by hand to match these two points: 500 + 100 and 1600000 + 330000.
    data.items() = {point(100, 3200, 500, 1600000), point(160, 3300, 100, 330000)};
    data.setVolumeTotal(600);
    data.setTurnoverTotal(1930000);
    return data;
}

// Sets only the push flag and the items.
KLSymbolData pushed(QList<KLSharingPlanItemRef> items) {
    KLSymbolData data;
    data.setPush(true);
    data.setItems(items);
    return data;
}

TEST(KLSymbolData, PushedPointReplacesTheLastWhenNotEarlier) {
    // One push at the same time as the last point and one later; both are expected to replace it.
    for (const uint32_t time : {160u, 220u}) {
        KLSymbolData series = morning();
        const KLSharingPlanItemRef update = point(time, 3400, 300, 1020000);
        series.appendData(pushed({update}));

        ASSERT_EQ(series.items().size(), 2) << time;
        EXPECT_EQ(series.items().last(), update); // the pushed object itself
        // 600 - 100 + 300: the replaced point's volume comes out before the new one goes in.
        // Turnover works the same way: 1930000 - 330000 + 1020000.
        EXPECT_EQ(series.volumeTotal(), 800u);
        EXPECT_EQ(series.turnoverTotal(), 2620000u);
        EXPECT_EQ(update->average(), 3275); // 2620000 / 800
        EXPECT_EQ(series.priceHigh(), 3400);
        EXPECT_EQ(series.priceLow(), 3200);
        // The new volume of 300 is below the old peak of 500.
        EXPECT_EQ(series.volumeHigh(), 500u);
    }
}

TEST(KLSymbolData, EarlierPushIsAppendedAndEveryPointGetsTheRunningAverage) {
    KLSymbolData series = morning();
    const auto a = point(150, 3100, 1000, 3100000);
    const auto b = point(200, 3150, 0, 0);
    series.appendData(pushed({a, b}));

    // Time 150 is earlier than the last point's 160, yet both pushed points are appended after it.
    ASSERT_EQ(series.items().size(), 4);
    EXPECT_EQ(series.items()[2], a);
    EXPECT_EQ(series.priceLow(), 3100);
    EXPECT_EQ(series.volumeHigh(), 1000u);
    // 600 + 1000 + 0 shares, and turnover 1930000 + 3100000 + 0.
    EXPECT_EQ(series.volumeTotal(), 1600u);
    EXPECT_EQ(series.turnoverTotal(), 5030000u);
    EXPECT_EQ(a->average(), 3143); // 5030000 / 1600 = 3143.75, truncated
    // b adds no volume or turnover, so it gets the same average as a.
    EXPECT_EQ(b->average(), 3143);
}

TEST(KLSymbolData, EmptyPushOrEmptySeries) {
    KLSymbolData series = morning();
    // An empty push leaves the points and the totals as they were.
    series.appendData(pushed({}));
    EXPECT_EQ(series.items().size(), 2);
    EXPECT_EQ(series.volumeTotal(), 600u);

    // Nothing traded yet: the average is the point's own price.
    KLSymbolData empty;
    empty.setPriceLow(3000);
    empty.setPriceHigh(3000);
    const auto first = point(100, 3050, 0, 0);
    empty.appendData(pushed({first}));
    ASSERT_EQ(empty.items().size(), 1);
    // With a volume total of zero, the average falls back to the point's close.
    EXPECT_EQ(first->average(), 3050);
    EXPECT_EQ(empty.priceHigh(), 3050);
    // The high rises to the new close; the low keeps the preset 3000 because 3050 is above it.
    EXPECT_EQ(empty.priceLow(), 3000);
}

TEST(KLSharingPlanItem, AveragePriceIsSinglePrecisionTruncated) {
    // 10 / 3 = 3.33, truncated to 3; zero volume returns the fallback argument, 99.
    EXPECT_EQ(KLSharingPlanItem::averagePrice(10, 3, 99), 3);
    EXPECT_EQ(KLSharingPlanItem::averagePrice(0, 0, 99), 99);
    // 2^24 + 1 has no single-precision form; it comes out as 2^24.
    EXPECT_EQ(KLSharingPlanItem::averagePrice(16777217, 1, 0), 16777216);
    // A quotient too large for int32 comes out as INT32_MAX.
    EXPECT_EQ(KLSharingPlanItem::averagePrice(UINT64_MAX, 1, 0), INT32_MAX);

    KLSharingPlanItem item;
    item.setTime(86400);
    // time counts seconds since the epoch in UTC, so 86400 is the start of the second day.
    EXPECT_EQ(item.date(), QDateTime(QDate(1970, 1, 2), QTime(0, 0), QTimeZone::utc()));
}

TEST(KLKLineItem, MovingAveragesOverTwentyFiveCandles) {
    // Candle k (1-based) trades 1 share for k * 1000, so a window's average is its mean k * 1000.
    QList<KLKLineItemRef> candles;
    for (int k = 1; k <= 25; ++k) {
        auto candle = std::make_shared<KLKLineItem>();
        candle->setTime(uint32_t(k));
        candle->setClose(k);
        candle->setVolume(1);
        candle->setTurnover(uint64_t(k) * 1000);
        candles.append(candle);
    }
    // Gives each candle ma5, ma10 and ma20 as turnover over volume across the last 5, 10 or 20
    // candles up to and including it.
    KLKLineItem::computeMovingAverages(candles);

    // Candle 6: ma5 covers candles 2 to 6 (20000 / 5 = 4000), while ma10 and ma20 have only 6
    // candles (21000 / 6 = 3500). Candle 20: ma10 covers 11 to 20 (155000 / 10 = 15500).
    const struct {
        int candle, ma5, ma10, ma20;
    } cases[] = {
        {1, 1000, 1000, 1000}, // fewer candles at the start
        {3, 2000, 2000, 2000},     {5, 3000, 3000, 3000},     {6, 4000, 3500, 3500},
        {20, 18000, 15500, 10500}, {25, 23000, 20500, 15500}, // ma20 of candles 6 to 25
    };
    for (const auto& c : cases) {
        const KLKLineItem& candle = *candles[c.candle - 1];
        EXPECT_EQ(candle.ma5(), c.ma5) << c.candle;
        EXPECT_EQ(candle.ma10(), c.ma10) << c.candle;
        EXPECT_EQ(candle.ma20(), c.ma20) << c.candle;
    }

    // The item-list form, as a series holds them; a window without volume falls back to the close.
    QList<KLSharingPlanItemRef> items;
    for (int k = 1; k <= 3; ++k) {
        auto candle = std::make_shared<KLKLineItem>();
        candle->setClose(k * 10);
        // Only candle 3 has volume. Candle 2's windows hold no volume, so its ma5 is its close,
        // 20; candle 3's ma20 covers all three, 7 / 2 = 3 after truncation.
        candle->setVolume(k == 3 ? 2 : 0);
        candle->setTurnover(k == 3 ? 7 : 0);
        items.append(candle);
    }
    KLKLineItem::computeMovingAverages(items);
    EXPECT_EQ(std::static_pointer_cast<KLKLineItem>(items[1])->ma5(), 20);
    EXPECT_EQ(std::static_pointer_cast<KLKLineItem>(items[2])->ma20(), 3); // 7 / 2
}

TEST(KLSymbolData, TravelsInUserInfo) {
    auto data = std::make_shared<KLSymbolData>();
    data->setCode(700);
    // The series is stored as a shared pointer inside a QVariant under kKLResponseData and must
    // come back as the same pointer.
    const QVariantMap info{{QStringLiteral("kKLResponseData"), QVariant::fromValue(data)}};
    EXPECT_EQ(info.value(QStringLiteral("kKLResponseData")).value<KLSymbolDataRef>(), data);
}

} // namespace
