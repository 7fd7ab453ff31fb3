/*
 * Moves the stock list between the server's compressed binary blob and a CBOR cache file, in each
 * case as stocks keyed by code plus spread tables keyed by table number. The blob parser reads
 * big-endian through a cursor whose first failure makes every later read return zero or null. The
 * loops then stop and the whole parse is dropped rather than yielding a partial list. The cache is
 * a two-key map of "stocks" and "spreads". It is written through QSaveFile and rejected on any
 * structural error, a missing root key or trailing bytes.
 */
#include "model/KLStockList.h"

#include "model/KLCborCursor.h"

#include "support/KLLog.h"
#include "support/NSPathEx.h"

#include <QCborStreamWriter>
#include <QFile>
#include <QSaveFile>

#include <zlib.h>

#include <algorithm>

namespace {

// The fixed-size version text at the head of the blob.
constexpr qsizetype kVersionLength = 32;
// code length, unused u32, unit, spread key, four text lengths, keyword count.
constexpr size_t kMinStockRecord = 1 + 4 + 4 + 1 + 4 + 1;

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(const uint8_t* s, size_t n) {
    size_t i = 0;
    while (i < n) {
        const uint8_t c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        uint8_t lo = 0x80, hi = 0xBF;
        // C0 and C1 could only start overlong two-byte forms, and leads of F5 and above would go
        // beyond U+10FFFF.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            // Narrowing the second byte's range excludes overlong forms (E0, F0), surrogates (ED)
            // and anything past U+10FFFF (F4).
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        // A sequence cut off at the end of the input is rejected.
        if (n - i < len) return false;
        if (s[i + 1] < lo || s[i + 1] > hi) return false;
        for (size_t k = 2; k < len; ++k)
            if (s[i + k] < 0x80 || s[i + k] > 0xBF) return false;
        i += len;
    }
    return true;
}

// Null when the bytes are not UTF-8 text.
QString decode(QByteArrayView bytes) {
    // A null result, rather than an empty one, marks invalid bytes. Callers drop null keywords and
    // replace empty or invalid Chinese names with the English name.
    if (!isValidUtf8(reinterpret_cast<const uint8_t*>(bytes.data()), size_t(bytes.size()))) return QString();
    return QString::fromUtf8(bytes);
}

// Big-endian reads over the blob; sticky failure like the protocol's byte cursor.
class BlobReader {
public:
    BlobReader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}

    bool ok() const { return ok_; }
    size_t remaining() const { return size_t(end_ - p_); }

    uint8_t u8() {
        const uint8_t* b = take(1);
        return b ? b[0] : 0;
    }
    uint32_t u32() {
        const uint8_t* b = take(4);
        // Most significant byte first. For example, 00 00 01 2C reads as 300.
        return b ? uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]) : 0;
    }
    // The bytes of a short text: one length byte, then the bytes.
    QByteArrayView bytes() {
        // A length byte limits short texts to 255 bytes.
        const uint8_t len = u8();
        const uint8_t* b = take(len);
        return b ? QByteArrayView(b, len) : QByteArrayView();
    }
    QString text() { return decode(bytes()); }
    void skipText() { take(u8()); }
    const uint8_t* take(size_t n) {
        // The cursor never recovers after a failure. Even take(0) then returns null.
        if (!ok_ || remaining() < n) {
            ok_ = false;
            return nullptr;
        }
        const uint8_t* b = p_;
        p_ += n;
        return b;
    }

private:
    const uint8_t* p_;
    const uint8_t* end_;
    bool ok_ = true;
};

const QString kRootStocks = QStringLiteral("stocks");
const QString kRootSpreads = QStringLiteral("spreads");
const QString kEntryPrice = QStringLiteral("price");
const QString kEntryDiff = QStringLiteral("diff");

// Values above UINT32_MAX reject the file instead of being truncated.
bool readUInt32(KLCborCursor& cursor, uint32_t& out) {
    uint64_t v = 0;
    if (!cursor.readUnsigned(v) || v > UINT32_MAX) return false;
    out = uint32_t(v);
    return true;
}

bool readStocks(KLCborCursor& cursor, QHash<QString, KLStockRef>& stocks) {
    uint64_t count = 0;
    if (!cursor.readMap(count)) return false;
    // The announced count sizes the table once, within reason for a damaged file.
    stocks.reserve(qsizetype(std::min<uint64_t>(count, 1u << 20)));
    // Both strings live outside the loop, so each entry can share the previous entry's spread-key
    // text.
    QString code, spreadKey;
    for (uint64_t i = 0; i < count; ++i) {
        if (!cursor.readText(code)) return false;
        // Key and entry share the code's text; most entries share a spread key with the previous.
        KLStockRef stock = KLStock::readArchive(cursor, code, spreadKey);
        if (!stock) return false;
        spreadKey = stock->spreadKey();
        // A repeated code replaces the earlier entry.
        stocks.insert(code, std::move(stock));
    }
    return true;
}

