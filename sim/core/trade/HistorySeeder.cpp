#include "core/trade/HistorySeeder.h"

#include "core/SimServer.h"
#include "core/market/MarketClock.h"
#include "core/market/MarketFeed.h"
#include "core/trade/BalanceStore.h"
#include "core/trade/BrokerStore.h"

#include <QDateTime>
#include <QSqlDatabase>

#include <algorithm>
#include <map>
#include <random>
#include <unordered_map>

namespace sim::trade {

using sim::market::Candle;
using sim::market::hktDay;
using sim::market::hktMidnight;

namespace {

// Large, well-known stocks the demo investor trades.
const char* const kStocks[] = {"00005", "00700", "02800", "00001", "00388", "00941",
                               "01299", "02318", "03988", "00939", "03690"};

constexpr int64_t kDollar = 1000;
// Past cash is steered back towards this band, so the account neither hoards nor runs dry.
constexpr int64_t kLowCash = 400000 * kDollar;
constexpr int64_t kHighCash = 1600000 * kDollar;
// Minutes of continuous trading in a day: 09:30-12:00 and 13:00-16:00.
constexpr int kSessionMinutes = 330;

struct Stock {
    QString code;
    uint32_t boardLot = 0;
    const sim::market::SpreadTable* table = nullptr;
    std::unordered_map<int64_t, Candle> candles; // by Hong Kong day
};

// Seconds after Hong Kong midnight at which a minute of continuous trading (0..329) starts.
int64_t sessionSecond(int minute) {
    return minute < 150 ? 9 * 3600 + 30 * 60 + minute * 60 : 13 * 3600 + (minute - 150) * 60;
}

class Builder {
public:
    Builder(uint64_t userId, uint64_t seed) : userId_(userId), rng_(seed ^ 0x5eedba1a9ce5ull) {}

    std::vector<Stock> stocks;
    std::map<QString, int64_t> holdings; // at the end of the day being built
    int64_t cash = 0;                    // likewise
    std::vector<BrokerPastOrder> orders; // newest first
    std::vector<CashMovement> movements; // newest first
    std::vector<BalanceSnapshot> days;   // newest first

    // Records the day's closing snapshot, then undoes the day so the books are those of its start.
    void buildDay(int64_t day) {
        BalanceSnapshot past;
        past.balance = {day, cash, 0, false};
        for (const auto& [code, quantity] : holdings) {
            if (quantity <= 0) continue;
            const Stock* s = stock(code);
            const Candle* c = s ? candleOf(*s, day) : nullptr;
            const int64_t value = c ? quantity * int64_t(c->close) : 0;
            past.holdings.push_back({code, quantity, value});
            past.balance.positionValue += value;
        }
        const size_t movementsBefore = movements.size();
        bool traded = false;
        const int count = orderCount();
        for (int i = count - 1; i >= 0; --i)
            traded = undoOrder(day, i, count) || traded;
        if (uniform(0, 99) < 5) undoMovement(day);
        past.balance.modified = traded || movements.size() != movementsBefore;
        days.push_back(std::move(past));
    }

private:
    int64_t uniform(int64_t low, int64_t high) { return low + int64_t(rng_() % uint64_t(high - low + 1)); }

    int orderCount() {
        const int64_t r = uniform(0, 99);
        return r < 25 ? 0 : r < 60 ? 1 : r < 85 ? 2 : 3;
    }

    const Stock* stock(const QString& code) const {
        for (const Stock& s : stocks)
            if (s.code == code) return &s;
        return nullptr;
    }

    static const Candle* candleOf(const Stock& s, int64_t day) {
        const auto it = s.candles.find(day);
        return it == s.candles.end() ? nullptr : &it->second;
    }

