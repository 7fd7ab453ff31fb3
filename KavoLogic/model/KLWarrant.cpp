/*
 * Implements the warrant quote model: the static fields are archived to and restored from a CBOR
 * map under fixed string keys, after the base quotation-stock fields in the same map. The live
 * part attached by setDynamic supplies the current price used in description and in the change
 * ratio. The ratio is recomputed only inside setDynamic, so a last close set afterwards is not
 * reflected until setDynamic is called again.
 */
#include "model/KLWarrant.h"

#include "support/KLLocalized.h"

namespace {

const QString kKeyWarrantType = QStringLiteral("warrantType");
const QString kKeyPriceStrike = QStringLiteral("priceStrike");
const QString kKeyMaturityDate = QStringLiteral("maturityDate");
const QString kKeyConversionRatio = QStringLiteral("conversionRatio");
const QString kKeyPriceLastClose = QStringLiteral("priceLastClose");
const QString kKeyDelta = QStringLiteral("delta");
const QString kKeyPriceRecovery = QStringLiteral("priceRecovery");
const QString kKeyStreetRatio = QStringLiteral("streetRatio");
const QString kKeyImpliedVolatility = QStringLiteral("impliedVolatility");

// Unsigned 32-bit fields are archived as 32-bit integers: the same bits, read back either way.
qint64 asInt32(uint32_t v) {
    // Example: 3000000000 is archived as -1294967296, and readUInt32 casts it back to 3000000000
    // modulo 2^32.
    return static_cast<int32_t>(v);
}
uint32_t readUInt32(const QCborMap& coder, const QString& key) {
    // toInteger returns 0 for a missing or non-integer value, so an absent key decodes as 0.
    return static_cast<uint32_t>(coder.value(key).toInteger());
}

} // namespace

void KLWarrant::setDynamic(const KLWarrantDynamicRef& v) {
    dynamic_ = v;
    // The unsigned price is widened to 64 bits so that the subtraction below can go negative.
    const int64_t current = dynamic_ ? dynamic_->priceCurrent() : 0;
    // Example: last close 2000 and current 1900 give (1900 - 2000) / 2000 = -0.05; the zero test
    // avoids dividing by zero.
    percentChange_ = priceLastClose_ == 0 ? 0.0f
                                          : static_cast<float>(current - int64_t(priceLastClose_)) /
                                                static_cast<float>(priceLastClose_);
}

QString KLWarrant::warrantTypeString() const {
    switch (warrantType_) {
    case 0:
        return KLLocalizedString("认购");
    case 1:
        return KLLocalizedString("认沽");
    case 2:
        return KLLocalizedString("牛证");
    case 3:
        return KLLocalizedString("熊证");
    default:
        return QString();
    }
}

QString KLWarrant::description() const {
    // Prices and ratios are held in thousandths, so delta 523 prints "0.523", ratio 10000 prints
    // "10.0", and a missing live part prints "0.000".
    const double current = dynamic_ ? dynamic_->priceCurrent() : 0;
    return code() + u' ' + name() + QStringLiteral(", ") + QString::number(delta_ / 1000.0, 'f', 3) +
           QStringLiteral(", ") + QString::number(conversionRatio_ / 1000.0, 'f', 1) + QStringLiteral(", ") +
           QString::number(current / 1000.0, 'f', 3);
}

void KLWarrant::encodeWithCoder(QCborMap& coder) const {
    // The base class writes its keys first into the same map; decodeWithCoder reads these same
    // keys, so a key added here must also be read there.
    KLQuotationStock::encodeWithCoder(coder);
    coder.insert(kKeyWarrantType, warrantType_);
    coder.insert(kKeyPriceStrike, asInt32(priceStrike_));
    coder.insert(kKeyMaturityDate, asInt32(maturityDate_));
    coder.insert(kKeyConversionRatio, asInt32(conversionRatio_));
    coder.insert(kKeyPriceLastClose, asInt32(priceLastClose_));
    coder.insert(kKeyDelta, delta_);
    coder.insert(kKeyPriceRecovery, asInt32(priceRecovery_));
    coder.insert(kKeyStreetRatio, asInt32(streetRatio_));
    coder.insert(kKeyImpliedVolatility, asInt32(impliedVolatility_));
}

void KLWarrant::decodeWithCoder(const QCborMap& coder) {
    KLQuotationStock::decodeWithCoder(coder);
    // Narrowed to 8 bits; a missing key gives 0, which is the type-0 value.
    warrantType_ = static_cast<uint8_t>(coder.value(kKeyWarrantType).toInteger());
    priceStrike_ = readUInt32(coder, kKeyPriceStrike);
    maturityDate_ = readUInt32(coder, kKeyMaturityDate);
    conversionRatio_ = readUInt32(coder, kKeyConversionRatio);
    priceLastClose_ = readUInt32(coder, kKeyPriceLastClose);
    // Read back as signed, so negative deltas survive the round trip.
    delta_ = static_cast<int32_t>(coder.value(kKeyDelta).toInteger());
    priceRecovery_ = readUInt32(coder, kKeyPriceRecovery);
    streetRatio_ = readUInt32(coder, kKeyStreetRatio);
    impliedVolatility_ = readUInt32(coder, kKeyImpliedVolatility);
}

KLWarrantRef KLWarrant::initWithCoder(const QCborMap& coder) {
    // Builds a default warrant and fills every archived field from the map.
    auto warrant = std::make_shared<KLWarrant>();
    warrant->decodeWithCoder(coder);
    return warrant;
}

KLStockRef KLWarrant::newInstance() const {
    // Returns a default KLWarrant with all fields zero and no live part attached.
    return std::make_shared<KLWarrant>();
}
