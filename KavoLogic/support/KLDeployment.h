#pragma once
// Deployment settings: which servers this installation talks to. Read from
// <configuration folder>/KavoTrader/deployment.ini (INI, top-level keys); every value has a default,
// and the setters let the command line or the demo mode override what the file says. Safe to use
// from any thread.

#include <QString>

#include <cstdint>
#include <mutex>

class KLDeployment {
public:
    static KLDeployment& shared();

    // The settings file of this user.
    static QString filePath();

    // Reads the file again; overrides made through the setters are dropped.
    void reload();
    // The file exists and names a production host.
    bool isConfigured() const;

    QString productionHost() const;
    void setProductionHost(const QString& host);
    QString testHost() const;
    void setTestHost(const QString& host);
    uint16_t port() const;
    void setPort(uint16_t port);
    QString logServer() const;
    void setLogServer(const QString& host);
    uint16_t logPort() const;
    void setLogPort(uint16_t port);
    // The e-mail domain suffix of internal staff, whose logins go to the test servers.
    QString staffSuffix() const;
    void setStaffSuffix(const QString& suffix);
    // The account designated for the quotation connection; empty when none.
    QString quotationAccount() const;
    void setQuotationAccount(const QString& account);
    QString webLinkPrefix() const;
    void setWebLinkPrefix(const QString& prefix);
    bool quotationEnabled() const;
    void setQuotationEnabled(bool enabled);

private:
    KLDeployment();

    struct Values {
        QString productionHost = "trade.kavo.example";
        QString testHost = "127.0.0.1";
        uint16_t port = 9527;
        QString logServer = "127.0.0.1";
        uint16_t logPort = 7650;
        QString staffSuffix = "@staff.kavo.example";
        QString quotationAccount;
        QString webLinkPrefix = "https://www.kavo.example/user/extlogin?";
        bool quotationEnabled = true;
        bool configured = false;
    };

    template <class T>
    T get(T Values::*field) const {
        std::lock_guard lock(mutex_);
        return values_.*field;
    }
    template <class T>
    void set(T Values::*field, const T& value) {
        std::lock_guard lock(mutex_);
        values_.*field = value;
    }

    mutable std::mutex mutex_;
    Values values_;
};
