// Credentials stay secret: no password, password digest or session key reaches a log line, a file the
// library or kavo writes, the usage report or kavo's output, and the simulator's database keeps only
// what the protocol needs.
#include "cli_runner.h"
#include "model/KLOrder.h"
#include "model/KLStockList.h"
#include "protocol/kv_keys.h"
#include "protocol/kv_md5.h"
#include "support/KLDeviceInfo.h"
#include "support/Logger.h"
#include "trade_e2e_fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <unistd.h>

#include <cstdio>
#include <mutex>

namespace {

const QString kLoginPassword = QStringLiteral("Lg!n-Pa55-audit");
const QString kTradingPassword = QStringLiteral("Tr4de-Secret-77");
const QString kNewPassword = QStringLiteral("N3w-Pa55-audit");
const QString kNewTradingPassword = QStringLiteral("N3w-Tr4de-88");
const QString kWrongPassword = QStringLiteral("Wr0ng-Guess-99");

// The digest the login key and password changes are made of, computed as the client's key store does.
kv_key protocolDigest(const QString& password) {
    const QByteArray utf8 = password.toUtf8();
    kv_key_set keys;
    keys.set_pswd(utf8.constData(), uint8_t(utf8.size()));
    return keys.md5;
}

QByteArray raw(const kv_key& key) {
    return QByteArray(reinterpret_cast<const char*>(key.data()), qsizetype(key.size()));
}

QByteArray hexLower(const kv_key& key) {
    char text[33];
    MD5Bin2Hex(text, key.data());
    return QByteArray(text, 32);
}

// Every form a secret could be written in, each with a name for the failure message.
class Secrets {
public:
    void addPassword(const char* name, const QString& password) {
        add(QStringLiteral("%1 in clear").arg(QLatin1String(name)), password.toUtf8());
        addKey(QStringLiteral("%1 digest").arg(QLatin1String(name)), protocolDigest(password));
    }
    void addKey(const QString& name, const kv_key& key) {
        add(name + QStringLiteral(" raw"), raw(key));
        add(name + QStringLiteral(" hex"), hexLower(key));
        add(name + QStringLiteral(" HEX"), hexLower(key).toUpper());
        add(name + QStringLiteral(" base64"), raw(key).toBase64());
    }
    // The names of the secrets found in the bytes.
    QStringList foundIn(const QByteArray& bytes) const {
        QStringList found;
        for (const auto& [name, value] : entries_)
            if (bytes.contains(value)) found << name;
        return found;
    }

private:
    void add(const QString& name, const QByteArray& value) { entries_.append({name, value}); }
    QList<std::pair<QString, QByteArray>> entries_;
};

std::string describe(const QStringList& found, const QString& where) {
    return (where + QStringLiteral(": ") + found.join(QStringLiteral(", "))).toStdString();
}

// Every file under a folder, read whole, by path.
QMap<QString, QByteArray> filesUnder(const QString& root) {
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) files.insert(path, file.readAll());
    }
    return files;
}

// The files of the configuration, data and cache folders this process and its children write to.
QMap<QString, QByteArray> userFiles() {
    QMap<QString, QByteArray> files;
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        files.insert(filesUnder(qEnvironmentVariable(var)));
    return files;
}

void expectNoSecretIn(const Secrets& secrets, const QMap<QString, QByteArray>& files) {
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QStringList found = secrets.foundIn(it.value());
        EXPECT_TRUE(found.isEmpty()) << describe(found, it.key());
    }
}

// Every message the library logs, with where it was logged from.
class CapturingSink : public LogSink {
public:
    void logMessage(const LogMessage& message) override {
        std::lock_guard lock(mutex_);
        text_ += QByteArray::fromStdString(message.text + ' ' + message.file + ' ' + message.function + ' ' +
                                           message.tag.value_or(std::string()) + '\n');
    }
    QByteArray text() {
        std::lock_guard lock(mutex_);
        return text_;
    }

private:
    std::mutex mutex_;
    QByteArray text_;
};

