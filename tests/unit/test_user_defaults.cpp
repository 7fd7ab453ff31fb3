/*
 * Tests a settings store whose numbered keys are kept per account as "<identifier>.<number>". The
 * identifier comes from the user currently set on the process-wide KLDataCenter. Plain string keys
 * sit alongside and are shared by every account. logIn swaps that user, so each per-user read or
 * write follows whichever account was set last, and writes made without a user or with an empty
 * identifier are dropped. Stores built on a file in the fixture's temporary folder reach it after
 * synchronize, and a second store on the same file reads the values back typed.
 */
#include "model/KLUser.h"
#include "service/KLDataCenter.h"
#include "support/KLUserDefaults.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// A fresh user holding only the identifier replaces whatever user was set before.
void logIn(const QString& identifier) {
    auto user = std::make_shared<KLUser>();
    user->setIdentifier(identifier);
    KLDataCenter::defaultCenter()->setUser(user);
}

class UserDefaultsTest : public testing::Test {
protected:
    // The data center outlives each test, so the user is cleared to keep it from reaching the next
    // test.
    void TearDown() override { KLDataCenter::defaultCenter()->setUser(nullptr); }
    QString iniPath() const { return dir.filePath("defaults.ini"); }
    // Each test gets its own folder, deleted with the fixture, so no ini file carries over.
    QTemporaryDir dir;
};

TEST_F(UserDefaultsTest, EachAccountKeepsItsOwnSetting) {
    KLUserDefaults& defaults = KLUserDefaults::standardUserDefaults();
    logIn("10001");
    defaults.setBool(false, 2151);
    defaults.setInteger(15, 2122);
    logIn("10002");
    defaults.setBool(true, 2151);
    // 2122 was set only for 10001, so 10002 reads the default of 0.
    EXPECT_EQ(defaults.integerForUserKey(2122), 0);

    logIn("10001");
    EXPECT_FALSE(defaults.boolForUserKey(2151));
    EXPECT_EQ(defaults.integerForUserKey(2122), 15);
    logIn("10002");
    EXPECT_TRUE(defaults.boolForUserKey(2151));

    // The stored key is the identifier followed by ".<number>".
    EXPECT_EQ(defaults.objectForKey("10001.2151"), QVariant(false));
    EXPECT_EQ(defaults.objectForKey("10002.2151"), QVariant(true));
}

TEST_F(UserDefaultsTest, AbsentSettingsReadAsNothing) {
    KLUserDefaults& defaults = KLUserDefaults::standardUserDefaults();
    logIn("10003");
    // An absent setting reads as an invalid QVariant, 0 or false, depending on the getter.
    EXPECT_FALSE(defaults.objectForUserKey(2171).isValid());
    EXPECT_EQ(defaults.integerForUserKey(2171), 0);
    EXPECT_FALSE(defaults.boolForUserKey(2002));

    defaults.setInteger(200, 2171);
    // Removing returns the key to absent, not to a stored zero.
    defaults.removeObjectForUserKey(2171);
    EXPECT_FALSE(defaults.objectForUserKey(2171).isValid());
    EXPECT_EQ(defaults.integerForUserKey(2171), 0);
}

TEST_F(UserDefaultsTest, WithoutIdentifierWritesAreDropped) {
    KLUserDefaults defaults(iniPath());
    // A plain key does not depend on the user, so this write lands.
    defaults.setObject(QVariant("kept"), QString("KLSavedAccount"));

    KLDataCenter::defaultCenter()->setUser(nullptr);
    defaults.setInteger(5, 2122);
    defaults.setBool(true, 2121);
    defaults.removeObjectForUserKey(2122);
    EXPECT_EQ(defaults.integerForUserKey(2122), 0);
    EXPECT_FALSE(defaults.objectForUserKey(2121).isValid());

    logIn(""); // a user whose login has not told the identifier yet
    // An empty identifier drops writes just as having no user does.
    defaults.setInteger(6, 2122);
    EXPECT_EQ(defaults.integerForUserKey(2122), 0);
    // Flushes the store so the file text can be searched below.
    defaults.synchronize();

    QFile file(iniPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("KLSavedAccount=kept")) << text.constData();
    // Neither number appears anywhere in the file, under any prefix.
    EXPECT_FALSE(text.contains("2122")) << text.constData();
    EXPECT_FALSE(text.contains("2121")) << text.constData();

    // The dropped writes did not land under some key a later account would see.
    logIn("10004");
    EXPECT_FALSE(defaults.objectForUserKey(2122).isValid());
}

