// kavo: the terminal's headless client. Each run logs in, does one thing, prints it and logs out.
#include "CliCommand.h"
#include "CliSession.h"

#include <QCoreApplication>
#include <QSet>

#include <cstdio>

namespace {

// Each distinct usage string is printed once, in the order CliCommand::all() gives, so commands
// registered with the same usage share one help line.
void printHelp(FILE* to) {
    QString text = QStringLiteral(
        "usage: kavo [--server HOST:PORT] [--json] [--timeout S] --user ACCOUNT COMMAND [ARGS]\n"
        "\n"
        "The login password comes from KAVO_PASSWORD or is asked on the terminal; the trading password\n"
        "from KAVO_TRADING_PASSWORD likewise. Without --server and without deployment settings the demo\n"
        "broker runs in-process and --user defaults to its account.\n"
        "Exit status: 0 done, 1 refused by the server, 2 usage error, 3 no connection or no answer.\n"
        "\n"
        "commands:\n");
    QSet<QString> shown;
    for (const CliCommand& c : CliCommand::all())
        if (!shown.contains(c.usage)) {
            shown.insert(c.usage);
            text += QStringLiteral("  ") + c.usage + '\n';
        }
    // The whole help text is converted to UTF-8 and written in one call.
    std::fputs(text.toUtf8().constData(), to);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kavo"));
    QStringList arguments = app.arguments();
    // Drops the program name so only options and the command remain.
    arguments.removeFirst();
    // A --help or -h anywhere wins before any parsing, even after the command name or next to
    // invalid options, and exits 0.
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        printHelp(stdout);
        return kCliOk;
    }
    QString error;
    const std::optional<CliOptions> options = CliOptions::parse(arguments, &error);
    // A parse error prints the message, then the help on stderr, and exits with the usage status.
    if (!options) {
        std::fprintf(stderr, "kavo: %s\n\n", error.toUtf8().constData());
        printHelp(stderr);
        return kCliUsage;
    }
    const CliCommand* command = CliCommand::find(options->command);
    if (!command) {
        std::fprintf(stderr, "kavo: unknown command \"%s\"\n\n", options->command.toUtf8().constData());
        printHelp(stderr);
        return kCliUsage;
    }
    CliSession session(*options);
    // The command's return value becomes the process exit status.
    return command->run(session, options->args);
}
