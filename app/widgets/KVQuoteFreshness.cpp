/*
 * Records when each stock code last got a live price and marks codes stale once they have been
 * silent longer than the limit during a trading session. Price notifications feed noteUpdates,
 * which stamps the time and clears staleness at once. A one-second timer and market-status
 * notifications drive checkNow, which re-judges every code ever seen. Both paths emit staleChanged
 * with only the codes that flipped; watch turns that into a full redraw of a table model, whose
 * cells then ask staleCell.
 */
#include "widgets/KVQuoteFreshness.h"

#include "service/KLDataCenter.h"
#include "service/KLNotificationCenter.h"
#include "service/KLNotifications.h"
#include "support/KLUserDefaults.h"
#include "widgets/KVTableModel.h"

#include <QColor>

KVQuoteFreshness& KVQuoteFreshness::shared() {
    static KVQuoteFreshness* instance = new KVQuoteFreshness; // lives as long as the program
    return *instance;
}

KVQuoteFreshness::KVQuoteFreshness() {
    elapsed_.start();
    KLNotificationCenter& center = KLNotificationCenter::defaultCenter();
    // The keys of the trading response's userInfo are taken as the codes that just received a
    // price.
    center.addObserver(this, kKLNotifyMktTradingResponsed,
                       [this](const KLNotification& n) { noteUpdates(n.userInfo.keys()); });
    // A change of session can make silent prices stale, or stale ones merely closed.
    center.addObserver(this, kKLNotifyMarketStatus, [this](const KLNotification&) { checkNow(); });
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &KVQuoteFreshness::checkNow);
    timer_.start();
}

qint64 KVQuoteFreshness::now() const {
    // A test clock replaces the monotonic elapsed timer; both count milliseconds.
    return clock_ ? clock_() : elapsed_.elapsed();
}

void KVQuoteFreshness::setClockForTesting(std::function<qint64()> clock) {
    clock_ = std::move(clock);
    // Stamps taken on the old clock mean nothing on the new one, so every stamp and stale mark is
    // dropped.
    lastUpdate_.clear();
    stale_.clear();
}

int KVQuoteFreshness::limitSeconds() const {
    const int seconds = KLUserDefaults::standardUserDefaults().integerForUserKey(kLimitSetting);
    // A zero or negative setting falls back to 30 seconds.
    return seconds > 0 ? seconds : kDefaultLimitSeconds;
}

bool KVQuoteFreshness::isTradingState(uint8_t state) {
    return state == 2 || state == 4;
}

bool KVQuoteFreshness::isStale(const QString& code) const {
    return stale_.contains(code);
}

qint64 KVQuoteFreshness::ageSeconds(const QString& code) const {
    const auto it = lastUpdate_.constFind(code);
    // Integer division truncates, so an update 45,999 ms ago reads as 45 seconds.
    return it == lastUpdate_.cend() ? -1 : (now() - *it) / 1000;
}

QString KVQuoteFreshness::staleText(const QString& code) const {
    if (!isStale(code)) return {};
    const qint64 age = ageSeconds(code);
    if (age < 60) return tr("行情已%1秒未更新").arg(age);
    // For example, an age of 125 seconds fills the two arguments with 2 and 5.
    return tr("行情已%1分%2秒未更新").arg(age / 60).arg(age % 60);
}

QColor KVQuoteFreshness::staleColor() {
    return QColor(0x9A, 0x9E, 0xA6);
}

QVariant KVQuoteFreshness::staleCell(const QString& code, int role) const {
    if ((role != Qt::ForegroundRole && role != Qt::ToolTipRole) || !isStale(code)) return {};
    if (role == Qt::ForegroundRole) return staleColor();
    return staleText(code);
}

void KVQuoteFreshness::watch(KVTableModel* model) {
    // Any flip redraws every row of the model, not only the codes named. The model is the context
    // object, so the connection ends when the model is destroyed.
    connect(this, &KVQuoteFreshness::staleChanged, model, [model] { model->noteAllChanged(); });
}

void KVQuoteFreshness::noteUpdates(const QStringList& codes) {
    const qint64 t = now();
    QStringList fresh;
    for (const QString& code : codes) {
        lastUpdate_.insert(code, t);
        // remove reports whether the code was stale, so only codes that really turn fresh are
        // announced.
        if (stale_.remove(code)) fresh.append(code);
    }
    if (!fresh.isEmpty()) emit staleChanged(fresh);
}

void KVQuoteFreshness::checkNow() {
    const bool trading = isTradingState(KLDataCenter::defaultCenter()->marketState());
    // The setting is in seconds and the stamps in milliseconds, so 30 becomes 30,000.
    const qint64 limit = qint64(limitSeconds()) * 1000;
    const qint64 t = now();
    QStringList changed;
    for (auto it = lastUpdate_.cbegin(); it != lastUpdate_.cend(); ++it) {
        // Outside a trading session every code is judged not stale, so one check after the session
        // ends clears all marks. A silence of exactly the limit stays fresh; 30,001 ms is stale.
        const bool stale = trading && t - it.value() > limit;
        // Codes whose state did not change are skipped, so staleChanged carries only the flips.
        if (stale == stale_.contains(it.key())) continue;
        if (stale)
            stale_.insert(it.key());
        else
            stale_.remove(it.key());
        changed.append(it.key());
    }
    if (!changed.isEmpty()) emit staleChanged(changed);
}
