#pragma once
// An entry of the stock list and the base of every model that names an instrument (orders, trades,
// positions, watchlist symbols): naming by display language, board lot and price step.
//
// Entries of the published list are shared between the service queue and the main thread and are
// not changed after publication; only the lazily computed name is written on read, under a lock.

#include "model/KLSpreadTable.h"

#include <QCborMap>
#include <QCborStreamWriter>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

class KLCborCursor;
class KLStock;
using KLStockRef = std::shared_ptr<KLStock>;

class KLStock {
public:
    // Display languages for the name.
    enum DisplayLanguage : int { DisplayEnglish = 0, DisplaySimplified = 1, DisplayTraditional = 2 };

    KLStock() = default;
    // A full copy of every field (the C++ copy; copy() is the narrower model copy).
    KLStock(const KLStock& other);
    KLStock& operator=(const KLStock& other);
    virtual ~KLStock() = default;

    // Process-wide display language, English at start; read from the system's preferred languages
    // on first use. Names already computed keep their language.
    static int displayLanguage();
    static void setDisplayLanguage(int language);
    // Walks the system's preferred languages again; the application calls it on a locale change.
    static void systemLocaleDidChange();
    // The first entry that is exactly "en", "zh-Hans" or "zh-Hant" decides; none keeps previous.
    static int displayLanguageFromPreferred(const QStringList& languages, int previous);

    QString code() const { return code_; }
    void setCode(const QString& v) { code_ = v; }
    QString simplifiedName() const { return simplifiedName_; }
    void setSimplifiedName(const QString& v) { simplifiedName_ = v; }
    QString traditionalName() const { return traditionalName_; }
    void setTraditionalName(const QString& v) { traditionalName_ = v; }
    QString englishName() const { return englishName_; }
    void setEnglishName(const QString& v) { englishName_ = v; }
    // The explicit name, or the one computed at the first read by the display language, then kept.
    QString name() const;
    void setName(const QString& v);
    QStringList keywords() const { return keywords_; }
    void setKeywords(const QStringList& v) { keywords_ = v; }
    uint32_t unit() const { return unit_; }
    void setUnit(uint32_t v) { unit_ = v; }
    // The spread table number as decimal text; empty when the stock has none.
    QString spreadKey() const { return spreadKey_; }
    void setSpreadKey(const QString& v) { spreadKey_ = v; }
    int32_t price() const { return price_; }
    virtual void setPrice(int32_t v) { price_ = v; }
    int32_t patternIndex() const { return patternIndex_; }
    void setPatternIndex(int32_t v) { patternIndex_ = v; }

    // From the data center's spread table of spreadKey at the current price, on every read.
    int32_t priceStep() const;
    // The step is always derived from the spread table, so a stored value is dropped.
    void setPriceStep(int32_t) {}
    // The step of price in table: 1 at or below the first bound and for a missing or empty table,
    // otherwise the diff of the last bound strictly below price.
    static int32_t priceStepInTable(int32_t price, const KLSpreadTable* table);

    // code + ".HK".
    QString symbol() const;
    // code + ".HK " + name.
    virtual QString description() const;

    // True when other is a KLStock (or subclass) with an equal code.
    virtual bool isEqual(const KLStock* other) const;
    // The integer value of the code.
    size_t hash() const;
    // Codes compared as text: -1, 0 or 1.
    int compare(const KLStock& other) const;

    // A new object of the same class carrying code, name, unit and spreadKey only.
    KLStockRef copy() const;

    // Stocks of the data center's list whose code (digit patterns) or names and keywords (other
    // patterns, upper-cased) begin or end with the trimmed pattern; empty for an empty pattern.
    // Digit results are sorted by code; others come in no particular order.
    static QList<KLStockRef> matchedStockWithPattern(const QString& pattern);

    // Archive under "en", "zh", "hk", "unit", "keywords", "code", "sp" (name, price and step are
    // not archived). Reading takes the older ";"-separated "keyword" text when "keywords" is absent.
    virtual void encodeWithCoder(QCborMap& coder) const;
    virtual void decodeWithCoder(const QCborMap& coder);
    QCborMap archive() const;
    static KLStockRef initWithCoder(const QCborMap& coder);
    // The same archive of a plain KLStock straight to and from CBOR bytes, for the stock-list cache
    // where building a value tree per entry would cost more than the entries themselves.
    // readArchive gives null when the item is not a well-formed map; a code or spread key equal to
    // the given texts shares them, and so do names equal to an earlier name.
    void writeArchive(QCborStreamWriter& writer) const;
    static KLStockRef readArchive(KLCborCursor& cursor, const QString& code = QString(),
                                  const QString& spreadKey = QString());

protected:
    // The lock of this object's lazily computed name: one of a small shared pool, so the tens of
    // thousands of list entries do not each carry a mutex.
    std::mutex& nameLock() const;

    // An empty object of the dynamic class; subclasses override so copy() keeps their class.
    virtual KLStockRef newInstance() const;

private:
    QString code_;
    QString simplifiedName_;
    QString traditionalName_;
    QString englishName_;
    mutable QString name_; // null: not computed yet; guarded by nameLock()
    QStringList keywords_;
    uint32_t unit_ = 0;
    QString spreadKey_;
    int32_t price_ = 0;
    int32_t patternIndex_ = 0;
};

// For hashed containers of stock references: equal codes are the same instrument.
struct KLStockRefHash {
    size_t operator()(const KLStockRef& s) const { return s ? s->hash() : 0; }
};
struct KLStockRefEqual {
    bool operator()(const KLStockRef& a, const KLStockRef& b) const {
        return a == b || (a && b && a->code() == b->code());
    }
};

Q_DECLARE_METATYPE(KLStockRef)
