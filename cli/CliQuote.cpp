// quote: live price records of stocks, once or followed for a while, with the order book on demand.
#include "CliCommand.h"
#include "CliSession.h"

#include "market/KLTradingData.h"
#include "model/KLStockList.h"
#include "service/KLDataCenter.h"
#include "service/KLNotifications.h"
#include "service/KLTradeService.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QHash>
#include <QJsonArray>

#include <cstdio>

namespace {

// Without --follow a book that the server leaves out is not waited for longer than this.
constexpr int kBookWaitMs = 3000;

// The latest known state of a code: a record carries only the groups that changed, so later ones
// are laid over earlier ones.
struct Quote {
    QString code;
    QString name;
    uint32_t current = 0;
    uint32_t close = 0;
    QList<SLPriceOption> options;
    uint64_t volume = 0;
    uint64_t turnover = 0;
    uint32_t high = 0;
    uint32_t low = 0;
    // The union of the group bits of every merged record; bits are only ever added, so a code
    // stays priced once any record carried the Price group.
    uint8_t fields = 0;

    // Each group is copied whole when the record has its bit. Groups the record lacks keep their
    // earlier values.
    void merge(const KLPriceRecord& r) {
        if (r.has(KLPriceRecord::Price)) {
            current = r.current;
            close = r.close;
        }
        if (r.has(KLPriceRecord::Book)) options = r.options;
        if (r.has(KLPriceRecord::Statistics)) {
            volume = r.volume;
            turnover = r.turnover;
            high = r.high;
            low = r.low;
        }
        fields |= r.fields;
    }
    bool hasPrice() const { return (fields & KLPriceRecord::Price) != 0; }
    // Unlike hasPrice, this looks at the levels themselves, so a Book group with no levels still
    // counts as no book.
    bool hasBook() const { return !options.isEmpty(); }
    // Zero when no close is known, so a missing close never shows the whole price as the change.
    // Example: current 3250 and close 3000 give 250.
    qint64 change() const { return close ? qint64(current) - qint64(close) : 0; }

