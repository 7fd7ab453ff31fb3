// The usage datagram and web links.
#include "model/KLUser.h"
#include "net/KLQueue.h"
#include "protocol/kv_aes.h"
#include "protocol/kv_base64.h"
#include "protocol/kv_keys.h"
#include "protocol/util_byteios.h"
#include "service/KLDataCenter.h"
#include "service/KLTradeService.h"
#include "support/KLDeviceInfo.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

TEST(UsageReport, ChecksumOfKnownWords) {
    const uint8_t words[] = {0x01, 0x00, 0x02, 0x00};
    // Bytes are summed as little-endian 16-bit words and the total is complemented: 0x0001 +
    // 0x0002 = 3 gives 0xfffc.
    EXPECT_EQ(KLTradeService::checksumOfData(words, 4), 0xfffc);
    // A trailing odd byte counts as a low byte.
    const uint8_t odd[] = {0x01, 0x00, 0x02};
    // The lone 0x02 adds 0x0002, the same total as before.
    EXPECT_EQ(KLTradeService::checksumOfData(odd, 3), 0xfffc);
    // Carries fold back in.
    const uint8_t carry[] = {0xff, 0xff, 0x02, 0x00};
    // 0xffff + 0x0002 = 0x10001 folds to 0x0002, giving 0xfffd.
    EXPECT_EQ(KLTradeService::checksumOfData(carry, 4), 0xfffd);
}

TEST(UsageReport, DatagramLayout) {
    // The data center is process-wide, so the user and logs set here carry into the datagram built
    // below.
    KLDataCenter* center = KLDataCenter::defaultCenter();
    auto user = std::make_shared<KLUser>();
    user->setUserID(0x0102030405060708ull);
    center->setUser(user);
    // Two clicks on one key are counted together, giving the entry {30010, 2}. logValue records 7
    // under key 40001.
    center->logClickKey(30010);
    center->logClickKey(30010);
    center->logValue(7, 40001);

    KLDeviceInfo device;
    device.setModel(QStringLiteral("Box"));
    device.setMac(QStringLiteral("aa:bb"));
    device.setVersion(QStringLiteral("Linux 6"));
    device.setMemory(2048);
    device.setScreenSideLengths({1920, 1080, 1280, 1024});

    const QByteArray d = KLTradeService::usageDatagram(device);
    ASSERT_GT(d.size(), 60);
    // The first 60 bytes are a header. Its fields mix little-endian (version, checksum) and
    // big-endian (the 9001 field at 18 and the payload length at 46).
    const auto* b = reinterpret_cast<const uint8_t*>(d.constData());
    EXPECT_EQ(b[0], 'K');
    EXPECT_EQ(b[1], 'V');
    EXPECT_EQ(b[2], 3);
    EXPECT_EQ(b[3], 0);
    EXPECT_EQ(b[4] | b[5] << 8, center->appVersion()); // least significant byte first
    EXPECT_EQ(b[6], center->appLanguage());
    EXPECT_EQ(util_get_be<uint16_t>(b + 18), 9001);
    EXPECT_EQ(util_get_be<uint32_t>(b + 46), uint32_t(d.size() - 60));

    // The checksum covers the datagram with its own field zero.
    QByteArray zeroed = d;
    // Zeroing bytes 12 and 13 reproduces the input the checksum was computed over.
    zeroed[12] = 0;
    zeroed[13] = 0;
    const uint16_t sum = KLTradeService::checksumOfData(reinterpret_cast<const uint8_t*>(zeroed.constData()),
                                                        int(zeroed.size()));
    EXPECT_EQ(b[12] | b[13] << 8, sum);

    // The payload after the header starts with a marker, the user ID and a field count.
    util_byteios r(b + 60, uint32_t(d.size() - 60));
    uint8_t marker = 0, type = 0;
    uint64_t userID = 0;
    uint16_t count = 0, tag = 0, len16 = 0;
    r.read_u8(marker).read_u64(userID).read_u16(count);
    EXPECT_EQ(marker, 1);
    EXPECT_EQ(userID, 0x0102030405060708ull);
    // Five device fields plus the two logged entries.
    EXPECT_EQ(count, 5 + 2);
    for (const char* text : {"Box", "aa:bb", "Linux 6"}) {
        std::string s(3 + 7, '\0');
        // Each text field is a u16 tag, type 12 and a u16 length. The tags are read but not
        // checked here.
        r.read_u16(tag).read_u8(type).read_u16(len16);
        EXPECT_EQ(type, 12);
        s.resize(len16);
        r.read(s.data(), len16);
        EXPECT_EQ(s, text);
    }
    uint32_t memory = 0, len32 = 0, pairs = 0;
    r.read_u16(tag).read_u8(type).read_u16(len16).read_u32(memory);
    EXPECT_EQ(tag, 10017);
    EXPECT_EQ(type, 3);
    EXPECT_EQ(memory, 2048u);
    // The screen field uses type 11 with a u32 length: 4 for the pair count plus 8 for four u16
    // sides.
    r.read_u16(tag).read_u8(type).read_u32(len32).read_u32(pairs);
    EXPECT_EQ(tag, 10018);
    EXPECT_EQ(type, 11);
    EXPECT_EQ(len32, 4u + 8);
    EXPECT_EQ(pairs, 2u);
    uint16_t side = 0;
    r.read_u16(side);
    EXPECT_EQ(side, 1920);
    // Skips the remaining three sides (6 bytes) after checking the first.
    r.read(uint32_t(6));
    std::vector<std::pair<uint16_t, uint16_t>> entries;
    for (int i = 0; i < 2; ++i) {
        uint16_t value = 0;
        r.read_u16(tag).read_u8(type).read_u16(len16).read_u16(value);
        EXPECT_EQ(type, 2);
        entries.emplace_back(tag, value);
    }
    // The reader must end exactly at the datagram's end, so no stray field may follow the logs.
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_EQ(entries, (std::vector<std::pair<uint16_t, uint16_t>>{{30010, 2}, {40001, 7}}));
}

