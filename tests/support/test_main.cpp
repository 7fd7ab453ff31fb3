// Test processes need a QCoreApplication: the library's queues and timers run on Qt event loops.
// Each process also gets its own configuration, data and cache folders, so settings, caches and
// files written by one test never leak into another or into the user's own.
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    QTemporaryDir home;
    if (!home.isValid()) return 1;
    const QByteArray root = home.path().toUtf8();
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QByteArray dir = root + "/" + var;
        QDir().mkpath(QString::fromUtf8(dir));
        setenv(var, dir.constData(), 1);
    }
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("kavo-tests");
    QCoreApplication::setOrganizationName("KavoTests");
    QCoreApplication::setApplicationVersion("1.1.4");
    return RUN_ALL_TESTS();
}
