#pragma once
// The command table. Each command file registers its commands with a static CliCommand::Register,
// so adding a command is adding a file.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class CliSession;

struct CliCommand {
    using Run = std::function<int(CliSession& session, const QStringList& args)>;

    QString name;
    QString usage; // shown in the help, e.g. "buy|sell CODE QUANTITY PRICE [--auction]"
    Run run;

    static const CliCommand* find(const QString& name);
    // In the order of their usage text.
    static QList<CliCommand> all();

    struct Register {
        // One entry per name; the names share the usage and the function, which can tell them apart
        // by session.options().command.
        Register(const QStringList& names, const QString& usage, Run run);
    };
};
