/*
 * Keeps one process-wide list of commands, which static Register objects fill as the program
 * starts. Commands can then be found by name or listed sorted by their usage text.
 */
#include "CliCommand.h"

#include <algorithm>

namespace {

// A function-local static is created on first call, so it exists before any Register in another
// file appends to it.
QList<CliCommand>& table() {
    static QList<CliCommand> commands;
    return commands;
}

} // namespace

const CliCommand* CliCommand::find(const QString& name) {
    for (const CliCommand& c : table())
        if (c.name == name) return &c;
    return nullptr;
}

QList<CliCommand> CliCommand::all() {
    QList<CliCommand> out = table();
    std::sort(out.begin(), out.end(),
              [](const CliCommand& a, const CliCommand& b) { return a.usage < b.usage; });
    return out;
}

CliCommand::Register::Register(const QStringList& names, const QString& usage, Run run) {
    for (const QString& commandName : names)
        table().append({commandName, usage, run});
}
