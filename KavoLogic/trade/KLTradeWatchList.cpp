// The watchlist kept on the server: download (4301), upload of each local change (4302) and the
// changes pushed from the account's other sessions (4303).
#include "trade/KLTradeSocket.h"

#include "model/KLUser.h"
#include "net/KLQueue.h"
#include "service/KLDataCenter.h"
#include "service/KLNotifications.h"
#include "trade/KLWatchListMerge.h"

void KLTradeSocket::watchListDownload() {
    auto packer = secDataPackerWithCommand(4301);
    packer->writer.write_u64(currentUserID());
    writePacker(packer.get());
}

void KLTradeSocket::watchListUploadWitchAction(int action, const QStringList& codes) {
    auto packer = secDataPackerWithCommand(4302);
    util_byteios& w = packer->writer;
    w.write_u64(currentUserID()).write_u8(static_cast<uint8_t>(action)).write_u32(uint32_t(codes.size()));
    for (const QString& code : codes) {
        const QByteArray bytes = code.toUtf8();
        w.write_str8(std::string_view(bytes.constData(), size_t(bytes.size())));
    }
    writePacker(packer.get());
}

void KLTradeSocket::watchListDownloadDecode(kv_packer* packer) {
    util_byteios& r = packer->reader;
    uint8_t result = 0;
    uint64_t ignored = 0;
    uint32_t unused = 0, count = 0;
    const bool readHeader = r.read_u8(result).read_u64(ignored).ok;
    if (readHeader && result == 0 && r.read_u32(unused).read_u32(count).ok) {
        KLMainQueue::async([symbols = decodeWatchListEntries(r, count)] {
            if (const KLUserRef user = KLDataCenter::defaultCenter()->user()) user->setFavStocks(symbols);
        });
    }
    // Queued behind the list, so observers already see it. A reply too short to carry its result is
    // a failure (-1), never reported as success.
    postNotificationName(kKLNotifyFavStocksDownloaded, {},
                         {{kKLResponseResultCode, readHeader ? int(result) : -1}});
}

void KLTradeSocket::watchListUploadDecode(kv_packer*) {
    // The change is already in the local list and is not retried, so the reply changes nothing.
}

void KLTradeSocket::watchListPushDecode(kv_packer* packer) {
    util_byteios& r = packer->reader;
    uint64_t ignored = 0;
    uint8_t action = 0;
    uint32_t count = 0;
    if (!r.read_u64(ignored).read_u8(action).read_u32(count).ok) return;
    KLMainQueue::async([action, pushed = decodeWatchListEntries(r, count)] {
        const KLUserRef user = KLDataCenter::defaultCenter()->user();
        if (!user) return;
        user->setFavStocks(mergePushedWatchList(user->favStocks(), action, pushed));
    });
}
