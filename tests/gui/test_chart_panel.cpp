// The chart panel: the series' ranges and pointer lookup, the drawing's colours and crosshair, and
// the panel against the simulated quotation service (candles of each type, intraday pushes, replies
// that no longer apply, the saved layout, the "图表" entries of other panels' rows).
#include "gui/gui_fixture.h"
#include "model/KLOrder.h"
#include "model/KLUser.h"
#include "screens/chart/KVChartSeries.h"
#include "screens/chart/KVChartView.h"
#include "screens/chart/KVChartWindowController.h"
#include "screens/profile/KVPositionsTableModel.h"
#include "screens/profile/KVProfileWindowController.h"
#include "screens/trades/KVOrdersTableModel.h"
#include "screens/trades/KVTradesWindowController.h"
#include "screens/watchlist/KVFavoriteStocksModel.h"
#include "screens/watchlist/KVFavoriteStocksWindowController.h"
#include "service/KLNotificationCenter.h"
#include "service/KLNotifications.h"
#include "shell/KVMainWindowController.h"
#include "support/KLUserDefaults.h"
#include "support/kl_test_util.h"
#include "widgets/KVFormatters.h"
#include "widgets/KVTheme.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <functional>

namespace {

// One candle's open, close, high, low and volume. The three moving averages default to 0, so cases
// that don't test them can leave them out.
struct Candle {
    int32_t open, close, high, low;
    uint64_t volume;
    int32_t ma5 = 0, ma10 = 0, ma20 = 0;
};

// Builds data of the given type and code with one KLKLineItem per Candle. The time is bumped by a
// day (86400 s) before each item, so two candles get 1700086400 and 1700172800. Turnover is volume
// times close.
KLSymbolDataRef candles(int type, const QList<Candle>& list, int32_t code = 700) {
    auto data = std::make_shared<KLSymbolData>();
    data->setCode(code);
    data->setType(type);
    uint32_t time = 1700000000;
    for (const Candle& c : list) {
        auto item = std::make_shared<KLKLineItem>();
        item->setTime(time += 86400);
        item->setOpen(c.open);
        item->setClose(c.close);
        item->setHigh(c.high);
        item->setLow(c.low);
        item->setVolume(c.volume);
        item->setTurnover(c.volume * uint64_t(c.close));
        item->setMa5(c.ma5);
        item->setMa10(c.ma10);
        item->setMa20(c.ma20);
        data->items().append(item);
    }
    return data;
}

// One intraday minute; turnover is volume times close, as in the candles.
KLSharingPlanItemRef point(uint32_t time, int32_t close, uint64_t volume) {
    auto item = std::make_shared<KLSharingPlanItem>();
    item->setTime(time);
    item->setClose(close);
    item->setVolume(volume);
    item->setTurnover(volume * uint64_t(close));
    return item;
}

// A line as the intraday reply gives it: running totals and averages.
KLSymbolDataRef line(int32_t previousClose, const QList<KLSharingPlanItemRef>& points) {
    auto data = std::make_shared<KLSymbolData>();
    data->setCode(700);
    data->setPreviousClosePrice(previousClose);
    data->setPriceHigh(previousClose);
    data->setPriceLow(previousClose);
    // The points are merged with appendData into an otherwise empty reply rather than set
    // directly, so the data carries running totals and averages. High and low start at the
    // previous close.
    KLSymbolData pushed;
    pushed.setItems(points);
    data->appendData(pushed);
    return data;
}

// Data for code 700 marked as a push, the form appendPush is given in the tests below.
KLSymbolData push(const QList<KLSharingPlanItemRef>& points) {
    KLSymbolData data;
    data.setCode(700);
    data.setPush(true);
    data.setItems(points);
    return data;
}

// Sums the items' volumes so a test can check volumeTotal against exactly the items the data
// holds.
uint64_t volumeOfItems(const KLSymbolData& data) {
    uint64_t sum = 0;
    for (const KLSharingPlanItemRef& item : data.items())
        sum += item->volume();
    return sum;
}

// Settings are kept per user: one for the tests without a login.
void useSettingsUser() {
    // Only the identifier is set; the settings are kept under it.
    auto user = std::make_shared<KLUser>();
    user->setIdentifier(QStringLiteral("80000001"));
    KLDataCenter::defaultCenter()->setUser(user);
}

// Writes setting 2002 and posts the change notification, which the views depend on to redraw in
// the other colours.
void setRedIncrease(bool redIncrease) {
    KLUserDefaults::standardUserDefaults().setBool(redIncrease, 2002);
    KLNotificationCenter::defaultCenter().post(kKLNotifyRedIncreaseChange);
}

// The colour drawn in the middle of a candle's body.
QRgb bodyColour(KVChartView& view, int index) {
    // Samples the grabbed image at the candle's x and midway between the y of its open and close,
    // a point inside the body.
    const KLKLineItem* c = view.series()->candleAt(index);
    const QImage image = view.grab().toImage();
    const double y = (view.yOf(c->open()) + view.yOf(c->close())) / 2;
    return image.pixel(QPointF(view.xOf(index), y).toPoint());
}

} // namespace

