// The watchlist kept on the server: what the trade connection sends, and how downloads and pushes
// change the user's list.
#include "model/KLStockList.h"
#include "model/KLSymbol.h"
#include "model/KLUser.h"
#include "protocol/kv_packer.h"
#include "service/KLDataCenter.h"
#include "service/KLNotifications.h"
#include "support/captured_requests.h"
#include "support/kl_test_util.h"
#include "support/kl_wire_builder.h"
#include "trade/KLTradeSocket.h"
#include "trade/KLWatchListMerge.h"

#include <cstring>

namespace {

// Known to the stock list used below.
const QStringList kListed = {"00005", "00388", "00700"};

// Registers a stock list holding only the three codes in kListed, so any other code, such as
// 99999, counts as unlisted in the downloads and pushes below.
void installStockList() {
    auto list = std::make_shared<KLStockList>();
    for (const QString& code : kListed) {
        auto stock = std::make_shared<KLStock>();
        stock->setCode(code);
        stock->setName("name " + code);
        list->stocks.insert(code, stock);
    }
    KLDataCenter::defaultCenter()->setStockList(list);
}

// Separate objects per call, so equality has to go by code.
QList<KLSymbolRef> symbols(const QStringList& codes) {
    QList<KLSymbolRef> out;
    for (const QString& code : codes) {
        auto s = std::make_shared<KLSymbol>();
        s->setCode(code);
        out.append(s);
    }
    return out;
}

// Flattens symbols to their codes, so each check compares both the content and the order of a
// list.
QStringList codes(const QList<KLSymbolRef>& list) {
    QStringList out;
    for (const auto& s : list)
        out.append(s->code());
    return out;
}

// Writes a u32 count and then one code and name pair per entry; the name is always the same
// because only the codes are checked.
KLWireBuilder& entries(KLWireBuilder& b, const std::vector<std::string>& codes) {
    b.u32(uint32_t(codes.size()));
    for (const auto& code : codes)
        b.str(code).str("wire name");
    return b;
}

// Each test gets a fresh stock list, a user with ID 5150 set as the current user, and a new trade
// connection fixture.
class WatchListSync : public ::testing::Test {
protected:
    void SetUp() override {
        installStockList();
        user = std::make_shared<KLUser>();
        user->setUserID(5150);
        KLDataCenter::defaultCenter()->setUser(user);
        f = std::make_unique<KLConnectionFixture<KLTradeSocket>>();
    }
    void TearDown() override {
        // The connection fixture is dropped before the stock list is cleared.
        f.reset();
        KLDataCenter::defaultCenter()->setStockList(nullptr);
    }

    // Feeds the body to the connection as if the server had sent it under this command.
    void reply(uint16_t command, const KLWireBuilder& body) { f->receive(command, body.bytes); }

    // The user's list once every block queued to the main thread so far has run.
    QStringList favCodes() {
        bool reached = false;
        // If the wait times out, the expectation fails but the list is still read and returned.
        KLMainQueue::async([&] { reached = true; });
        EXPECT_TRUE(klWaitFor([&] { return reached; }));
        return codes(user->favStocks());
    }

    KLUserRef user;
    std::unique_ptr<KLConnectionFixture<KLTradeSocket>> f;
};

} // namespace

// A download (4301) carries a u32 counter and the user ID and nothing after them; an upload (4302)
// carries the next counter, then the user ID, the action byte, the count and the codes, with no
// names.
TEST_F(WatchListSync, RequestsCarryTheCounterTheUserAndTheCodes) {
    f->run([](KLTradeSocket& c) {
        c.watchListDownload();
        c.watchListUploadWitchAction(1, {"00700", "00005"});
    });
    const auto sent = f->connection->take();
    ASSERT_EQ(sent.size(), 2u);

    EXPECT_EQ(sent[0].head.command, 4301);
    util_byteios download = sent[0].reader();
    uint32_t sec1 = 0;
    uint64_t userID = 0;
    download.read_u32(sec1).read_u64(userID);
    EXPECT_TRUE(download.ok);
    EXPECT_EQ(userID, 5150u);
    EXPECT_EQ(download.remaining(), 0u);

    EXPECT_EQ(sent[1].head.command, 4302);
    util_byteios upload = sent[1].reader();
    uint32_t sec2 = 0;
    upload.read_u32(sec2);
    EXPECT_EQ(sec2, sec1 + 1);
    KLWireBuilder expected;
    expected.u64(5150).u8(1).u32(2).str("00700").str("00005");
    // Only the bytes after the counter are compared, so the test fixes the step of one between the
    // two counters but not their starting value.
    const std::vector<uint8_t> rest(upload.read_ptr(), upload.read_ptr() + upload.remaining());
    EXPECT_EQ(rest, expected.bytes);
}

TEST_F(WatchListSync, ANewStockListAsksForTheWatchlistBeforeTodaysLists) {
    f->run([](KLTradeSocket& c) { c.onStockListFinishDownload(); });
    std::vector<uint16_t> commands;
    for (const auto& request : f->connection->take())
        commands.push_back(request.head.command);
    // The watchlist request goes out first, followed by exactly these three other requests in this
    // order.
    EXPECT_EQ(commands, (std::vector<uint16_t>{4301, 2101, 2201, 2231}));
}

