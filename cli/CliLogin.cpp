// login: the login result and who is logged in.
#include "CliCommand.h"
#include "CliSession.h"

#include "model/KLUser.h"
#include "service/KLDataCenter.h"

namespace {

// login(false) runs first; any failure returns its own status, so resultCode is printed only as 0.
int login(CliSession& session, const QStringList& args) {
    if (!args.isEmpty()) return session.usage(QStringLiteral("login takes no arguments"));
    if (const int status = session.login(false); status != kCliOk) return status;
    const KLUserRef user = KLDataCenter::defaultCenter()->user();
    if (!user) return session.refused(QStringLiteral("logged in without an account record"));
    const QJsonObject json{
        {"resultCode", 0},      {"userID", qint64(user->userID())}, {"identifier", user->identifier()},
        {"name", user->name()}, {"userState", user->userState()},   {"serviceType", user->serviceType()}};
    // In text mode the fields print as labelled lines in this order.
    session.out().print(json, {"resultCode", "userID", "identifier", "name", "userState", "serviceType"});
    return kCliOk;
}

const CliCommand::Register registration({"login"}, "login", login);

} // namespace
