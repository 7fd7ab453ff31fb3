// KavoTrader: the desktop terminal. With no broker configured it runs against the built-in demo
// broker, started in-process.
#include "core/SimDemoBroker.h"
#include "net/KLQueue.h"
#include "service/KLDataCenter.h"
#include "service/KLTradeService.h"
#include "shell/KVAppDelegate.h"
#include "shell/KVAutomation.h"
#include "shell/KVKeychainStore.h"
#include "shell/KVLanguage.h"
#include "support/KLDeployment.h"
#include "widgets/KVAppearance.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kavo"));
    QApplication::setOrganizationDomain(QStringLiteral("kavo.com"));
    QApplication::setApplicationName(QStringLiteral("KavoTrader"));
    QApplication::setApplicationVersion(QStringLiteral(KAVO_VERSION));
    // After the names and version: the data center reads them when the language brings it up.
    kvInstallLanguage();
    kvApplyAppearance(app, KLDataCenter::defaultCenter()->appLanguageKey());
    // Closing a window is a question for the screens, not the end of the program.
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addVersionOption();
    KVAutomation::addOptions(parser);
    parser.process(app);
    if (!KVAutomation::checkOptions(parser)) return 1;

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
        // A self-driving run (startup probe, screenshot tour) when the command line asks for one.
        const std::unique_ptr<KVAutomation> automation = KVAutomation::fromOptions(parser, delegate);
        delegate.applicationDidFinishLaunching();
        if (automation) automation->start();
        status = QApplication::exec();
    }
    // Every connection closed and the service queue idle before the demo broker and the statics go.
    KLTradeService* service = KLTradeService::tradeService();
    service->logout();
    service->queue()->sync([] {});
    demo.reset();
    return status;
}
