#pragma once
// The terminal's shell against an in-process simulator: the delegate made as the program makes it,
// a secret store that answers from memory, a browser that only records what it was asked to open.

#include "core/SimServer.h"
#include "e2e/trade_e2e_fixture.h"
#include "net/KLQueue.h"
#include "service/KLDataCenter.h"
#include "service/KLTradeService.h"
#include "shell/KVAppDelegate.h"
#include "shell/KVLoginWindowController.h"
#include "shell/KVSecretStore.h"
#include "shell/KVWebLink.h"
#include "support/KLDeployment.h"
#include "trade/KLTradeSocket.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

class MemorySecrets : public KVSecretStore {
public:
    bool available = true;
    QMap<QString, QString> items;
    int writes = 0;
    int removals = 0;

    void read(const QString& account, std::function<void(const Lookup&)> done) override {
        Lookup found;
        found.available = available;
        found.reason = available ? QString() : QStringLiteral("no keychain service");
        found.password = available ? items.value(account) : QString();
        // Answers later, as a keychain does.
        QTimer::singleShot(0, [done = std::move(done), found] { done(found); });
    }
    void write(const QString& account, const QString& password) override {
        ++writes;
        items[account] = password;
    }
    void remove(const QString& account) override {
        ++removals;
        items.remove(account);
    }
};

class ShellGui : public ::testing::Test {
protected:
    static constexpr const char* kDemoLogin = "demo@kavo.example";
    static constexpr const char* kDemoPassword = "demo1234";

    // A suite's own simulator settings (a quiet market, a longer history, …), applied at set-up.
    virtual void configure(SimConfig& config) { (void)config; }

    void SetUp() override {
        SimConfig config;
        config.historyDays = 0;
        configure(config);
        sim = SimServer::startInProcess(config);
        ASSERT_TRUE(sim);
        service = useSimulator(*sim);
        kvSetUrlOpener([this](const QUrl& url) { opened.append(url); });
        delegate = std::make_unique<KVAppDelegate>(secrets, true);
        QObject::connect(delegate.get(), &KVAppDelegate::terminateRequested, [this] { ++terminations; });
    }

    void TearDown() override {
        delegate.reset();
        kvSetUrlOpener({});
        if (service) {
            service->logout();
            service->queue()->sync([] {});
        }
        sim.reset();
    }

    // Runs the event loop until done() holds or the time is up.
    static bool waitUntil(const std::function<bool()>& done, int ms = 10000) {
        QDeadlineTimer deadline(ms);
        while (!done()) {
            if (deadline.hasExpired()) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    // Starts the program and logs in through the login window with the demo account.
    bool logInThroughTheWindow() {
        if (!delegate->loginWindowController()) delegate->applicationDidFinishLaunching();
        KVLoginWindowController* login = delegate->loginWindowController();
        if (!login) return false;
        login->loginField->setText(QString::fromLatin1(kDemoLogin));
        login->passwordField->setText(QString::fromLatin1(kDemoPassword));
        login->loginButton->click();
        return waitUntil(
            [this] { return delegate->mainWindowController() && !delegate->loginWindowController(); });
    }

    // Lets queued work run for a while.
    static void settle(int ms = 200) {
        waitUntil([] { return false; }, ms);
    }

    MemorySecrets secrets;
    std::unique_ptr<SimServer> sim;
    KLTradeService* service = nullptr;
    std::unique_ptr<KVAppDelegate> delegate;
    QList<QUrl> opened;
    int terminations = 0;
};
