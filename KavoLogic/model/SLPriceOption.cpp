/*
 * Supplies localized labels for order-book levels and makes reduced copies of them.
 */
#include "model/SLPriceOption.h"

#include "support/KLLocalized.h"

QString SLPriceOption::indexString() const {
    return KLLocalizedString(QStringLiteral("PriceOption%1").arg(index_));
}

// In the copy, oldQuantity resets to 0 and both column fields reset to -1.
SLPriceOptionRef SLPriceOption::copy() const {
    auto c = std::make_shared<SLPriceOption>();
    c->index_ = index_;
    c->price_ = price_;
    c->quantity_ = quantity_;
    return c;
}