// Each case fills a fresh series and checks the price and volume range. priceAt(0.0) must give the
// high and priceAt(1.0) the low, so fraction 0 is the top of the price axis.
TEST(ChartSeries, RangesCoverTheDataAndNeverCollapse) {
    const struct {
        const char* name;
        std::function<void(KVChartSeries&)> fill;
        int32_t low, high;
        uint64_t volumeHigh;
    } cases[] = {
        {"candles: lows, highs and a moving average above them",
         [](KVChartSeries& s) {
             // The lows are 90 and 95 and the highs 120 and 115, but the second candle's ma20 of
             // 130 lifts the high to 130. The volume high is the larger volume, 800.
             s.setData(KVChartSeries::kDays,
                       candles(2, {{100, 110, 120, 90, 500}, {110, 105, 115, 95, 800, 0, 0, 130}}));
         },
         90, 130, 800},
        {"intraday: the same room above and below yesterday's close",
         [](KVChartSeries& s) {
             // With yesterday's close at 100 and closes of 104 and 98, the farther is 4 away, so
             // the range is 96 to 104, the same room on each side.
             s.setData(KVChartSeries::kIntraday, line(100, {point(60, 104, 10), point(120, 98, 30)}));
         },
         96, 104, 30},
        {"intraday at yesterday's close all day",
         [](KVChartSeries& s) { s.setData(KVChartSeries::kIntraday, line(5000, {point(60, 5000, 10)})); },
         4950, 5050, 10},
        {"intraday without a previous close",
         [](KVChartSeries& s) {
             // Without a previous close, the range is just the closes, 50 to 70. A close flat at
             // 5000 gets 50 on each side instead of a zero-height range, and an empty series gets
             // -1 to 1.
             s.setData(KVChartSeries::kIntraday, line(0, {point(60, 50, 1), point(120, 70, 1)}));
         },
         50, 70, 1},
        {"nothing yet", [](KVChartSeries& s) { s.clear(); }, -1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KVChartSeries series;
        c.fill(series);
        EXPECT_EQ(series.priceLow(), c.low);
        EXPECT_EQ(series.priceHigh(), c.high);
        EXPECT_EQ(series.volumeHigh(), c.volumeHigh);
        EXPECT_DOUBLE_EQ(series.priceAt(0.0), c.high);
        EXPECT_DOUBLE_EQ(series.priceAt(1.0), c.low);
    }
}

TEST(ChartSeries, ThePointerFindsTheItemOfItsSlot) {
    KVChartSeries series;
    // An empty series has no item for any fraction and answers -1.
    EXPECT_EQ(series.indexAt(0.5), -1);

    // Four weekly candles make each slot a quarter wide: 0.249 is item 0 and 0.25 item 1.
    // Fractions below 0 clamp to the first item; 1.0 and beyond clamp to the last.
    series.setData(KVChartSeries::kWeeks, candles(3, QList<Candle>(4, {100, 110, 120, 90, 5})));
    ASSERT_EQ(series.slotCount(), 4);
    const std::pair<double, int> lookups[] = {{-0.5, 0}, {0.0, 0},  {0.249, 0}, {0.25, 1},
                                              {0.74, 2}, {0.99, 3}, {1.0, 3},   {7.0, 3}};
    for (const auto& [fraction, index] : lookups)
        EXPECT_EQ(series.indexAt(fraction), index) << fraction;
    // fractionOf and indexAt must round-trip for every item.
    for (int i = 0; i < series.count(); ++i)
        EXPECT_EQ(series.indexAt(series.fractionOf(i)), i);

    // The intraday axis is a whole session long; past the line's end the pointer finds its last point.
    series.setData(KVChartSeries::kIntraday,
                   line(100, {point(60, 101, 1), point(120, 102, 1), point(180, 99, 1)}));
    // On the intraday axis the slot count is the whole session's minutes, not the three points.
    // 1.5/kSessionMinutes falls in slot 1, item 1, while 0.5 lies far past the third point and
    // gives the last item, 2. candleAt is null because intraday items are not candles.
    ASSERT_EQ(series.slotCount(), KVChartSeries::kSessionMinutes);
    EXPECT_EQ(series.indexAt(1.5 / KVChartSeries::kSessionMinutes), 1);
    EXPECT_EQ(series.indexAt(0.5), 2);
    EXPECT_EQ(series.candleAt(0), nullptr);
}

TEST(ChartSeries, PushesUpdateTheLastMinuteOrAddTheNextOne) {
    // The reply has minutes 60 and 120 with volumes 10 and 20, total 30.
    const KLSymbolDataRef reply = line(100, {point(60, 101, 10), point(120, 102, 20)});
    KVChartSeries series;
    series.setData(KVChartSeries::kIntraday, reply);

    // The last minute again: it is replaced, its volume counted once.
    ASSERT_TRUE(series.appendPush(push({point(120, 103, 25)})));
    EXPECT_EQ(series.count(), 2);
    EXPECT_EQ(series.itemAt(1)->close(), 103);
    EXPECT_EQ(series.data()->volumeTotal(), 35u);

    // A new minute keeps the last one and goes after it; the range follows.
    ASSERT_TRUE(series.appendPush(push({point(180, 110, 5)})));
    ASSERT_EQ(series.count(), 3);
    EXPECT_EQ(series.itemAt(1)->time(), 120u);
    EXPECT_EQ(series.itemAt(1)->close(), 103);
    EXPECT_EQ(series.itemAt(2)->close(), 110);
    EXPECT_EQ(series.data()->volumeTotal(), volumeOfItems(*series.data()));
    EXPECT_EQ(series.priceHigh(), 110);
    EXPECT_EQ(series.priceLow(), 90);
    // The average covers every point once.
    EXPECT_EQ(series.itemAt(2)->average(),
              KLSharingPlanItem::averagePrice(series.data()->turnoverTotal(), 40, 110));

    // Late points, empty pushes and candles change nothing.
    EXPECT_FALSE(series.appendPush(push({point(150, 90, 5)})));
    EXPECT_FALSE(series.appendPush(push({})));
    EXPECT_EQ(series.count(), 3);
    // The reply other observers hold is not changed by the merges.
    EXPECT_EQ(reply->items().size(), 2);
    EXPECT_EQ(reply->volumeTotal(), 30u);

    // Once the series holds candles, a push is refused and the single candle stays. A series never
    // filled refuses too.
    series.setData(KVChartSeries::kDays, candles(2, {{100, 110, 120, 90, 500}}));
    EXPECT_FALSE(series.appendPush(push({point(200, 111, 1)})));
    EXPECT_EQ(series.count(), 1);
    KVChartSeries none;
    EXPECT_FALSE(none.appendPush(push({point(200, 111, 1)})));
}

TEST(ChartView, CandlesInTheThemeColoursAndTheCrosshairValues) {
    useSettingsUser();
    // The setting is saved first and restored at the end, because the test flips it both ways.
    const bool redIncrease = KLUserDefaults::standardUserDefaults().boolForUserKey(2002);
    KVChartSeries series;
    series.setData(KVChartSeries::kDays, candles(2, {{1000, 1400, 1450, 950, 300, 1100, 1050, 1000},
                                                     {1400, 1050, 1420, 1000, 500, 1200, 1120, 1060},
                                                     {1050, 1300, 1350, 1040, 200, 1150, 1100, 1080}}));
    KVChartView view;
    view.resize(420, 300);
    view.setSeries(&series);
    view.show();

    // Candles 0 (1000 to 1400) and 2 (1050 to 1300) rise and candle 1 (1400 to 1050) falls. The
    // theme is fetched inside the check, after each flip, so the expected increase and decrease
    // colours follow the setting.
    const auto expectColours = [&] {
        const KVTheme& theme = KVTheme::currentTheme();
        EXPECT_EQ(bodyColour(view, 0), theme.textIncreaseColor().rgb());
        EXPECT_EQ(bodyColour(view, 1), theme.textDecreaseColor().rgb());
        EXPECT_EQ(bodyColour(view, 2), theme.textIncreaseColor().rgb());
    };
    setRedIncrease(true);
    expectColours();
    setRedIncrease(false);
    expectColours();
    setRedIncrease(redIncrease);

    // Without a pointer the legend is the last candle's.
    EXPECT_EQ(view.crosshairIndex(), -1);
    EXPECT_TRUE(view.crosshairValues().isEmpty());
    // With no pointer the legend shows the last candle's averages 1150, 1100 and 1080, written as
    // 1.150, 1.100 and 1.080.
    EXPECT_EQ(view.legendText(), QStringLiteral("MA5 1.150  MA10 1.100  MA20 1.080"));

    // A point just right of candle 1's x and at price 1200 selects candle 1. The values list its
    // time as a date and its open, high, low, close and volume, and the legend switches to its
    // averages.
    QTest::mouseMove(&view, QPointF(view.xOf(1) + 3, view.yOf(1200)).toPoint());
    ASSERT_EQ(view.crosshairIndex(), 1);
    const QList<std::pair<QString, QString>> expected{{"时间", "2023-11-17"}, {"开盘", "1.400"},
                                                      {"最高", "1.420"},      {"最低", "1.000"},
                                                      {"收盘", "1.050"},      {"成交量", "500"}};
    EXPECT_EQ(view.crosshairValues(), expected);
    EXPECT_EQ(view.legendText(), QStringLiteral("MA5 1.200  MA10 1.120  MA20 1.060"));
    // Over the volumes the crosshair stays; beside the chart it goes.
    QTest::mouseMove(&view, QPointF(view.xOf(2), view.volumeArea().center().y()).toPoint());
    EXPECT_EQ(view.crosshairIndex(), 2);
    QTest::mouseMove(&view, QPoint(view.width() - 2, 5));
    EXPECT_EQ(view.crosshairIndex(), -1);
}

TEST(ChartPanel, RedrawsInTheNewColoursWhenTheConventionChanges) {
    useSettingsUser();
    const bool redIncrease = KLUserDefaults::standardUserDefaults().boolForUserKey(2002);
    // Starting from red increase means the first sample is the red colour, and the later flip to
    // green must make the panel repaint on its own.
    setRedIncrease(true);
    KVChartWindowController panel;
    panel.view()->resize(500, 360);
    panel.view()->show();
    panel.setChartType(KVChartSeries::kDays);
    panel.showCode(QStringLiteral("00700"));
    // Only the reply of the shown code and type is taken.
    KLNotificationCenter::defaultCenter().post(
        kKLNotifyKLineData, {},
        {{kKLResponseData, QVariant::fromValue(candles(2, {{1000, 1400, 1450, 950, 300}}, 5))}});
    // A reply for code 5 is ignored while 00700 is shown, so the series stays empty.
    EXPECT_TRUE(panel.series().isEmpty());
    // The candles' default code of 700 matches the shown code, so both candles are taken.
    KLNotificationCenter::defaultCenter().post(
        kKLNotifyKLineData, {},
        {{kKLResponseData,
          QVariant::fromValue(candles(2, {{1000, 1400, 1450, 950, 300}, {1400, 1050, 1420, 1000, 500}}))}});
    ASSERT_EQ(panel.series().count(), 2);
    // Waiting for exposure plus 50 ms gives the view time to paint before the grab samples it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.view()));
    QTest::qWait(50);
    EXPECT_EQ(bodyColour(*panel.chartView, 0), QColor::fromRgbF(0.73f, 0.03f, 0.0f).rgb()); // red

    // The filter counts paint events on the chart view and returns false, so painting goes on. A
    // repaint after the flip shows the notification alone triggers a redraw.
    int paints = 0;
    struct PaintCounter : QObject {
        int* count;
        explicit PaintCounter(int* c) : count(c) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++*count;
            return false;
        }
    } counter(&paints);
    panel.chartView->installEventFilter(&counter);
    setRedIncrease(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return paints > 0; }, 2000));
    EXPECT_EQ(bodyColour(*panel.chartView, 0), QColor::fromRgbF(0.29f, 0.51f, 0.17f).rgb()); // green
    panel.chartView->removeEventFilter(&counter);
    panel.willClose();
    // The setting is restored last, after the panel has been closed.
    setRedIncrease(redIncrease);
}

