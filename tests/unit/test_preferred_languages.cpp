// The preferred-language list the library picks its texts and stock names from.
#include "model/KLStock.h"
#include "service/KLDataCenter.h"
#include "support/KLPreferredLanguages.h"
#include "support/KLUserDefaults.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The preferred list is stored in user defaults under this key.
const QString kSetting = QStringLiteral("AppleLanguages");

std::string joined(const QStringList& list) {
    return list.join(u',').toStdString();
}

// Removing the setting after each test keeps a list set here from changing later tests in the same
// process.
class PreferredLanguages : public testing::Test {
protected:
    void TearDown() override { KLUserDefaults::standardUserDefaults().removeObjectForKey(kSetting); }
};

// Chinese tags with Hans or region CN/SG become zh-Hans, and Hant or TW/HK/MO become zh-Hant.
// English variants become en. Duplicates and empty entries go, and a merged tag keeps its first
// position. Other languages stay exactly as written, so fr-FR and fr-Latn-FR both survive.
TEST(KLPreferredLanguages, NormalisesTheSystemsTags) {
    const struct {
        QStringList system;
        QStringList normalised;
    } cases[] = {
        {{"zh-Hans-CN", "zh-CN", "zh"}, {"zh-Hans"}},
        {{"zh-SG", "zh-Hans-SG"}, {"zh-Hans"}},
        {{"zh-TW", "zh-Hant-TW"}, {"zh-Hant"}},
        {{"zh-HK", "zh-Hant-HK", "en"}, {"zh-Hant", "en"}},
        {{"zh-MO"}, {"zh-Hant"}},
        {{"en-US", "en-Latn-US", "en"}, {"en"}},
        {{"en-GB", "zh-CN"}, {"en", "zh-Hans"}},
        {{"fr-FR", "fr-Latn-FR", "fr", "zh-TW"}, {"fr-FR", "fr-Latn-FR", "fr", "zh-Hant"}},
        // Tags written by hand: any case, either separator.
        {{"ZH_hk", "zh_CN", "EN_us"}, {"zh-Hant", "zh-Hans", "en"}},
        // Regions that are neither script's home and look-alikes stay as they are.
        {{"zh-US", "zh-CN-x", "eng", "C"}, {"zh-US", "zh-CN-x", "eng", "C"}},
        {{"", "zh-Hant", "zh-Hant"}, {"zh-Hant"}},
        {{}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(klNormalisedLanguages(c.system), c.normalised) << joined(c.system);
}

// Setting entries come first, followed by the normalised system entries not already present. The
// app language key follows the first entry: zh-Hant gives hk, zh-Hans gives zh, and en gives en.
// An unknown first entry such as de-DE falls back to en.
TEST_F(PreferredLanguages, TheSettingComesBeforeTheSystem) {
    const struct {
        QVariant setting; // invalid: not set
        QStringList system;
        QStringList preferred;
        const char* appLanguageKey;
    } cases[] = {
        {{}, {"zh-HK", "zh-Hant-HK"}, {"zh-Hant"}, "hk"},
        {QStringList{"en"}, {"zh-HK", "zh-Hant-HK"}, {"en", "zh-Hant"}, "en"},
        {QStringList{"zh-Hans"}, {"en-US", "en"}, {"zh-Hans", "en"}, "zh"},
        {QStringList{"zh-Hant"}, {"fr-FR", "zh-TW"}, {"zh-Hant", "fr-FR"}, "hk"},
        // An empty list is no setting; one element read back from the file is a plain text.
        {QStringList{}, {"zh-CN"}, {"zh-Hans"}, "zh"},
        {QString("zh-Hant"), {"en-GB"}, {"zh-Hant", "en"}, "hk"},
        {QStringList{"en"}, {"en-US"}, {"en"}, "en"},
        {{}, {"de-DE"}, {"de-DE"}, "en"},
    };
    KLUserDefaults& defaults = KLUserDefaults::standardUserDefaults();
    for (const auto& c : cases) {
        // Removing the key when a case has no setting keeps the previous case's setting from
        // carrying over.
        if (c.setting.isValid())
            defaults.setObject(c.setting, kSetting);
        else
            defaults.removeObjectForKey(kSetting);
        const QStringList preferred = klPreferredLanguages(c.system);
        EXPECT_EQ(preferred, c.preferred)
            << c.setting.toStringList().join(',').toStdString() << " / " << joined(c.system);
        EXPECT_EQ(KLDataCenter::languageFromPreferred(preferred).second, c.appLanguageKey)
            << joined(preferred);
    }
}

TEST_F(PreferredLanguages, StockNamesFollowTheSetting) {
    KLUserDefaults& defaults = KLUserDefaults::standardUserDefaults();
    const int before = KLStock::displayLanguage();
    defaults.setObject(QStringList{"zh-Hant"}, kSetting);
    // Stock names re-read the setting only when this is called.
    KLStock::systemLocaleDidChange();
    EXPECT_EQ(KLStock::displayLanguage(), KLStock::DisplayTraditional);
    defaults.setObject(QStringList{"zh-Hans"}, kSetting);
    KLStock::systemLocaleDidChange();
    EXPECT_EQ(KLStock::displayLanguage(), KLStock::DisplaySimplified);
    // The display language is process-wide, so it is put back for later tests.
    KLStock::setDisplayLanguage(before);
}

// The data center and the stock names choose once, at their first use: checked in a process of its
// own, where neither has been used yet.
TEST(KLPreferredLanguagesDeathTest, TheLibraryStartsInTheSettingsLanguage) {
    // The threadsafe style re-runs the test binary for the child, so the child starts with neither
    // object used.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child sets zh-Hant, forces the data center into being and prints both choices. _Exit(0)
    // ends it without running destructors, and the parent matches stderr against the expected
    // line.
    EXPECT_EXIT(
        {
            KLUserDefaults::standardUserDefaults().setObject(QStringList{"zh-Hant"}, kSetting);
            const QString key = KLDataCenter::defaultCenter()->appLanguageKey();
            std::fprintf(stderr, "data center %s, stock names %d\n", qPrintable(key),
                         KLStock::displayLanguage());
            std::_Exit(0);
        },
        testing::ExitedWithCode(0),
        "data center hk, stock names " + std::to_string(KLStock::DisplayTraditional));
}

} // namespace
