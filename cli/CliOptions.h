#pragma once
// The command line: the global options (anywhere on the line), the command word and its own
// arguments in order.

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

struct CliOptions {
    QString server; // "HOST:PORT"; empty: deployment settings, or the demo
    QString host;
    uint16_t port = 0;
    bool json = false;
    int timeoutSeconds = 15;
    QString user; // empty: the demo account (demo only)
    QString command;
    QStringList args;

    // Nothing, with the reason in error, when the line cannot be used.
    static std::optional<CliOptions> parse(const QStringList& arguments, QString* error);
};

// The arguments of one command: flags with or without a value, and the positional words.
class CliArgs {
public:
    // valueFlags take the next word as their value ("--price 3.25"); switches take none.
    CliArgs(const QStringList& args, const QStringList& valueFlags, const QStringList& switches);

    bool ok() const { return error_.isEmpty(); }
    QString error() const { return error_; }
    bool has(const QString& flag) const { return values_.contains(flag) || switches_.contains(flag); }
    QString value(const QString& flag) const { return values_.value(flag); }
    const QStringList& positional() const { return positional_; }

private:
    QString error_;
    QMap<QString, QString> values_;
    QStringList switches_;
    QStringList positional_;
};
