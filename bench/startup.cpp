// Startup of the terminal as the user sees it, through the program's --startup-probe: from starting
// the process to the login window on the screen (read here, at the probe's "login-window-shown"),
// and from the login press to the main window on the screen with its restored panel layout (the
// probe's own "main-window-shown <ms>"). One unmeasured run first makes the demo broker's database
// and opens the toolbar's first two panels before quitting, so the measured runs, in the same
// folder, log in to an existing account and restore a saved layout.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr double kLoginGoalMs = 400;
constexpr double kMainGoalMs = 800;
constexpr int kRunLimitMs = 60000;

struct Run {
    double loginShownMs = 0;
    double mainShownMs = 0;
};

// One start of the program to its end; the reason on stderr when it did not run through.
std::optional<Run> runOnce(const QProcessEnvironment& environment, const QStringList& arguments) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProgram(QStringLiteral(KAVO_TRADER_PATH));
    process.setArguments(arguments);

    std::optional<double> loginShown;
    std::optional<double> mainShown;
    QElapsedTimer clock;
    const auto readLines = [&] {
        while (process.canReadLine()) {
            const QByteArray line = process.readLine().trimmed();
            if (line == "login-window-shown" && !loginShown) {
                loginShown = double(clock.nsecsElapsed()) / 1e6;
            } else if (line.startsWith("main-window-shown ")) {
                bool ok = false;
                const double ms = line.mid(18).toDouble(&ok);
                if (ok) mainShown = ms;
            }
        }
    };

    const QDeadlineTimer deadline(kRunLimitMs);
    clock.start();
    process.start();
    if (!process.waitForStarted(10000)) {
        std::fprintf(stderr, "bench_startup: %s did not start: %s\n", KAVO_TRADER_PATH,
                     qPrintable(process.errorString()));
        return std::nullopt;
    }
    while (process.state() != QProcess::NotRunning) {
        readLines();
        if (deadline.hasExpired()) {
            process.kill();
            process.waitForFinished();
            std::fprintf(stderr, "bench_startup: the run did not end within %d s\n", kRunLimitMs / 1000);
            return std::nullopt;
        }
        process.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 1000)));
    }
    readLines();

    const QByteArray errors = process.readAllStandardError();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || !loginShown ||
        !mainShown) {
        std::fprintf(stderr, "bench_startup: %s %s ended with status %d%s%s\n%s", KAVO_TRADER_PATH,
                     qPrintable(arguments.join(QLatin1Char(' '))), process.exitCode(),
                     loginShown ? "" : ", no login-window-shown", mainShown ? "" : ", no main-window-shown",
                     errors.constData());
        return std::nullopt;
    }
    return Run{*loginShown, *mainShown};
}

struct Summary {
    double median = 0;
    double min = 0;
    double max = 0;
};

Summary summarise(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

void report(const char* label, const Summary& s, double goal) {
    std::printf("%-54s median %7.1f ms  (min %.1f, max %.1f)  goal %.0f ms: %s\n", label, s.median, s.min,
                s.max, goal, s.median <= goal ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int runs = 10;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        bool ok = false;
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size()) runs = args[++i].toInt(&ok);
        if (!ok || runs < 1) {
            std::fprintf(stderr, "usage: bench_startup [--runs N]\n");
            return 2;
        }
    }

    // A folder of its own for settings, data and the runtime files, as on a first start.
    QTemporaryDir home;
    if (!home.isValid()) return 2;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const auto folder = [&](const char* name) {
        const QString path = home.filePath(QString::fromLatin1(name));
        QDir().mkpath(path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    };
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder("config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), folder("data"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), folder("cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder("runtime"));
    const bool platformGiven = !environment.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty();
    if (!platformGiven) environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    std::printf("program: %s\n", KAVO_TRADER_PATH);
    std::printf("platform: %s (%s)\n", qPrintable(environment.value(QStringLiteral("QT_QPA_PLATFORM"))),
                platformGiven ? "QT_QPA_PLATFORM of the environment" : "QT_QPA_PLATFORM was not set");
    std::fflush(stdout);

    const QStringList probe{QStringLiteral("--startup-probe")};
    const std::optional<Run> warmUp =
        runOnce(environment, probe + QStringList{QStringLiteral("--open-panels"), QStringLiteral("2")});
    if (!warmUp) return 1;
    std::printf("warm-up, not counted (makes the demo database, opens the toolbar's first two panels): "
                "%.1f ms to the login window, %.1f ms to the main window\n",
                warmUp->loginShownMs, warmUp->mainShownMs);
    std::fflush(stdout);

    std::vector<double> loginShown;
    std::vector<double> mainShown;
    for (int i = 0; i < runs; ++i) {
        const std::optional<Run> run = runOnce(environment, probe);
        if (!run) return 1;
        loginShown.push_back(run->loginShownMs);
        mainShown.push_back(run->mainShownMs);
    }
    std::printf("%d runs\n", runs);
    report("process start to login window shown", summarise(loginShown), kLoginGoalMs);
    report("login pressed to main window with its restored layout", summarise(mainShown), kMainGoalMs);
    return 0;
}