namespace {

const QString kTencent = QStringLiteral("00700");

class ChartPanelGui : public ShellGui {
protected:
    // A market that moves only when a test advances it, and the quotation connection open to
    // every account, as the demo deployment has it.
    void configure(SimConfig& config) override { config.pushIntervalMs = 0; }
    void SetUp() override {
        ShellGui::SetUp();
        // The account is set after the base SetUp, so it is in place before any test logs in.
        KLDeployment::shared().setQuotationAccount(QStringLiteral("*"));
    }

    KVMainWindowController* main() { return delegate->mainWindowController(); }

    // Returns the first chart controller among the main window's children, or null. The last test
    // checks there is only ever one.
    KVChartWindowController* chartPanel() {
        for (KVChildViewController* c : main()->childControllers())
            if (auto* chart = qobject_cast<KVChartWindowController*>(c)) return chart;
        return nullptr;
    }

    // Through the toolbar's action, as the user opens it.
    KVChartWindowController* openPanel() {
        // Triggers the first action whose kvPanelClass property names the chart panel, then looks
        // the panel up. If no action matches, the result is whatever chartPanel finds.
        for (QAction* action : main()->findChildren<QAction*>())
            if (action->property("kvPanelClass").toString() == QLatin1String("KVChartWindowController")) {
                action->trigger();
                break;
            }
        return chartPanel();
    }

