// modify, cancel, enable, disable and delete: changing and setting actions on today's orders and
// the conditional orders. Each waits for the server's reply and then for the push that shows the
// order changed, and prints the order as it then stands.
#include "CliCommand.h"
#include "CliModels.h"
#include "CliPrice.h"
#include "CliSession.h"

#include "model/KLOrder.h"
#include "model/KLUser.h"
#include "service/KLDataCenter.h"
#include "service/KLNotifications.h"
#include "service/KLTradeService.h"
#include "trade/KLOrderCommands.h"

#include <algorithm>
#include <functional>

namespace {

const QString kAll = QStringLiteral("--all");
const QString kOrder = QStringLiteral("--order");
const QString kTrigger = QStringLiteral("--trigger");
const QString kPrice = QStringLiteral("--price");
const QString kQuantity = QStringLiteral("--quantity");
const QString kKeyTrade = QStringLiteral("KLTrade");

// Still in the market: the server acts only on these (a deactivated order is one too).
bool working(const KLOrder& o) {
    return o.status() <= 1 && o.successQuantity() < o.quantity();
}

KLOrderRef withID(const QList<KLOrderRef>& list, uint64_t id) {
    for (const KLOrderRef& o : list)
        if (o && o->orderID() == id) return o;
    return nullptr;
}

// The order an ORDERID names, among today's orders and/or the conditional orders as the command
// allows; the two lists number independently, so an ID found in both needs --order or --trigger.
int findOrder(CliSession& session, const CliArgs& a, const QString& idText, bool orders, bool triggers,
              KLOrderRef* found) {
    if (a.has(kOrder) && a.has(kTrigger))
        return session.usage(QStringLiteral("--order or --trigger, not both"));
    if (a.has(kOrder)) triggers = false;
    if (a.has(kTrigger)) orders = false;
    if (!orders && !triggers)
        return session.usage(
            QStringLiteral("%1 does not apply to that kind of order").arg(session.options().command));
    const std::optional<uint64_t> id = cli::parsePositive(idText);
    if (!id) return session.usage(QStringLiteral("ORDERID must be a number: %1").arg(idText));
    if (const int status = session.login(); status != kCliOk) return status;
    const KLUserRef user = KLDataCenter::defaultCenter()->user();
    const KLOrderRef ordinary = orders && user ? withID(user->orders(), *id) : nullptr;
    const KLOrderRef conditional = triggers && user ? withID(user->triggers(), *id) : nullptr;
    if (ordinary && conditional)
        return session.usage(
            QStringLiteral("%1 is both an order and a conditional order: add --order or --trigger").arg(*id));
    if (!ordinary && !conditional) return session.usage(QStringLiteral("no such order: %1").arg(*id));
    // A copy: the listed one changes only with the server's push, which is what is waited for.
    *found = std::make_shared<KLOrder>(ordinary ? *ordinary : *conditional);
    return kCliOk;
}

// Waits for the push that shows every target changed as wanted (or out of the market), and prints
// the targets as they then stand.
class Outcome {
public:
    using Wanted = std::function<bool(const KLOrder&)>;

    Outcome(CliSession& session, Wanted wanted)
        : session_(session), wanted_(std::move(wanted)),
          notices_({kKLNotifyOrderEditResponse, kKLNotifyOrderSettingResponse, kKLNotifyOrderInfoUpdated,
                    kKLNotifyTriggerInfoUpdated}) {}

    const CliNotices& notices() const { return notices_; }

    // Ordinary orders come back one by one in order pushes, deleted ones too.
    KLOrderRef pushed(uint64_t id) const {
        KLOrderRef latest;
        for (const KLNotification& n : notices_.named(kKLNotifyOrderInfoUpdated))
            if (const auto o = n.userInfo.value(kKeyTrade).value<KLOrderRef>(); o && o->orderID() == id)
                latest = o;
        return latest;
    }

