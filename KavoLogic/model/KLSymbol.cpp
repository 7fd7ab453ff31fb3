/*
 * Builds watchlist quotes from entries of the data center's stock list and keeps change and
 * percent change in step with price and previous close. Either setter recomputes both derived
 * values, so a later setChange or setPercentChange overrides them only until the next price or
 * close arrives. The CBOR archive extends the base stock archive with the quote fields under fixed
 * keys, and decoding restores them through the same setters.
 */
#include "model/KLSymbol.h"

#include "model/KLStockList.h"
#include "service/KLDataCenter.h"

namespace {

const QString kKeyPreviousClose = QStringLiteral("previousClose");
const QString kKeyPrice = QStringLiteral("price");
const QString kKeyOldPrice = QStringLiteral("oldPrice");
const QString kKeyHigh = QStringLiteral("high");
const QString kKeyLow = QStringLiteral("low");
const QString kKeyTurnover = QStringLiteral("turnover");
const QString kKeyVolume = QStringLiteral("volume");
const QString kKeyChange = QStringLiteral("change");
const QString kKeyPercentChange = QStringLiteral("percentChange");

// Doubles are truncated, and a missing or non-numeric value reads as 0; the cast narrows anything
// beyond 32 bits without a range check.
int32_t toInt32(const QCborValue& v) {
    return static_cast<int32_t>(v.toInteger());
}

} // namespace

// The list is read from the data center on every call; the quote fields of the new symbol start at
// 0.
KLSymbolRef KLSymbol::initWithCode(const QString& code) {
    const KLStockListRef list = KLDataCenter::defaultCenter()->stockList();
    const KLStockRef stock = list->stocks.value(code);
    if (!stock) return nullptr;
    auto symbol = std::make_shared<KLSymbol>();
    symbol->setCode(stock->code());
    symbol->setName(stock->name());
    symbol->setUnit(stock->unit());
    symbol->setSpreadKey(stock->spreadKey());
    return symbol;
}

void KLSymbol::setPrice(int32_t v) {
    KLStock::setPrice(v);
    recaculateChange();
}

void KLSymbol::setPreviousClose(int32_t v) {
    previousClose_ = v;
    recaculateChange();
}

void KLSymbol::recaculateChange() {
    // Wraps like the 32-bit field it is stored in rather than overflowing.
    change_ = static_cast<int32_t>(int64_t(price()) - previousClose_);
    // Example: price 1050 over previous close 1000 gives change 50 and percentChange 5.0; a close
    // of 0 leaves percentChange at 0 instead of dividing by it.
    percentChange_ =
        previousClose_ < 1 ? 0.0f : static_cast<float>(change_) / static_cast<float>(previousClose_) * 100.0f;
}

bool KLSymbol::isEqual(const KLStock* other) const {
    return dynamic_cast<const KLSymbol*>(other) && other->code() == code();
}

void KLSymbol::encodeWithCoder(QCborMap& coder) const {
    KLStock::encodeWithCoder(coder);
    coder.insert(kKeyPreviousClose, previousClose_);
    coder.insert(kKeyPrice, price());
    coder.insert(kKeyOldPrice, oldPrice_);
    coder.insert(kKeyHigh, high_);
    coder.insert(kKeyLow, low_);
    coder.insert(kKeyTurnover, qint64(turnover_));
    coder.insert(kKeyVolume, qint64(volume_));
    coder.insert(kKeyChange, change_);
    coder.insert(kKeyPercentChange, double(percentChange_));
}

void KLSymbol::decodeWithCoder(const QCborMap& coder) {
    KLStock::decodeWithCoder(coder);
    // Restored through the setters in archive order; change and percentChange come last and win.
    setPreviousClose(toInt32(coder.value(kKeyPreviousClose)));
    setPrice(toInt32(coder.value(kKeyPrice)));
    setOldPrice(toInt32(coder.value(kKeyOldPrice)));
    setHigh(toInt32(coder.value(kKeyHigh)));
    setLow(toInt32(coder.value(kKeyLow)));
    setTurnover(coder.value(kKeyTurnover).toInteger());
    setVolume(coder.value(kKeyVolume).toInteger());
    // A key missing from the archive reads as 0 and still replaces the value the setters computed.
    setChange(toInt32(coder.value(kKeyChange)));
    setPercentChange(static_cast<float>(coder.value(kKeyPercentChange).toDouble()));
}

KLSymbolRef KLSymbol::initWithCoder(const QCborMap& coder) {
    auto symbol = std::make_shared<KLSymbol>();
    symbol->decodeWithCoder(coder);
    return symbol;
}

KLStockRef KLSymbol::newInstance() const {
    return std::make_shared<KLSymbol>();
}
