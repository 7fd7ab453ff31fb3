#pragma once
// A price-step table of the stock list: bands in the order received. Each entry's diff applies to
// prices strictly above its price, up to and including the next entry's price.

#include <QList>

#include <cstdint>

struct KLSpreadEntry {
    uint32_t price = 0; // band bound, thousandths
    uint32_t diff = 0;  // step above the bound, thousandths
    bool operator==(const KLSpreadEntry&) const = default;
};

using KLSpreadTable = QList<KLSpreadEntry>;