    // The order in slot `slot` of `count` (the day's trading minutes split evenly); true when it
    // traded. The order is placed in the first half of its slot and trades before the slot ends, so
    // undoing orders newest first passes through the states the day really went through.
    bool undoOrder(int64_t day, int slot, int count) {
        std::vector<const Stock*> open;
        for (const Stock& s : stocks)
            if (candleOf(s, day)) open.push_back(&s);
        if (open.empty()) return false;
        const Stock& s = *open[size_t(uniform(0, int64_t(open.size()) - 1))];
        const Candle& c = *candleOf(s, day);

        // Lots worth HK$20 000 to HK$200 000.
        const int64_t price = std::clamp<int64_t>(
            sim::market::snapToTick(*s.table, uint32_t(uniform(c.low, c.high))), c.low, c.high);
        const int64_t lotValue = int64_t(s.boardLot) * price;
        int64_t lots = std::clamp<int64_t>(uniform(20000, 200000) * kDollar / lotValue, 1, 50);
        const int64_t fate = uniform(0, 99);
        int64_t filledLots = lots;
        if (fate >= 90) {
            filledLots = 0;
        } else if (fate >= 75) {
            lots = std::max<int64_t>(lots, 2);
            filledLots = uniform(1, lots - 1);
        }
        const int64_t quantity = lots * s.boardLot;
        int64_t filled = filledLots * s.boardLot;

        // Undoing a sell takes cash away, undoing a buy takes shares away.
        const int sellChance = cash > kHighCash ? 70 : cash < kLowCash ? 25 : 50;
        bool sell = uniform(0, 99) < sellChance;
        if (filled > 0) {
            const bool canSell = cash >= filled * price;
            const bool canBuy = holdings[s.code] >= filled;
            if (sell && !canSell) sell = false;
            if (!sell && !canBuy) sell = true;
            if (sell ? !canSell : !canBuy) filled = 0;
        }

        const int64_t midnight = hktMidnight(day);
        const int width = kSessionMinutes / count;
        const int slotEnd = (slot + 1) * width;
        const int orderMinute = slot * width + int(uniform(0, width / 2 - 1));
        BrokerPastOrder past;
        BrokerOrder& o = past.order;
        o.userId = userId_;
        o.isSell = sell;
        o.code = s.code;
        o.price = uint32_t(price);
        o.quantity = uint64_t(quantity);
        o.filled = uint64_t(filled);
        o.status = filled == quantity ? kOrderFilling : kOrderCancelled;
        o.created = midnight + sessionSecond(orderMinute) + uniform(0, 59);
        o.day = day;

        if (filled > 0) {
            // Most fills come in one trade, some in two.
            const int64_t firstLots =
                filledLots >= 2 && uniform(0, 99) < 35 ? uniform(1, filledLots - 1) : filledLots;
            const int firstMinute = int(uniform(orderMinute + 1, slotEnd - 1));
            const int64_t firstSecond = uniform(0, 59);
            past.trades.push_back({0, 0, userId_, sell, s.code, uint32_t(price),
                                   uint64_t(firstLots * s.boardLot),
                                   midnight + sessionSecond(firstMinute) + firstSecond, day});
            if (firstLots < filledLots) {
                const int minute = int(uniform(firstMinute, slotEnd - 1));
                const int64_t second = minute == firstMinute ? uniform(firstSecond, 59) : uniform(0, 59);
                past.trades.push_back({0, 0, userId_, sell, s.code, uint32_t(price),
                                       uint64_t((filledLots - firstLots) * s.boardLot),
                                       midnight + sessionSecond(minute) + second, day});
            }
            if (sell) {
                holdings[s.code] += filled;
                cash -= filled * price;
            } else {
                holdings[s.code] -= filled;
                cash += filled * price;
            }
        }
        orders.push_back(std::move(past));
        return filled > 0;
    }

    // A transfer before the market opens: paid in (undone by taking the cash away) or taken out.
    void undoMovement(int64_t day) {
        CashMovement m;
        m.day = day;
        m.created = hktMidnight(day) + 9 * 3600 + uniform(0, 29 * 60);
        m.amount = uniform(1, 20) * 10000 * kDollar;
        const int inChance = cash > kHighCash ? 80 : cash < kLowCash ? 20 : 50;
        const bool paidIn = uniform(0, 99) < inChance && cash >= m.amount;
        m.direction = paidIn ? BalanceStore::kCashIn : BalanceStore::kCashOut;
        cash += paidIn ? -m.amount : m.amount;
        movements.push_back(m);
    }

    uint64_t userId_;
    std::mt19937_64 rng_;
};

// Oldest first, so IDs follow time.
bool store(BrokerStore& books, BalanceStore& balances, uint64_t userId, Builder& b) {
    std::reverse(b.orders.begin(), b.orders.end());
    std::reverse(b.movements.begin(), b.movements.end());
    if (!books.insertPast(b.orders)) return false;
    for (CashMovement& m : b.movements)
        if (!balances.addMovement(userId, m)) return false;
    return balances.saveDays(userId, b.days);
}

} // namespace

bool HistorySeeder::seed(SimServer& server, uint64_t userId, int days, uint64_t seed,
                         HistorySeedFigures* figures) {
    BrokerStore books(server.store());
    BalanceStore balances(server.store());
    if (days <= 0 || balances.hasSnapshots(userId)) return true;
    const std::optional<BrokerAccount> account = books.account(userId);
    if (!account) return false;

    // Yesterday's close: today's books without today's trades.
    Builder b(userId, seed);
    b.cash = account->openCash;
    for (const BrokerPosition& p : books.positions(userId))
        b.holdings[p.code] = p.quantity - p.todayBuyQuantity + p.todaySellQuantity;

    const int64_t today = hktDay(QDateTime::currentSecsSinceEpoch());
    int64_t first = today - days;
    sim::market::MarketFeed& market = server.market();
    QStringList codes;
    for (const char* code : kStocks)
        codes << QString::fromLatin1(code);
    for (const auto& [code, quantity] : b.holdings)
        if (!codes.contains(code)) codes << code;
    for (const QString& code : codes) {
        const int index = market.universe().indexOf(code);
        if (index < 0) continue;
        const sim::market::SimStock& listed = market.universe().at(size_t(index));
        Stock s{code, listed.boardLot, &sim::market::spreadTable(listed.spreadKey), {}};
        const std::vector<Candle> candles = market.simulation().dailyCandles(size_t(index));
        // No past before the charts begin: every day seeded has a price for every stock.
        if (!candles.empty()) first = std::max(first, hktDay(candles.front().time));
        for (const Candle& c : candles) {
            const int64_t day = hktDay(c.time);
            if (day >= today - days && day < today) s.candles.emplace(day, c);
        }
        b.stocks.push_back(std::move(s));
    }

    for (int64_t day = today - 1; day >= first; --day)
        if (sim::market::isWeekday(day)) b.buildDay(day);

    QSqlDatabase db = QSqlDatabase::database(server.store().connectionName(), false);
    if (!db.transaction()) return false;
    if (!store(books, balances, userId, b) || !db.commit()) {
        db.rollback();
        return false;
    }
    if (figures) {
        figures->snapshots = int(b.days.size());
        figures->orders = int(b.orders.size());
        figures->movements = int(b.movements.size());
        figures->trades = 0;
        for (const BrokerPastOrder& o : b.orders)
            figures->trades += int(o.trades.size());
    }
    return true;
}

} // namespace sim::trade
