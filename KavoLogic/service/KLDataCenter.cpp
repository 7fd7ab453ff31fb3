/*
 * Implements the process-wide store as a singleton that is never deleted, whose getters and
 * setters each take mutex_ just long enough to copy a value in or out. The constructor fills
 * version, web-link prefix and language, makes sure the document directory exists and starts a 200
 * ms timer on the main thread that advances the server clock. Stock lists are swapped as shared
 * immutable snapshots; environment switches also take envMutex_, before mutex_.
 */
#include "service/KLDataCenter.h"

#include "support/KLDeployment.h"
#include "support/KLLog.h"
#include "support/KLPreferredLanguages.h"
#include "support/NSPathEx.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <tuple>

namespace {

constexpr int kServerTimeTickMs = 200;

// The leading decimal digits of s as a number (0 when none), clamped so nothing overflows.
int64_t leadingInteger(const QString& s) {
    // Stops at the first non-digit after trimming: " 7 " gives 7, "12abc" gives 12, "x" gives 0.
    int64_t value = 0;
    for (const QChar c : s.trimmed()) {
        if (c < u'0' || c > u'9') break;
        value = std::min<int64_t>(value * 10 + (c.unicode() - u'0'), INT_MAX);
    }
    return value;
}

} // namespace

KLDataCenter* KLDataCenter::defaultCenter() {
    // Never deleted: threads may still read it while the process exits.
    static KLDataCenter* const center = new KLDataCenter;
    return center;
}

int KLDataCenter::versionFromString(const QString& version) {
    int64_t v = 0;
    for (const QString& component : version.split('.'))
        v = std::min<int64_t>(v * 10 + leadingInteger(component), INT_MAX);
    return static_cast<int>(v);
}

std::pair<int, QString> KLDataCenter::languageFromPreferred(const QStringList& languages) {
    // Only exact tags match, so {"en-US", "zh-Hant"} skips the first and returns {1, "hk"}.
    for (const QString& language : languages) {
        if (language == "en") return {2, "en"};
        if (language == "zh-Hans") return {0, "zh"};
        if (language == "zh-Hant") return {1, "hk"};
    }
    return {2, "en"};
}

KLDataCenter::KLDataCenter() {
    webLinkPrefix_ = KLDeployment::shared().webLinkPrefix();
    appVersion_ = versionFromString(QCoreApplication::applicationVersion());
    const QString docPath = NSPathEx::docPath();
    // A directory that cannot be made is only logged; construction carries on.
    if (!QDir(docPath).exists() && !QDir().mkpath(docPath))
        KLLogWarn("cannot create %s", docPath.toUtf8().constData());
    // The timer keeps this; the center is never deleted, so the pointer stays valid for as long as
    // the timer can fire.
    startServerTimeTimer();
    std::tie(appLanguage_, appLanguageKey_) = languageFromPreferred(klPreferredLanguages());
}

void KLDataCenter::startServerTimeTimer() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        KLLogWarn("no QCoreApplication: the server clock will not advance");
        return;
    }
    // Parented to the application, the timer dies with it, and as the connection's context it ends
    // the tick too; when queued, start runs once the application thread processes events.
    auto start = [this, app] {
        auto* timer = new QTimer(app); // goes with the application
        timer->setInterval(kServerTimeTickMs);
        QObject::connect(timer, &QTimer::timeout, timer, [this] { onServerTimeTimerFire(); });
        timer->start();
    };
    // Timers belong to the main thread, whoever touches the center first.
    if (QThread::currentThread() == app->thread())
        start();
    else
        QMetaObject::invokeMethod(app, start, Qt::QueuedConnection);
}

int KLDataCenter::appVersion() const {
    std::lock_guard lock(mutex_);
    return appVersion_;
}

int KLDataCenter::appLanguage() const {
    std::lock_guard lock(mutex_);
    return appLanguage_;
}

QString KLDataCenter::appLanguageKey() const {
    std::lock_guard lock(mutex_);
    return appLanguageKey_;
}

void KLDataCenter::setAppLanguage(int language) {
    // Indexes match the codes of languageFromPreferred: 0 zh, 1 hk, 2 en.
    static const char* const keys[] = {"zh", "hk", "en"};
    if (language < 0 || language > 2) return;
    std::lock_guard lock(mutex_);
    appLanguage_ = language;
    appLanguageKey_ = keys[language];
}

bool KLDataCenter::appProductEnv() const {
    std::lock_guard lock(mutex_);
    return appProductEnv_;
}

