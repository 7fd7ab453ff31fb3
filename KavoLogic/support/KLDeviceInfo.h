#pragma once
// What the usage report says about this machine. The application fills it (currentMachine() gives
// everything but the screens) and the service reads it on its queue, so each property is read and
// written whole under a lock.

#include <QList>
#include <QString>

#include <cstdint>
#include <mutex>

class KLDeviceInfo {
public:
    KLDeviceInfo() = default;
    KLDeviceInfo(const KLDeviceInfo& other);
    KLDeviceInfo& operator=(const KLDeviceInfo& other);

    // model from the DMI product name ("Linux" when there is none), version "<sysname> <release>",
    // memory in kilobytes, mac of the first up, non-loopback interface with a hardware address
    // (empty when none). screenSideLengths is left empty.
    static KLDeviceInfo currentMachine();
    // The pieces of it: the hardware address as the interface reports it (empty when none), the
    // DMI product name (empty when none), the physical memory in bytes (0 when unknown) and in
    // kilobytes as the report carries it.
    static QString preferredHardwareAddress();
    static QString hardwareModel();
    static uint64_t physicalMemoryBytes();
    static int32_t physicalMemoryKilobytes();

    QString model() const;
    void setModel(const QString& model);
    QString mac() const;
    void setMac(const QString& mac);
    // The operating system's version.
    QString version() const;
    void setVersion(const QString& version);
    // Physical memory in kilobytes.
    int32_t memory() const;
    void setMemory(int32_t kilobytes);
    // Width and height of each screen in turn.
    QList<int> screenSideLengths() const;
    void setScreenSideLengths(const QList<int>& lengths);

private:
    mutable std::mutex mutex_;
    QString model_;
    QString mac_;
    QString version_;
    int32_t memory_ = 0;
    QList<int> screenSideLengths_;
};
