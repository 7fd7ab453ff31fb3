#pragma once
// Where the login window keeps a remembered login password: the desktop's keychain in the program,
// a stand-in in tests. Every call answers later, on the main thread.

#include <QString>

#include <functional>

class KVSecretStore {
public:
    struct Lookup {
        bool available = false; // a keychain answered; false: nothing can be remembered
        QString reason;         // why not, for the user, when unavailable
        QString password;       // the stored password; empty when none
    };

    virtual ~KVSecretStore() = default;

    // The password stored for the account; the lookup also tells whether a keychain is there.
    virtual void read(const QString& account, std::function<void(const Lookup&)> done) = 0;
    // Replaces what is stored for the account. Failures are ignored.
    virtual void write(const QString& account, const QString& password) = 0;
    virtual void remove(const QString& account) = 0;
};
