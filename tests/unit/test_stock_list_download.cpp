// The market connection's stock-list transaction: version check, chunks, publication and cache.
#include "fixtures/stock_list_blob.h"
#include "market/KLMarketSocket.h"
#include "model/KLStockList.h"
#include "protocol/kv_packer.h"
#include "service/KLDataCenter.h"
#include "support/KLUserDefaults.h"
#include "support/captured_requests.h"
#include "support/kl_test_util.h"

#include <QFile>

namespace {

// Drives KLMarketSocket's stock-list decoder directly through a connection fixture. Tests feed it
// hand-built 3021 reply bodies and read back the requests it sends in return.
class StockListDownloadTest : public ::testing::Test {
protected:
    // Each test starts with the production flag set and no list in memory. That is why the cache
    // check below reads KLStockList::cachePath(true).
    void SetUp() override {
        KLDataCenter::defaultCenter()->setAppProductEnv(true);
        KLDataCenter::defaultCenter()->setStockList(nullptr);
    }

    // Feeds one 3021 reply; true when the transaction finished.
    bool reply(const QByteArray& body) {
        bool finished = false;
        f.run([&](KLMarketSocket& c) {
            // A fresh packer per reply: its receive buffer is sized to the body, the reader is
            // pointed at those bytes and the head is stamped 3021, as if the frame had just
            // arrived.
            kv_packer packer;
            packer.init(0, uint32_t(body.size()));
            memcpy(packer.recv_buf, body.constData(), size_t(body.size()));
            packer.reader.reset(packer.recv_buf, uint32_t(body.size()));
            packer.recv_head.command = 3021;
            finished = c.mktStockListDecodeFinish(&packer);
        });
        return finished;
    }

    // The (version, index) of every 3021 request sent since the last look.
    std::vector<std::pair<std::string, uint32_t>> requests() {
        std::vector<std::pair<std::string, uint32_t>> out;
        // take() empties the captured requests, so each call sees only what was sent since the
        // previous call. The version keeps all 32 bytes untrimmed, so expectations compare full
        // 32-character strings such as zeros.
        for (const auto& r : f.connection->take()) {
            EXPECT_EQ(r.head.command, 3021);
            util_byteios reader = r.reader();
            char version[32];
            uint32_t index = 0;
            reader.read(version, 32).read_u32(index);
            EXPECT_TRUE(reader.ok);
            out.emplace_back(std::string(version, 32), index);
        }
        return out;
    }

    // Type-0 reply: tag byte 0, the version padded or cut to 32 characters with '0', then the
    // compressed and uncompressed sizes, each written most significant byte first; 40 becomes 00
    // 00 00 28.
    static QByteArray newList(uint32_t compressed, uint32_t uncompressed, const std::string& version) {
        QByteArray b;
        b.append(char(0));
        std::string v = version;
        v.resize(32, '0');
        b.append(v.data(), 32);
        for (uint32_t n : {compressed, uncompressed})
            for (int s = 24; s >= 0; s -= 8)
                b.append(char(uint8_t(n >> s)));
        return b;
    }

    // Type-1 reply: tag 1, then the index to request next and the byte count, both big-endian,
    // then the bytes themselves. These tests pass 0xFFFFFFFF as next on the final chunk.
    static QByteArray chunk(uint32_t next, const QByteArray& bytes) {
        QByteArray b;
        b.append(char(1));
        for (uint32_t n : {next, uint32_t(bytes.size())})
            for (int s = 24; s >= 0; s -= 8)
                b.append(char(uint8_t(n >> s)));
        return b + bytes;
    }

    // Runs a whole download of blob in two chunks; returns whether it finished on the last one.
    bool download(const QByteArray& blob, const std::string& version) {
        const QByteArray z = kl_test_compress(blob);
        if (reply(newList(uint32_t(z.size()), uint32_t(blob.size()), version))) return true;
        // For a 101-byte compressed blob, half is 50, so the two chunks carry 50 and 51 bytes. A
        // true return before the last reply means the transaction ended early.
        const int half = int(z.size() / 2);
        if (reply(chunk(1, z.left(half)))) return true;
        return reply(chunk(0xFFFFFFFF, z.mid(half)));
    }

    KLConnectionFixture<KLMarketSocket> f;
    // The version a check carries while no list is held.
    const std::string zeros = std::string(32, '0');
};

std::vector<KLTestStockRecord> sample() {
    KLTestStockRecord tencent{"00700", 100, 1, "腾讯控股", "騰訊控股", "TENCENT", {"TX"}};
    KLTestStockRecord noNames{"00005", 400, 1, "", "", "HSBC HOLDINGS", {}};
    return {tencent, noNames};
}

} // namespace

