/*
 * Gathers facts about this machine (hardware address, model, kernel version, memory, screen sizes)
 * into a KLDeviceInfo report, and gives short ways to the trade service, the data center and the
 * current user. Each function reads the system again every time it is called.
 */
#include "shell/KVObjects.h"

#include "service/KLDataCenter.h"
#include "service/KLTradeService.h"

#include <QGuiApplication>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QScreen>

#include <sys/utsname.h>

namespace KVObjects {

QString machineMAC() {
    const QString preferred = KLDeviceInfo::preferredHardwareAddress();
    if (!preferred.isEmpty()) return QString(preferred).remove(QLatin1Char(':'));
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    return all.isEmpty() ? QString() : all.last().hardwareAddress();
}

QString machineModel() {
    return KLDeviceInfo::hardwareModel();
}

QString systemVersion() {
    int parts[3] = {0, 0, 0};
    struct utsname name;
    if (::uname(&name) == 0) {
        // "6.1.0-18-amd64": the leading numbers.
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"))
                .match(QString::fromUtf8(name.release));
        // An optional group that did not match captures an empty string, which toInt turns into 0,
        // so "5.15" gives "5.15.0". A release that does not start with a digit, or a failed uname,
        // leaves all three parts at 0.
        for (int i = 0; i < 3 && m.hasMatch(); ++i)
            parts[i] = m.captured(i + 1).toInt();
    }
    return QStringLiteral("%1.%2.%3").arg(parts[0]).arg(parts[1]).arg(parts[2]);
}

uint64_t machineMemory() {
    return KLDeviceInfo::physicalMemoryBytes();
}

KLDeviceInfo deviceReport() {
    KLDeviceInfo info;
    info.setModel(machineModel());
    info.setMac(machineMAC());
    info.setVersion(systemVersion());
    // This is kilobytes, unlike machineMemory, which returns bytes.
    info.setMemory(KLDeviceInfo::physicalMemoryKilobytes());
    QList<int> sides;
    // Each screen adds two entries, width then height, in the order the screens are listed, so two
    // screens give four numbers.
    for (const QScreen* screen : QGuiApplication::screens())
        sides << screen->geometry().width() << screen->geometry().height();
    info.setScreenSideLengths(sides);
    return info;
}

KLTradeService* service() {
    return KLTradeService::tradeService();
}

KLDataCenter* data() {
    return KLDataCenter::defaultCenter();
}

KLUserRef user() {
    return KLDataCenter::defaultCenter()->user();
}

} // namespace KVObjects
