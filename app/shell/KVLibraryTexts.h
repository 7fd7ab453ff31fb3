#pragma once
// The library's user-visible texts (translation context "Localizable"). The library looks them up
// by their simplified Chinese text, or by a key it builds at run time (order-book levels, market
// states, server errors); the latter have an entry in every language, the source language too.

#include <QStringList>

// The texts the library writes out in simplified Chinese.
QStringList kvLibraryTexts();
// The keys the library builds: "PriceOption5" … "PriceOption-5", "MarketStatus0" … "MarketStatus7",
// "ServerError<code>" for the codes the broker answers a password change with.
QStringList kvLibraryKeys();
