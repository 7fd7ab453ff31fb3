/*
 * Starts the simulator on its own thread with its SQLite file in the user's generic data folder,
 * and only if it starts, points the deployment's production and test hosts and port at its
 * loopback listener.
 */
#include "core/SimDemoBroker.h"

#include "core/SimLog.h"
#include "support/KLDeployment.h"

#include <QDir>
#include <QStandardPaths>

std::unique_ptr<SimServer> simStartDemoBroker(KLDeployment& deployment) {
    SimConfig config;
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/KavoTrader");
    QDir().mkpath(folder);
    config.databaseFile = folder + QStringLiteral("/demo-broker.sqlite");
    // The simulator's own log is for its developers; a program turns it on with KAVO_SIM_LOG.
    simLogSetEnabled(qEnvironmentVariableIsSet("KAVO_SIM_LOG"));
    std::unique_ptr<SimServer> server = SimServer::startInProcess(config);
    // On failure the deployment keeps whatever hosts and port it had before.
    if (!server) return nullptr;
    deployment.setProductionHost(QStringLiteral("127.0.0.1"));
    deployment.setTestHost(QStringLiteral("127.0.0.1"));
    deployment.setPort(server->port());
    deployment.setQuotationAccount(QStringLiteral("*"));
    return server;
}
