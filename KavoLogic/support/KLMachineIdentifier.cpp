#include "support/KLMachineIdentifier.h"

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
