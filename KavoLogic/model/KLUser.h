#pragma once
// The logged-in account. The trade connection's decoders fill it on the service queue while the
// interface reads it on the main thread, so every field is read and written whole under a lock.

#include "model/KLSymbol.h"

#include <QList>
#include <QMetaType>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>

class KLUser {
public:
    QString login() const { return get(login_); }
    void setLogin(const QString& v) { set(login_, v); }
    QString password() const { return get(password_); }
    void setPassword(const QString& v) { set(password_, v); }
    QString identifier() const { return get(identifier_); }
    void setIdentifier(const QString& v) { set(identifier_, v); }
    QString name() const { return get(name_); }
    void setName(const QString& v) { set(name_, v); }
    uint64_t userID() const { return get(userID_); }
    void setUserID(uint64_t v) { set(userID_, v); }
    uint64_t sessionID() const { return get(sessionID_); }
    void setSessionID(uint64_t v) { set(sessionID_, v); }
    int32_t userState() const { return get(userState_); }
    void setUserState(int32_t v) { set(userState_, v); }
    bool hasTradePassword() const { return get(hasTradePassword_); }
    void setHasTradePassword(bool v) { set(hasTradePassword_, v); }
    uint8_t serviceType() const { return get(serviceType_); }
    void setServiceType(uint8_t v) { set(serviceType_, v); }
    // The trading password once entered; empty (null) until then.
    QString orderPassword() const { return get(orderPassword_); }
    void setOrderPassword(const QString& v) { set(orderPassword_, v); }

    // The watchlist; an empty list after construction.
    QList<KLSymbolRef> favStocks() const { return get(favStocks_); }
    void setFavStocks(const QList<KLSymbolRef>& v) { set(favStocks_, v); }

private:
    template <class T>
    T get(const T& field) const {
        std::lock_guard lock(mutex_);
        return field;
    }
    template <class T>
    void set(T& field, const T& value) {
        std::lock_guard lock(mutex_);
        field = value;
    }

    mutable std::mutex mutex_;
    QString login_, password_, identifier_, name_, orderPassword_;
    uint64_t userID_ = 0;
    uint64_t sessionID_ = 0;
    int32_t userState_ = 0;
    bool hasTradePassword_ = false;
    uint8_t serviceType_ = 0;
    QList<KLSymbolRef> favStocks_;
};

using KLUserRef = std::shared_ptr<KLUser>;
Q_DECLARE_METATYPE(KLUserRef)
