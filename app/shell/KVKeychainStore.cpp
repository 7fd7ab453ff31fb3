/*
 * Runs one QtKeychain job per call on the service name, keyed by account. A read answers later
 * through the callback; write and remove start their jobs and report nothing back.
 */
#include "shell/KVKeychainStore.h"

#include <QCoreApplication>
#include <qt6keychain/keychain.h>

KVKeychainStore::KVKeychainStore(QString service) : service_(std::move(service)) {}

void KVKeychainStore::read(const QString& account, std::function<void(const Lookup&)> done) {
    auto* job = new QKeychain::ReadPasswordJob(service_);
    job->setInsecureFallback(false);
    job->setKey(account);
    QObject::connect(job, &QKeychain::Job::finished, [done = std::move(done)](QKeychain::Job* finished) {
        Lookup out;
        const QKeychain::Error error = finished->error();
        // A missing entry still counts as available: the password stays empty then, and only a
        // failing keychain sets the reason.
        out.available = error == QKeychain::NoError || error == QKeychain::EntryNotFound;
        if (error == QKeychain::NoError)
            out.password = static_cast<QKeychain::ReadPasswordJob*>(finished)->textData();
        if (!out.available)
            out.reason =
                QCoreApplication::translate("KVKeychainStore", "系统钥匙串不可用（%1），无法记住密码")
                    .arg(finished->errorString());
        done(out);
    });
    job->start(); // deletes itself once finished
}

void KVKeychainStore::write(const QString& account, const QString& password) {
    auto* job = new QKeychain::WritePasswordJob(service_);
    job->setInsecureFallback(false);
    job->setKey(account);
    job->setTextData(password);
    // The write's outcome is not looked at; a failed write shows only at the next read.
    job->start();
}

void KVKeychainStore::remove(const QString& account) {
    auto* job = new QKeychain::DeletePasswordJob(service_);
    job->setInsecureFallback(false);
    job->setKey(account);
    job->start();
}