    // The reply for the shown code and type has come.
    static bool waitForChart(KVChartWindowController* panel) {
        // The series must be non-empty and match both the panel's code, read as a number so
        // "00700" is 700, and its chart type. This keeps an earlier reply for another code or type
        // from counting.
        return waitUntil([panel] {
            const KVChartSeries& s = panel->series();
            return !s.isEmpty() && s.data()->code() == int32_t(panel->code().toUInt()) &&
                   s.type() == panel->chartType();
        });
    }

    // Replies (not pushes) received for the code and type, in order.
    QList<KLSymbolDataRef> replies(int32_t code, int type) const {
        // Scans every recorded notification of either kind and keeps the non-push data matching
        // code and type, in arrival order, so last() is the latest reply.
        QList<KLSymbolDataRef> out;
        for (const KLNotification& n : rec.all()) {
            const auto data = n.userInfo.value(kKLResponseData).value<KLSymbolDataRef>();
            if (data && !data->push() && data->code() == code && data->type() == type) out.append(data);
        }
        return out;
    }

    // Only intraday pushes for the code are kept; pushes without items are skipped.
    QList<KLSymbolDataRef> pushes(int32_t code) const {
        QList<KLSymbolDataRef> out;
        for (const KLNotification& n : rec.named(kKLNotifySharingData)) {
            const auto data = n.userInfo.value(kKLResponseData).value<KLSymbolDataRef>();
            if (data && data->push() && data->code() == code && !data->items().isEmpty()) out.append(data);
        }
        return out;
    }

