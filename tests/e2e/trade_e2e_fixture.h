#pragma once
// The library against an in-process simulator: the deployment points at the simulator's port and
// logins go through KLTradeService exactly as the terminal makes them.

#include "core/SimServer.h"
#include "model/KLUser.h"
#include "net/KLQueue.h"
#include "service/KLDataCenter.h"
#include "service/KLNotifications.h"
#include "service/KLTradeService.h"
#include "support/KLDeployment.h"
#include "support/kl_test_util.h"
#include "trade/KLTradeSocket.h"

#include <gtest/gtest.h>

// Points the deployment and the trade connection at the simulator; the service.
inline KLTradeService* useSimulator(SimServer& sim) {
    KLDeployment& deployment = KLDeployment::shared();
    deployment.setProductionHost(QStringLiteral("127.0.0.1"));
    deployment.setTestHost(QStringLiteral("127.0.0.1"));
    deployment.setPort(sim.port());
    KLTradeService* service = KLTradeService::tradeService();
    service->queue()->sync([&] { service->sessionSocket()->setPort(sim.port()); });
    return service;
}

class TradeE2E : public ::testing::Test {
protected:
    static constexpr const char* kDemoLogin = "demo@kavo.example";
    static constexpr const char* kDemoPassword = "demo1234";

    void startSim(const SimConfig& config = {}) {
        sim = SimServer::startInProcess(config);
        ASSERT_TRUE(sim);
        service = useSimulator(*sim);
        KLDataCenter::defaultCenter()->setAppMac(QStringLiteral("02:00:00:00:00:01"));
    }

    void TearDown() override {
        if (service) {
            service->logout();
            service->queue()->sync([] {});
        }
        sim.reset();
    }

    // Logs in and returns the login result code, or -1 when no answer came.
    int login(const QString& name = kDemoLogin, const QString& password = kDemoPassword) {
        const int before = rec.count(kKLNotifyLogin);
        service->sessionLoginWithUsername(name, password);
        if (!rec.waitFor(kKLNotifyLogin, before + 1)) return -1;
        return rec.named(kKLNotifyLogin).back().userInfo.value(kKLResponseResultCode).toInt();
    }

    // Runs one tick of the service timer now.
    void tick() {
        service->queue()->sync([&] { service->onTimerFire(); });
    }

    std::unique_ptr<SimServer> sim;
    KLTradeService* service = nullptr;
    KLNotificationRecorder rec{{kKLNotifyLogin, kKLNotifyNetworkStatus, kKLNotifyDisconnected,
                                kKLNotifySessionForceQuit, kKLNotifyPasswordChangeResponsed,
                                kKLNotifyMarketStatus, kKLNotifyQuantityFavChange, kKLNotifyRedIncreaseChange,
                                kKLNotifyMarketConnection}};
};
