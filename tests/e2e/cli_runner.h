#pragma once
// Runs the kavo program against a simulator started in this test process, as a user would from a
// shell: arguments, environment, exit status, standard output and standard error.

#include "core/SimServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>

struct CliRun {
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;

    // The standard output as one JSON document; null when it is not one.
    QJsonDocument json() const {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(out.toUtf8(), &error);
        return error.error == QJsonParseError::NoError ? doc : QJsonDocument();
    }
    // Following commands: one JSON object per line.
    QList<QJsonObject> jsonLines() const {
        QList<QJsonObject> lines;
        for (const QString& line : out.split('\n', Qt::SkipEmptyParts))
            lines << QJsonDocument::fromJson(line.toUtf8()).object();
        return lines;
    }
};

// Runs kavo with these arguments and extra environment; the process inherits this test's
// configuration and data folders.
inline CliRun runKavo(const QStringList& args, const QMap<QString, QString>& environment = {},
                      int timeoutMs = 60000) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("KAVO_PASSWORD"));
    env.remove(QStringLiteral("KAVO_TRADING_PASSWORD"));
    env.remove(QStringLiteral("KAVO_NEW_PASSWORD"));
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        env.insert(it.key(), it.value());
    process.setProcessEnvironment(env);
    process.setStandardInputFile(QProcess::nullDevice()); // never a terminal: no prompts
    process.start(QStringLiteral(KAVO_CLI_PATH), args);
    CliRun run;
    if (!process.waitForStarted(10000)) return run;
    run.finished = process.waitForFinished(timeoutMs);
    if (!run.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// A simulator of its own and kavo pointed at it, with the demo account's passwords in the
// environment.
class CliE2E : public ::testing::Test {
protected:
    void startSim(SimConfig config = {}) {
        config.pushIntervalMs = config.pushIntervalMs ? config.pushIntervalMs : 100;
        if (config.historyDays == 365) config.historyDays = 40;
        sim = SimServer::startInProcess(config);
        ASSERT_TRUE(sim);
    }

    void SetUp() override { startSim(); }

    // kavo --server <this simulator> --user <demo> args...
    CliRun kavo(const QStringList& args, QMap<QString, QString> environment = {}) {
        if (!environment.contains(QStringLiteral("KAVO_PASSWORD")))
            environment.insert(QStringLiteral("KAVO_PASSWORD"), QStringLiteral("demo1234"));
        if (!environment.contains(QStringLiteral("KAVO_TRADING_PASSWORD")))
            environment.insert(QStringLiteral("KAVO_TRADING_PASSWORD"), QStringLiteral("123456"));
        QStringList full{QStringLiteral("--server"), QStringLiteral("127.0.0.1:%1").arg(sim->port()),
                         QStringLiteral("--user"), QStringLiteral("demo@kavo.example")};
        return runKavo(full + args, environment);
    }

    std::unique_ptr<SimServer> sim;
};
