#pragma once
// Watchlist entries as the trade server lists them, and how a pushed change applies to the
// user's list. Pure: the data center's stock list decides which codes exist.

#include "model/KLSymbol.h"
#include "protocol/util_byteios.h"

#include <QList>
#include <QString>

#include <cstdint>

// A short text that was there in full and is UTF-8. False when the reader ran out (it stays
// failed) or the bytes are not UTF-8 (the reader stays in step past them).
bool readEntryText(util_byteios& reader, QString& text);

// count entries of code + name; entries with an unreadable text and codes the stock list does not
// know are left out. Stops when the reader runs out.
QList<KLSymbolRef> decodeWatchListEntries(util_byteios& reader, uint32_t count);

// Action 0 appends the pushed symbols not yet present, 1 removes them, 2 takes the pushed list
// whole; any other action keeps current.
QList<KLSymbolRef> mergePushedWatchList(const QList<KLSymbolRef>& current, int action,
                                        const QList<KLSymbolRef>& pushed);
