#pragma once
// Opening web pages in the system's browser. Tests put a recorder in place of the browser.

#include <QUrl>

#include <functional>

// The broker's web pages the program links to, by page identifier.
enum KVWebPage : int {
    kKVPageAccountOpening = 11002,
    kKVPageForgottenLoginPassword = 12011,
    kKVPageForgottenTradingPassword = 12012,
    kKVPageChangeLoginPassword = 12021,
    kKVPageChangeTradingPassword = 12022,
    kKVPageSystemNotices = 13001,
    kKVPageOnlineConsultation = 13002,
};

// Opens the address in the default browser (or hands it to the recorder set below).
void kvOpenUrl(const QUrl& url);
// Opens the broker's page with that identifier (the trade service makes its address).
void kvOpenWebPage(int pageId);
// Replaces the browser; an empty function restores it.
void kvSetUrlOpener(std::function<void(const QUrl&)> opener);

// The page a client that must be updated is sent to.
QUrl kvUpdatePageUrl();
