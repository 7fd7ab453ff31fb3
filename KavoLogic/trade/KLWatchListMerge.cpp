/*
 * Turns the server's watchlist entries into symbols and applies a pushed change to a list.
 * decodeWatchListEntries reads count code-and-name pairs through readEntryText.
 * mergePushedWatchList combines the result with the user's list, matching entries by isEqual.
 */
#include "trade/KLWatchListMerge.h"

#include <QStringDecoder>

#include <algorithm>
#include <string>

bool readEntryText(util_byteios& r, QString& text) {
    std::string bytes;
    if (!r.read_str8(bytes).ok) return false;
    // The decoder is stateless, so each text is decoded on its own. Bad UTF-8 shows only through
    // hasError and does not fail the reader.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    text = utf8.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    return !utf8.hasError();
}

QList<KLSymbolRef> decodeWatchListEntries(util_byteios& r, uint32_t count) {
    QList<KLSymbolRef> symbols;
    // Once the reader fails, no further entries are tried, even if count says more.
    for (uint32_t i = 0; i < count && r.ok; ++i) {
        QString code, name;
        // Both texts are read before either is checked. An entry with a bad code still has its
        // name consumed, so the next entry starts in step.
        const bool codeRead = readEntryText(r, code);
        const bool nameRead = readEntryText(r, name); // the list's own name is used instead
        if (!codeRead || !nameRead) continue;
        if (KLSymbolRef symbol = KLSymbol::initWithCode(code)) symbols.append(std::move(symbol));
    }
    return symbols;
}

namespace {
bool containsSymbol(const QList<KLSymbolRef>& list, const KLSymbolRef& symbol) {
    return std::any_of(list.cbegin(), list.cend(),
                       [&](const KLSymbolRef& entry) { return entry->isEqual(symbol.get()); });
}
} // namespace

QList<KLSymbolRef> mergePushedWatchList(const QList<KLSymbolRef>& current, int action,
                                        const QList<KLSymbolRef>& pushed) {
    QList<KLSymbolRef> merged = current;
    switch (action) {
    // A symbol is appended only when absent. A push carrying the same symbol twice adds one copy,
    // because the first is already in merged when the second is checked.
    case 0:
        for (const KLSymbolRef& symbol : pushed)
            if (!containsSymbol(merged, symbol)) merged.append(symbol);
        break;
    case 1:
        // Every entry equal to a pushed symbol is removed, duplicates included.
        for (const KLSymbolRef& symbol : pushed)
            merged.removeIf([&](const KLSymbolRef& entry) { return entry->isEqual(symbol.get()); });
        break;
    case 2:
        merged = pushed;
        break;
    default:
        break;
    }
    return merged;
}
