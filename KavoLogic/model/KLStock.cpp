/*
 * Implements the stock entry. A process-wide display language is chosen once from the system's
 * preferred languages, and each stock's name is computed lazily from it under a pooled mutex.
 * Price steps are looked up in the data center's spread tables. There are two archive paths:
 * encodeWithCoder and decodeWithCoder go through a QCborMap value tree, while writeArchive and
 * readArchive stream the same seven keys directly. Every access to the language first runs the
 * one-time initialization, so a language set explicitly is never overwritten by that
 * initialization later.
 */
#include "model/KLStock.h"

#include "model/KLCborCursor.h"
#include "model/KLStockList.h"
#include "model/KLStockSearch.h"
#include "service/KLDataCenter.h"
#include "support/KLPreferredLanguages.h"

#include <QCborArray>

#include <atomic>
#include <climits>

namespace {

const QString kKeyEnglish = QStringLiteral("en");
const QString kKeySimplified = QStringLiteral("zh");
const QString kKeyTraditional = QStringLiteral("hk");
const QString kKeyUnit = QStringLiteral("unit");
const QString kKeyKeywords = QStringLiteral("keywords");
const QString kKeyKeywordText = QStringLiteral("keyword");
const QString kKeyCode = QStringLiteral("code");
const QString kKeySpread = QStringLiteral("sp");

// English stays in force when no preferred language matches.
std::atomic<int> gDisplayLanguage{KLStock::DisplayEnglish};
std::once_flag gDisplayLanguageOnce;

// The class's first use reads the system's preferences, as before any other language change.
void ensureDisplayLanguage() {
    // call_once runs the system read exactly once, even when several threads make the first call
    // together.
    std::call_once(gDisplayLanguageOnce, [] {
        gDisplayLanguage =
            KLStock::displayLanguageFromPreferred(klPreferredLanguages(), gDisplayLanguage.load());
    });
}

// Leading integer of text as read by a decimal parser: optional white space and sign, then
// digits; saturates instead of overflowing.
int64_t integerValue(const QString& text) {
    // The parse stops at the first non-digit. For example, "  +0042x" gives 42, while "", "-" and
    // "abc" give 0.
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    int64_t value = 0;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        const int digit = text[i].unicode() - u'0';
        // This tests whether value*10+digit would pass LLONG_MAX. For "9223372036854775807" the
        // last step has 922337203685477580, which is not above (LLONG_MAX-7)/10, so the result is
        // exact. One more digit saturates.
        if (value > (LLONG_MAX - digit) / 10) return negative ? LLONG_MIN : LLONG_MAX;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

} // namespace

// Delegates to assignment, so copying takes the same locks.
KLStock::KLStock(const KLStock& other) {
    *this = other;
}

KLStock& KLStock::operator=(const KLStock& other) {
    if (this == &other) return *this;
    // The other name is read under the other object's lock, and that lock is released before this
    // object's lock is taken. Two objects can map to the same pool mutex, and std::mutex is not
    // recursive, so holding both locks at once could deadlock.
    const QString otherName = [&] {
        std::lock_guard lock(other.nameLock());
        return other.name_;
    }();
    code_ = other.code_;
    simplifiedName_ = other.simplifiedName_;
    traditionalName_ = other.traditionalName_;
    englishName_ = other.englishName_;
    {
        std::lock_guard lock(nameLock());
        name_ = otherName;
    }
    keywords_ = other.keywords_;
    unit_ = other.unit_;
    spreadKey_ = other.spreadKey_;
    price_ = other.price_;
    // Price and patternIndex are copied here but not by copy().
    patternIndex_ = other.patternIndex_;
    return *this;
}

int KLStock::displayLanguage() {
    ensureDisplayLanguage();
    return gDisplayLanguage.load();
}

void KLStock::setDisplayLanguage(int language) {
    ensureDisplayLanguage();
    gDisplayLanguage = language;
}

void KLStock::systemLocaleDidChange() {
    ensureDisplayLanguage();
    gDisplayLanguage = displayLanguageFromPreferred(klPreferredLanguages(), gDisplayLanguage.load());
}

int KLStock::displayLanguageFromPreferred(const QStringList& languages, int previous) {
    for (const QString& language : languages) {
        if (language == u"en") return DisplayEnglish;
        if (language == u"zh-Hans") return DisplaySimplified;
        if (language == u"zh-Hant") return DisplayTraditional;
    }
    return previous;
}

std::mutex& KLStock::nameLock() const {
    // The slot is taken from the address with its low four bits dropped. For example, 0x1000 lands
    // in slot 0 and 0x1010 in slot 1. Unrelated objects may share a mutex.
    static std::mutex pool[64];
    return pool[(reinterpret_cast<uintptr_t>(this) >> 4) % 64];
}

QString KLStock::name() const {
    std::lock_guard lock(nameLock());
    // A null name is not a computed one: it is tried again on the next read.
    if (name_.isNull()) {
        // This may run the one-time language initialization while the name lock is held.
        switch (displayLanguage()) {
        case DisplaySimplified:
            name_ = simplifiedName_;
            break;
        case DisplayTraditional:
            name_ = traditionalName_;
            break;
        default:
            name_ = englishName_;
            break;
        }
    }
    // The copy is returned while still locked, so callers never see a half-written name.
    return name_;
}

void KLStock::setName(const QString& v) {
    std::lock_guard lock(nameLock());
    name_ = v;
}

int32_t KLStock::priceStep() const {
    // With no key the step is 0, unlike priceStepInTable, which gives 1 for an unknown key.
    if (spreadKey_.isEmpty()) return 0;
    const KLStockListRef list = KLDataCenter::defaultCenter()->stockList();
    const auto it = list->spreads.constFind(spreadKey_);
    return priceStepInTable(price_, it == list->spreads.cend() ? nullptr : &*it);
}

// Example with the table {100 → 10, 500 → 50}: price 100 gives 1, 300 gives 10 and 600 gives 50.
// The comparison is done in 64 bits, so a negative price stays below every unsigned bound and gets
// 1.
int32_t KLStock::priceStepInTable(int32_t price, const KLSpreadTable* table) {
    int32_t step = 1;
    if (!table) return step;
    for (const KLSpreadEntry& entry : *table) {
        if (int64_t(entry.price) >= price) return step;
        step = static_cast<int32_t>(entry.diff);
    }
    return step;
}

QString KLStock::symbol() const {
    return code_ + QStringLiteral(".HK");
}

QString KLStock::description() const {
    return code_ + QStringLiteral(".HK ") + name();
}

bool KLStock::isEqual(const KLStock* other) const {
    return other && other->code_ == code_;
}

// Codes without leading digits all hash to 0. Leading zeros vanish, so "00700" and "700" share a
// hash while comparing unequal, which hashed containers tolerate.
size_t KLStock::hash() const {
    return static_cast<size_t>(integerValue(code_));
}

int KLStock::compare(const KLStock& other) const {
    // QString::compare may return any magnitude, so it is folded to -1, 0 or 1.
    const int c = QString::compare(code_, other.code_);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

KLStockRef KLStock::copy() const {
    // newInstance keeps the dynamic class. The per-language names are not copied, so the copy
    // holds the name resolved at this moment and keeps it.
    KLStockRef c = newInstance();
    c->code_ = code_;
    c->setName(name());
    c->unit_ = unit_;
    c->spreadKey_ = spreadKey_;
    return c;
}

KLStockRef KLStock::newInstance() const {
    return std::make_shared<KLStock>();
}

QList<KLStockRef> KLStock::matchedStockWithPattern(const QString& pattern) {
    return KLStockSearch::match(KLDataCenter::defaultCenter()->stockList(), pattern);
}

void KLStock::encodeWithCoder(QCborMap& coder) const {
    coder.insert(kKeyEnglish, englishName_);
    coder.insert(kKeySimplified, simplifiedName_);
    coder.insert(kKeyTraditional, traditionalName_);
    coder.insert(kKeyUnit, qint64(unit_));
    coder.insert(kKeyKeywords, QCborArray::fromStringList(keywords_));
    coder.insert(kKeyCode, code_);
    coder.insert(kKeySpread, spreadKey_);
}

void KLStock::decodeWithCoder(const QCborMap& coder) {
    englishName_ = coder.value(kKeyEnglish).toString();
    simplifiedName_ = coder.value(kKeySimplified).toString();
    traditionalName_ = coder.value(kKeyTraditional).toString();
    // A missing unit reads as 0. Larger integers keep only their low 32 bits.
    unit_ = static_cast<uint32_t>(coder.value(kKeyUnit).toInteger());
    keywords_.clear();
    const QCborValue keywords = coder.value(kKeyKeywords);
    // A present "keywords" that is not an array gives an empty list and still suppresses the older
    // "keyword" text. Non-string elements are dropped.
    if (!keywords.isUndefined()) {
        for (const QCborValue& keyword : keywords.toArray())
            if (keyword.isString()) keywords_.append(keyword.toString());
    } else if (const QCborValue text = coder.value(kKeyKeywordText); text.isString()) {
        // Empty parts are kept. For example, "a;;b" gives ["a", "", "b"] and "" gives [""].
        keywords_ = text.toString().split(u';');
    }
    code_ = coder.value(kKeyCode).toString();
    spreadKey_ = coder.value(kKeySpread).toString();
}

QCborMap KLStock::archive() const {
    QCborMap coder;
    encodeWithCoder(coder);
    return coder;
}

KLStockRef KLStock::initWithCoder(const QCborMap& coder) {
    auto stock = std::make_shared<KLStock>();
    stock->decodeWithCoder(coder);
    return stock;
}

void KLStock::writeArchive(QCborStreamWriter& writer) const {
    // The 7 must match the key/value pairs written below, because the reader trusts the announced
    // count.
    writer.startMap(7);
    writer.append(kKeyEnglish);
    writer.append(englishName_);
    writer.append(kKeySimplified);
    writer.append(simplifiedName_);
    writer.append(kKeyTraditional);
    writer.append(traditionalName_);
    writer.append(kKeyUnit);
    writer.append(qint64(unit_));
    writer.append(kKeyKeywords);
    writer.startArray(quint64(keywords_.size()));
    for (const QString& keyword : keywords_)
        writer.append(keyword);
    writer.endArray();
    writer.append(kKeyCode);
    writer.append(code_);
    writer.append(kKeySpread);
    writer.append(spreadKey_);
    writer.endMap();
}

namespace {

// A text value, anything else skipped and read as empty (like QCborValue::toString).
bool readTextValue(KLCborCursor& cursor, QString& out, const QString& same = QString()) {
    KLCborCursor::Major major;
    // A text value goes to readText with same, the text to share when equal. Any other type is
    // skipped and the field is left empty, as decodeWithCoder does.
    if (cursor.peek(major) && major == KLCborCursor::Text) return cursor.readText(out, same);
    out.clear();
    return cursor.skip();
}

} // namespace

KLStockRef KLStock::readArchive(KLCborCursor& cursor, const QString& code, const QString& spreadKey) {
    uint64_t count = 0;
    if (!cursor.readMap(count)) return nullptr;
    auto stock = std::make_shared<KLStock>();
    bool hasKeywords = false, hasKeywordText = false;
    QString keywordText;
    for (uint64_t i = 0; i < count; ++i) {
        QLatin1String key;
        if (!cursor.readKey(key)) return nullptr;
        // If peek fails, Simple matches none of the type-guarded branches, so the key falls to the
        // final skip.
        KLCborCursor::Major major = KLCborCursor::Simple;
        cursor.peek(major);
        bool ok = true;
        if (key == kKeyEnglish) {
            ok = readTextValue(cursor, stock->englishName_);
        } else if (key == kKeySimplified) {
            // Sharing with the English name works only when "en" came earlier in this map, as
            // writeArchive writes it. Otherwise englishName_ is still null.
            ok = readTextValue(cursor, stock->simplifiedName_, stock->englishName_);
        } else if (key == kKeyTraditional) {
            // The traditional name is offered the simplified text, or the English text when no
            // simplified name has been read yet.
            ok =
                readTextValue(cursor, stock->traditionalName_,
                              stock->simplifiedName_.isNull() ? stock->englishName_ : stock->simplifiedName_);
        } else if (key == kKeyCode) {
            ok = readTextValue(cursor, stock->code_, code);
        } else if (key == kKeySpread) {
            ok = readTextValue(cursor, stock->spreadKey_, spreadKey);
        } else if (key == kKeyKeywordText && major == KLCborCursor::Text) {
            hasKeywordText = true;
            ok = cursor.readText(keywordText);
        } else if (key == kKeyUnit && (major == KLCborCursor::Unsigned || major == KLCborCursor::Negative)) {
            int64_t unit = 0;
            ok = cursor.readInteger(unit);
            stock->unit_ = static_cast<uint32_t>(unit); // wraps as the 32-bit field does
        } else if (key == kKeyKeywords && major == KLCborCursor::Array) {
            hasKeywords = true;
            uint64_t n = 0;
            ok = cursor.readArray(n);
            QString keyword;
            for (uint64_t k = 0; ok && k < n; ++k) {
                KLCborCursor::Major kind;
                // Non-text elements are skipped, matching decodeWithCoder.
                if (cursor.peek(kind) && kind == KLCborCursor::Text) {
                    ok = cursor.readText(keyword);
                    stock->keywords_.append(keyword);
                } else {
                    ok = cursor.skip();
                }
            }
        } else {
            // A "keywords" key of another type still counts as present, so it suppresses
            // "keyword", as in decodeWithCoder.
            hasKeywords = hasKeywords || key == kKeyKeywords;
            ok = cursor.skip();
        }
        if (!ok) return nullptr;
    }
    if (!hasKeywords && hasKeywordText) stock->keywords_ = keywordText.split(u';');
    return stock;
}
