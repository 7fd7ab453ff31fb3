/*
 * Loads deployment settings from an INI file into a Values struct and serves each field through
 * locked accessors. reload starts from the defaults of Values, overlays each key the file sets to
 * a usable value, and swaps the finished struct in with one assignment under the mutex, so a
 * reader sees either the old set or the new one. The getters and setters go through the get and
 * set templates, which lock the same mutex around a single field. The shared instance reloads
 * once, when it is first used.
 */
#include "support/KLDeployment.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

namespace {

// An unquoted comma makes QSettings read a list; a host or prefix is one text, so join it back.
QString readText(const QSettings& ini, const QString& key, const QString& fallback) {
    const QVariant value = ini.value(key);
    // A missing key keeps the fallback.
    if (!value.isValid()) return fallback;
    // An unquoted host1,host2 reads as the list {host1, host2}; the join restores "host1,host2".
    const QString s =
        value.typeId() == QMetaType::QStringList ? value.toStringList().join(',') : value.toString();
    const QString trimmed = s.trimmed();
    // A value that is blank after trimming also falls back.
    return trimmed.isEmpty() ? fallback : trimmed;
}

uint16_t readPort(const QSettings& ini, const QString& key, uint16_t fallback) {
    bool ok = false;
    const int value = ini.value(key).toString().trimmed().toInt(&ok);
    // Only whole numbers 1 to 65535 are taken: "0", "70000", "" or "abc" all give the fallback.
    return ok && value > 0 && value <= 65535 ? static_cast<uint16_t>(value) : fallback;
}

// Compared case-insensitively; any other word, and a missing key, which reads as empty, leave the
// fallback.
bool readFlag(const QSettings& ini, const QString& key, bool fallback) {
    const QString value = ini.value(key).toString().trimmed().toLower();
    if (value == "true" || value == "yes" || value == "on" || value == "1") return true;
    if (value == "false" || value == "no" || value == "off" || value == "0") return false;
    return fallback;
}

} // namespace

KLDeployment& KLDeployment::shared() {
    static KLDeployment deployment;
    return deployment;
}

KLDeployment::KLDeployment() {
    reload();
}

QString KLDeployment::filePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           "/KavoTrader/deployment.ini";
}

void KLDeployment::reload() {
    const QString path = filePath();
    Values v;
    // Without a regular file at the path, every value keeps its default and configured stays
    // false.
    if (QFileInfo(path).isFile()) {
        const QSettings ini(path, QSettings::IniFormat);
        // Read with an empty fallback so that configured tells whether the file named a host; when
        // it did not, the default host is put back.
        v.productionHost = readText(ini, "productionHost", QString());
        v.configured = !v.productionHost.isEmpty();
        if (!v.configured) v.productionHost = Values().productionHost;
        v.testHost = readText(ini, "testHost", v.testHost);
        v.port = readPort(ini, "port", v.port);
        v.logServer = readText(ini, "logServer", v.logServer);
        v.logPort = readPort(ini, "logPort", v.logPort);
        v.staffSuffix = readText(ini, "staffSuffix", v.staffSuffix);
        v.quotationAccount = readText(ini, "quotationAccount", v.quotationAccount);
        v.webLinkPrefix = readText(ini, "webLinkPrefix", v.webLinkPrefix);
        v.quotationEnabled = readFlag(ini, "quotationEnabled", v.quotationEnabled);
    }
    // Only the final assignment runs under the lock; the file is read without holding it.
    std::lock_guard lock(mutex_);
    values_ = v;
}

bool KLDeployment::isConfigured() const {
    return get(&Values::configured);
}

QString KLDeployment::productionHost() const {
    return get(&Values::productionHost);
}
void KLDeployment::setProductionHost(const QString& host) {
    set(&Values::productionHost, host);
}
QString KLDeployment::testHost() const {
    return get(&Values::testHost);
}
void KLDeployment::setTestHost(const QString& host) {
    set(&Values::testHost, host);
}
uint16_t KLDeployment::port() const {
    return get(&Values::port);
}
void KLDeployment::setPort(uint16_t value) {
    set(&Values::port, value);
}
QString KLDeployment::logServer() const {
    return get(&Values::logServer);
}
void KLDeployment::setLogServer(const QString& host) {
    set(&Values::logServer, host);
}
uint16_t KLDeployment::logPort() const {
    return get(&Values::logPort);
}
void KLDeployment::setLogPort(uint16_t value) {
    set(&Values::logPort, value);
}
QString KLDeployment::staffSuffix() const {
    return get(&Values::staffSuffix);
}
void KLDeployment::setStaffSuffix(const QString& suffix) {
    set(&Values::staffSuffix, suffix);
}
QString KLDeployment::quotationAccount() const {
    return get(&Values::quotationAccount);
}
void KLDeployment::setQuotationAccount(const QString& account) {
    set(&Values::quotationAccount, account);
}
QString KLDeployment::webLinkPrefix() const {
    return get(&Values::webLinkPrefix);
}
void KLDeployment::setWebLinkPrefix(const QString& prefix) {
    set(&Values::webLinkPrefix, prefix);
}
bool KLDeployment::quotationEnabled() const {
    return get(&Values::quotationEnabled);
}
void KLDeployment::setQuotationEnabled(bool enabled) {
    set(&Values::quotationEnabled, enabled);
}
