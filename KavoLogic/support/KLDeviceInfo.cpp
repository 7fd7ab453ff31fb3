/*
 * Gathers facts about this machine and holds them in a lock-guarded value. Each static probe
 * queries one source (uname, the DMI product name file, sysconf or the network interfaces) and
 * returns empty or 0 on failure, and currentMachine feeds their results into a new instance
 * through the setters. Every accessor locks the instance's mutex for one field; copying locks the
 * source's mutex, and assignment the target's too, since the mutex itself is not copied.
 */
#include "support/KLDeviceInfo.h"

#include <QFile>
#include <QNetworkInterface>

#include <algorithm>
#include <cstdint>

#include <sys/utsname.h>
#include <unistd.h>

namespace {

QString systemVersion() {
    struct utsname name;
    if (uname(&name) != 0) return {};
    return QString::fromUtf8(name.sysname) + " " + QString::fromUtf8(name.release);
}

} // namespace

QString KLDeviceInfo::hardwareModel() {
    QFile file("/sys/class/dmi/id/product_name");
    if (!file.open(QIODevice::ReadOnly)) return {};
    // At most 256 bytes are read; trimmed() drops surrounding whitespace such as a final line
    // feed.
    return QString::fromUtf8(file.read(256)).trimmed();
}

int32_t KLDeviceInfo::physicalMemoryKilobytes() {
    // 16 GiB is 17179869184 bytes, 16777216 kilobytes; anything beyond INT32_MAX kilobytes is
    // clamped to INT32_MAX.
    return static_cast<int32_t>(std::min<uint64_t>(physicalMemoryBytes() / 1024, INT32_MAX));
}

uint64_t KLDeviceInfo::physicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    // sysconf returns -1 when it cannot tell, which this turns into 0.
    if (pages <= 0 || pageSize <= 0) return 0;
    return uint64_t(pages) * uint64_t(pageSize);
}

QString KLDeviceInfo::preferredHardwareAddress() {
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const QString address = interface.hardwareAddress();
        // Tunnels and some virtual links report an all-zero address: that names no hardware.
        if (address.isEmpty() || address.count(QChar('0')) + address.count(QChar(':')) == address.size())
            continue;
        return address;
    }
    return {};
}

KLDeviceInfo::KLDeviceInfo(const KLDeviceInfo& other) {
    std::lock_guard lock(other.mutex_);
    model_ = other.model_;
    mac_ = other.mac_;
    version_ = other.version_;
    memory_ = other.memory_;
    screenSideLengths_ = other.screenSideLengths_;
}

KLDeviceInfo& KLDeviceInfo::operator=(const KLDeviceInfo& other) {
    // Self-assignment returns early since locking the same mutex twice through scoped_lock is not
    // allowed.
    if (this == &other) return *this;
    // scoped_lock takes both mutexes with deadlock avoidance, so threads assigning a to b and b to
    // a at once cannot block each other.
    std::scoped_lock lock(mutex_, other.mutex_);
    model_ = other.model_;
    mac_ = other.mac_;
    version_ = other.version_;
    memory_ = other.memory_;
    screenSideLengths_ = other.screenSideLengths_;
    return *this;
}

KLDeviceInfo KLDeviceInfo::currentMachine() {
    KLDeviceInfo info;
    const QString model = hardwareModel();
    info.setModel(model.isEmpty() ? QStringLiteral("Linux") : model);
    info.setVersion(systemVersion());
    info.setMemory(physicalMemoryKilobytes());
    info.setMac(preferredHardwareAddress());
    return info;
}

QString KLDeviceInfo::model() const {
    std::lock_guard lock(mutex_);
    return model_;
}

void KLDeviceInfo::setModel(const QString& model) {
    std::lock_guard lock(mutex_);
    model_ = model;
}

QString KLDeviceInfo::mac() const {
    std::lock_guard lock(mutex_);
    return mac_;
}

void KLDeviceInfo::setMac(const QString& mac) {
    std::lock_guard lock(mutex_);
    mac_ = mac;
}

QString KLDeviceInfo::version() const {
    std::lock_guard lock(mutex_);
    return version_;
}

void KLDeviceInfo::setVersion(const QString& version) {
    std::lock_guard lock(mutex_);
    version_ = version;
}

int32_t KLDeviceInfo::memory() const {
    std::lock_guard lock(mutex_);
    return memory_;
}

void KLDeviceInfo::setMemory(int32_t kilobytes) {
    std::lock_guard lock(mutex_);
    memory_ = kilobytes;
}

QList<int> KLDeviceInfo::screenSideLengths() const {
    std::lock_guard lock(mutex_);
    return screenSideLengths_;
}

void KLDeviceInfo::setScreenSideLengths(const QList<int>& lengths) {
    std::lock_guard lock(mutex_);
    screenSideLengths_ = lengths;
}
