#pragma once
// The terminal's language: the data center's choice, made once at start from the preferred
// languages ("AppleLanguages", then the system's). Simplified Chinese ("zh") is the language of
// the source texts; "hk" runs on the traditional Chinese (Hong Kong) translation, "en" on the
// English one. A change in the preferences takes effect at the next start.

#include <QString>

// Installs on the application the translation of the data center's language and Qt's own for the
// same locale (standard dialog buttons). Call it once the application's names and version are set:
// the data center reads them when this brings it up.
bool kvInstallLanguage();
// The same for a language key ("zh", "hk", "en"), replacing what an earlier call installed. False
// when the key is unknown or the program lacks its translation; the source texts show then.
bool kvInstallLanguage(const QString& languageKey);
// Takes every installed translation off the application again.
void kvRemoveLanguage();