    // Right-clicks the row and chooses "图表" in the menu that opens.
    static void chooseChartOnRow(QAbstractItemView* table, int row) {
        // A mouse context-menu event is built at the row's centre and sent straight to the
        // viewport. The menu must then be the active popup. The last action with the chart text is
        // chosen, and the menu is closed after it is triggered.
        const QModelIndex index = table->model()->index(row, 0);
        table->scrollTo(index);
        const QPoint at = table->visualRect(index).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(table->viewport(), &event);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        QAction* chart = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == QStringLiteral("图表")) chart = action;
        ASSERT_TRUE(chart);
        EXPECT_TRUE(chart->isEnabled());
        chart->trigger();
        menu->close();
    }

    // The recorder is a member, so it hears every intraday and candle post made during the test.
    KLNotificationRecorder rec{{kKLNotifySharingData, kKLNotifyKLineData}};
};

} // namespace

TEST_F(ChartPanelGui, CandlesOfEachTypeAreTheSimulatorsSeriesWithTheirMovingAverages) {
    ASSERT_TRUE(logInThroughTheWindow());
    KVChartWindowController* panel = openPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->title(), QStringLiteral("图表"));
    EXPECT_TRUE(panel->series().isEmpty());
    EXPECT_FALSE(panel->chartView->emptyText().isEmpty());

    // A code typed in the field: "700" is Tencent's 00700.
    panel->codeField->setFocus();
    // Typing "700" and Return must expand it to the five-digit code and fill the name label.
    QTest::keyClicks(panel->codeField, QStringLiteral("700"));
    QTest::keyClick(panel->codeField, Qt::Key_Return);
    EXPECT_EQ(panel->code(), kTencent);
    EXPECT_FALSE(panel->nameLabel->text().isEmpty());
    ASSERT_TRUE(waitForChart(panel)); // the intraday line first

    // For each candle type, the button is clicked and the matching reply awaited. Every shown
    // candle is then compared with the latest recorded reply of that type, including its three
    // moving averages.
    for (const int type : {KVChartSeries::kDays, KVChartSeries::kWeeks, KVChartSeries::kMonths}) {
        SCOPED_TRACE(type);
        panel->typeGroup->button(type)->click();
        EXPECT_EQ(panel->chartType(), type);
        ASSERT_TRUE(waitForChart(panel));
        const QList<KLSymbolDataRef> received = replies(700, type);
        ASSERT_FALSE(received.isEmpty());
        const KLSymbolData& reply = *received.last();
        ASSERT_GT(reply.items().size(), 20); // enough for every moving average to cover its span
        ASSERT_EQ(panel->series().count(), reply.items().size());
        for (int i = 0; i < panel->series().count(); ++i) {
            const KLKLineItem* shown = panel->series().candleAt(i);
            const auto got = std::dynamic_pointer_cast<KLKLineItem>(reply.items().at(i));
            ASSERT_TRUE(shown && got);
            EXPECT_EQ(shown->time(), got->time());
            EXPECT_EQ(shown->close(), got->close());
            EXPECT_EQ(shown->ma5(), got->ma5());
            EXPECT_EQ(shown->ma10(), got->ma10());
            EXPECT_EQ(shown->ma20(), got->ma20());
        }
        const auto last = std::dynamic_pointer_cast<KLKLineItem>(reply.items().last());
        // The legend without a pointer is built from the last candle's averages, formatted by
        // kvPriceText.
        EXPECT_EQ(panel->chartView->legendText(),
                  QStringLiteral("MA5 %1  MA10 %2  MA20 %3")
                      .arg(kvPriceText(last->ma5()), kvPriceText(last->ma10()), kvPriceText(last->ma20())));
    }

    // A code the stock list does not have asks for nothing and says so.
    const int before = int(rec.all().size());
    // For an unknown code the series is emptied and the empty text set. 300 ms later the recorder
    // holds no more notifications than before, so no chart data came.
    panel->showCode(QStringLiteral("99999"));
    EXPECT_TRUE(panel->series().isEmpty());
    EXPECT_EQ(panel->chartView->emptyText(), QStringLiteral("无匹配股票！"));
    settle(300);
    EXPECT_EQ(int(rec.all().size()), before);
}