// Standard error of this process (the simulator's log, the console logger) sent to a file while alive.
class StderrCapture {
public:
    StderrCapture() {
        if (!file_.open()) return;
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        if (saved_ >= 0) dup2(file_.handle(), STDERR_FILENO);
    }
    ~StderrCapture() { restore(); }
    bool active() const { return saved_ >= 0; }
    // Ends the capture and returns what was written.
    QByteArray finish() {
        restore();
        QFile in(file_.fileName());
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }
    QTemporaryFile file_;
    int saved_ = -1;
};

// Both captures of one run: the library's log through a sink and the process's standard error.
class LogCapture {
public:
    LogCapture() { Logger::shared().addLogger(sink_); }
    ~LogCapture() { Logger::shared().removeLogger(sink_); }
    bool active() const { return stderr_.active(); }
    QByteArray finish() {
        Logger::shared().flush();
        return sink_->text() + stderr_.finish();
    }

private:
    std::shared_ptr<CapturingSink> sink_ = std::make_shared<CapturingSink>();
    StderrCapture stderr_;
};

SimConfig auditConfig(const QString& databaseFile) {
    SimConfig config;
    config.demo.password = kLoginPassword;
    config.demo.tradingPassword = kTradingPassword;
    config.databaseFile = databaseFile;
    config.pushIntervalMs = 100;
    config.historyDays = 5;
    return config;
}

class SecretsAudit : public TradeE2E {
protected:
    void SetUp() override {
        ASSERT_TRUE(databaseDir.isValid());
        secrets.addPassword("login password", kLoginPassword);
        secrets.addPassword("trading password", kTradingPassword);
        secrets.addPassword("new password", kNewPassword);
    }

    // The keys the client holds now, added to the secrets.
    void collectKeys() {
        kv_key_set keys;
        service->queue()->sync([&] { keys = kv_client_keys(); });
        for (const auto& [name, key] :
             {std::pair{"session key", keys.ses_key}, std::pair{"old session key", keys.ses_key_old},
              std::pair{"web session key", keys.web_ses_key}, std::pair{"market key", keys.mkt_key}}) {
            if (key != kv_key{}) secrets.addKey(QString::fromLatin1(name), key);
        }
        sessionKeys << keys.ses_key;
    }

    QString databaseFile() const { return databaseDir.filePath(QStringLiteral("sim.sqlite")); }

    QTemporaryDir databaseDir;
    Secrets secrets;
    QList<kv_key> sessionKeys;
    KLNotificationRecorder trading{{kKLNotifyStockListFinishDownload, kKLNotifyAccountInfoResponsed,
                                    kKLNotifyOrderPasswordResponse, kKLNotifyOrderMakeResponse}};
};

} // namespace

