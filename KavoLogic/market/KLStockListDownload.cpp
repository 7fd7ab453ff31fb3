// The stock list: version check, chunked download, one-shot inflation, publication and cache.
#include "market/KLMarketSocket.h"

#include "model/KLStockList.h"
#include "model/KLStockSearch.h"
#include "net/KLQueue.h"
#include "service/KLDataCenter.h"
#include "support/KLUserDefaults.h"

namespace {
// Index -1 goes out as this value once cast to u32, and a chunk whose next index equals it is the
// last one.
constexpr uint32_t kVersionCheck = 0xFFFFFFFF;
}

void KLMarketSocket::mktStockList(int32_t index) {
    KLDataCenter* center = KLDataCenter::defaultCenter();
    QString version;
    if (index == -1) {
        version = KLUserDefaults::standardUserDefaults()
                      .objectForKey(versionKey(center->appProductEnv()))
                      .toString();
        const KLStockListRef list = center->stockList();
        // The stored version is used only when it has 32 characters and a non-empty list is
        // loaded; otherwise the all-zero version is sent.
        if (version.size() != 32 || !list || list->stocks.isEmpty()) version = zeroVersion();
    } else {
        // Chunk requests repeat the version the server announced.
        version = stockListServerVersion;
    }
    QByteArray bytes = version.toLatin1().left(32);
    // Trimmed or padded with '0' to exactly 32 bytes; for example, a 30-character version gets two
    // '0's appended.
    bytes.append(QByteArray(32 - bytes.size(), '0'));

    auto packer = packerWitchCommand(3021);
    packer->writer.write(bytes.constData(), 32).write_u32(static_cast<uint32_t>(index));
    writePacker(packer.get());
}

bool KLMarketSocket::mktStockListDecodeFinish(kv_packer* packer) {
    util_byteios& r = packer->reader;
    uint8_t result = 0;
    if (!r.read_u8(result).ok) return false;
    if (result == 0) {
        char version[32];
        uint32_t compressed = 0, uncompressed = 0;
        if (!r.read(version, 32).read_u32(compressed).read_u32(uncompressed).ok) return false;
        // Sizes no stock list can have are refused before anything is allocated.
        if (compressed > maxStockListSize || uncompressed > maxStockListSize) {
            stockListData.reset();
            return true;
        }
        stockListServerVersion = QString::fromUtf8(version, 32);
        stockListSrcLength = uncompressed;
        stockListCompressedLength_ = compressed;
        // The first chunk is asked for with index 0.
        mktStockList(0);
        // A fresh buffer replaces any earlier partial download, with room for at most 64 MiB.
        stockListData = QByteArray();
        stockListData->reserve(int(compressed));
        return false;
    }
    // Results other than 0 and 1 end the transaction.
    if (result != 1) return true;

    uint32_t next = 0, length = 0;
    // The length is checked against the bytes left, so the append never reads past the reply; a
    // short header returns false and leaves the download waiting.
    if (!r.read_u32(next).read_u32(length).ok || length > r.remaining()) return false;
    if (!stockListData) return true; // a chunk with no download under way
    // The 64-bit sum cannot overflow, and a chunk going past the announced compressed size
    // abandons the download.
    if (uint64_t(stockListData->size()) + length > stockListCompressedLength_) {
        stockListData.reset();
        return true;
    }
    stockListData->append(reinterpret_cast<const char*>(r.read_ptr()), int(length));
    r.read(length);
    if (next != kVersionCheck) {
        // Each chunk names the next one to ask for, until the last.
        mktStockList(static_cast<int32_t>(next));
        return false;
    }
    finishStockList();
    return true;
}

void KLMarketSocket::finishStockList() {
    // The buffer is emptied before inflating, so a later transaction starts clean.
    const QByteArray compressed = std::move(*stockListData);
    stockListData.reset();
    const std::optional<QByteArray> blob = KLStockList::inflate(compressed, stockListSrcLength);
    // A failed inflate or parse leaves the current list and cache untouched; the finish
    // notification still goes out.
    if (!blob) return;
    QString version;
    std::optional<KLStockList> parsed = KLStockList::parseBlob(*blob, &version);
    if (!parsed) return;
    auto list = std::make_shared<const KLStockList>(std::move(*parsed));

    KLDataCenter* center = KLDataCenter::defaultCenter();
    // Visible at once to the decoders that run after the finish notification; the main thread
    // publishes the same list for the interface.
    center->setStockList(list);
    KLMainQueue::async([list] { KLDataCenter::defaultCenter()->setStockList(list); });
    // Build the search index here rather than on the interface's first keystroke.
    KLStockSearch::match(list, QStringLiteral("0"));

    const bool production = center->appProductEnv();
    // The version, taken from the parsed blob, is stored only after the cache file is written, so
    // a failed write leaves the earlier version in place.
    if (KLStockList::writeCache(*list, KLStockList::cachePath(production))) {
        KLUserDefaults& defaults = KLUserDefaults::standardUserDefaults();
        defaults.setObject(version, versionKey(production));
        defaults.synchronize();
    }
}
