/*
 * Tests that KLDeployment reads its INI file from the configuration folder, falls back to built-in
 * defaults for absent or bad values, and keeps in-memory overrides until reload() rereads the
 * file. The object is shared, so load() writes the file and calls reload() before reading.
 * TearDown deletes the file and reloads, so the next test starts from defaults.
 */
#include "support/KLDeployment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

class DeploymentTest : public testing::Test {
protected:
    void TearDown() override {
        QFile::remove(KLDeployment::filePath());
        KLDeployment::shared().reload();
    }
    // Creates the folder first, since the configuration folder may not exist yet. The file is
    // closed before reload() so its contents are flushed. EXPECT is used rather than ASSERT
    // because ASSERT needs a void function.
    static KLDeployment& load(const QByteArray& ini) {
        QDir().mkpath(QFileInfo(KLDeployment::filePath()).path());
        QFile file(KLDeployment::filePath());
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(ini);
        file.close();
        KLDeployment::shared().reload();
        return KLDeployment::shared();
    }
    // The built-in values reported when the file is absent or a key is missing or invalid.
    static void expectDefaults(const KLDeployment& d) {
        EXPECT_EQ(d.productionHost(), "trade.kavo.example");
        EXPECT_EQ(d.testHost(), "127.0.0.1");
        EXPECT_EQ(d.port(), 9527);
        EXPECT_EQ(d.logServer(), "127.0.0.1");
        EXPECT_EQ(d.logPort(), 7650);
        EXPECT_EQ(d.staffSuffix(), "@staff.kavo.example");
        EXPECT_EQ(d.quotationAccount(), "");
        EXPECT_EQ(d.webLinkPrefix(), "https://www.kavo.example/user/extlogin?");
        EXPECT_TRUE(d.quotationEnabled());
    }
};

TEST_F(DeploymentTest, FileInTheConfigurationFolder) {
    EXPECT_EQ(KLDeployment::filePath(),
              QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                  "/KavoTrader/deployment.ini");
}

TEST_F(DeploymentTest, NoFileMeansDefaultsAndNotConfigured) {
    QFile::remove(KLDeployment::filePath());
    KLDeployment& d = KLDeployment::shared();
    d.reload();
    EXPECT_FALSE(d.isConfigured());
    expectDefaults(d);
}

// Spaces around "=" are accepted, a quoted value keeps its comma, and "false" turns quotation off.
// A file with productionHost set counts as configured.
TEST_F(DeploymentTest, ReadsEveryKey) {
    const KLDeployment& d = load("productionHost = trade.broker.example\n"
                                 "testHost=10.0.0.5\n"
                                 "port=19527\n"
                                 "logServer=10.0.0.9\n"
                                 "logPort=17650\n"
                                 "staffSuffix=@inside.broker.example\n"
                                 "quotationAccount=quote01\n"
                                 "webLinkPrefix=\"https://web.broker.example/a?x=1,2&\"\n"
                                 "quotationEnabled=false\n");
    EXPECT_TRUE(d.isConfigured());
    EXPECT_EQ(d.productionHost(), "trade.broker.example");
    EXPECT_EQ(d.testHost(), "10.0.0.5");
    EXPECT_EQ(d.port(), 19527);
    EXPECT_EQ(d.logServer(), "10.0.0.9");
    EXPECT_EQ(d.logPort(), 17650);
    EXPECT_EQ(d.staffSuffix(), "@inside.broker.example");
    EXPECT_EQ(d.quotationAccount(), "quote01");
    EXPECT_EQ(d.webLinkPrefix(), "https://web.broker.example/a?x=1,2&");
    EXPECT_FALSE(d.quotationEnabled());
}

TEST_F(DeploymentTest, BadOrMissingValuesFallBackToDefaults) {
    // A [General] header is accepted. The values are, in turn: empty, out of range (70000 exceeds
    // a 16-bit port), not a number, and not a boolean. Each falls back to its default.
    const KLDeployment& d = load("[General]\n"
                                 "testHost=\n"
                                 "port=70000\n"
                                 "logPort=abc\n"
                                 "quotationEnabled=maybe\n");
    // A file that names no production host does not configure a deployment.
    EXPECT_FALSE(d.isConfigured());
    expectDefaults(d);

    // An unquoted comma must not turn a value into a list and lose part of it.
    EXPECT_EQ(load("productionHost=a.example\nwebLinkPrefix=https://w.example/?p=1,2\n").webLinkPrefix(),
              "https://w.example/?p=1,2");
}

// Setters change only the loaded values. reload() rereads the file and discards them, and
// quotationEnabled returns to its default of true.
TEST_F(DeploymentTest, OverridesLastUntilReload) {
    KLDeployment& d = load("productionHost=trade.broker.example\nport=1000\n");
    d.setProductionHost("127.0.0.1");
    d.setPort(40001);
    d.setQuotationEnabled(false);
    EXPECT_EQ(d.productionHost(), "127.0.0.1");
    EXPECT_EQ(d.port(), 40001);
    EXPECT_FALSE(d.quotationEnabled());
    EXPECT_TRUE(d.isConfigured());

    d.reload();
    EXPECT_EQ(d.productionHost(), "trade.broker.example");
    EXPECT_EQ(d.port(), 1000);
    EXPECT_TRUE(d.quotationEnabled());
}

} // namespace
