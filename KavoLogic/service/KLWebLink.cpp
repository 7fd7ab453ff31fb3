// Authenticated links into the broker's web pages.
#include "service/KLTradeService.h"

#include "model/KLUser.h"
#include "net/KLQueue.h"
#include "protocol/kv_aes.h"
#include "protocol/kv_base64.h"
#include "protocol/kv_keys.h"
#include "protocol/util_byteios.h"
#include "service/KLDataCenter.h"

#include <QDateTime>
#include <QHash>

namespace {

// Pages missing from the table yield 0, and that 0 is still passed to logClickKey.
uint16_t clickKeyForPage(int page) {
    static const QHash<int, uint16_t> keys = {
        {11001, 50011}, {12001, 50023}, {12002, 50024}, {12011, 50021}, {12012, 50022}, {13001, 30060},
        {13010, 30035}, {13015, 30040}, {13020, 50031}, {14001, 30381}, {14005, 30385}, {14010, 30387},
        {14015, 30383}, {15001, 30361}, {15005, 30351}, {15010, 30352}, {16001, 30301}, {16005, 30302},
        {16010, 30311}, {16015, 30312}, {17001, 30223},
    };
    return keys.value(page, 0);
}

// Seconds since 1 January 2001 UTC.
uint64_t referenceSeconds() {
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return uint64_t(reference.secsTo(QDateTime::currentDateTimeUtc()));
}

} // namespace

// The link is the data center's prefix followed by "url=<page>", so page 12001 gives
// "<prefix>url=12001"; only a signed-in user with a non-empty identifier also gets
// "&uid=<id>&key=<token>".
QUrl KLTradeService::urlForPageID(int page) {
    KLDataCenter* center = KLDataCenter::defaultCenter();
    center->logClickKey(clickKeyForPage(page));
    QString text = center->webLinkPrefix() + QStringLiteral("url=") + QString::number(page);

    const KLUserRef user = center->user();
    if (user && !user->identifier().isEmpty()) {
        // The keys belong to the service queue; copy them there.
        kv_key webKey{}, digest{};
        queue_->sync([&] {
            webKey = kv_client_keys().web_ses_key;
            digest = kv_client_keys().md5;
        });
        // The buffer is filled exactly: 8 bytes of session id, 16 of the web key and 8 of the
        // seconds count make 32, two AES blocks.
        uint8_t plain[32];
        util_byteios w(plain, sizeof plain);
        w.write_u64(user->sessionID()).write(webKey.data(), 16).write_u64(referenceSeconds());
        uint8_t cipher[64];
        // The md5 field of the client keys serves as the 128-bit key; the return is the cipher
        // length, and 0 or less counts as failure.
        const int len = aes_encrypt_cbc_md5(digest.data(), 128, plain, sizeof plain, cipher, sizeof cipher);
        QString key;
        // On failure key stays empty, yet "&uid=…&key=" is still appended with nothing after it.
        if (len > 0) {
            // Base64 carries '+', '/' and '=', which a query string would read as other characters.
            const std::string base64 = kv_base64_encode(cipher, size_t(len));
            key = QString::fromLatin1(QUrl::toPercentEncoding(QByteArray::fromStdString(base64)));
        }
        text += QStringLiteral("&uid=") + QString::number(user->userID()) + QStringLiteral("&key=") + key;
    }
    // In strict mode a stray invalid character yields an invalid QUrl instead of being silently
    // corrected.
    return QUrl(text, QUrl::StrictMode);
}
