#pragma once
// The settings store: application-wide keys plus settings numbered per account. A numbered
// setting is kept under the current user's identifier followed by ".<number>" ("12345.2121"), so
// accounts sharing one computer keep their own values. Without a user (or an identifier) reads
// give nothing and writes are dropped. Nothing here flushes; synchronize() does. Safe to call from
// any thread.

#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <mutex>

class QSettings;

class KLUserDefaults {
public:
    // The program's store: QSettings with the application's organisation and name.
    static KLUserDefaults& standardUserDefaults();

    // A store in an INI file of its own (tests, tools).
    explicit KLUserDefaults(const QString& iniFilePath);
    ~KLUserDefaults();
    KLUserDefaults(const KLUserDefaults&) = delete;
    KLUserDefaults& operator=(const KLUserDefaults&) = delete;

    QVariant objectForUserKey(uint16_t key);
    void setObject(const QVariant& value, uint16_t key);
    void removeObjectForUserKey(uint16_t key);
    bool boolForUserKey(uint16_t key);
    void setBool(bool value, uint16_t key);
    int32_t integerForUserKey(uint16_t key);
    void setInteger(int32_t value, uint16_t key);

    // Application-wide keys ("KLSavedAccount", "KLErrorCodeVersion", "KLStockListVersion", ...).
    QVariant objectForKey(const QString& key);
    void setObject(const QVariant& value, const QString& key);
    void removeObjectForKey(const QString& key);
    int integerForKey(const QString& key);

    void synchronize();

private:
    KLUserDefaults();

    std::mutex mutex_;
    std::unique_ptr<QSettings> settings_;
};
