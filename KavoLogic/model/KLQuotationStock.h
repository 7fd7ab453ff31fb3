/*
 * Extends the stock-list entry with the quotation server's 64-bit security ID and one-byte stock
 * type, both 0 until they are set or decoded. The archive chains to KLStock's keys. copy() returns
 * this class but carries only the base fields, so the ID and type come back 0.
 */
#pragma once
// An instrument as the quotation server describes it.

#include "model/KLStock.h"

class KLQuotationStock;
using KLQuotationStockRef = std::shared_ptr<KLQuotationStock>;

class KLQuotationStock : public KLStock {
public:
    uint64_t securityID() const { return securityID_; }
    void setSecurityID(uint64_t v) { securityID_ = v; }
    uint8_t stockType() const { return stockType_; }
    void setStockType(uint8_t v) { stockType_ = v; }

    // The stock keys, then "securityID" and "stockType".
    void encodeWithCoder(QCborMap& coder) const override;
    void decodeWithCoder(const QCborMap& coder) override;
    static KLQuotationStockRef initWithCoder(const QCborMap& coder);

protected:
    KLStockRef newInstance() const override;

private:
    uint64_t securityID_ = 0;
    uint8_t stockType_ = 0;
};

Q_DECLARE_METATYPE(KLQuotationStockRef)
