#pragma once
// The server's table of error messages: code (decimal text) → {"zh", "hk", "en"} → message. It
// arrives zlib-compressed in the login reply and is kept on disk between runs.

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>

using KLErrorCodes = QHash<QString, QHash<QString, QString>>;

struct KLErrorTable {
    uint32_t version = 0;
    KLErrorCodes codes;

    // Inflates the compressed table (at most maxSize bytes once inflated) and parses it:
    // u32 version; u16 count; per entry u16 code and three short texts (zh, hk, en).
    static std::optional<KLErrorTable> fromCompressed(const QByteArray& compressed,
                                                      uint32_t uncompressedSize);
    static std::optional<KLErrorTable> parse(const QByteArray& plain);

    // CBOR map code → {zh, hk, en}; an unreadable or missing file gives nothing.
    static std::optional<KLErrorCodes> load(const QString& path);
    static bool save(const KLErrorCodes& codes, const QString& path);

    static constexpr uint32_t maxSize = 16 * 1024 * 1024;
};
