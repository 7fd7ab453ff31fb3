/*
 * Resolves the program's folders from Qt's standard locations and keeps the private subfolder of
 * the data folder at mode 0700.
 */
#include "support/NSPathEx.h"

#include "support/KLLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <cerrno>

#include <sys/stat.h>

QString NSPathEx::homePath() {
    return QDir::homePath();
}

QString NSPathEx::tempPath() {
    return QDir::cleanPath(QDir::tempPath());
}

QString NSPathEx::docPath() {
    // Computed once on first use. If the base folder cannot be created, the failure is only logged
    // and the same path is still returned.
    static const QString path = [] {
        const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (!QDir(base).exists() && !QDir().mkpath(base))
            KLLogWarn("cannot create %s", base.toUtf8().constData());
        return base + "/KavoTrader";
    }();
    return path;
}

QString NSPathEx::appPath() {
    return QCoreApplication::applicationDirPath();
}

QString NSPathEx::privatePath() {
    const QString path = docPath() + "/private";
    // The data folder must exist before ensurePrivateFolder, which creates only the last
    // component.
    QDir().mkpath(docPath());
    ensurePrivateFolder(path);
    return path;
}

bool NSPathEx::ensurePrivateFolder(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    // lstat does not follow links, so a symlink is reported as itself and then fails the folder
    // test below.
    if (lstat(native.constData(), &st) != 0) {
        // EEXIST means the folder appeared after lstat, so it is examined again below.
        if (mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
            KLLogWarn("cannot create %s", native.constData());
            return false;
        }
        if (lstat(native.constData(), &st) != 0) return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        // Never chmod through a link: it would change whatever the link points at.
        KLLogWarn("%s is not a folder", native.constData());
        return false;
    }
    // Masking with 07777 also counts the setuid, setgid and sticky bits, so 0755 and 01700 are
    // both reset to 0700.
    if ((st.st_mode & 07777) != 0700 && chmod(native.constData(), 0700) != 0) {
        KLLogWarn("cannot restrict %s", native.constData());
        return false;
    }
    return true;
}
