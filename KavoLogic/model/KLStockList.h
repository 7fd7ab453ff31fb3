#pragma once
// The stock list of one environment as one immutable value: stocks by code and price-step tables
// by spread key. The market connection builds it from the downloaded blob or the cache file and
// publishes it whole to the data center; readers share the snapshot and never see it change.

#include "model/KLSpreadTable.h"
#include "model/KLStock.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

struct KLStockList {
    QHash<QString, KLStockRef> stocks;     // code -> entry
    QHash<QString, KLSpreadTable> spreads; // decimal table number -> bands in received order

    // The largest uncompressed size accepted from the server.
    static constexpr uint32_t kMaxInflatedSize = 64u << 20;

    // zlib's one-shot inflation into a buffer of the announced size; nothing when the data does
    // not inflate or the announced size is above kMaxInflatedSize (refused before allocating).
    static std::optional<QByteArray> inflate(const QByteArray& compressed, uint32_t srcLength);

    // The decompressed blob: 32-byte version (stored in *version when given), spread tables, stock
    // records. Later tables and records with the same key replace earlier ones; empty Chinese names
    // take the English name; keywords that are not UTF-8 text are dropped, as are records whose
    // code is not. Nothing when the blob ends early.
    static std::optional<KLStockList> parseBlob(const QByteArray& blob, QString* version = nullptr);

    // The cache file of the environment: docPath + "/stocks.dat" or "/stocks_sandbox.dat".
    static QString cachePath(bool production);
    // CBOR, root {"stocks": {code: stock archive}, "spreads": {key: [{"price", "diff"}, ...]}}.
    static QByteArray toCbor(const KLStockList& list);
    // Nothing unless the data is a root map with both entries, all well formed.
    static std::optional<KLStockList> fromCbor(const QByteArray& data);
    // Written whole or not at all (QSaveFile); false when the file could not be written.
    static bool writeCache(const KLStockList& list, const QString& path);
    // Nothing when the file is missing or unreadable.
    static std::optional<KLStockList> readCache(const QString& path);
};

using KLStockListRef = std::shared_ptr<const KLStockList>;