TEST_F(ChartPanelGui, AnIntradayPushExtendsTheLine) {
    ASSERT_TRUE(logInThroughTheWindow());
    KVChartWindowController* panel = openPanel();
    ASSERT_TRUE(panel);
    panel->showCode(kTencent);
    ASSERT_TRUE(waitForChart(panel));
    const KVChartSeries& series = panel->series();
    // The count and the last item's time are kept from before the market moves.
    const int before = series.count();
    const uint32_t lastTime = series.itemAt(before - 1)->time();
    // Compares the series' current last item with a pushed point on time, close and volume.
    const auto lastItemIs = [&](const KLSharingPlanItemRef& pushed) {
        const KLSharingPlanItem* last = series.itemAt(series.count() - 1);
        return last->time() == pushed->time() && last->close() == pushed->close() &&
               last->volume() == pushed->volume();
    };

    // The simulator's past ends before the minute it started in: the first tick opens a new minute.
    sim->advanceMarket(1);
    // The wait needs exactly one push and the series ending on its point. That point must be a
    // later minute, added after the old last item, which keeps its time.
    ASSERT_TRUE(
        waitUntil([&] { return pushes(700).size() == 1 && lastItemIs(pushes(700)[0]->items().first()); }));
    const KLSharingPlanItemRef first = pushes(700)[0]->items().first();
    EXPECT_GT(first->time(), lastTime);
    EXPECT_EQ(series.count(), before + 1);
    EXPECT_EQ(series.itemAt(before - 1)->time(), lastTime);

    // The next tick updates that minute (or opens the next one when the clock has moved on).
    sim->advanceMarket(1);
    ASSERT_TRUE(
        waitUntil([&] { return pushes(700).size() == 2 && lastItemIs(pushes(700)[1]->items().first()); }));
    const KLSharingPlanItemRef second = pushes(700)[1]->items().first();
    // If the second push is the same minute as the first, it replaces that item and the count
    // stays at before + 1. If it is later, the count reaches before + 2. In both cases volumeTotal
    // must equal the sum of the items.
    EXPECT_EQ(series.count(), before + 1 + (second->time() > first->time() ? 1 : 0));
    EXPECT_EQ(series.data()->volumeTotal(), volumeOfItems(*series.data()));
    // The legend leads with the price label and the latest point's close.
    EXPECT_TRUE(
        panel->chartView->legendText().startsWith(QStringLiteral("价格 ") + kvPriceText(second->close())));
}

