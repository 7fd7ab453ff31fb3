// The positions table under a stream of live prices: the funds and positions panel's model in a
// KVTableView (its columns and sell buttons as the panel sets them), shown offscreen tall enough for
// all of its 100 positions (the worst case: every change is on screen), whose prices change 200
// times a second in all, for 10 s, each time one drawn at random. Each update is applied as the
// market connection applies a price record (the position's price, the account's figures) and handed
// to the model by the call the panel makes for "kKLNotifyMktTradingResponsed". No network.
//
// Prints the main thread's time per update (its processor time), alone and with the table's repaints
// shared out over the updates, as a share of a 16 ms frame; and the repaints of the table per second
// (the model announces changes at most 30 times a second, over the cells a price moves).
//
// Then the chart panel's drawing alone: a KVChartView holding 2 000 day candles (a random walk, with
// MA5, MA10 and MA20 and volumes) repainted into an offscreen image of 900 × 500; prints the median
// and p99 of the main thread's time per repaint.
#include "market/KLTradingData.h"
#include "model/KLKLineItem.h"
#include "model/KLPosition.h"
#include "model/KLSymbolData.h"
#include "model/KLUser.h"
#include "screens/chart/KVChartSeries.h"
#include "screens/chart/KVChartView.h"
#include "screens/profile/KVPositionsTableModel.h"
#include "service/KLDataCenter.h"
#include "widgets/KVRowButtonDelegate.h"
#include "widgets/KVTableView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <time.h>
#include <vector>