TEST_F(WatchListSync, DownloadKeepsListedReadableCodesAndPostsAfterTheListIsSet) {
    // The existing entry 00388 must not survive, because a download replaces the list rather than
    // merging into it.
    user->setFavStocks(symbols({"00388"}));
    QStringList seenAtPost;
    KLNotificationCenter::defaultCenter().addObserver(
        this, kKLNotifyFavStocksDownloaded,
        [&](const KLNotification&) { seenAtPost = codes(user->favStocks()); });
    KLNotificationRecorder rec({kKLNotifyFavStocksDownloaded});

    KLWireBuilder body;
    // The header is a u8 result, a u64 and a u32, followed by a u32 entry count of 4; of those
    // entries only 00700 and 00005 are kept.
    body.u8(0).u64(0).u32(0).u32(4);
    body.str("00700").str("a");
    body.str("99999").str("not listed");
    body.str("\xff\xfe").str("not UTF-8"); // skipped alone: the entries after it still count
    body.str("00005").str("b");
    reply(4301, body);

    ASSERT_TRUE(rec.waitFor(kKLNotifyFavStocksDownloaded));
    // The observer is removed here, before seenAtPost and the other captured locals go out of
    // scope.
    KLNotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_EQ(favCodes(), (QStringList{"00700", "00005"}));
    // The observer ran while the notification was posted and already saw the new list.
    EXPECT_EQ(seenAtPost, (QStringList{"00700", "00005"}));
    EXPECT_EQ(rec.all().front().userInfo.value(kKLResponseResultCode).toInt(), 0);
}

TEST_F(WatchListSync, RefusedDownloadKeepsTheListAndReportsTheResult) {
    user->setFavStocks(symbols({"00388"}));
    KLNotificationRecorder rec({kKLNotifyFavStocksDownloaded});
    KLWireBuilder body;
    // A non-zero result, here 3, is passed through in the notification and leaves the list as it
    // was.
    body.u8(3).u64(0).u32(0);
    entries(body, {"00700"}); // a list behind a refusal is not taken
    reply(4301, body);
    ASSERT_TRUE(rec.waitFor(kKLNotifyFavStocksDownloaded));
    EXPECT_EQ(rec.all().front().userInfo.value(kKLResponseResultCode).toInt(), 3);
    EXPECT_EQ(favCodes(), (QStringList{"00388"}));

    // A reply too short to carry its result is a failure, not a success.
    KLWireBuilder cut;
    // One u8 and one u32 is shorter than the header, so the result code is reported as -1.
    cut.u8(0).u32(0);
    reply(4301, cut);
    ASSERT_TRUE(rec.waitFor(kKLNotifyFavStocksDownloaded, 2));
    EXPECT_EQ(rec.all().back().userInfo.value(kKLResponseResultCode).toInt(), -1);
    EXPECT_EQ(favCodes(), (QStringList{"00388"}));
}

TEST_F(WatchListSync, PushesMergeIntoTheListAndDropUnknownCodes) {
    user->setFavStocks(symbols({"00700", "00005"}));
    KLWireBuilder add;
    // A push is a u64, a u8 action and then the entries; action 0 appends 00388, which is listed,
    // and drops 99999.
    add.u64(0).u8(0);
    entries(add, {"99999", "00388"});
    reply(4303, add);
    EXPECT_EQ(favCodes(), (QStringList{"00700", "00005", "00388"}));

    KLWireBuilder cut; // the header alone cut short: nothing happens
    cut.u64(0).u8(2);
    reply(4303, cut);
    EXPECT_EQ(favCodes(), (QStringList{"00700", "00005", "00388"}));
    KLWireBuilder replace;
    // Action 2 replaces the whole list in the pushed order, here 00005 then 00700.
    replace.u64(0).u8(2);
    entries(replace, {"00005", "00700"});
    reply(4303, replace);
    EXPECT_EQ(favCodes(), (QStringList{"00005", "00700"}));
}

TEST(WatchListMerge, ActionsApplyByCode) {
    const QStringList current = {"00700", "00005"};
    struct Case {
        int action;
        QStringList pushed;
        QStringList expected;
    };
    // Action 0 appends only codes that are not yet present, and a code repeated in the push is
    // added once; action 1 removes a code, and removing an absent code changes nothing; action 2
    // replaces the list, and an empty push leaves an empty list; action 3 leaves the list
    // unchanged.
    const Case cases[] = {
        {0, {"00700"}, {"00700", "00005"}},          {0, {"00388", "00388"}, {"00700", "00005", "00388"}},
        {1, {"00388"}, {"00700", "00005"}},          {1, {"00700"}, {"00005"}},
        {2, {"00388", "00700"}, {"00388", "00700"}}, {2, {}, {}},
        {3, {"00388"}, {"00700", "00005"}},
    };
    // New symbol objects are built for every case, so a match can only come from the code and not
    // from object identity.
    for (const Case& c : cases)
        EXPECT_EQ(codes(mergePushedWatchList(symbols(current), c.action, symbols(c.pushed))), c.expected)
            << "action " << c.action << " " << c.pushed.join(',').toStdString();
}
