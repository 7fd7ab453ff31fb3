#pragma once
// The secret store on the desktop's keychain (Secret Service through QtKeychain). Without a
// keychain service nothing is stored anywhere: there is no fallback to a plain file.

#include "shell/KVSecretStore.h"

class KVKeychainStore : public KVSecretStore {
public:
    // service: the keychain item's service name, the program's reverse-domain identifier.
    explicit KVKeychainStore(QString service);

    void read(const QString& account, std::function<void(const Lookup&)> done) override;
    void write(const QString& account, const QString& password) override;
    void remove(const QString& account) override;

private:
    QString service_;
};
