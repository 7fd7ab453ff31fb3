#include "support/KLUserDefaults.h"

#include "model/KLUser.h"
#include "service/KLDataCenter.h"

#include <QSettings>

namespace {

// The per-user key, or an empty text when no account is known. Looked up before the store's lock
// is taken, so the store never waits on the data center while holding it.
QString userKey(uint16_t key) {
    const KLUserRef user = KLDataCenter::defaultCenter()->user();
    if (!user) return {};
    const QString identifier = user->identifier();
    if (identifier.isEmpty()) return {};
    return identifier + QString::asprintf(".%i", int(key));
}

} // namespace

KLUserDefaults& KLUserDefaults::standardUserDefaults() {
    static KLUserDefaults store;
    return store;
}

KLUserDefaults::KLUserDefaults() : settings_(std::make_unique<QSettings>()) {}

KLUserDefaults::KLUserDefaults(const QString& iniFilePath)
    : settings_(std::make_unique<QSettings>(iniFilePath, QSettings::IniFormat)) {}

KLUserDefaults::~KLUserDefaults() = default;

QVariant KLUserDefaults::objectForUserKey(uint16_t key) {
    const QString k = userKey(key);
    if (k.isEmpty()) return {};
    return objectForKey(k);
}

void KLUserDefaults::setObject(const QVariant& value, uint16_t key) {
    const QString k = userKey(key);
    if (k.isEmpty()) return;
    setObject(value, k);
}

void KLUserDefaults::removeObjectForUserKey(uint16_t key) {
    const QString k = userKey(key);
    if (k.isEmpty()) return;
    removeObjectForKey(k);
}

bool KLUserDefaults::boolForUserKey(uint16_t key) {
    // Read back from the INI file a bool is the text "true"/"false", which toBool() understands.
    return objectForUserKey(key).toBool();
}

void KLUserDefaults::setBool(bool value, uint16_t key) {
    setObject(QVariant(value), key);
}

int32_t KLUserDefaults::integerForUserKey(uint16_t key) {
    return objectForUserKey(key).toInt();
}

void KLUserDefaults::setInteger(int32_t value, uint16_t key) {
    setObject(QVariant(value), key);
}

QVariant KLUserDefaults::objectForKey(const QString& key) {
    if (key.isEmpty()) return {};
    std::lock_guard lock(mutex_);
    return settings_->value(key);
}

void KLUserDefaults::setObject(const QVariant& value, const QString& key) {
    if (key.isEmpty()) return;
    std::lock_guard lock(mutex_);
    // An invalid value would be stored as "@Invalid()"; taking it as a removal keeps reads absent.
    if (value.isValid())
        settings_->setValue(key, value);
    else
        settings_->remove(key);
}

void KLUserDefaults::removeObjectForKey(const QString& key) {
    // QSettings::remove("") would empty the whole store.
    if (key.isEmpty()) return;
    std::lock_guard lock(mutex_);
    settings_->remove(key);
}

int KLUserDefaults::integerForKey(const QString& key) {
    return objectForKey(key).toInt();
}

void KLUserDefaults::synchronize() {
    std::lock_guard lock(mutex_);
    settings_->sync();
}