bool readSpreadTable(KLCborCursor& cursor, KLSpreadTable& table) {
    uint64_t count = 0;
    if (!cursor.readArray(count)) return false;
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t fields = 0;
        // Each table entry must be a map. Unknown keys are skipped, and a repeated key keeps its
        // last value.
        if (!cursor.readMap(fields)) return false;
        KLSpreadEntry entry;
        bool hasPrice = false, hasDiff = false;
        for (uint64_t f = 0; f < fields; ++f) {
            QLatin1String key;
            if (!cursor.readKey(key)) return false;
            if (key == kEntryPrice) {
                if (!readUInt32(cursor, entry.price)) return false;
                hasPrice = true;
            } else if (key == kEntryDiff) {
                if (!readUInt32(cursor, entry.diff)) return false;
                hasDiff = true;
            } else if (!cursor.skip()) {
                return false;
            }
        }
        // An entry missing price or diff rejects the whole file.
        if (!hasPrice || !hasDiff) return false;
        table.append(entry);
    }
    return true;
}

bool readSpreads(KLCborCursor& cursor, QHash<QString, KLSpreadTable>& spreads) {
    uint64_t count = 0;
    if (!cursor.readMap(count)) return false;
    QString key;
    for (uint64_t i = 0; i < count; ++i) {
        KLSpreadTable table;
        if (!cursor.readText(key) || !readSpreadTable(cursor, table)) return false;
        spreads.insert(key, table);
    }
    return true;
}

} // namespace

std::optional<QByteArray> KLStockList::inflate(const QByteArray& compressed, uint32_t srcLength) {
    // The declared size is capped before it sizes the buffer, so a damaged header cannot force a
    // huge allocation.
    if (srcLength > kMaxInflatedSize) return std::nullopt;
    QByteArray out(qsizetype(srcLength), Qt::Uninitialized);
    uLongf outLength = srcLength;
    const int rc =
        uncompress(reinterpret_cast<Bytef*>(out.data()), &outLength,
                   reinterpret_cast<const Bytef*>(compressed.constData()), uLong(compressed.size()));
    // uncompress fails when the data is corrupt or inflates beyond srcLength.
    if (rc != Z_OK) return std::nullopt;
    // On success outLength holds the bytes actually produced, which may be fewer than declared.
    out.truncate(qsizetype(outLength));
    return out;
}

std::optional<KLStockList> KLStockList::parseBlob(const QByteArray& blob, QString* version) {
    BlobReader in(reinterpret_cast<const uint8_t*>(blob.constData()), size_t(blob.size()));
    KLStockList result;
    const uint8_t* versionBytes = in.take(kVersionLength);
    // A blob shorter than the version field is rejected before anything else is read.
    if (!versionBytes) return std::nullopt;

    // Tables and stocks share the text of each table number.
    QString spreadKeys[256];
    for (int k = 0; k < 256; ++k)
        spreadKeys[k] = QString::number(k);

    // The layout is a count, then for each table its key byte, an entry count byte, and that many
    // u32 price/diff pairs. A repeated key keeps the last table.
    const uint8_t tableCount = in.u8();
    for (int t = 0; t < tableCount && in.ok(); ++t) {
        const uint8_t key = in.u8();
        const uint8_t entryCount = in.u8();
        KLSpreadTable table;
        table.reserve(entryCount);
        for (int e = 0; e < entryCount && in.ok(); ++e) {
            KLSpreadEntry entry;
            entry.price = in.u32();
            entry.diff = in.u32();
            table.append(entry);
        }
        result.spreads.insert(spreadKeys[key], table);
    }

    const uint32_t stockCount = in.u32();
    // This also catches a failure anywhere in the tables. A partly read table may have been
    // inserted, but it is discarded with the result.
    if (!in.ok()) return std::nullopt;
    // Sized by what the remaining bytes can hold, not by the count a damaged blob may claim.
    result.stocks.reserve(qsizetype(std::min<size_t>(stockCount, in.remaining() / kMinStockRecord)));
    for (uint32_t i = 0; i < stockCount && in.ok(); ++i) {
        // Each stock record holds the code, an unused u32, the unit, a spread key byte, the
        // simplified, traditional and English names, an unused text, a keyword count and the
        // keywords.
        const QString code = in.text();
        in.u32(); // not used
        const uint32_t unit = in.u32();
        const uint8_t spreadKey = in.u8();
        const QByteArrayView simplifiedBytes = in.bytes();
        const QByteArrayView traditionalBytes = in.bytes();
        const QByteArrayView englishBytes = in.bytes();
        // Names equal to another name share its text.
        const QString english = decode(englishBytes);
        // Comparing the raw bytes before decoding lets identical names share one QString and skips
        // repeated decoding.
        const QString simplified = simplifiedBytes == englishBytes ? english : decode(simplifiedBytes);
        const QString traditional = traditionalBytes == simplifiedBytes ? simplified
                                    : traditionalBytes == englishBytes  ? english
                                                                        : decode(traditionalBytes);
        in.skipText(); // not used
        const uint8_t keywordCount = in.u8();
        QStringList keywords;
        keywords.reserve(keywordCount);
        for (int k = 0; k < keywordCount && in.ok(); ++k) {
            QString keyword = in.text();
            if (!keyword.isNull()) keywords.append(std::move(keyword));
        }
        // A truncated record stops the loop, and the check after it then rejects the whole blob.
        if (!in.ok()) break;
        // A record with an empty or invalid code is dropped only after being read in full, so the
        // next record stays aligned.
        if (code.isEmpty()) continue;
        auto stock = std::make_shared<KLStock>();
        stock->setCode(code);
        stock->setUnit(unit);
        stock->setSpreadKey(spreadKeys[spreadKey]);
        stock->setSimplifiedName(simplified.isEmpty() ? english : simplified);
        stock->setTraditionalName(traditional.isEmpty() ? english : traditional);
        stock->setEnglishName(english);
        stock->setKeywords(keywords);
        // A repeated code replaces the earlier stock.
        result.stocks.insert(code, std::move(stock));
    }
    if (!in.ok()) return std::nullopt;
    // The version is set only on success and is decoded from all 32 bytes, so any trailing padding
    // stays in the string.
    if (version) *version = QString::fromUtf8(reinterpret_cast<const char*>(versionBytes), kVersionLength);
    return result;
}

