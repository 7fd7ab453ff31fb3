#pragma once
// Stock search over a published list. The first search of a list object builds sorted prefix and
// suffix indexes of codes and of names and keywords; later searches of the same object reuse them
// (binary search, then a walk over the matching range).

#include "model/KLStockList.h"

#include <QList>
#include <QString>

struct KLStockSearch {
    // Digit patterns: codes beginning or ending with the pattern, sorted by code. Other patterns are
    // upper-cased and matched against the beginning or end of the three names and the keywords,
    // each stock once, in no particular order. Empty for a pattern that trims to nothing.
    static QList<KLStockRef> match(const KLStockListRef& list, const QString& pattern);
};
