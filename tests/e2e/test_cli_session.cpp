// kavo's session: login, passwords, exit statuses, the demo broker and the time-out.
#include "cli_runner.h"

#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>

namespace {

const QString kLogin = QStringLiteral("login");

// Runs login twice, once as text and once with --json before the command, and expects the same
// account in both forms.
TEST_F(CliE2E, LoginPrintsTheAccountForPeopleAndForScripts) {
    const CliRun text = kavo({kLogin});
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    // The text form is matched as a substring, so the two spaces after the label are part of the
    // expectation and a change in column alignment fails this check.
    EXPECT_TRUE(text.out.contains(QStringLiteral("identifier:  80000001"))) << text.out.toStdString();
    EXPECT_TRUE(text.out.contains(QStringLiteral("Demo Investor")));

    const CliRun json = kavo({QStringLiteral("--json"), kLogin});
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    const QJsonObject o = json.json().object();
    EXPECT_EQ(o.value("resultCode").toInt(-1), 0);
    EXPECT_EQ(o.value("identifier").toString(), QStringLiteral("80000001"));
    // Only a positive userID is required; its exact value is not fixed by the test.
    EXPECT_GT(o.value("userID").toDouble(), 0);
    EXPECT_EQ(o.value("name").toString(), QStringLiteral("Demo Investor"));
}

// Table-driven: exit status 1 is expected for the refused login and 2 for every usage error, and
// each case names the text its stderr must contain.
TEST_F(CliE2E, ExitStatusesTellRefusalUsageAndPasswordsNeverComeFromTheLine) {
    struct Case {
        const char* what;
        QStringList args;
        QMap<QString, QString> env;
        int exit;
        const char* err;
    };
    const QList<Case> cases = {
        {"wrong password", {kLogin}, {{"KAVO_PASSWORD", "wrong"}}, 1, "wrong account or password"},
        {"no password and no terminal", {kLogin}, {{"KAVO_PASSWORD", ""}}, 2, "KAVO_PASSWORD"},
        {"unknown command", {QStringLiteral("fly")}, {}, 2, "unknown command"},
        {"bad timeout", {QStringLiteral("--timeout"), QStringLiteral("0"), kLogin}, {}, 2, "--timeout"},
        {"arguments login does not take", {kLogin, QStringLiteral("extra")}, {}, 2, "no arguments"},
    };
    // Each case is a fresh run with its own arguments and environment; SCOPED_TRACE labels any
    // failure with the case's description.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CliRun run = kavo(c.args, c.env);
        EXPECT_EQ(run.exitCode, c.exit) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String(c.err))) << run.err.toStdString();
        // In every case, including the wrong-password one, stderr must never echo the demo
        // password.
        EXPECT_FALSE(run.err.contains(QStringLiteral("demo1234")));
    }
}

// Uses runKavo without the fixture, against a TCP server that accepts connections but never
// writes, so only the two-second --timeout can end the run.
TEST(CliE2ETimeOut, AServerThatNeverAnswersEndsInExitThree) {
    QTcpServer silent; // accepts at the socket level and never says a word
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const CliRun run =
        runKavo({QStringLiteral("--server"), QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()),
                 QStringLiteral("--timeout"), QStringLiteral("2"), QStringLiteral("--user"),
                 QStringLiteral("someone"), kLogin},
                {{QStringLiteral("KAVO_PASSWORD"), QStringLiteral("x")}});
    // finished is checked first so that a hung process fails here rather than with a misleading
    // exit code.
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_TRUE(run.err.contains(QStringLiteral("no answer within 2 s"))) << run.err.toStdString();
}

// No --server is given, so login with the demo password has to be answered by the built-in demo
// broker, and it must succeed with nothing on stderr.
TEST(CliE2EDemo, WithoutAServerTheDemoBrokerRunsInsideAndKeepsItsBooks) {
    const CliRun run = runKavo({QStringLiteral("--json"), kLogin},
                               {{QStringLiteral("KAVO_PASSWORD"), QStringLiteral("demo1234")}});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.json().object().value("identifier").toString(), QStringLiteral("80000001"));
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    // The demo's books live in the data folder, so the next run finds the same database.
    EXPECT_TRUE(QFile::exists(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                              QStringLiteral("/KavoTrader/demo-broker.sqlite")));
}

} // namespace
