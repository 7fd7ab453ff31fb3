/*
 * Keeps one Watch per stock code, loaded from the code's alert on first use. It holds the limits
 * in thousandths, each condition's fired flag, and the last price and previous close. Price
 * notifications are moved onto the monitor's thread, and onPrices stores each priced record. check
 * compares the record with the limits, notifies the desktop for each condition that has just
 * become true, and reports when the code goes between fired and not fired, which emits
 * markChanged. The static markIcon and markToolTip go through the most recently made monitor still
 * alive.
 */
#include "screens/alerts/KVPriceAlertMonitor.h"

#include "market/KLTradingData.h"
#include "model/KLSymbol.h"
#include "screens/alerts/KVDesktopNotifier.h"
#include "service/KLNotificationCenter.h"
#include "service/KLNotifications.h"
#include "support/KLAlert.h"
#include "widgets/KVFormatters.h"
#include "widgets/KVImages.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

// QPointer turns null when the monitor is destroyed. A newer monitor takes over even while an
// older one lives.
QPointer<KVPriceAlertMonitor>& active() {
    static QPointer<KVPriceAlertMonitor> monitor;
    return monitor;
}

// The alert keeps floats with three decimals; the checks compare whole thousandths.
int64_t thousandths(float value) {
    // Rounded to the nearest thousandth, so 12.345 gives 12345. Zero, negative and NaN give 0,
    // which turns the condition off.
    return value > 0 ? int64_t(std::llround(double(value) * 1000)) : 0;
}

// 5000 -> "5", 2500 -> "2.5", 1234 -> "1.234"
QString percentText(int64_t milli) {
    QString text = QString::number(double(milli) / 1000, 'f', 3);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text;
}

QString subjectOf(const QString& code) {
    const KLSymbolRef symbol = KLSymbol::initWithCode(code);
    const QString name = symbol ? kvStockName(*symbol) : QString();
    // A code the symbol list doesn't know, or one with no name, shows alone.
    return name.isEmpty() ? code : code + QLatin1Char(' ') + name;
}

} // namespace

KVPriceAlertMonitor::KVPriceAlertMonitor(QObject* parent) : QObject(parent) {
    active() = this;
    // The observer is keyed by this, so the destructor's removeObserver drops it. userInfo is
    // captured by value into the queued call.
    KLNotificationCenter::defaultCenter().addObserver(
        this, kKLNotifyMktTradingResponsed, [this](const KLNotification& note) {
            // On the main thread, whichever thread posts.
            QMetaObject::invokeMethod(this, [this, info = note.userInfo] { onPrices(info); });
        });
}

KVPriceAlertMonitor::~KVPriceAlertMonitor() {
    KLNotificationCenter::defaultCenter().removeObserver(this);
}

KVPriceAlertMonitor* KVPriceAlertMonitor::activeMonitor() {
    return active();
}

KVPriceAlertMonitor::Watch KVPriceAlertMonitor::load(const QString& code) {
    Watch watch;
    if (const KLAlertRef alert = KLAlert::initWithCode(code)) {
        watch.limits[HighPrice] = thousandths(alert->highPrice());
        watch.limits[LowPrice] = thousandths(alert->lowPrice());
        watch.limits[RisePercentage] = thousandths(alert->highPercentage());
        watch.limits[FallPercentage] = thousandths(alert->lowPercentage());
    }
    return watch;
}

KVPriceAlertMonitor::Watch& KVPriceAlertMonitor::watch(const QString& code) {
    auto it = watches_.find(code);
    // Lookups insert: even hasAlert and isFired load a watch for a new code. A code without an
    // alert gets every limit 0 and still records prices.
    if (it == watches_.end()) it = watches_.insert(code, load(code));
    return *it;
}

void KVPriceAlertMonitor::reloadCode(const QString& code) {
    // For an unseen code, value gives a default Watch with price 0, so the check below returns
    // false and nothing fires until a price arrives.
    const Watch old = watches_.value(code);
    Watch fresh = load(code);
    for (int c = 0; c < ConditionCount; ++c)
        if (fresh.limits[c] == old.limits[c]) fresh.fired[c] = old.fired[c];
    fresh.price = old.price;
    fresh.close = old.close;
    Watch& stored = *watches_.insert(code, fresh);
    check(code, stored);
    // Emitted every time, because hasAlert may change even when the fired state does not.
    emit markChanged(code);
}

bool KVPriceAlertMonitor::hasAlert(const QString& code) {
    const Watch& w = watch(code);
    for (int64_t limit : w.limits)
        if (limit > 0) return true;
    return false;
}

bool KVPriceAlertMonitor::isFired(const QString& code) {
    const Watch& w = watch(code);
    for (bool fired : w.fired)
        if (fired) return true;
    return false;
}

bool KVPriceAlertMonitor::isFired(const QString& code, Condition condition) {
    // An out-of-range condition answers false instead of indexing the array.
    return condition >= 0 && condition < ConditionCount && watch(code).fired[condition];
}

