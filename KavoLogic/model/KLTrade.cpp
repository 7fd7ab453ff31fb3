/*
 * Display and ordering helpers for fills: the direction text, the per-side quantity columns, date
 * comparisons for sorting either way, and identity by trade ID.
 */
#include "model/KLTrade.h"

#include "support/KLLocalized.h"
#include "support/KLNumberFormat.h"

namespace {
// Invalid dates compare below valid ones, so orders without a date keep together at one end.
int compareDates(const QDateTime& a, const QDateTime& b) {
    // Example: an invalid a against a valid b gives -1, so ascending puts dateless trades first;
    // compareDateDesc swaps the arguments and so puts them last.
    if (a.isValid() != b.isValid()) return a.isValid() ? 1 : -1;
    if (!a.isValid() || a == b) return 0;
    return a < b ? -1 : 1;
}
} // namespace

QString KLTrade::directionString() const {
    return isSell_ ? KLLocalizedString("卖出") : KLLocalizedString("买入");
}

QString KLTrade::sellQuantity() const {
    return isSell_ ? kvString(quantity_) : QString("");
}

QString KLTrade::buyQuantity() const {
    return isSell_ ? QString("") : kvString(quantity_);
}

int KLTrade::compareDateAsc(const KLTrade& other) const {
    return compareDates(date_, other.date_);
}

int KLTrade::compareDateDesc(const KLTrade& other) const {
    return compareDates(other.date_, date_);
}

bool KLTrade::isEqual(const KLStock* other) const {
    const auto* trade = dynamic_cast<const KLTrade*>(other);
    return trade && trade->tradeID_ == tradeID_;
}

KLStockRef KLTrade::newInstance() const {
    return std::make_shared<KLTrade>();
}
