#pragma once
// The instruments the server lists: the Hong Kong stocks embedded with the program (sim/data/
// hk-stocks.tsv as the resource ":/sim/hk-stocks.tsv") and, for scale tests, synthetic instruments
// with codes from 10000 up. Keywords for the client's search are upper case: the pinyin initials of
// the simplified name (from the data file) and the English name.

#include "core/market/SpreadTable.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace sim::market {

struct SimStock {
    QString code;        // five digits, e.g. "00700"
    uint32_t number = 0; // the code as an integer, as the quotation connection names it
    QString englishName;
    QString simplifiedName;
    QString traditionalName;
    uint32_t boardLot = 0;
    uint32_t typicalPrice = 0; // thousandths, on a valid tick
    uint8_t spreadKey = kEquitySpread;
    QStringList keywords;
};

class StockUniverse {
public:
    static constexpr uint32_t kFirstSyntheticCode = 10000;

    // Nothing listed when the embedded data cannot be read (logged).
    static StockUniverse load(int syntheticCount, uint64_t seed);

    const std::vector<SimStock>& stocks() const { return stocks_; }
    size_t size() const { return stocks_.size(); }
    const SimStock& at(size_t index) const { return stocks_[index]; }
    // Index into stocks(), or -1.
    int indexOf(const QString& code) const { return byCode_.value(code, -1); }
    int indexOfNumber(uint32_t number) const { return byNumber_.value(number, -1); }

private:
    void add(SimStock stock);

    std::vector<SimStock> stocks_;
    QHash<QString, int> byCode_;
    QHash<uint32_t, int> byNumber_;
};

} // namespace sim::market