    // gone: the targets leave the lists (a cancelled or deleted conditional order).
    int settle(const QList<KLOrderRef>& targets, bool gone, QList<KLOrderRef>* after) {
        const KLUserRef user = KLDataCenter::defaultCenter()->user();
        const auto current = [&](const KLOrderRef& target) -> KLOrderRef {
            if (!target->triggerOrder()) return pushed(target->orderID());
            // Conditional orders come back as a whole list after a push.
            if (notices_.count(kKLNotifyTriggerInfoUpdated) == 0) return nullptr;
            return withID(user->triggers(), target->orderID());
        };
        const auto settled = [&](const KLOrderRef& target) {
            const KLOrderRef now = current(target);
            if (!target->triggerOrder()) return now && (wanted_(*now) || !working(*now));
            if (notices_.count(kKLNotifyTriggerInfoUpdated) == 0) return false;
            return gone ? !now : now && wanted_(*now);
        };
        const bool done =
            session_.waitUntil([&] { return std::all_of(targets.begin(), targets.end(), settled); });
        if (!done) return session_.timedOut(QStringLiteral("the order's update"));
        for (const KLOrderRef& target : targets) {
            KLOrderRef now = current(target);
            if (!now) {
                // A deleted conditional order left the list with the push that gave it state 4.
                now = target;
                now->setTriggerState(4);
            }
            after->append(now);
        }
        return kCliOk;
    }

private:
    CliSession& session_;
    Wanted wanted_;
    CliNotices notices_;
};

int printResult(CliSession& session, const QList<KLOrderRef>& orders, bool all) {
    const QString action = session.options().command;
    QJsonObject json{{"action", action}, {"resultCode", 0}};
    if (all) {
        json.insert("orders", cli::listOf(orders, cli::orderJson, cli::orderRow).first);
    } else if (!orders.isEmpty()) {
        json.insert("order", cli::orderJson(*orders.front()));
    }
    if (session.out().json()) {
        session.out().print(json, QStringList());
        return kCliOk;
    }
    session.out().print(QJsonObject{{action, QStringLiteral("done")}}, {action});
    if (!orders.isEmpty()) session.out().print(QJsonValue(), cli::ordersTable(orders));
    return kCliOk;
}

int modify(CliSession& session, const QStringList& args) {
    const CliArgs a(args, {kPrice, kQuantity}, {kOrder, kTrigger});
    if (!a.ok()) return session.usage(a.error());
    if (a.positional().size() != 1) return session.usage(QStringLiteral("modify needs one ORDERID"));
    if (!a.has(kPrice) && !a.has(kQuantity))
        return session.usage(QStringLiteral("modify needs --price or --quantity"));
    std::optional<int32_t> price;
    std::optional<uint64_t> quantity;
    if (a.has(kPrice)) {
        price = cli::parsePrice(a.value(kPrice));
        if (!price || *price == 0)
            return session.usage(
                QStringLiteral("--price must be above 0 with at most three decimals, like 3.25"));
    }
    if (a.has(kQuantity)) {
        quantity = cli::parsePositive(a.value(kQuantity));
        if (!quantity)
            return session.usage(QStringLiteral("--quantity must be a whole number of shares above 0"));
    }
    KLOrderRef order;
    if (const int status = findOrder(session, a, a.positional().front(), true, true, &order);
        status != kCliOk)
        return status;
    if (const int status = session.unlockTrading(); status != kCliOk) return status;
    if (price) order->setPrice(*price);
    if (quantity) order->setQuantity(*quantity);

    const int32_t wantPrice = order->price();
    const uint64_t wantQuantity = order->quantity();
    Outcome outcome(session,
                    [=](const KLOrder& o) { return o.price() == wantPrice && o.quantity() == wantQuantity; });
    // An order that already has an ID goes out as a change.
    session.service()->orderMake(order);
    const bool answered = session.waitUntil([&] {
        for (const KLNotification& n : outcome.notices().named(kKLNotifyOrderEditResponse))
            if (n.userInfo.value(kKeyTrade).value<KLOrderRef>() == order) return true;
        return false;
    });
    if (!answered) return session.timedOut(QStringLiteral("the answer to the change"));
    if (!order->errorMessage().isEmpty()) return session.refused(order->errorMessage());
    QList<KLOrderRef> after;
    if (const int status = outcome.settle({order}, false, &after); status != kCliOk) return status;
    return printResult(session, after, false);
}

int setting(CliSession& session, const QStringList& args) {
    const QString command = session.options().command;
    const bool canAll = command != QLatin1String("delete");
    const CliArgs a(args, {}, canAll ? QStringList{kAll, kOrder, kTrigger} : QStringList{kOrder, kTrigger});
    if (!a.ok()) return session.usage(a.error());
    const bool all = a.has(kAll);
    if (all ? !a.positional().isEmpty() : a.positional().size() != 1)
        return session.usage(canAll ? QStringLiteral("%1 needs one ORDERID or --all").arg(command)
                                    : QStringLiteral("%1 needs one ORDERID").arg(command));
    if (all && a.has(kTrigger)) return session.usage(QStringLiteral("--all applies to today's orders only"));

    int action = KLOrder::ActionCancel;
    Outcome::Wanted wanted = [](const KLOrder& o) { return o.status() == 2; };
    if (command == QLatin1String("disable")) {
        action = KLOrder::ActionDeactivate;
        wanted = [](const KLOrder& o) { return !o.enabled(); };
    } else if (command == QLatin1String("enable")) {
        action = KLOrder::ActionActivate;
        wanted = [](const KLOrder& o) { return o.enabled(); };
    } else if (command == QLatin1String("delete")) {
        action = KLOrder::ActionDelete;
        wanted = [](const KLOrder& o) { return o.status() == 3; };
    }

    KLOrderRef order; // none: every order of today
    QList<KLOrderRef> targets;
    if (all) {
        if (const int status = session.login(); status != kCliOk) return status;
        // The ones the server will change, so the wait knows which pushes to expect.
        for (const KLOrderRef& o : KLDataCenter::defaultCenter()->user()->orders())
            if (o && working(*o) && (action != KLOrder::ActionDeactivate || o->enabled()) &&
                (action != KLOrder::ActionActivate || !o->enabled()))
                targets.append(o);
    } else {
        const bool cancel = action == KLOrder::ActionCancel;
        if (const int status = findOrder(session, a, a.positional().front(), true, !cancel, &order);
            status != kCliOk)
            return status;
        targets.append(order);
    }
    if (const int status = session.unlockTrading(); status != kCliOk) return status;

    // A conditional order shows no enabled flag, so for those the push alone tells the change.
    Outcome outcome(session, order && order->triggerOrder()
                                 ? Outcome::Wanted([](const KLOrder&) { return true; })
                                 : wanted);
    session.service()->orderSettingOrderOrAll(order, action);
    KLOrderSettingCommandRef reply;
    const bool answered = session.waitUntil([&] {
        for (const KLNotification& n : outcome.notices().named(kKLNotifyOrderSettingResponse))
            if (const auto c =
                    n.userInfo.value(QStringLiteral("KLCommand")).value<KLOrderSettingCommandRef>();
                c && c->order == order && c->type == uint64_t(action))
                reply = c;
        return reply != nullptr;
    });
    if (!answered) return session.timedOut(QStringLiteral("the answer to %1").arg(command));
    if (!reply->errorMessage.isEmpty()) return session.refused(reply->errorMessage);
    const bool gone = action == KLOrder::ActionCancel || action == KLOrder::ActionDelete;
    QList<KLOrderRef> after;
    if (const int status = outcome.settle(targets, gone, &after); status != kCliOk) return status;
    return printResult(session, after, all);
}

const CliCommand::Register changing({"modify"},
                                    "modify ORDERID [--price P] [--quantity Q] [--order|--trigger]", modify);
const CliCommand::Register settings({"cancel", "enable", "disable"},
                                    "cancel|enable|disable ORDERID|--all [--order|--trigger]", setting);
const CliCommand::Register deleting({"delete"}, "delete ORDERID [--order|--trigger]", setting);

} // namespace