TEST_F(SecretsAudit, NoSecretInLogsFilesOrTheUsageReportOverASession) {
    LogCapture logs;
    ASSERT_TRUE(logs.active());
    startSim(auditConfig(databaseFile()));
    ASSERT_EQ(login(kDemoLogin, kLoginPassword), 0);
    ASSERT_TRUE(trading.waitFor(kKLNotifyStockListFinishDownload));
    ASSERT_TRUE(trading.waitFor(kKLNotifyAccountInfoResponsed));
    collectKeys();

    service->orderPassowrd(kTradingPassword);
    ASSERT_TRUE(trading.waitFor(kKLNotifyOrderPasswordResponse));
    ASSERT_EQ(
        trading.named(kKLNotifyOrderPasswordResponse).back().userInfo.value(kKLResponseResultCode).toInt(),
        0);
    const QString code = QStringLiteral("00005");
    auto order = std::make_shared<KLOrder>();
    order->setCode(code);
    order->setQuantity(KLDataCenter::defaultCenter()->stockList()->stocks.value(code)->unit());
    order->setPrice(300200); // far above the market, on a tick: the order rests
    order->setIsSell(true);
    service->orderMake(order);
    ASSERT_TRUE(trading.waitFor(kKLNotifyOrderMakeResponse));
    EXPECT_TRUE(trading.named(kKLNotifyOrderMakeResponse).back().userInfo.contains("KLTrade"));

    service->sessionSettingsUpload({{2171, 300}, {2122, 45}});

    service->queue()->sync([&] { service->sessionSocket()->keyUpdate(); });
    ASSERT_TRUE(klWaitFor([&] {
        kv_key now{};
        service->queue()->sync([&] { now = kv_client_keys().ses_key; });
        return now != sessionKeys.front();
    }));
    collectKeys();

    service->sessionChangePasswordFrom(kLoginPassword, kNewPassword, false);
    ASSERT_TRUE(rec.waitFor(kKLNotifyPasswordChangeResponsed));
    ASSERT_TRUE(rec.named(kKLNotifyPasswordChangeResponsed).back().userInfo.isEmpty());

    // Back in with the new password after a broken stream: a second login and its keys.
    sim->sendGarbage(64);
    ASSERT_TRUE(klWaitFor([&] { return !service->sessionSocket()->isConnected(); }));
    tick();
    ASSERT_TRUE(rec.waitFor(kKLNotifyLogin, 2));
    ASSERT_EQ(rec.named(kKLNotifyLogin).back().userInfo.value(kKLResponseResultCode).toInt(), 0);
    collectKeys();

    KLDeviceInfo device = KLDeviceInfo::currentMachine();
    device.setScreenSideLengths({1920, 1080});
    const QByteArray datagram = KLTradeService::usageDatagram(device);
    ASSERT_FALSE(datagram.isEmpty());

    service->logout();
    service->queue()->sync([] {});
    sim.reset();
    const QByteArray logText = logs.finish();

    // The capture covered the run: the simulator's log of the change is in it.
    EXPECT_TRUE(logText.contains("login password of 80000001 changed"));
    const QStringList inLog = secrets.foundIn(logText);
    EXPECT_TRUE(inLog.isEmpty()) << describe(inLog, QStringLiteral("log"));
    const QStringList inDatagram = secrets.foundIn(datagram);
    EXPECT_TRUE(inDatagram.isEmpty()) << describe(inDatagram, QStringLiteral("usage datagram"));
    const QMap<QString, QByteArray> files = userFiles();
    EXPECT_FALSE(files.isEmpty()); // settings and the stock list cache at least
    expectNoSecretIn(secrets, files);
}

// The server must open login envelopes sealed with the digest of the login password, so it keeps
// that one digest; everything else about a password is a salted hash.
TEST_F(SecretsAudit, TheSimulatorKeepsOnlySaltedHashesAndTheLoginDigest) {
    startSim(auditConfig(databaseFile()));
    ASSERT_EQ(login(kDemoLogin, kLoginPassword), 0);
    service->sessionChangePasswordFrom(kLoginPassword, kNewPassword, false);
    ASSERT_TRUE(rec.waitFor(kKLNotifyPasswordChangeResponsed));
    ASSERT_TRUE(rec.named(kKLNotifyPasswordChangeResponsed).back().userInfo.isEmpty());
    // A trading password change is authorised by the login password.
    service->sessionChangePasswordFrom(kNewPassword, kNewTradingPassword, true);
    ASSERT_TRUE(rec.waitFor(kKLNotifyPasswordChangeResponsed, 2));
    ASSERT_TRUE(rec.named(kKLNotifyPasswordChangeResponsed).back().userInfo.isEmpty());
    service->logout();
    service->queue()->sync([] {});
    sim.reset();

    const QMap<QString, QByteArray> files = filesUnder(databaseDir.path());
    ASSERT_TRUE(files.contains(databaseFile()));
    QByteArray all;
    for (const QByteArray& bytes : files)
        all += bytes;

    Secrets forbidden;
    for (const QString& password : {kLoginPassword, kNewPassword, kTradingPassword, kNewTradingPassword})
        forbidden.addPassword(password.toUtf8().constData(), password);
    const kv_key kept = protocolDigest(kNewPassword);
    const QStringList found = forbidden.foundIn(all);
    // The current login digest, raw, is the one thing the store may hold.
    const QStringList expected{kNewPassword + QStringLiteral(" digest raw")};
    EXPECT_EQ(found.join(", ").toStdString(), expected.join(", ").toStdString());
    EXPECT_EQ(all.count(raw(kept)), 1);

    // What is kept still works: a restarted server takes the new passwords.
    startSim(auditConfig(databaseFile()));
    ASSERT_EQ(login(kDemoLogin, kNewPassword), 0);
    service->orderPassowrd(kNewTradingPassword);
    ASSERT_TRUE(trading.waitFor(kKLNotifyOrderPasswordResponse));
    EXPECT_EQ(
        trading.named(kKLNotifyOrderPasswordResponse).back().userInfo.value(kKLResponseResultCode).toInt(),
        0);
}

