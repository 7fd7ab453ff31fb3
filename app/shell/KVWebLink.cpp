/*
 * Sends every opened address through one replaceable opener: the set opener when there is one,
 * otherwise the desktop's default handler.
 */
#include "shell/KVWebLink.h"

#include "service/KLTradeService.h"

#include <QDesktopServices>

namespace {

std::function<void(const QUrl&)>& opener() {
    // Stays empty until kvSetUrlOpener fills it; while it is empty, addresses go to
    // QDesktopServices.
    static std::function<void(const QUrl&)> f;
    return f;
}

} // namespace

void kvOpenUrl(const QUrl& url) {
    if (opener())
        opener()(url);
    else
        QDesktopServices::openUrl(url);
}

void kvOpenWebPage(int pageId) {
    kvOpenUrl(KLTradeService::tradeService()->urlForPageID(pageId));
}

void kvSetUrlOpener(std::function<void(const QUrl&)> f) {
    opener() = std::move(f);
}

QUrl kvUpdatePageUrl() {
    return QUrl(QStringLiteral("https://www.kavo.example/download"));
}
