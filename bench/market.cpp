// Market data figures: the stock list of 20 000 instruments (inflate, parse, publish; cache load),
// stock search per keystroke, and trading-data records decoded per second on one core.
#include "fixtures/stock_list_blob.h"
#include "market/KLTradingData.h"
#include "model/KLStock.h"
#include "model/KLStockList.h"
#include "service/KLDataCenter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// The same count sizes the synthetic stock list in the blob and fills the "instruments" counter,
// so the reported figure always matches the list that was parsed.
constexpr size_t kInstruments = 20000;

// A function-local static, so the blob is built once on first use and shared by all four
// benchmarks; building it is never part of a timed loop.
const QByteArray& blob() {
    static const QByteArray b = kl_test_stock_list_blob(
        "benchbenchbenchbenchbenchbench00", kl_test_hk_spreads(), kl_test_synthetic_stocks(kInstruments));
    return b;
}

void StockListInflateParsePublish(benchmark::State& state) {
    // Compression runs once, outside the loop, so each iteration times only the inflate (given the
    // known plain size), the parse and the publish.
    const QByteArray compressed = kl_test_compress(blob());
    for (auto _ : state) {
        auto plain = KLStockList::inflate(compressed, uint32_t(blob().size()));
        auto list = KLStockList::parseBlob(*plain);
        // Every iteration replaces the default center's list with a fresh one, so the cost of
        // swapping in a new list is part of each measured iteration.
        KLDataCenter::defaultCenter()->setStockList(std::make_shared<const KLStockList>(std::move(*list)));
    }
    state.counters["instruments"] = double(kInstruments);
}

void StockListCacheLoad(benchmark::State& state) {
    // The cache file is written once before the loop and removed after it, so only readCache is
    // timed.
    const QString path = QDir::tempPath() + QStringLiteral("/kavo-bench-stocks.dat");
    KLStockList::writeCache(*KLStockList::parseBlob(blob()), path);
    for (auto _ : state) {
        auto list = KLStockList::readCache(path);
        benchmark::DoNotOptimize(list);
    }
    QFile::remove(path);
}

void StockSearchPerKeystroke(benchmark::State& state) {
    // The search needs a published list, so one is set before anything is timed.
    KLDataCenter::defaultCenter()->setStockList(
        std::make_shared<const KLStockList>(*KLStockList::parseBlob(blob())));
    const QStringList keystrokes = {"1", "12", "123", "1234", "t", "te", "tec", "a", "al", "alp", "9", "99"};
    // Made outside the timed loop, so the timed keystrokes only search and never pay for building
    // the index.
    KLStock::matchedStockWithPattern(QStringLiteral("warm-up")); // the index is built once per list
    size_t i = 0;
    for (auto _ : state) {
        // Walks the 12 patterns in turn, so iteration 12 is "1" again; digit and letter prefixes
        // of lengths 1 to 4 are mixed.
        auto found = KLStock::matchedStockWithPattern(keystrokes[int(i++ % keystrokes.size())]);
        benchmark::DoNotOptimize(found);
    }
}

void TradingDataDecode(benchmark::State& state) {
    constexpr uint32_t records = 100;
    // 4 bytes for the record count plus 200 per record; the fixed fields written below come to 160
    // bytes per record before the code.
    std::vector<uint8_t> block(records * 200 + 4);
    util_byteios w(block.data(), uint32_t(block.size()));
    w.write_u32(records);
    char code[8];
    for (uint32_t i = 0; i < records; ++i) {
        // "%05u" zero-pads to five digits (i = 7 gives "00007"), and i % 100000 keeps it at five,
        // so the code and its terminator fit in 8 bytes.
        std::snprintf(code, sizeof code, "%05u", i % 100000);
        w.write_str8(code).write_u8(1).write_u32(3250).write_u32(3200).write_u32(3100);
        w.write_u8(1).write_u8(5);
        for (int k = 1; k <= 5; ++k)
            w.write_u32(3250 - 10 * k).write_u64(1000).write_u32(3250 + 10 * k).write_u64(2000);
        w.write_u8(1).write_u64(123456).write_u64(400000000).write_u32(3300).write_u32(3100);
    }
    for (auto _ : state) {
        // Each iteration reads from the start, up to w.wpos, the bytes actually written rather
        // than the whole buffer.
        util_byteios r(block.data(), w.wpos);
        // A new map each time, so every decode inserts into an empty map.
        QHash<QString, KLPriceRecordRef> out;
        KLDecodeTradingData(r, out);
        benchmark::DoNotOptimize(out);
    }
    // Items are iterations × 100 records, so the reported rate is in records per second.
    state.SetItemsProcessed(int64_t(state.iterations()) * records);
}

BENCHMARK(StockListInflateParsePublish)->Unit(benchmark::kMillisecond);
BENCHMARK(StockListCacheLoad)->Unit(benchmark::kMillisecond);
// Five repetitions, with only the aggregates (mean, median, deviation) reported.
BENCHMARK(StockSearchPerKeystroke)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(TradingDataDecode)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    // Set before QCoreApplication exists, so files written under these locations land in a
    // temporary folder that is removed on exit.
    setenv("XDG_DATA_HOME", home.path().toUtf8().constData(), 1);
    setenv("XDG_CONFIG_HOME", home.path().toUtf8().constData(), 1);
    QCoreApplication app(argc, argv);
    std::printf(
        "Goals: list < 50 ms, cache load < 20 ms, search median < 1 ms (1000 us), decode >= 1M records/s\n");
    // Reads and removes the benchmark's own flags from argv before any run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