    // Level 1 is the best; the bid side has negative indexes.
    SLPriceOption level(int index) const {
        // A linear search; a missing level comes back default-constructed and is printed with its
        // default price and quantity.
        for (const SLPriceOption& o : options)
            if (o.index() == index) return o;
        return {};
    }
};

QJsonObject quoteJson(const Quote& q, bool book) {
    // Every number is widened to qint64 so each goes into the JSON as an integer. The levels are
    // added only when --book was asked for.
    QJsonObject json{{"code", q.code},
                     {"name", q.name},
                     {"current", qint64(q.current)},
                     {"close", qint64(q.close)},
                     {"change", q.change()},
                     {"high", qint64(q.high)},
                     {"low", qint64(q.low)},
                     {"volume", qint64(q.volume)},
                     {"turnover", qint64(q.turnover)}};
    if (book) {
        QJsonArray options;
        for (const SLPriceOption& o : q.options)
            options.append(QJsonObject{
                {"index", o.index()}, {"price", qint64(o.price())}, {"quantity", qint64(o.quantity())}});
        json.insert("options", options);
    }
    return json;
}

QStringList quoteHeaders() {
    return {"code", "price", "change", "change%", "high", "low", "volume", "turnover", "name"};
}

QStringList quoteRow(const Quote& q) {
    // Example: a change of 250 on a close of 3000 gives "8.33%". The value is empty when close is
    // 0, which also avoids dividing by zero.
    const QString percent =
        q.close ? QString::number(double(q.change()) * 100.0 / double(q.close), 'f', 2) + '%' : QString();
    return {q.code,
            q.hasPrice() ? cli::price(q.current) : QString(),
            q.close ? cli::price(q.change()) : QString(),
            percent,
            q.high ? cli::price(q.high) : QString(),
            q.low ? cli::price(q.low) : QString(),
            QString::number(q.volume),
            QString::number(q.turnover),
            q.name};
}

QStringList bookHeaders() {
    return {"code", "level", "bid", "bid qty", "ask", "ask qty"};
}

QList<QStringList> bookRows(const Quote& q) {
    QList<QStringList> rows;
    if (!q.hasBook()) return rows;
    // Once any level is held there are always five rows, with bid level -k beside ask level k.
    for (int k = 1; k <= 5; ++k) {
        const SLPriceOption bid = q.level(-k);
        const SLPriceOption ask = q.level(k);
        rows.append({q.code, QString::number(k), cli::price(bid.price()), QString::number(bid.quantity()),
                     cli::price(ask.price()), QString::number(ask.quantity())});
    }
    return rows;
}

// "700" is how people often type 00700.
QString normalizedCode(const QString& typed) {
    // Only all-digit codes shorter than five characters are padded: "700" becomes "00700", while
    // "7000A", "123456" and an empty string pass through unchanged.
    bool digits = !typed.isEmpty();
    for (const QChar c : typed)
        digits = digits && c.isDigit();
    return digits && typed.size() < 5 ? typed.rightJustified(5, '0') : typed;
}

int run(CliSession& session, const QStringList& args) {
    const CliArgs parsed(args, {"--follow"}, {"--book"});
    if (!parsed.ok()) return session.usage(parsed.error());
    if (parsed.positional().isEmpty())
        return session.usage(QStringLiteral("usage: quote CODE... [--book] [--follow SECONDS]"));
    const bool book = parsed.has("--book");
    const bool follow = parsed.has("--follow");
    int followSeconds = 0;
    if (follow) {
        bool ok = false;
        followSeconds = parsed.value("--follow").toInt(&ok);
        // Text that is not a number fails toInt; 0 and negative values are refused as well.
        if (!ok || followSeconds <= 0)
            return session.usage(QStringLiteral("--follow needs a whole number of seconds above 0"));
    }

    if (const int status = session.login(); status != kCliOk) return status;
    const KLStockListRef list = KLDataCenter::defaultCenter()->stockList();
    if (!list) return session.timedOut(QStringLiteral("the stock list"));
    QStringList codes;
    QHash<QString, Quote> quotes;
    for (const QString& typed : parsed.positional()) {
        const QString code = normalizedCode(typed);
        const KLStockRef stock = list->stocks.value(code);
        if (!stock) return session.usage(QStringLiteral("unknown stock code %1").arg(typed));
        // A code typed twice, or as both "700" and "00700", is kept once in the order first typed.
        // An unknown code stops the command before anything is subscribed.
        if (codes.contains(code)) continue;
        codes << code;
        quotes[code].code = code;
        quotes[code].name = stock->name();
    }

    int received = 0;
    // owner and observer are used only for their addresses. They identify this command's
    // registrations, so the removals at the end drop exactly these.
    const int owner = 0;
    // The handler captures locals by reference. Every path after this point reaches the removal at
    // the end of run before they go.
    KLNotificationCenter::defaultCenter().addObserver(
        &owner, kKLNotifyMktTradingResponsed, [&](const KLNotification& n) {
            // One notification may carry records of several codes; records of codes that were not
            // asked for are skipped.
            for (auto it = n.userInfo.cbegin(); it != n.userInfo.cend(); ++it) {
                const KLPriceRecordRef record = it.value().value<KLPriceRecordRef>();
                if (!record || !quotes.contains(record->code)) continue;
                Quote& q = quotes[record->code];
                q.merge(*record);
                ++received;
                // Without --follow records are only merged; output waits until every code is
                // ready.
                if (!follow) continue;
                if (session.out().json()) {
                    QJsonObject line = quoteJson(q, book);
                    line.insert("time", QDateTime::currentSecsSinceEpoch());
                    session.out().printLine(line, {}, {});
                } else if (book) {
                    // In table form each book row starts with the current price under an extra
                    // "price" header.
                    for (const QStringList& row : bookRows(q))
                        session.out().printLine({}, QStringList{"price"} + bookHeaders(),
                                                QStringList{cli::price(q.current)} + row);
                } else {
                    session.out().printLine({}, quoteHeaders(), quoteRow(q));
                }
            }
        });
    const int observer = 0;
    session.service()->mktSubscribeStocks(codes, book, &observer);

    int status = kCliOk;
    if (follow) {
        // Following always lasts the full time; it counts as a time-out only when not a single
        // record arrived.
        session.runFor(followSeconds * 1000);
        if (received == 0) status = session.timedOut(QStringLiteral("prices of %1").arg(codes.join(' ')));
    } else {
        // The book wait starts here, so books are waited for at most kBookWaitMs while prices may
        // take the whole session time-out. After that, a priced code without a book counts as
        // ready and adds no book rows.
        QDeadlineTimer bookWait(kBookWaitMs);
        const bool priced = session.waitUntil([&] {
            for (const QString& code : codes) {
                const Quote& q = quotes[code];
                if (!q.hasPrice()) return false;
                if (book && !q.hasBook() && !bookWait.hasExpired()) return false;
            }
            return true;
        });
        if (!priced) {
            status = session.timedOut(QStringLiteral("prices of %1").arg(codes.join(' ')));
        } else {
            QJsonArray array;
            QList<QStringList> rows;
            QList<QStringList> levels;
            for (const QString& code : codes) {
                array.append(quoteJson(quotes[code], book));
                rows.append(quoteRow(quotes[code]));
                levels += bookRows(quotes[code]);
            }
            session.out().print(array, {quoteHeaders(), rows});
            if (book && !session.out().json()) {
                // A blank line separates the two tables in text output; in JSON the levels are
                // already inside each quote object.
                std::fputs("\n", stdout);
                session.out().print(QJsonValue(), {bookHeaders(), levels});
            }
        }
    }
    KLNotificationCenter::defaultCenter().removeObserver(&owner);
    session.service()->mktUnsbscribeObserver(&observer);
    return status;
}

const CliCommand::Register registration({"quote"}, "quote CODE... [--book] [--follow SECONDS]", run);

} // namespace
