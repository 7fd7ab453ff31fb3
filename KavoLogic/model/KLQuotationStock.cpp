/*
 * Archives a quotation-server instrument by running KLStock's archive first and then adding the
 * security ID and stock type under their own keys. initWithCoder decodes into a fresh object, and
 * newInstance makes the base copy() return this class.
 */
#include "model/KLQuotationStock.h"

namespace {
const QString kKeySecurityID = QStringLiteral("securityID");
const QString kKeyStockType = QStringLiteral("stockType");
} // namespace

void KLQuotationStock::encodeWithCoder(QCborMap& coder) const {
    KLStock::encodeWithCoder(coder);
    // The 64-bit pattern travels as a signed integer, as CBOR integers here are signed.
    coder.insert(kKeySecurityID, static_cast<qint64>(securityID_));
    coder.insert(kKeyStockType, stockType_);
}

void KLQuotationStock::decodeWithCoder(const QCborMap& coder) {
    KLStock::decodeWithCoder(coder);
    // A missing key reads as 0. The signed value is cast back, so any 64-bit ID written by
    // encodeWithCoder comes back unchanged.
    securityID_ = static_cast<uint64_t>(coder.value(kKeySecurityID).toInteger());
    stockType_ = static_cast<uint8_t>(coder.value(kKeyStockType).toInteger());
}

KLQuotationStockRef KLQuotationStock::initWithCoder(const QCborMap& coder) {
    auto stock = std::make_shared<KLQuotationStock>();
    stock->decodeWithCoder(coder);
    return stock;
}

KLStockRef KLQuotationStock::newInstance() const {
    return std::make_shared<KLQuotationStock>();
}
