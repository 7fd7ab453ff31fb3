/*
 * Checks KLDeviceInfo::currentMachine() against what the test reads itself from uname() and
 * /proc/meminfo, and that copies keep every field. Memory is compared in kilobytes, within 8, and
 * only when the file gives a value that fits in 32 bits. The hardware address is checked only when
 * one is reported.
 */
#include "support/KLDeviceInfo.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <sys/utsname.h>

namespace {

// MemTotal of /proc/meminfo in kilobytes, 0 when unknown.
int64_t memTotalKilobytes() {
    QFile file("/proc/meminfo");
    if (!file.open(QIODevice::ReadOnly)) return 0;
    // MultilineOption lets ^ match at the start of any line, not only at the start of the file.
    const QRegularExpression line(R"(^MemTotal:\s+(\d+) kB)", QRegularExpression::MultilineOption);
    const auto match = line.match(QString::fromLatin1(file.readAll()));
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

TEST(KLDeviceInfo, DescribesThisMachine) {
    const KLDeviceInfo info = KLDeviceInfo::currentMachine();
    EXPECT_FALSE(info.model().isEmpty());

    struct utsname name;
    ASSERT_EQ(uname(&name), 0);
    // The version is the kernel's system name and release joined by one space, for example "Linux
    // 6.1.0".
    EXPECT_EQ(info.version(), QString("%1 %2").arg(name.sysname, name.release));

    const int64_t total = memTotalKilobytes();
    if (total > 0 && total < INT32_MAX) {
        EXPECT_NEAR(double(info.memory()), double(total), 8.0);
    }
    EXPECT_GT(info.memory(), 0);

    // Empty when the machine has no usable interface, else a non-zero hardware address.
    const QString mac = info.mac();
    if (!mac.isEmpty()) {
        EXPECT_TRUE(QRegularExpression("^[0-9A-F]{2}(:[0-9A-F]{2})+$").match(mac).hasMatch())
            << mac.toStdString();
        // Counting zeros and colons equal to the whole length would mean an all-zero address,
        // which must not be reported.
        EXPECT_NE(mac.count('0') + mac.count(':'), mac.size()) << mac.toStdString();
    }
    EXPECT_TRUE(info.screenSideLengths().isEmpty());
}

TEST(KLDeviceInfo, CopiesCarryEveryField) {
    KLDeviceInfo info;
    info.setModel("Model X");
    info.setMac("02:42:AC:11:00:02");
    info.setVersion("Linux 6.1.0");
    info.setMemory(16384);
    info.setScreenSideLengths({1920, 1080, 2560, 1440});

    KLDeviceInfo assigned;
    assigned = info;
    // Covers both the copy constructor and copy assignment.
    for (const KLDeviceInfo& copy : {KLDeviceInfo(info), assigned}) {
        EXPECT_EQ(copy.model(), "Model X");
        EXPECT_EQ(copy.mac(), "02:42:AC:11:00:02");
        EXPECT_EQ(copy.version(), "Linux 6.1.0");
        EXPECT_EQ(copy.memory(), 16384);
        EXPECT_EQ(copy.screenSideLengths(), (QList<int>{1920, 1080, 2560, 1440}));
    }
}

} // namespace
