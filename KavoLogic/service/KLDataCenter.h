#pragma once
// Process-wide state many parts read: client version and language (sent in every packet header),
// the environment, the session flag and user, the server clock, the market state, the stock list
// of the environment, the web-link prefix, the device text and the usage counters. Every property
// is read and written whole under a lock: the login decoder writes from the service queue while the
// interface reads on the main thread.

#include "model/KLStockList.h"
#include "model/KLUser.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <mutex>
#include <utility>

class KLDataCenter {
public:
    // Created on first use from any thread; lives for the process.
    static KLDataCenter* defaultCenter();

    // "1.1.4" -> 114: the components read as integers and joined by v = v * 10 + component.
    static int versionFromString(const QString& version);
    // The first preferred language that is exactly "en", "zh-Hans" or "zh-Hant" decides; no match
    // leaves English. Returns {appLanguage, appLanguageKey}.
    static std::pair<int, QString> languageFromPreferred(const QStringList& languages);

    int appVersion() const;
    // 0 simplified Chinese ("zh"), 1 traditional Chinese ("hk"), 2 English ("en").
    int appLanguage() const;
    QString appLanguageKey() const;
    // The application's language switch; other values are ignored.
    void setAppLanguage(int language);

    // true: production servers and stock list; false: test.
    bool appProductEnv() const;
    // Loads the cached stock list of env unless one is loaded for the same env already; a missing or
    // unreadable cache leaves none loaded.
    void setAppProductEnv(bool env);

    bool isLogined() const;
    void setIsLogined(bool logined);
    KLUserRef user() const;
    void setUser(KLUserRef user);
    // UTC; invalid while the server has not told its time.
    QDateTime serverTime() const;
    void setServerTime(const QDateTime& time);
    // The last state the server pushed; kMarketStateUnknown until it has pushed one (0 is "closed").
    static constexpr uint8_t kMarketStateUnknown = 0xFF;
    uint8_t marketState() const;
    void setMarketState(uint8_t state);
    QString webLinkPrefix() const;
    void setWebLinkPrefix(const QString& prefix);
    QString appMac() const;
    void setAppMac(const QString& mac);

    // The stock list of the environment as an immutable snapshot; never null (an empty list while
    // none is loaded). Hold the reference while reading rather than copying tables out of it.
    KLStockListRef stockList() const;
    // Publishes a new list whole; null means none loaded.
    void setStockList(KLStockListRef list);
    // The snapshot's tables (implicitly shared: no copy of the contents).
    QHash<QString, KLStockRef> stocks() const;
    QHash<QString, KLSpreadTable> spreads() const;

    // Usage counters, in the order their keys were first used.
    void logClickKey(uint16_t key);
    void logValue(const QVariant& value, uint16_t key);
    QList<QPair<uint16_t, QVariant>> logDic() const;

    // The 0.2 s tick of the server clock; advances serverTime by 0.2 s when it is set.
    void onServerTimeTimerFire();

private:
    KLDataCenter();
    void startServerTimeTimer();

    mutable std::mutex mutex_;
    // Serialises environment switches, so two callers never read the cache file over each other.
    std::mutex envMutex_;

    int appVersion_ = 0;
    int appLanguage_ = 2;
    QString appLanguageKey_ = "en";
    bool appProductEnv_ = false;
    bool isLogined_ = false;
    KLUserRef user_;
    QDateTime serverTime_;
    uint8_t marketState_ = kMarketStateUnknown;
    QString webLinkPrefix_;
    QString appMac_;
    KLStockListRef stockList_; // null: none loaded
    QList<QPair<uint16_t, QVariant>> logDic_;
};
