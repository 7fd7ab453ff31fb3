#pragma once
// The preferred languages the library chooses its texts and stock names from: the application's
// "AppleLanguages" setting (the preferences screen stores one of "zh-Hans", "zh-Hant", "en") ahead
// of the system's languages.

#include <QStringList>

// The system's language tags in the three spellings the library knows: "zh-Hans…", "zh-CN",
// "zh-SG" and bare "zh" become "zh-Hans"; "zh-Hant…", "zh-TW", "zh-HK", "zh-MO" become "zh-Hant";
// "en" and "en-…" become "en". Other tags stay as they are; duplicates go, the first one staying.
QStringList klNormalisedLanguages(const QStringList& system);

// "AppleLanguages" when set and not empty, then the normalised system languages, without
// duplicates.
QStringList klPreferredLanguages(const QStringList& system);
// The same with QLocale::system().uiLanguages().
QStringList klPreferredLanguages();
