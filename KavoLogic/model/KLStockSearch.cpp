#include "model/KLStockSearch.h"

#include <algorithm>
#include <mutex>
#include <string_view>
#include <vector>

namespace {

// A text of the index: a view into text the index keeps alive, and the stock it belongs to. The
// first four code units, packed big-endian and zero-padded, order most pairs without touching the
// text itself, which keeps sorting and searching within the entry array.
struct Entry {
    uint64_t head;
    const char16_t* text;
    int32_t length;
    int32_t stock; // index into Index::stocks
    std::u16string_view view() const { return {text, size_t(length)}; }
};

uint64_t headOf(std::u16string_view text) {
    uint64_t head = 0;
    for (size_t i = 0; i < 4; ++i)
        head = head << 16 | (i < text.size() ? text[i] : 0);
    return head;
}

bool entryLess(const Entry& a, const Entry& b) {
    if (a.head != b.head) return a.head < b.head;
    return a.view() < b.view();
}

struct Index {
    KLStockListRef list;              // keeps the indexed object (and its address) alive
    std::vector<KLStockRef> stocks;   // sorted by code
    std::vector<QString> held;        // the texts forward entries point into
    std::u16string reversedStore;     // the reversed texts, one after another
    std::vector<Entry> codes;         // in stock order, hence sorted
    std::vector<Entry> reversedCodes; // sorted
    std::vector<Entry> texts;         // names and keywords, sorted
    std::vector<Entry> reversedTexts; // the same texts reversed, sorted
};

std::u16string_view viewOf(const QString& s) {
    return {reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size())};
}

void sortEntries(std::vector<Entry>& entries) {
    std::sort(entries.begin(), entries.end(), entryLess);
}

std::shared_ptr<const Index> buildIndex(const KLStockListRef& list) {
    auto index = std::make_shared<Index>();
    index->list = list;
    std::vector<std::pair<QString, KLStockRef>> byCode;
    byCode.reserve(size_t(list->stocks.size()));
    for (const KLStockRef& stock : list->stocks)
        if (stock) byCode.emplace_back(stock->code(), stock);
    std::sort(byCode.begin(), byCode.end(),
              [](const auto& a, const auto& b) { return viewOf(a.first) < viewOf(b.first); });
    index->stocks.reserve(byCode.size());
    for (auto& [code, stock] : byCode)
        index->stocks.push_back(std::move(stock));

    // Collect each stock's distinct non-empty texts; an empty text matches no pattern.
    struct Pending {
        qsizetype held;
        int32_t stock;
        bool code;
    };
    std::vector<Pending> pending;
    pending.reserve(index->stocks.size() * 6);
    index->held.reserve(index->stocks.size() * 6);
    size_t reversedLength = 0;
    for (int32_t i = 0; i < int32_t(index->stocks.size()); ++i) {
        const KLStock& stock = *index->stocks[size_t(i)];
        index->held.push_back(stock.code());
        pending.push_back({qsizetype(index->held.size() - 1), i, true});
        reversedLength += size_t(stock.code().size());
        const size_t first = index->held.size();
        auto add = [&](const QString& text) {
            if (text.isEmpty()) return;
            for (size_t k = first; k < index->held.size(); ++k)
                if (index->held[k] == text) return;
            index->held.push_back(text);
            pending.push_back({qsizetype(index->held.size() - 1), i, false});
            reversedLength += size_t(text.size());
        };
        add(stock.englishName());
        add(stock.simplifiedName());
        add(stock.traditionalName());
        for (const QString& keyword : stock.keywords())
            add(keyword);
    }

    // Reversed texts are written into one buffer sized up front, so the views stay valid.
    index->reversedStore.reserve(reversedLength);
    index->texts.reserve(pending.size());
    index->reversedTexts.reserve(pending.size());
    for (const Pending& p : pending) {
        const std::u16string_view text = viewOf(index->held[size_t(p.held)]);
        const size_t offset = index->reversedStore.size();
        index->reversedStore.append(text.rbegin(), text.rend());
        const std::u16string_view reversed(index->reversedStore.data() + offset, text.size());
        const Entry forward{headOf(text), text.data(), int32_t(text.size()), p.stock};
        const Entry backward{headOf(reversed), reversed.data(), int32_t(text.size()), p.stock};
        (p.code ? index->codes : index->texts).push_back(forward);
        (p.code ? index->reversedCodes : index->reversedTexts).push_back(backward);
    }
    sortEntries(index->reversedCodes);
    sortEntries(index->texts);
    sortEntries(index->reversedTexts);
    return index;
}

// The index of list, built on the first search of each list object.
std::shared_ptr<const Index> indexFor(const KLStockListRef& list) {
    static std::mutex mutex;
    static std::shared_ptr<const Index> current;
    // The replaced index is freed after the lock is released.
    std::shared_ptr<const Index> replaced;
    std::lock_guard lock(mutex);
    if (!current || current->list != list) replaced = std::exchange(current, buildIndex(list));
    return current;
}

// Marks the stock of every entry beginning with prefix: they form one run from the prefix's sorted
// position, found by two binary searches.
void markPrefix(const std::vector<Entry>& entries, std::u16string_view prefix, std::vector<uint8_t>& marks) {
    const Entry key{headOf(prefix), prefix.data(), int32_t(prefix.size()), 0};
    const auto first = std::lower_bound(entries.cbegin(), entries.cend(), key, entryLess);
    const auto last = std::partition_point(first, entries.cend(),
                                           [prefix](const Entry& e) { return e.view().starts_with(prefix); });
    for (auto it = first; it != last; ++it)
        marks[size_t(it->stock)] = 1;
}

bool allDigits(const QString& text) {
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); });
}

} // namespace

QList<KLStockRef> KLStockSearch::match(const KLStockListRef& list, const QString& pattern) {
    const QString trimmed = pattern.trimmed();
    if (trimmed.isEmpty() || !list) return {};
    const std::shared_ptr<const Index> index = indexFor(list);

    std::vector<uint8_t> marks(index->stocks.size());
    const bool digits = allDigits(trimmed);
    const QString forward = digits ? trimmed : trimmed.toUpper();
    std::u16string backward(viewOf(forward));
    std::reverse(backward.begin(), backward.end());
    markPrefix(digits ? index->codes : index->texts, viewOf(forward), marks);
    markPrefix(digits ? index->reversedCodes : index->reversedTexts, backward, marks);

    // Stocks are indexed in code order, so walking the marks lists them by code.
    QList<KLStockRef> result;
    for (size_t i = 0; i < marks.size(); ++i)
        if (marks[i]) result.append(index->stocks[i]);
    return result;
}
