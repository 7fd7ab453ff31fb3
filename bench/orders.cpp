// Order round trip on loopback: orderMake on the main thread to "kKLNotifyOrderMakeResponse" back on
// the main thread, through the library and an in-process simulated broker. Prints the median and
// the 99th percentile of 1 000 orders. The orders are buys at HK$0.010, which rest on the book and
// tie up next to nothing of the account's buying power.
#include "core/SimServer.h"
#include "market/KLTradingData.h"
#include "model/KLOrder.h"
#include "model/KLStockList.h"
#include "model/KLUser.h"
#include "net/KLQueue.h"
#include "service/KLDataCenter.h"
#include "service/KLNotificationCenter.h"
#include "service/KLNotifications.h"
#include "service/KLTradeService.h"
#include "support/KLDeployment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// One counter per observed notification, indexed like names[] below: 0 login, 1 today's orders, 2
// order password, 3 order make.
std::atomic<int> gCount[4];
// The userInfo of the latest order-make response; the observer writes it and the main loop reads
// it once gCount[3] has risen.
QVariantMap gLastMake;

// Pumps this thread's event loop until done() holds, so posted events keep running while it waits;
// it returns false once ms milliseconds pass without done().
bool waitFor(const std::function<bool()>& done, int ms = 10000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    for (const char* var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        setenv(var, home.path().toUtf8().constData(), 1);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("1.1.4"));
    // An optional first argument sets the number of orders; without it, 1000.
    const int orders = argc > 1 ? std::atoi(argv[1]) : 1000;

    SimConfig config;
    config.pushIntervalMs = 0; // a still market: nothing but the orders on the wire
    auto sim = SimServer::startInProcess(config);
    if (!sim) return 1;
    // Points the library at the simulated broker's loopback port before login, which connects
    // using these settings.
    KLDeployment::shared().setProductionHost(QStringLiteral("127.0.0.1"));
    KLDeployment::shared().setPort(sim->port());
    KLDataCenter::defaultCenter()->setAppMac(QStringLiteral("02:00:00:00:00:09"));

    KLNotificationCenter& center = KLNotificationCenter::defaultCenter();
    int owner = 0;
    const QString names[4] = {kKLNotifyLogin, kKLNotifyOrderTodayResponsed, kKLNotifyOrderPasswordResponse,
                              kKLNotifyOrderMakeResponse};
    for (int i = 0; i < 4; ++i)
        center.addObserver(&owner, names[i], [i](const KLNotification& n) {
            if (i == 3) gLastMake = n.userInfo;
            ++gCount[i];
        });
    KLTradeService* service = KLTradeService::tradeService();
    service->sessionLoginWithUsername(QStringLiteral("demo@kavo.example"), QStringLiteral("demo1234"));
    // Login counts as done only when both the login and today's-orders notifications have arrived;
    // each failed step exits with its own code, 2 to 5.
    if (!waitFor([] { return gCount[0] > 0 && gCount[1] > 0; })) return 2;
    // The order password is confirmed before any order is placed.
    service->orderPassowrd(QStringLiteral("123456"));
    if (!waitFor([] { return gCount[2] > 0; })) return 3;

    const QString code = QStringLiteral("00005");
    // The stock comes from the list the data center holds after login; stock->unit() dereferences
    // it, so the code must be in that list.
    const KLStockRef stock = KLDataCenter::defaultCenter()->stockList()->stocks.value(code);
    const int32_t price = 10; // HK$0.010: the lowest valid price

    std::vector<double> micros;
    micros.reserve(size_t(orders));
    for (int i = 0; i < orders; ++i) {
        auto order = std::make_shared<KLOrder>();
        order->setCode(code);
        order->setQuantity(stock->unit());
        order->setPrice(price);
        // The count is taken before sending, and the wait ends only on a later response, so each
        // order waits for a make response that came after it was sent.
        const int before = gCount[3];
        QElapsedTimer timer;
        timer.start();
        service->orderMake(order);
        if (!waitFor([before] { return gCount[3] > before; })) return 4;
        // Nanoseconds / 1000 gives microseconds.
        micros.push_back(double(timer.nsecsElapsed()) / 1000.0);
        const KLOrderRef placed = gLastMake.value(QStringLiteral("KLTrade")).value<KLOrderRef>();
        // A response without an order object is a refusal: its error message is printed and the
        // run stops with status 5.
        if (!placed) {
            std::fprintf(stderr, "order %d refused: %s\n", i,
                         qPrintable(gLastMake.value(kKLResponseErrorMessage).toString()));
            return 5;
        }
    }
    std::sort(micros.begin(), micros.end());
    // Index n / 2, the upper middle: for 1000 orders, element 500 of the sorted times.
    const double median = micros[micros.size() / 2];
    // Index n × 99 / 100, clamped to the last element: for 1000 orders that is 990; for a single
    // order it is 0.
    const double p99 = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    std::printf("order round trip over %d orders: median %.0f us, p99 %.0f us (goals: median < 1000 us, p99 "
                "< 5000 us)\n",
                orders, median, p99);
    center.removeObserver(&owner);
    service->logout();
    // Blocks until the service queue has run an empty task, so earlier work on that queue gets its
    // turn before the simulated broker is stopped.
    service->queue()->sync([] {});
    sim.reset();
    return 0;
}