TEST_F(ChartPanelGui, RepliesForACodeOrTypeNoLongerShownAreDropped) {
    ASSERT_TRUE(logInThroughTheWindow());
    KVChartWindowController* panel = openPanel();
    ASSERT_TRUE(panel);
    panel->showCode(kTencent);
    const struct {
        const char* name;
        int shownType;
        std::function<void()> ask;
        int32_t code;
        int type;
    } cases[] = {
        {"the intraday line of another stock", KVChartSeries::kIntraday,
         [this] { service->infoSharingPlan(QStringLiteral("00005")); }, 5, KVChartSeries::kIntraday},
        {"candles of another stock", KVChartSeries::kDays,
         [this] { service->infoKline(QStringLiteral("00005"), KVChartSeries::kDays); }, 5,
         KVChartSeries::kDays},
        {"candles of another type", KVChartSeries::kDays,
         [this] { service->infoKline(kTencent, KVChartSeries::kMonths); }, 700, KVChartSeries::kMonths},
    };
    // Each case shows its type, waits for it, then asks the service for data the panel does not
    // show. The loop waits until the recorder holds an extra reply of that code and type.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        panel->setChartType(c.shownType);
        ASSERT_TRUE(waitForChart(panel));
        const KLSymbolData* shown = panel->series().data().get();
        const int count = panel->series().count();
        const qsizetype seen = replies(c.code, c.type).size();
        c.ask();
        // The recorder hears a notification in the same post as the panel.
        ASSERT_TRUE(waitUntil([&] { return replies(c.code, c.type).size() > seen; }));
        // Comparing the data pointer, and not only the count, shows the series was not swapped for
        // a reply of the same size.
        EXPECT_EQ(panel->series().data().get(), shown);
        EXPECT_EQ(panel->series().count(), count);
        EXPECT_EQ(panel->series().type(), c.shownType);
    }
}

TEST_F(ChartPanelGui, TheSavedLayoutKeepsTheCodeAndTheChartType) {
    ASSERT_TRUE(logInThroughTheWindow());
    KVChartWindowController* panel = openPanel();
    ASSERT_TRUE(panel);
    panel->showCode(QStringLiteral("00005"));
    panel->typeGroup->button(KVChartSeries::kWeeks)->click();
    ASSERT_TRUE(waitForChart(panel));
    // The layout is written under kLayoutSetting. Each entry is checked: the chart entry's State
    // must hold Code "00005" and Type 3, the weeks type, and no other entry may have a State.
    main()->saveChildWindowState();

    // Only the chart panel has a state to keep; the order panel keeps its own entry.
    const QVariantList saved = KLUserDefaults::standardUserDefaults()
                                   .objectForUserKey(KVMainWindowController::kLayoutSetting)
                                   .toList();
    int charts = 0;
    for (const QVariant& entry : saved) {
        const QVariantMap map = entry.toMap();
        if (map.value(QStringLiteral("Controller")) == QStringLiteral("KVChartWindowController")) {
            ++charts;
            EXPECT_EQ(map.value(QStringLiteral("State")).toMap(),
                      (QVariantMap{{QStringLiteral("Code"), QStringLiteral("00005")},
                                   {QStringLiteral("Type"), 3}}));
        } else {
            EXPECT_FALSE(map.contains(QStringLiteral("State")))
                << map.value("Controller").toString().toStdString();
        }
    }
    // Exactly one chart entry is saved.
    EXPECT_EQ(charts, 1);

    // Logging out through the toolbar and back in rebuilds the panels from the saved layout. The
    // restored panel must carry the code into its field and the weeks type into its checked
    // button.
    delegate->onToolLogout();
    ASSERT_TRUE(waitUntil([this] { return delegate->loginWindowController() != nullptr; }));
    ASSERT_TRUE(logInThroughTheWindow());
    KVChartWindowController* restored = chartPanel();
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->code(), QStringLiteral("00005"));
    EXPECT_EQ(restored->chartType(), KVChartSeries::kWeeks);
    EXPECT_EQ(restored->codeField->text(), QStringLiteral("00005"));
    EXPECT_TRUE(restored->typeGroup->button(KVChartSeries::kWeeks)->isChecked());
    // Asked for again, even though the quotation connection was still logging in.
    EXPECT_TRUE(waitForChart(restored));
}