TEST(WebLink, BeforeLoginOnlyThePage) {
    KLDataCenter* center = KLDataCenter::defaultCenter();
    // A user with no identifier or session yields a link with only the url item after the prefix.
    center->setUser(std::make_shared<KLUser>());
    center->setWebLinkPrefix(QStringLiteral("https://web.example/user/extlogin?"));
    const QUrl url = KLTradeService::tradeService()->urlForPageID(13001);
    EXPECT_EQ(url.toString(), QStringLiteral("https://web.example/user/extlogin?url=13001"));
    bool clicked = false;
    // The check keeps the last 30060 entry in the log, which must hold 1 after this link.
    for (const auto& [k, v] : center->logDic())
        if (k == 30060) clicked = v.toInt() == 1;
    EXPECT_TRUE(clicked);
}

TEST(WebLink, LoggedInCarriesAnEncryptedKeyThatSurvivesTheQuery) {
    KLDataCenter* center = KLDataCenter::defaultCenter();
    auto user = std::make_shared<KLUser>();
    user->setIdentifier(QStringLiteral("ID1"));
    user->setUserID(80000001);
    user->setSessionID(0x1122334455667788ull);
    center->setUser(user);
    center->setWebLinkPrefix(QStringLiteral("https://web.example/user/extlogin?"));
    kv_key web;
    web.fill(0x5a);
    KLTradeService* service = KLTradeService::tradeService();
    // The password and web session key are set through the service queue's sync call before any
    // link is built.
    service->queue()->sync([&] {
        set_pswd("pw", 2);
        set_web_ses_key(web.data());
    });

    // Try until the Base64 text holds a character a query string would otherwise misread.
    for (int attempt = 0; attempt < 50; ++attempt) {
        const QUrl url = service->urlForPageID(11001);
        const QUrlQuery query(url);
        EXPECT_EQ(query.queryItemValue("url"), QStringLiteral("11001"));
        EXPECT_EQ(query.queryItemValue("uid"), QStringLiteral("80000001"));
        // FullyDecoded returns '+' and '/' as they are, so the Base64 decode below succeeds only
        // if the link escaped them.
        const QString key = query.queryItemValue("key", QUrl::FullyDecoded);
        const auto cipher = kv_base64_decode(key.toStdString());
        ASSERT_TRUE(cipher.has_value()) << key.toStdString();
        // 64 bytes of ciphertext decrypt to 32 plain bytes: an 8-byte session, the 16-byte web key
        // and an 8-byte seconds count.
        ASSERT_EQ(cipher->size(), 64u);
        uint8_t plain[64];
        const kv_key digest = kv_client_keys().md5;
        // The key is the client MD5 key at 128 bits, and the call returns the plain length.
        ASSERT_EQ(aes_decrypt_cbc_md5(digest.data(), 128, cipher->data(), 64, plain, sizeof plain), 32);
        util_byteios r(plain, 32);
        uint64_t session = 0, seconds = 0;
        uint8_t webKey[16];
        r.read_u64(session).read(webKey, 16).read_u64(seconds);
        EXPECT_EQ(session, 0x1122334455667788ull);
        EXPECT_EQ(0, memcmp(webKey, web.data(), 16));
        EXPECT_GT(seconds, 780000000u); // late 2025 or later, counted from 2001
        if (key.contains('+') || key.contains('/')) return;
    }
    ADD_FAILURE() << "no key with '+' or '/' in 50 links";
}
