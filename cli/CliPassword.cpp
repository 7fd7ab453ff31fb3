// password change --login|--trading: the old password from KAVO_PASSWORD or KAVO_TRADING_PASSWORD,
// the new one from KAVO_NEW_PASSWORD, each asked without echo when not set. Passwords are never
// printed.
#include "CliCommand.h"
#include "CliSession.h"

#include "service/KLNotifications.h"
#include "service/KLTradeService.h"

#include <QJsonObject>

namespace {

int run(CliSession& session, const QStringList& args) {
    const CliArgs parsed(args, {}, {QStringLiteral("--login"), QStringLiteral("--trading")});
    if (!parsed.ok()) return session.usage(parsed.error());
    const bool login = parsed.has(QStringLiteral("--login"));
    const bool trading = parsed.has(QStringLiteral("--trading"));
    if (parsed.positional() != QStringList{QStringLiteral("change")} || login == trading)
        return session.usage(QStringLiteral("usage: password change --login|--trading"));

    if (const int status = session.login(false); status != kCliOk) return status;
    QString old;
    if (trading) {
        // The server checks the login password with a trading password change, not the old trading
        // password; proving the old one first keeps the change to whoever knows it.
        if (const int status = session.unlockTrading(); status != kCliOk) return status;
    } else {
        old = session.secret("KAVO_PASSWORD", QStringLiteral("Current login password: "));
        if (old.isEmpty()) return kCliUsage;
    }
    const bool asked = qEnvironmentVariableIsEmpty("KAVO_NEW_PASSWORD");
    const QString fresh = session.secret("KAVO_NEW_PASSWORD", QStringLiteral("New password: "));
    if (fresh.isEmpty()) return kCliUsage;
    if (asked && session.secret("KAVO_NEW_PASSWORD", QStringLiteral("New password again: ")) != fresh)
        return session.usage(QStringLiteral("the two new passwords differ"));
    if (!trading && fresh == old) return session.usage(QStringLiteral("the new password is the old one"));

    CliNotices notices({kKLNotifyPasswordChangeResponsed});
    session.service()->sessionChangePasswordFrom(old, fresh, trading);
    if (!session.waitUntil([&] { return notices.count(kKLNotifyPasswordChangeResponsed) > 0; }))
        return session.timedOut(QStringLiteral("the password change answer"));
    const QString message =
        notices.last(kKLNotifyPasswordChangeResponsed).value(kKLResponseErrorMessage).toString();
    if (!message.isEmpty()) return session.refused(message);
    session.out().print(
        QJsonObject{{"password", trading ? QStringLiteral("trading") : QStringLiteral("login")},
                    {"changed", true}},
        {"password", "changed"});
    return kCliOk;
}

const CliCommand::Register registration({"password"}, "password change --login|--trading", run);

} // namespace