namespace {

constexpr int kPositions = 100;
constexpr int kUpdatesPerSecond = 200;
constexpr int kSeconds = 10;
constexpr double kFrameMs = 16.0;
constexpr double kGoalPercent = 10.0;
constexpr int kCandles = 2000;
constexpr int kChartRepaints = 200;
constexpr double kChartGoalMs = 8.0;

// The main thread's own processor time, so that other work on the machine does not count.
double threadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The table with a stopwatch on its viewport's paint events.
class TimedTableView : public KVTableView {
public:
    std::vector<double> paintMs;

protected:
    void paintEvent(QPaintEvent* event) override {
        const double start = threadMs();
        KVTableView::paintEvent(event);
        paintMs.push_back(threadMs() - start);
    }
};

double mean(const std::vector<double>& v) {
    return v.empty() ? 0.0 : std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const auto at = size_t(p * double(v.size() - 1) + 0.5);
    return v[std::min(at, v.size() - 1)];
}

KLUserRef makeUser(std::mt19937& random) {
    auto user = std::make_shared<KLUser>();
    user->setUserState(2);
    user->setAccountType(1);
    user->setCash(1000000);
    QList<KLPositionRef> positions;
    for (int i = 0; i < kPositions; ++i) {
        auto p = std::make_shared<KLPosition>();
        p->setCode(QStringLiteral("%1").arg(10000 + i, 5, 10, QLatin1Char('0')));
        p->setName(QStringLiteral("Instrument %1").arg(i + 1));
        const int64_t quantity = 1000 * (1 + i % 9);
        const int32_t price = 1000 + int32_t(random() % 400000);
        p->setQuantity(quantity);
        p->setQuantityTradeable(quantity);
        p->setTotalCost(double(price) / 1000.0 * double(quantity));
        p->setMarginRatio(0.5);
        p->setPrice(price);
        positions.append(p);
    }
    user->setPositions(positions);
    return user;
}

// Day candles walking from 50.000 in steps of up to 1 %, with volumes and moving averages.
KLSymbolDataRef makeCandles(std::mt19937& random) {
    auto data = std::make_shared<KLSymbolData>();
    data->setCode(700);
    data->setType(2);
    QList<KLKLineItemRef> candles;
    int32_t close = 50000;
    uint32_t time = 1400000000;
    for (int i = 0; i < kCandles; ++i) {
        auto c = std::make_shared<KLKLineItem>();
        const int32_t open = close;
        close = std::max<int32_t>(100, open + int32_t(int64_t(random() % 1001) * open / 50000) - open / 100);
        c->setTime(time += 86400);
        c->setOpen(open);
        c->setClose(close);
        c->setHigh(std::max(open, close) + int32_t(random() % 300));
        c->setLow(std::max<int32_t>(1, std::min(open, close) - int32_t(random() % 300)));
        c->setVolume(100000 + random() % 5000000);
        c->setTurnover(c->volume() * uint64_t((open + close) / 2));
        candles.append(c);
    }
    KLKLineItem::computeMovingAverages(candles);
    for (const KLKLineItemRef& c : candles)
        data->items().append(c);
    return data;
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir home; // settings read on the way (the colour convention) come from an empty home
    for (const char* var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        setenv(var, home.path().toUtf8().constData(), 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("1.1.4"));

    std::mt19937 random(7);
    const KLUserRef user = makeUser(random);
    KLDataCenter::defaultCenter()->setUser(user);
    const QList<KLPositionRef> positions = user->positions();
    std::vector<int32_t> closes;
    for (const KLPositionRef& p : positions)
        closes.push_back(p->price());

    // The panel's table: model, columns, the sell buttons' delegate.
    QWidget window;
    window.resize(913, KVTableView::kRowHeight * kPositions + 80);
    auto* layout = new QVBoxLayout(&window);
    auto* table = new TimedTableView;
    layout->addWidget(table);
    KVPositionsTableModel model;
    table->setModel(&model);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    const int widths[KVPositionsTableModel::ColumnCount] = {60, 110, 80, 80, 72, 72, 100, 100, 100, 60};
    for (int column = 0; column < KVPositionsTableModel::ColumnCount; ++column)
        table->setColumnWidth(column, widths[column]);
    auto* sell = new KVRowButtonDelegate({{KVPositionsTableModel::kSellTag, QStringLiteral("卖出")}}, table);
    table->setItemDelegateForColumn(KVPositionsTableModel::Action, sell);
    window.show();
    QElapsedTimer warmup;
    warmup.start();
    while (warmup.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (model.rowCount() != kPositions || table->paintMs.empty() ||
        table->rowAt(table->viewport()->height() - 1) != -1) {
        std::fprintf(stderr, "bench_ui: the table did not show all of its %d rows\n", kPositions);
        return 1;
    }
    table->paintMs.clear();

    // One update: a price record for the next instrument, applied as the market connection applies
    // it, then handed to the model.
    std::vector<double> updateMs;
    updateMs.reserve(size_t(kUpdatesPerSecond * kSeconds));
    int next = 0;
    const auto update = [&] {
        ++next;
        const int index = int(random() % kPositions);
        const KLPositionRef& p = positions[index];
        const int32_t step = std::max(1, p->price() / 1000);
        const int32_t price = std::max(step, p->price() + (int32_t(random() % 5) - 2) * step);
        auto record = std::make_shared<KLPriceRecord>();
        record->code = p->code();
        record->current = uint32_t(price);
        record->close = uint32_t(closes[size_t(index)]);
        record->fields = KLPriceRecord::Price;

        const double start = threadMs();
        user->applyPrice(record->code, price);
        user->recaculateValue();
        const QVariantMap info{{record->code, QVariant::fromValue(KLPriceRecordRef(record))},
                               {QStringLiteral("Push"), true}};
        model.applyPrices(info);
        updateMs.push_back(threadMs() - start);
    };

    // Updates due by the clock, so the rate holds whatever the timer's jitter.
    QElapsedTimer run;
    const int total = kUpdatesPerSecond * kSeconds;
    QTimer pace;
    pace.setTimerType(Qt::PreciseTimer);
    pace.setInterval(5);
    QObject::connect(&pace, &QTimer::timeout, [&] {
        const int64_t due = std::min<int64_t>(total, run.elapsed() * kUpdatesPerSecond / 1000);
        while (next < due)
            update();
        if (next >= total) pace.stop();
    });
    run.start();
    pace.start();
    while (pace.isActive())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    const double seconds = double(run.elapsed()) / 1000.0;
    // The last batch of announcements and its repaint.
    QElapsedTimer tail;
    tail.start();
    while (tail.elapsed() < 100)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    const std::vector<double>& paints = table->paintMs;
    const double updateMean = mean(updateMs);
    const double paintTotal = std::accumulate(paints.begin(), paints.end(), 0.0);
    const double perUpdate = updateMean + paintTotal / double(std::max<size_t>(1, updateMs.size()));
    const double share = perUpdate / kFrameMs * 100.0;
    std::printf("positions table: %d rows, %zu price updates in %.1f s (%.0f/s), %s\n", kPositions,
                updateMs.size(), seconds, double(updateMs.size()) / seconds,
                qPrintable(QGuiApplication::platformName()));
    std::printf(
        "  update (position, account, model):   mean %.4f ms   p99 %.4f ms   = %.2f %% of a 16 ms frame\n",
        updateMean, percentile(updateMs, 0.99), updateMean / kFrameMs * 100.0);
    std::printf("  repaints of the table:               %.1f per second, each mean %.3f ms   p99 %.3f ms\n",
                double(paints.size()) / seconds, mean(paints), percentile(paints, 0.99));
    std::printf(
        "  main thread per update with repaints: mean %.4f ms   = %.2f %% of a 16 ms frame  (goal: under "
        "%.0f %%) %s\n",
        perUpdate, share, kGoalPercent, share < kGoalPercent ? "met" : "NOT MET");
    std::printf("  main thread busy with the table:      %.2f %% of the run\n",
                (std::accumulate(updateMs.begin(), updateMs.end(), 0.0) + paintTotal) / (seconds * 1000.0) *
                    100.0);

    // The chart's drawing alone, into an image, as often as a pointer moving over it asks.
    KVChartSeries series;
    series.setData(KVChartSeries::kDays, makeCandles(random));
    KVChartView chart;
    chart.resize(900, 500);
    chart.setSeries(&series);
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < 10; ++i)
        chart.render(&image);
    std::vector<double> chartMs;
    chartMs.reserve(kChartRepaints);
    for (int i = 0; i < kChartRepaints; ++i) {
        const double start = threadMs();
        chart.render(&image);
        chartMs.push_back(threadMs() - start);
    }
    const double chartMedian = percentile(chartMs, 0.5);
    std::printf("chart: %d day candles with MA5, MA10, MA20 and volumes, %dx%d image, %d repaints\n",
                series.count(), image.width(), image.height(), kChartRepaints);
    std::printf(
        "  repaint:                              median %.3f ms   p99 %.3f ms  (goal: under %.0f ms) %s\n",
        chartMedian, percentile(chartMs, 0.99), kChartGoalMs, chartMedian < kChartGoalMs ? "met" : "NOT MET");
    return 0;
}