QString KLStockList::cachePath(bool production) {
    // Sandbox and production lists are cached in separate files.
    return NSPathEx::docPath() +
           (production ? QStringLiteral("/stocks.dat") : QStringLiteral("/stocks_sandbox.dat"));
}

QByteArray KLStockList::toCbor(const KLStockList& list) {
    QByteArray out;
    QCborStreamWriter writer(&out);
    writer.startMap(2);
    writer.append(kRootStocks);
    // The definite-length map must hold exactly this many pairs, which is why a null entry below
    // still writes an empty map.
    writer.startMap(quint64(list.stocks.size()));
    for (auto it = list.stocks.cbegin(); it != list.stocks.cend(); ++it) {
        writer.append(it.key());
        if (it.value()) {
            it.value()->writeArchive(writer);
        } else {
            // An empty map reads back as a stock whose fields are all empty, so the pair count
            // stays right.
            writer.startMap(0);
            writer.endMap();
        }
    }
    writer.endMap();
    writer.append(kRootSpreads);
    writer.startMap(quint64(list.spreads.size()));
    for (auto it = list.spreads.cbegin(); it != list.spreads.cend(); ++it) {
        writer.append(it.key());
        writer.startArray(quint64(it.value().size()));
        for (const KLSpreadEntry& entry : it.value()) {
            writer.startMap(2);
            writer.append(kEntryPrice);
            // Prices and diffs are written as unsigned integers, the only form readUInt32 accepts.
            writer.append(quint64(entry.price));
            writer.append(kEntryDiff);
            writer.append(quint64(entry.diff));
            writer.endMap();
        }
        writer.endArray();
    }
    writer.endMap();
    writer.endMap();
    return out;
}

std::optional<KLStockList> KLStockList::fromCbor(const QByteArray& data) {
    KLCborCursor cursor(data.constData(), data.size());
    uint64_t count = 0;
    if (!cursor.readMap(count)) return std::nullopt;
    KLStockList list;
    bool hasStocks = false, hasSpreads = false;
    for (uint64_t i = 0; i < count; ++i) {
        QLatin1String key;
        if (!cursor.readKey(key)) return std::nullopt;
        if (key == kRootStocks) {
            if (!readStocks(cursor, list.stocks)) return std::nullopt;
            hasStocks = true;
        } else if (key == kRootSpreads) {
            if (!readSpreads(cursor, list.spreads)) return std::nullopt;
            hasSpreads = true;
        } else if (!cursor.skip()) {
            return std::nullopt;
        }
    }
    // Trailing bytes or a missing root key reject the file rather than yielding a partial list.
    if (!cursor.atEnd() || !hasStocks || !hasSpreads) return std::nullopt;
    return list;
}

bool KLStockList::writeCache(const KLStockList& list, const QString& path) {
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the previous cache in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        KLLogWarn("cannot write %s", path.toUtf8().constData());
        return false;
    }
    const QByteArray data = toCbor(list);
    // A short write is cancelled, so the commit cannot install a truncated file.
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        KLLogWarn("cannot write %s", path.toUtf8().constData());
        return false;
    }
    return file.commit();
}

std::optional<KLStockList> KLStockList::readCache(const QString& path) {
    QFile file(path);
    // A missing file returns empty without logging. Only content that cannot be parsed is logged.
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    std::optional<KLStockList> list = fromCbor(file.readAll());
    if (!list) KLLogWarn("unreadable stock list %s", path.toUtf8().constData());
    return list;
}