void KVPriceAlertMonitor::onPrices(const QVariantMap& info) {
    for (auto it = info.cbegin(); it != info.cend(); ++it) {
        const KLPriceRecordRef record = it.value().value<KLPriceRecordRef>();
        // A record without a price (a book or statistics update) or with a zero price checks nothing.
        if (!record || !record->has(KLPriceRecord::Price) || record->current == 0) continue;
        Watch& w = watch(it.key());
        w.price = record->current;
        w.close = record->close;
        if (check(it.key(), w)) emit markChanged(it.key());
    }
}

bool KVPriceAlertMonitor::check(const QString& code, Watch& w) {
    // Until a price is seen, nothing is checked and every flag stays as it was.
    if (w.price == 0) return false;
    const int64_t price = w.price;
    const int64_t close = w.close;
    const bool wasFired = std::find(w.fired.cbegin(), w.fired.cend(), true) != w.fired.cend();
    QList<Condition> firing;
    for (int c = 0; c < ConditionCount; ++c) {
        const int64_t limit = w.limits[c];
        // A condition turned off clears its flag, so it no longer marks the row.
        if (limit <= 0) {
            w.fired[c] = false;
            continue;
        }
        bool now = false;
        switch (c) {
        case HighPrice:
            now = price >= limit;
            break;
        case LowPrice:
            now = price <= limit;
            break;
        // Worked in int64: with close 10000, price 10500 and limit 5000 (5%), 500 × 100000 =
        // 50000000 is at least 5000 × 10000, so Rise fires.
        case RisePercentage:
        case FallPercentage:
            // Without a previous close the change is unknown: the condition stays as it was.
            if (close <= 0) continue;
            // change / close * 100 against limit / 1000 percent, in whole numbers.
            now = (c == RisePercentage ? price - close : close - price) * 100000 >= limit * close;
            break;
        default:
            break;
        }
        // Only a change from false to true is notified. A condition that stays true over later
        // prices fires once.
        if (now && !w.fired[c]) firing.append(Condition(c));
        w.fired[c] = now;
    }
    const bool isFiredNow = std::find(w.fired.cbegin(), w.fired.cend(), true) != w.fired.cend();
    // Notified once the state is stored: whoever is told may ask about any stock.
    const Watch copy = w;
    // The copy matters because a lookup of another code may insert into watches_ and leave w
    // dangling.
    for (Condition condition : firing)
        fire(code, copy, condition);
    // A second condition firing while one already is still notifies, but returns false because the
    // mark does not change.
    return isFiredNow != wasFired;
}

QString KVPriceAlertMonitor::conditionText(const QString& code, const Watch& w, Condition condition) {
    const QString subject = subjectOf(code);
    const int64_t change = int64_t(w.price) - int64_t(w.close);
    // With close 10000 and price 9700 this gives -3.00. The fall text shows 3.00. With no close it
    // shows 0.00.
    const double percent = w.close > 0 ? double(change) * 100 / double(w.close) : 0;
    switch (condition) {
    case HighPrice:
        return tr("%1 现价 %2，已升至提醒价 %3")
            .arg(subject, kvPriceText(w.price), kvPriceText(w.limits[HighPrice]));
    case LowPrice:
        return tr("%1 现价 %2，已跌至提醒价 %3")
            .arg(subject, kvPriceText(w.price), kvPriceText(w.limits[LowPrice]));
    case RisePercentage:
        return tr("%1 涨幅 %2%，已达提醒涨幅 %3%")
            .arg(subject, QString::number(percent, 'f', 2), percentText(w.limits[RisePercentage]));
    case FallPercentage:
        return tr("%1 跌幅 %2%，已达提醒跌幅 %3%")
            .arg(subject, QString::number(-percent, 'f', 2), percentText(w.limits[FallPercentage]));
    default:
        return {};
    }
}

void KVPriceAlertMonitor::fire(const QString& code, const Watch& w, Condition condition) {
    KVDesktopNotifier::notify(tr("价格提醒"), conditionText(code, w, condition));
}

QIcon KVPriceAlertMonitor::markIcon(const QString& code) {
    KVPriceAlertMonitor* monitor = activeMonitor();
    if (!monitor) return {};
    // A fired condition takes precedence over a merely set alert.
    if (monitor->isFired(code)) return kvIcon(QStringLiteral("alert-fired"));
    if (monitor->hasAlert(code)) return kvIcon(QStringLiteral("alert-set"));
    return {};
}

QString KVPriceAlertMonitor::markToolTip(const QString& code) {
    KVPriceAlertMonitor* monitor = activeMonitor();
    if (!monitor || !monitor->hasAlert(code)) return {};
    QStringList lines;
    const Watch& w = monitor->watch(code);
    for (int c = 0; c < ConditionCount; ++c)
        if (w.fired[c]) lines.append(conditionText(code, w, Condition(c)));
    // An alert with nothing fired gets the generic line instead of the conditions.
    if (lines.isEmpty()) return tr("已设价格提醒");
    return lines.join(QLatin1Char('\n'));
}
