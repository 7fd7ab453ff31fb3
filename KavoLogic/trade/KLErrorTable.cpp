/*
 * Turns the server's error table into a code → language → text map and keeps it on disk.
 * fromCompressed inflates the login reply with zlib and passes the bytes to parse, which rejects
 * the whole table on any short read; load and save move the same map to and from a CBOR file.
 */
#include "trade/KLErrorTable.h"

#include "protocol/util_byteios.h"

#include <QCborMap>
#include <QCborValue>
#include <QFile>
#include <QSaveFile>

#include <zlib.h>

std::optional<KLErrorTable> KLErrorTable::fromCompressed(const QByteArray& compressed,
                                                         uint32_t uncompressedSize) {
    // The size is checked before the buffer is allocated, so 0 or anything over maxSize (16 MiB)
    // is refused without inflating.
    if (uncompressedSize == 0 || uncompressedSize > maxSize) return std::nullopt;
    QByteArray plain(int(uncompressedSize), Qt::Uninitialized);
    // uncompress takes this as the buffer's capacity and overwrites it with the bytes actually
    // produced; data needing more room fails rather than writing past it.
    uLongf length = uncompressedSize;
    if (uncompress(reinterpret_cast<Bytef*>(plain.data()), &length,
                   reinterpret_cast<const Bytef*>(compressed.data()), uLong(compressed.size())) != Z_OK)
        return std::nullopt;
    plain.truncate(int(length));
    return parse(plain);
}

std::optional<KLErrorTable> KLErrorTable::parse(const QByteArray& plain) {
    util_byteios r(reinterpret_cast<const uint8_t*>(plain.constData()), uint32_t(plain.size()));
    KLErrorTable table;
    uint16_t count = 0;
    r.read_u32(table.version).read_u16(count);
    if (!r.ok) return std::nullopt;
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t code = 0;
        std::string zh, hk, en;
        r.read_u16(code).read_str8(zh).read_str8(hk).read_str8(en);
        if (!r.ok) return std::nullopt;
        // A repeated code replaces the earlier entry; code 7 becomes the key "7".
        table.codes.insert(QString::number(code), {{QStringLiteral("zh"), QString::fromStdString(zh)},
                                                   {QStringLiteral("hk"), QString::fromStdString(hk)},
                                                   {QStringLiteral("en"), QString::fromStdString(en)}});
    }
    return table;
}

std::optional<KLErrorCodes> KLErrorTable::load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QCborValue root = QCborValue::fromCbor(file.readAll());
    if (!root.isMap()) return std::nullopt;
    KLErrorCodes codes;
    const QCborMap map = root.toMap();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        // One malformed entry rejects the whole file rather than loading part of it.
        if (!it.key().isString() || !it.value().isMap()) return std::nullopt;
        QHash<QString, QString> texts;
        const QCborMap entry = it.value().toMap();
        for (auto e = entry.constBegin(); e != entry.constEnd(); ++e)
            texts.insert(e.key().toString(), e.value().toString());
        codes.insert(it.key().toString(), texts);
    }
    return codes;
}

bool KLErrorTable::save(const KLErrorCodes& codes, const QString& path) {
    QCborMap map;
    for (auto it = codes.constBegin(); it != codes.constEnd(); ++it) {
        QCborMap entry;
        for (auto e = it.value().constBegin(); e != it.value().constEnd(); ++e)
            entry.insert(e.key(), e.value());
        map.insert(it.key(), entry);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(QCborValue(map).toCbor());
    // QSaveFile writes to a temporary file and commit puts it in place, so a failed write leaves
    // any previous file as it was.
    return file.commit();
}
