/*
 * Turns the raw argument list into CliOptions: the global flags --json, --server, --user and
 * --timeout are taken wherever they stand, and every other word is kept in order, the first
 * becoming the command and the rest its arguments. CliArgs then splits one command's own arguments
 * into value flags, switches and positional words. It stops at the first problem and keeps that
 * problem's text for error().
 */
#include "CliOptions.h"

#include <QMap>

std::optional<CliOptions> CliOptions::parse(const QStringList& arguments, QString* error) {
    CliOptions o;
    const auto fail = [&](const QString& text) -> std::optional<CliOptions> {
        if (error) *error = text;
        return std::nullopt;
    };
    QStringList rest;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // Takes the following word by advancing i, so a flag's value is never read again as a flag
        // or as the command; it returns false when the flag is the last word.
        const auto next = [&](QString& into) {
            if (i + 1 >= arguments.size()) return false;
            into = arguments[++i];
            return true;
        };
        if (a == QLatin1String("--json")) {
            o.json = true;
        } else if (a == QLatin1String("--server")) {
            if (!next(o.server)) return fail(QStringLiteral("--server needs HOST:PORT"));
        } else if (a == QLatin1String("--user")) {
            if (!next(o.user) || o.user.isEmpty()) return fail(QStringLiteral("--user needs an account"));
        } else if (a == QLatin1String("--timeout")) {
            QString text;
            bool ok = false;
            // A trailing "--timeout" leaves ok false; "--timeout 0" parses but fails the 1 to 3600
            // range.
            if (next(text)) o.timeoutSeconds = text.toInt(&ok);
            if (!ok || o.timeoutSeconds <= 0 || o.timeoutSeconds > 3600)
                return fail(QStringLiteral("--timeout needs a number of seconds from 1 to 3600"));
        } else {
            rest << a;
        }
    }
    if (!o.server.isEmpty()) {
        // Splits at the last colon, so "[::1]:9000" gives host "::1" and port 9000 once the
        // brackets are removed; colon > 0 rejects ":9000", which has no host.
        const qsizetype colon = o.server.lastIndexOf(':');
        bool ok = false;
        const uint port = colon > 0 ? o.server.mid(colon + 1).toUInt(&ok) : 0;
        if (!ok || port == 0 || port > 65535) return fail(QStringLiteral("--server needs HOST:PORT"));
        o.host = o.server.left(colon);
        if (o.host.startsWith('[') && o.host.endsWith(']')) o.host = o.host.mid(1, o.host.size() - 2);
        o.port = uint16_t(port);
    }
    if (rest.isEmpty()) return fail(QStringLiteral("no command given"));
    o.command = rest.takeFirst();
    o.args = rest;
    return o;
}

CliArgs::CliArgs(const QStringList& args, const QStringList& valueFlags, const QStringList& switches) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // A value flag takes the next word even if it starts with "--", and a repeated flag keeps
        // its last value; a single-dash word such as "-5" is positional.
        if (valueFlags.contains(a)) {
            if (i + 1 >= args.size()) {
                error_ = QStringLiteral("%1 needs a value").arg(a);
                return;
            }
            values_.insert(a, args[++i]);
        } else if (switches.contains(a)) {
            switches_ << a;
        } else if (a.startsWith(QLatin1String("--"))) {
            error_ = QStringLiteral("unknown option %1").arg(a);
            return;
        } else {
            positional_ << a;
        }
    }
}