TEST_F(UserDefaultsTest, ValuesComeBackTypedFromTheFile) {
    logIn("10005");
    {
        // The inner scope destroys this store before reread opens the file.
        KLUserDefaults defaults(iniPath());
        defaults.setBool(true, 2151);
        defaults.setBool(false, 2002);
        defaults.setInteger(30, 2122);
        defaults.setInteger(-7, 2175);
        defaults.setObject(QStringList{"00700", "00005"}, 34484);
        defaults.setObject(QVariant(uint(3)), QString("KLErrorCodeVersion"));
        defaults.setObject(QVariant("00000000000000000000000000000000"), QString("KLStockListVersion"));
        defaults.synchronize();
    }
    // A fresh store sees only what reached the file, where everything is text.
    KLUserDefaults reread(iniPath());
    EXPECT_TRUE(reread.boolForUserKey(2151));
    EXPECT_FALSE(reread.boolForUserKey(2002));
    // A stored false still reads as present, unlike an absent key.
    EXPECT_TRUE(reread.objectForUserKey(2002).isValid());
    EXPECT_EQ(reread.integerForUserKey(2122), 30);
    EXPECT_EQ(reread.integerForUserKey(2175), -7);
    EXPECT_EQ(reread.objectForUserKey(34484).toStringList(), (QStringList{"00700", "00005"}));
    // The uint written comes back through the integer getter as 3.
    EXPECT_EQ(reread.integerForKey("KLErrorCodeVersion"), 3);
    EXPECT_EQ(reread.objectForKey("KLStockListVersion").toString(), "00000000000000000000000000000000");
}

TEST_F(UserDefaultsTest, PlainKeysAreSharedAndRemovable) {
    KLUserDefaults defaults(iniPath());
    logIn("10006");
    defaults.setObject(QVariant("alice@example.com"), QString("KLSavedAccount"));
    logIn("10007");
    EXPECT_EQ(defaults.objectForKey("KLSavedAccount").toString(), "alice@example.com");
    // An absent plain key reads 0.
    EXPECT_EQ(defaults.integerForKey("KLStockListVersionSandbox"), 0);

    // An empty key names nothing; it must not empty the store.
    defaults.removeObjectForKey("");
    EXPECT_TRUE(defaults.objectForKey("KLSavedAccount").isValid());

    defaults.removeObjectForKey("KLSavedAccount");
    EXPECT_FALSE(defaults.objectForKey("KLSavedAccount").isValid());
}

TEST_F(UserDefaultsTest, ConcurrentWritersDoNotLoseValues) {
    KLUserDefaults defaults(iniPath());
    logIn("10008");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each thread writes its own user key 2171+t and plain key plain<t> 200 times, while
        // reading a neighbour's user key.
        threads.emplace_back([&defaults, t] {
            for (int i = 0; i < 200; ++i) {
                defaults.setInteger(i, static_cast<uint16_t>(2171 + t));
                defaults.setObject(QVariant(i), QString("plain%1").arg(t));
                (void)defaults.integerForUserKey(static_cast<uint16_t>(2171 + (t + 1) % 4));
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t) {
        // Each thread's last write, i = 199, must survive the interleaving.
        EXPECT_EQ(defaults.integerForUserKey(static_cast<uint16_t>(2171 + t)), 199);
        EXPECT_EQ(defaults.integerForKey(QString("plain%1").arg(t)), 199);
    }
}

} // namespace