void KLDataCenter::setAppProductEnv(bool env) {
    std::lock_guard envLock(envMutex_);
    {
        std::lock_guard lock(mutex_);
        // A null list is reloaded even for the same env, so a later call can pick up a cache that
        // was missing before.
        if (stockList_ && env == appProductEnv_) return;
    }
    // The file is read outside the property lock so readers are not held up by the disk.
    std::optional<KLStockList> cached = KLStockList::readCache(KLStockList::cachePath(env));
    // A missing or unreadable cache gives null, which stockList() presents as the empty list.
    KLStockListRef list = cached ? std::make_shared<const KLStockList>(std::move(*cached)) : nullptr;
    // The replaced list is freed after the lock is released.
    KLStockListRef replaced;
    // Declared after replaced, the lock is destroyed first, so if replaced held the old snapshot's
    // last reference it drops only after mutex_ is free.
    std::lock_guard lock(mutex_);
    replaced = std::exchange(stockList_, std::move(list));
    appProductEnv_ = env;
}

bool KLDataCenter::isLogined() const {
    std::lock_guard lock(mutex_);
    return isLogined_;
}

void KLDataCenter::setIsLogined(bool logined) {
    std::lock_guard lock(mutex_);
    isLogined_ = logined;
}

KLUserRef KLDataCenter::user() const {
    std::lock_guard lock(mutex_);
    return user_;
}

void KLDataCenter::setUser(KLUserRef user) {
    std::lock_guard lock(mutex_);
    user_ = std::move(user);
}

QDateTime KLDataCenter::serverTime() const {
    std::lock_guard lock(mutex_);
    return serverTime_;
}

void KLDataCenter::setServerTime(const QDateTime& time) {
    const QDateTime utc = time.isValid() ? time.toUTC() : QDateTime();
    std::lock_guard lock(mutex_);
    serverTime_ = utc;
}

uint8_t KLDataCenter::marketState() const {
    std::lock_guard lock(mutex_);
    return marketState_;
}

void KLDataCenter::setMarketState(uint8_t state) {
    std::lock_guard lock(mutex_);
    marketState_ = state;
}

QString KLDataCenter::webLinkPrefix() const {
    std::lock_guard lock(mutex_);
    return webLinkPrefix_;
}

void KLDataCenter::setWebLinkPrefix(const QString& prefix) {
    std::lock_guard lock(mutex_);
    webLinkPrefix_ = prefix;
}

QString KLDataCenter::appMac() const {
    std::lock_guard lock(mutex_);
    return appMac_;
}

void KLDataCenter::setAppMac(const QString& mac) {
    std::lock_guard lock(mutex_);
    appMac_ = mac;
}

KLStockListRef KLDataCenter::stockList() const {
    static const KLStockListRef empty = std::make_shared<const KLStockList>();
    std::lock_guard lock(mutex_);
    return stockList_ ? stockList_ : empty;
}

void KLDataCenter::setStockList(KLStockListRef list) {
    // The replaced list is freed after the lock is released.
    KLStockListRef replaced;
    std::lock_guard lock(mutex_);
    replaced = std::exchange(stockList_, std::move(list));
}

QHash<QString, KLStockRef> KLDataCenter::stocks() const {
    // The returned snapshot keeps the tables alive while the hash is copied out after stockList()
    // has released the lock.
    return stockList()->stocks;
}

QHash<QString, KLSpreadTable> KLDataCenter::spreads() const {
    return stockList()->spreads;
}

void KLDataCenter::logClickKey(uint16_t key) {
    std::lock_guard lock(mutex_);
    // A linear search keeps one entry per key in first-use order; a value that toInt cannot
    // convert counts as 0, so that entry becomes 1.
    for (auto& entry : logDic_) {
        if (entry.first == key) {
            entry.second = QVariant(entry.second.toInt() + 1);
            return;
        }
    }
    logDic_.append({key, QVariant(1)});
}

void KLDataCenter::logValue(const QVariant& value, uint16_t key) {
    std::lock_guard lock(mutex_);
    for (auto& entry : logDic_) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    logDic_.append({key, value});
}

QList<QPair<uint16_t, QVariant>> KLDataCenter::logDic() const {
    std::lock_guard lock(mutex_);
    return logDic_;
}

// Runs on the main thread; each tick adds the fixed 200 ms rather than the measured time since the
// last tick.
void KLDataCenter::onServerTimeTimerFire() {
    std::lock_guard lock(mutex_);
    if (serverTime_.isValid()) serverTime_ = serverTime_.addMSecs(kServerTimeTickMs);
}
