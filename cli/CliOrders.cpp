// buy, sell and trigger: placing an ordinary, auction or conditional order; prints the order the
// server's reply carries, or its refusal.
#include "CliCommand.h"
#include "CliModels.h"
#include "CliPrice.h"
#include "CliSession.h"

#include "market/KLTradingData.h"
#include "model/KLOrder.h"
#include "service/KLNotifications.h"
#include "service/KLTradeService.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

namespace {

const QString kAuction = QStringLiteral("--auction");
const QString kWhen = QStringLiteral("--when");
const QString kAt = QStringLiteral("--at");
const QString kUntil = QStringLiteral("--until");

// The stock's current price: an auction order has no price of its own, so it goes out with the
// first quote, as the order panel fills it.
int currentPrice(CliSession& session, const QString& code, int32_t* price) {
    // The address of observer names this subscription, both when subscribing and when
    // unsubscribing below.
    CliNotices notices({kKLNotifyMktTradingResponsed});
    const int observer = 0;
    session.service()->mktSubscribeStocks({code}, false, &observer);
    // Every quote reply is scanned for this code, and a later positive price overwrites an earlier
    // one; a record whose current price is 0 leaves price at 0, so the wait goes on.
    const bool quoted = session.waitUntil([&] {
        for (const KLNotification& n : notices.named(kKLNotifyMktTradingResponsed))
            if (const auto r = n.userInfo.value(code).value<KLPriceRecordRef>(); r && r->current > 0)
                *price = int32_t(r->current);
        return *price > 0;
    });
    // Unsubscribes whether or not a quote came, before any timeout is reported.
    session.service()->mktUnsbscribeObserver(&observer);
    return quoted ? kCliOk : session.timedOut(QStringLiteral("a price for %1").arg(code));
}

int place(CliSession& session, const KLOrderRef& order) {
    if (const int status = session.login(); status != kCliOk) return status;
    if (const int status = session.unlockTrading(); status != kCliOk) return status;
    // Only an auction order (type 1) given no PRICE takes the quote: "buy 700 100 --auction"
    // fetches one, while "buy 700 100 3.25 --auction" keeps 3.25.
    if (order->orderType() == 1 && order->price() == 0) {
        int32_t price = 0;
        if (const int status = currentPrice(session, order->code(), &price); status != kCliOk) return status;
        order->setPrice(price);
    }

    // The wait ends at the first make response of any order, and the latest one is read. A reply
    // without an order under "KLTrade" counts as a refusal, with the server's message or a plain
    // text.
    CliNotices notices({kKLNotifyOrderMakeResponse});
    session.service()->orderMake(order);
    if (!session.waitUntil([&] { return notices.count(kKLNotifyOrderMakeResponse) > 0; }))
        return session.timedOut(QStringLiteral("the answer to the order"));
    const QVariantMap info = notices.last(kKLNotifyOrderMakeResponse);
    const KLOrderRef placed = info.value(QStringLiteral("KLTrade")).value<KLOrderRef>();
    if (!placed) {
        const QString message = info.value(kKLResponseErrorMessage).toString();
        return session.refused(message.isEmpty() ? QStringLiteral("the order was refused") : message);
    }
    session.out().print(cli::orderJson(*placed), cli::ordersTable({placed}));
    return kCliOk;
}

// CODE QUANTITY PRICE into a new order; the reason on failure.
QString fillOrder(KLOrder& order, const QStringList& words, bool priceOptional) {
    // With priceOptional, two or three words pass; without it, exactly three are needed.
    if (words.size() < (priceOptional ? 2 : 3) || words.size() > 3)
        return QStringLiteral("expected CODE QUANTITY %1")
            .arg(priceOptional ? QLatin1String("[PRICE]") : QLatin1String("PRICE"));
    order.setCode(words[0]);
    const std::optional<uint64_t> quantity = cli::parsePositive(words[1]);
    if (!quantity)
        return QStringLiteral("QUANTITY must be a whole number of shares above 0: %1").arg(words[1]);
    order.setQuantity(*quantity);
    if (words.size() == 3) {
        const std::optional<int32_t> price = cli::parsePrice(words[2]);
        // A price that parses to 0, such as "0.000", is refused like an unreadable one.
        if (!price || *price == 0)
            return QStringLiteral("PRICE must be above 0 with at most three decimals, like 3.25: %1")
                .arg(words[2]);
        order.setPrice(*price);
    }
    return {};
}

// Serves both buy and sell, taking the side from the command word; --auction sets order type 1 and
// makes PRICE optional.
int buyOrSell(CliSession& session, const QStringList& args) {
    const CliArgs a(args, {}, {kAuction});
    if (!a.ok()) return session.usage(a.error());
    auto order = std::make_shared<KLOrder>();
    order->setIsSell(session.options().command == QLatin1String("sell"));
    order->setOrderType(a.has(kAuction) ? 1 : 0);
    if (const QString error = fillOrder(*order, a.positional(), a.has(kAuction)); !error.isEmpty())
        return session.usage(error);
    return place(session, order);
}

int trigger(CliSession& session, const QStringList& args) {
    const CliArgs a(args, {kWhen, kAt, kUntil}, {});
    if (!a.ok()) return session.usage(a.error());
    QStringList words = a.positional();
    // The side is the first positional word, and the rest goes to fillOrder without priceOptional,
    // so a conditional order always needs its own PRICE.
    const QString side = words.isEmpty() ? QString() : words.takeFirst();
    if (side != QLatin1String("buy") && side != QLatin1String("sell"))
        return session.usage(QStringLiteral("trigger needs buy or sell first"));
    auto order = std::make_shared<KLOrder>();
    order->setIsSell(side == QLatin1String("sell"));
    order->setTriggerOrder(true);
    if (const QString error = fillOrder(*order, words, false); !error.isEmpty()) return session.usage(error);

    // --when, --at and --until are all required: a flag that is absent reads as empty and fails
    // its check.
    const QString when = a.value(kWhen);
    if (when != QLatin1String("ge") && when != QLatin1String("le"))
        return session.usage(QStringLiteral("--when must be ge (price at or above) or le (at or below)"));
    order->setTriggerNotBigger(when == QLatin1String("le"));
    const std::optional<int32_t> at = cli::parsePrice(a.value(kAt));
    if (!at || *at == 0)
        return session.usage(
            QStringLiteral("--at needs the trigger price, above 0 with at most three decimals"));
    order->setTriggerPrice(uint32_t(*at));

    // Both checks must pass: the pattern fixes the shape and isValid rejects impossible days, such
    // as month 13.
    static const QRegularExpression dateForm(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QString until = a.value(kUntil);
    const QDate day = QDate::fromString(until, QStringLiteral("yyyy-MM-dd"));
    if (!dateForm.match(until).hasMatch() || !day.isValid())
        return session.usage(QStringLiteral("--until needs a date YYYY-MM-DD"));
    // The end of that day where the user is, as the order panel's default expiry.
    const QDateTime expiry = QDateTime(day, QTime(23, 59, 59), Qt::LocalTime).toUTC();
    // Because expiry is 23:59:59 local time, today's date is still accepted until the last second
    // of the user's day.
    if (expiry <= QDateTime::currentDateTimeUtc())
        return session.usage(QStringLiteral("--until %1 has already passed").arg(until));
    order->setTriggerExpired(expiry);
    return place(session, order);
}

// Static objects register the commands; the same handler serves buy and sell.
const CliCommand::Register placing({"buy", "sell"}, "buy|sell CODE QUANTITY PRICE [--auction]", buyOrSell);
const CliCommand::Register
    conditional({"trigger"},
                "trigger buy|sell CODE QUANTITY PRICE --when ge|le --at TRIGGER --until YYYY-MM-DD", trigger);

} // namespace