TEST(SecretsAuditListen, EveryAddressButLoopbackIsRefusedByDefault) {
    // Refused before any socket is opened, so none of these is ever listened on.
    for (const char* address : {"0.0.0.0", "::", "192.0.2.1", "::ffff:192.0.2.1", "not-an-address"}) {
        SimConfig config;
        config.listenAddress = QString::fromLatin1(address);
        EXPECT_FALSE(SimServer::startInProcess(config)) << address;
    }
}

namespace {

class SecretsAuditCli : public CliE2E {
protected:
    void SetUp() override {
        ASSERT_TRUE(databaseDir.isValid());
        startSim(auditConfig(databaseDir.filePath(QStringLiteral("sim.sqlite"))));
        for (const auto& [name, password] :
             {std::pair{"login password", kLoginPassword}, std::pair{"trading password", kTradingPassword},
              std::pair{"new password", kNewPassword}, std::pair{"new trading password", kNewTradingPassword},
              std::pair{"wrong password", kWrongPassword}})
            secrets.addPassword(name, password);
    }

    QTemporaryDir databaseDir;
    Secrets secrets;
};

} // namespace

TEST_F(SecretsAuditCli, NoSecretInKavosOutputOrFiles) {
    LogCapture logs;
    ASSERT_TRUE(logs.active());
    const QMap<QString, QString> current{{"KAVO_PASSWORD", kLoginPassword},
                                         {"KAVO_TRADING_PASSWORD", kTradingPassword}};
    auto with = [](QMap<QString, QString> env, const char* key, const QString& value) {
        env.insert(QString::fromLatin1(key), value);
        return env;
    };
    struct Step {
        QStringList args;
        QMap<QString, QString> env;
        int exitCode;
    };
    const QMap<QString, QString> changed =
        with(with(current, "KAVO_PASSWORD", kNewPassword), "KAVO_TRADING_PASSWORD", kNewTradingPassword);
    const QList<Step> steps{
        {{"login"}, with(current, "KAVO_PASSWORD", kWrongPassword), 1},
        {{"login"}, current, 0},
        {{"--json", "account"}, current, 0},
        {{"sell", "00005", "400", "300.2"}, current, 0},
        {{"sell", "00005", "400", "300.2"}, with(current, "KAVO_TRADING_PASSWORD", kWrongPassword), 1},
        {{"settings", "set", "2122", "45"}, current, 0},
        {{"--json", "orders"}, current, 0},
        {{"password", "change", "--trading"}, with(current, "KAVO_NEW_PASSWORD", kNewTradingPassword), 0},
        {{"password", "change", "--login"}, with(current, "KAVO_NEW_PASSWORD", kNewPassword), 0},
        {{"password", "change", "--login"}, with(changed, "KAVO_NEW_PASSWORD", kNewPassword), 2},
        {{"--json", "orders"}, changed, 0},
        {{"sell", "00005", "400", "300.4"}, changed, 0},
    };
    for (const Step& step : steps) {
        const CliRun run = kavo(step.args, step.env);
        const QString where = step.args.join(' ');
        EXPECT_EQ(run.exitCode, step.exitCode) << where.toStdString() << "\n" << run.err.toStdString();
        const QStringList inOut = secrets.foundIn(run.out.toUtf8());
        EXPECT_TRUE(inOut.isEmpty()) << describe(inOut, where + QStringLiteral(" stdout"));
        const QStringList inErr = secrets.foundIn(run.err.toUtf8());
        EXPECT_TRUE(inErr.isEmpty()) << describe(inErr, where + QStringLiteral(" stderr"));
    }
    sim.reset();
    const QByteArray logText = logs.finish();
    EXPECT_TRUE(logText.contains("login password of 80000001 changed"));
    const QStringList inLog = secrets.foundIn(logText);
    EXPECT_TRUE(inLog.isEmpty()) << describe(inLog, QStringLiteral("simulator log"));
    expectNoSecretIn(secrets, userFiles());
}
