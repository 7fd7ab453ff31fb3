/*
 * Derives a fixed machine name by hashing the first non-empty machine-id file, or else the host
 * name, with SHA-256 and keeping 16 hex characters; KLDeviceText turns the stored address, or that
 * name, into exactly 16 bytes.
 */
#include "support/KLMachineIdentifier.h"

#include "service/KLDataCenter.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSysInfo>

QString KLMachineIdentifier() {
    QByteArray source;
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        QFile file(QString::fromLatin1(path));
        if (file.open(QIODevice::ReadOnly)) source = file.readAll().trimmed();
        if (!source.isEmpty()) break;
    }
    if (source.isEmpty()) source = QSysInfo::machineHostName().toUtf8();
    // Hashed with a fixed prefix so the raw machine id never leaves the machine.
    const QByteArray digest =
        QCryptographicHash::hash("kavo-device:" + source, QCryptographicHash::Sha256).toHex().left(16);
    return QString::fromLatin1(digest);
}

QByteArray KLDeviceText() {
    QString mac = KLDataCenter::defaultCenter()->appMac();
    if (mac.isEmpty()) mac = KLMachineIdentifier();
    // A 17-character address such as "aa:bb:cc:dd:ee:ff" loses its last character; shorter text is
    // zero-padded.
    QByteArray bytes = mac.toUtf8().left(16);
    bytes.append(QByteArray(16 - bytes.size(), '\0'));
    return bytes;
}
