/*
 * Builds the instrument list from the bundled tab-separated file, then appends numbered synthetic
 * instruments from a seeded generator. add keeps codes and numbers unique. It records each stock's
 * position in stocks_, which is the index the rest of the market code uses.
 */
#include "core/market/StockUniverse.h"

#include "core/SimLog.h"

#include <QFile>

#include <cmath>
#include <random>

namespace sim::market {

namespace {

constexpr const char* kDataFile = ":/sim/hk-stocks.tsv";

// Columns: code, English, simplified, traditional, board lot, typical price (HK$), spread table,
// keywords (comma-separated).
bool parseLine(const QString& line, SimStock& out) {
    // Lines with fewer than eight tab fields are rejected; extra fields are ignored.
    const QStringList f = line.split('\t');
    if (f.size() < 8) return false;
    bool okNumber = false, okLot = false, okPrice = false, okKey = false;
    out.code = f[0].trimmed();
    // The code must parse as an unsigned number, which becomes the stock number.
    out.number = out.code.toUInt(&okNumber);
    out.englishName = f[1].trimmed();
    out.simplifiedName = f[2].trimmed();
    out.traditionalName = f[3].trimmed();
    out.boardLot = f[4].toUInt(&okLot);
    const double price = f[5].toDouble(&okPrice);
    const uint key = f[6].toUInt(&okKey);
    // A key above 255 would not fit the u8 field. Keys missing from the tables are still accepted
    // and fall back to the equity table when snapping.
    if (!okNumber || !okLot || !okPrice || !okKey || out.boardLot == 0 || price <= 0 || key > 255)
        return false;
    out.spreadKey = uint8_t(key);
    // Prices in HK$ become rounded thousandths and are snapped down. For example, 12.345 on the
    // equity table becomes 12345 and then 12340.
    out.typicalPrice = snapToTick(spreadTable(out.spreadKey), uint32_t(std::lround(price * 1000)));
    for (const QString& word : f[7].split(',', Qt::SkipEmptyParts))
        out.keywords << word.trimmed().toUpper();
    // The upper-cased English name is always added as a keyword, after the listed ones.
    out.keywords << out.englishName.toUpper();
    return true;
}

SimStock synthetic(uint32_t number, std::mt19937_64& rng) {
    static constexpr uint32_t kLots[] = {100, 200, 400, 500, 1000, 2000};
    SimStock s;
    s.number = number;
    // Zero-padded to five digits, so number 123 gives 00123.
    s.code = QStringLiteral("%1").arg(number, 5, 10, QLatin1Char('0'));
    s.simplifiedName = QStringLiteral("模拟证券%1").arg(s.code);
    s.traditionalName = QStringLiteral("模擬證券%1").arg(s.code);
    s.englishName = QStringLiteral("Simulated Security %1").arg(s.code);
    s.boardLot = kLots[rng() % std::size(kLots)];
    // Every eighth number uses the fund table.
    s.spreadKey = number % 8 == 0 ? kFundSpread : kEquitySpread;
    // Spread evenly over the price bands: HK$0.20 to HK$500.
    std::uniform_real_distribution<double> logPrice(std::log(200.0), std::log(500000.0));
    // The exponential is truncated to an integer before it is snapped down to a tick.
    s.typicalPrice = snapToTick(spreadTable(s.spreadKey), uint32_t(std::exp(logPrice(rng))));
    s.keywords << QStringLiteral("MNZQ") << QStringLiteral("SIM%1").arg(s.code);
    return s;
}

} // namespace

void StockUniverse::add(SimStock stock) {
    // A clash on either the code or the number drops the newcomer.
    if (byCode_.contains(stock.code) || byNumber_.contains(stock.number)) {
        simLog("stock %s listed twice; the first is kept", qPrintable(stock.code));
        return;
    }
    byCode_.insert(stock.code, int(stocks_.size()));
    byNumber_.insert(stock.number, int(stocks_.size()));
    stocks_.push_back(std::move(stock));
}

StockUniverse StockUniverse::load(int syntheticCount, uint64_t seed) {
    StockUniverse u;
    QFile file(QString::fromLatin1(kDataFile));
    if (!file.open(QIODevice::ReadOnly)) {
        simLog("cannot read the stock data %s", kDataFile);
    } else {
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        for (qsizetype i = 1; i < lines.size(); ++i) { // the first line names the columns
            SimStock stock;
            if (parseLine(lines[i], stock))
                u.add(std::move(stock));
            else
                simLog("stock data line %lld is malformed; skipped", static_cast<long long>(i + 1));
        }
    }
    std::mt19937_64 rng(seed ^ 0x9e3779b97f4a7c15ull);
    for (int i = 0; i < syntheticCount; ++i)
        u.add(synthetic(kFirstSyntheticCode + uint32_t(i), rng));
    return u;
}

} // namespace sim::market
