// KavoTrader: the desktop terminal. With no broker configured it runs against the built-in demo
// broker, started in-process.
#include "core/SimDemoBroker.h"
#include "net/KLQueue.h"
#include "service/KLTradeService.h"
#include "shell/KVAppDelegate.h"
#include "shell/KVKeychainStore.h"
#include "support/KLDeployment.h"

#include <QApplication>
#include <QMessageBox>
#include <QStyleFactory>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kavo"));
    QApplication::setOrganizationDomain(QStringLiteral("kavo.com"));
    QApplication::setApplicationName(QStringLiteral("KavoTrader"));
    QApplication::setApplicationVersion(QStringLiteral(KAVO_VERSION));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Closing a window is a question for the screens, not the end of the program.
    QApplication::setQuitOnLastWindowClosed(false);

    KLDeployment& deployment = KLDeployment::shared();
    std::unique_ptr<SimServer> demo;
    if (!deployment.isConfigured()) {
        demo = simStartDemoBroker(deployment);
        if (!demo) {
            QMessageBox::critical(nullptr, QObject::tr("凯沃操盘手"), QObject::tr("无法启动演示券商"));
            return 1;
        }
    }

    KVKeychainStore secrets(QStringLiteral("com.kavo.KavoTrader"));
    int status = 0;
    {
        KVAppDelegate delegate(secrets, demo != nullptr);
        delegate.applicationDidFinishLaunching();
        status = QApplication::exec();
    }
    // Every connection closed and the service queue idle before the demo broker and the statics go.
    KLTradeService* service = KLTradeService::tradeService();
    service->logout();
    service->queue()->sync([] {});
    demo.reset();
    return status;
}