TEST_F(ChartPanelGui, RowsOfTheWatchlistPositionsAndOrdersOpenTheirChart) {
    ASSERT_TRUE(logInThroughTheWindow());
    KVFavoriteStocksWindowController* watchlist = nullptr;
    KVProfileWindowController* profile = nullptr;
    KVTradesWindowController* trades = nullptr;
    for (KVChildViewController* c : main()->childControllers()) {
        if (auto* w = qobject_cast<KVFavoriteStocksWindowController*>(c)) watchlist = w;
        if (auto* p = qobject_cast<KVProfileWindowController*>(c)) profile = p;
        if (auto* t = qobject_cast<KVTradesWindowController*>(c)) trades = t;
    }
    ASSERT_TRUE(watchlist && profile && trades); // the default layout's panels

    // An order resting far below the market, so the orders table has a row.
    service->orderPassowrd(QStringLiteral("123456"));
    ASSERT_TRUE(waitUntil([this] { return !main()->tradeLocked(); }));
    auto order = std::make_shared<KLOrder>();
    order->setCode(QStringLiteral("00388"));
    order->setQuantity(100);
    order->setPrice(100000);
    service->orderMake(order);

    // Scans the model's rows with the case's code accessor and returns the first row holding the
    // code, or -1.
    const auto rowOf = [](const QAbstractItemModel* model, const std::function<QString(int)>& codeAt,
                          const QString& code) {
        for (int row = 0; row < model->rowCount(); ++row)
            if (codeAt(row) == code) return row;
        return -1;
    };
    const struct {
        const char* name;
        QAbstractItemView* table;
        std::function<QString(int)> codeAt;
        QString code;
    } cases[] = {
        {"watchlist", watchlist->stocksTableView,
         [&](int row) { return watchlist->stocksModel->symbolAt(row)->code(); }, QStringLiteral("00941")},
        {"positions", profile->positionsTableView,
         [&](int row) { return profile->positionsModel()->positionAt(row)->code(); },
         QStringLiteral("02800")},
        {"orders", trades->ordersTableView,
         [&](int row) { return trades->ordersModel()->orderAt(row)->code(); }, QStringLiteral("00388")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int row = -1;
        // The row is assigned inside the wait, so the row found survives it; the rows fill only
        // after the server's replies.
        ASSERT_TRUE(waitUntil([&] { return (row = rowOf(c.table->model(), c.codeAt, c.code)) >= 0; }));
        chooseChartOnRow(c.table, row);
        KVChartWindowController* panel = chartPanel();
        ASSERT_TRUE(panel);
        // After each choice the chart panel must be last among the children, whether it was opened
        // the first time or raised afterwards, and it must show that row's code.
        EXPECT_EQ(main()->childControllers().back(), panel); // opened or raised
        EXPECT_EQ(panel->code(), c.code);
    }
    // Three rows chose the chart, yet only one chart panel may exist.
    int charts = 0;
    for (KVChildViewController* c : main()->childControllers())
        charts += qobject_cast<KVChartWindowController*>(c) ? 1 : 0;
    EXPECT_EQ(charts, 1);
}
