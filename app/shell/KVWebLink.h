#pragma once
// Opening web pages in the system's browser. Tests put a recorder in place of the browser.

#include <QUrl>

#include <functional>

// Opens the address in the default browser (or hands it to the recorder set below).
void kvOpenUrl(const QUrl& url);
// Replaces the browser; an empty function restores it.
void kvSetUrlOpener(std::function<void(const QUrl&)> opener);

// The page a client that must be updated is sent to.
QUrl kvUpdatePageUrl();
