// Test processes need a QCoreApplication: the library's queues and timers run on Qt event loops.
// The interface tests build this with KAVO_TEST_GUI and get a QApplication instead.
// Each process also gets its own configuration, data and cache folders, so settings, caches and
// files written by one test never leak into another or into the user's own.
#include <QCoreApplication>
#ifdef KAVO_TEST_GUI
#include <QApplication>
#endif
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
#ifdef KAVO_TEST_GUI
    // Windows are drawn offscreen unless a display is asked for (listing the tests needs none).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    QCoreApplication::setApplicationName("kavo-tests");
    QCoreApplication::setOrganizationName("KavoTests");
    QCoreApplication::setApplicationVersion("1.1.4");
    return RUN_ALL_TESTS();
}