// The version check goes out with index 0xFFFFFFFF. After the announcement the client asks for
// index 0, and after the first chunk it asks for 1, the value that chunk named as next.
TEST_F(StockListDownloadTest, FirstStartDownloadsTheWholeListAndCachesIt) {
    f.run([](KLMarketSocket& c) { c.mktStockList(-1); });
    EXPECT_EQ(requests(), (std::vector<std::pair<std::string, uint32_t>>{{zeros, 0xFFFFFFFF}}));

    const std::string version = "0123456789abcdef0123456789abcdef";
    const QByteArray blob = kl_test_stock_list_blob(version, kl_test_hk_spreads(), sample());
    EXPECT_TRUE(download(blob, version));
    // Chunks are asked for with the server's version and exactly the index it announced.
    EXPECT_EQ(requests(), (std::vector<std::pair<std::string, uint32_t>>{{version, 0}, {version, 1}}));

    // Visible at once, before the finish notification is posted.
    const KLStockListRef list = KLDataCenter::defaultCenter()->stockList();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->stocks.size(), 2);
    EXPECT_EQ(list->stocks.value("00700")->unit(), 100u);
    EXPECT_EQ(list->stocks.value("00005")->simplifiedName(), QStringLiteral("HSBC HOLDINGS"));
    // Publication both writes the cache file and stores the server's version under
    // KLStockListVersion.
    EXPECT_TRUE(QFile::exists(KLStockList::cachePath(true)));
    EXPECT_EQ(
        KLUserDefaults::standardUserDefaults().objectForKey("KLStockListVersion").toString().toStdString(),
        version);

    // With the list held, the next version check carries its version; "current" ends it.
    f.run([](KLMarketSocket& c) { c.mktStockList(-1); });
    EXPECT_EQ(requests(), (std::vector<std::pair<std::string, uint32_t>>{{version, 0xFFFFFFFF}}));
    // A body holding only tag 2 ends the transaction and leaves the very same list object
    // published.
    EXPECT_TRUE(reply(QByteArray(1, char(2))));
    EXPECT_EQ(KLDataCenter::defaultCenter()->stockList(), list);
}

TEST_F(StockListDownloadTest, StoredVersionWithoutAListInMemoryAsksForEverything) {
    KLUserDefaults::standardUserDefaults().setObject(QStringLiteral("ffffffffffffffffffffffffffffffff"),
                                                     QStringLiteral("KLStockListVersion"));
    // The stored version is not used here because no list is in memory.
    f.run([](KLMarketSocket& c) { c.mktStockList(-1); });
    EXPECT_EQ(requests(), (std::vector<std::pair<std::string, uint32_t>>{{zeros, 0xFFFFFFFF}}));
}

TEST_F(StockListDownloadTest, CorruptListFinishesAndReplacesNothing) {
    const std::string old = "11111111111111111111111111111111";
    KLUserDefaults::standardUserDefaults().setObject(QString::fromStdString(old),
                                                     QStringLiteral("KLStockListVersion"));
    auto kept = std::make_shared<const KLStockList>();
    KLDataCenter::defaultCenter()->setStockList(kept);

    // The announcement alone does not finish. The single 40-byte chunk of bytes that do not
    // decompress does finish it, yet the old list and old stored version stay in place.
    EXPECT_FALSE(reply(newList(40, 1000, "22222222222222222222222222222222")));
    EXPECT_TRUE(reply(chunk(0xFFFFFFFF, QByteArray(40, 'x'))));
    EXPECT_EQ(KLDataCenter::defaultCenter()->stockList(), kept);
    EXPECT_EQ(
        KLUserDefaults::standardUserDefaults().objectForKey("KLStockListVersion").toString().toStdString(),
        old);
}

TEST_F(StockListDownloadTest, AbsurdSizesAreRefusedBeforeAnyAllocation) {
    const KLStockListRef before = KLDataCenter::defaultCenter()->stockList();
    // A 65 MiB uncompressed size makes the announcement itself end the transaction, with no chunk
    // request sent.
    EXPECT_TRUE(reply(newList(100, 65u * 1024 * 1024, "33333333333333333333333333333333")));
    EXPECT_TRUE(requests().empty());
    // A chunk after the refusal belongs to no download.
    EXPECT_TRUE(reply(chunk(0xFFFFFFFF, QByteArray(10, 'x'))));
    EXPECT_EQ(KLDataCenter::defaultCenter()->stockList(), before);
}
