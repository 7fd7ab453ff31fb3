// The terminal's language: "AppleLanguages" picks the translation installed on the application,
// embedded in the program, and the windows made afterwards speak it.
#include "gui/gui_fixture.h"
#include "model/SLPriceOption.h"
#include "service/KLDataCenter.h"
#include "shell/KVLanguage.h"
#include "shell/KVLibraryTexts.h"
#include "shell/KVLoginWindowController.h"
#include "shell/KVPasswordStrength.h"
#include "support/KLLocalized.h"
#include "support/KLPreferredLanguages.h"
#include "support/KLUserDefaults.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

const QString kSetting = QStringLiteral("AppleLanguages");

class LanguageGui : public ::testing::Test {
protected:
    void SetUp() override { languageBefore = KLDataCenter::defaultCenter()->appLanguage(); }
    void TearDown() override {
        kvRemoveLanguage();
        KLDataCenter::defaultCenter()->setAppLanguage(languageBefore);
        KLUserDefaults::standardUserDefaults().removeObjectForKey(kSetting);
    }

    // What the program does at start: the data center's choice from the preferred languages, then
    // the translation of that choice.
    static bool start(const QString& preference) {
        KLUserDefaults::standardUserDefaults().setObject(QStringList{preference}, kSetting);
        KLDataCenter::defaultCenter()->setAppLanguage(
            KLDataCenter::languageFromPreferred(klPreferredLanguages()).first);
        return kvInstallLanguage();
    }

    int languageBefore = 0;
    MemorySecrets secrets;
};

TEST_F(LanguageGui, TheSettingChoosesTheTranslation) {
    const struct {
        const char* preference;
        const char* key;
        const char* title;
        const char* login;
        const char* remember;
        const char* passwordHint; // a text outside any window class
        const char* save;         // Qt's own standard button
    } cases[] = {
        {"en", "en", "Kavo Trader", "Log In", "Remember password",
         "6-30 characters: letters, digits and symbols", "Save"},
        {"zh-Hant", "hk", "凱沃操盤手", "登入", "記住登入密碼", "6至30個字元，可包含字母、數字及符號",
         "儲存"},
        {"zh-Hans", "zh", "凯沃操盘手", "登录", "记住登录密码", "6-30位字符，可包含字母、数字、符号", "保存"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preference);
        ASSERT_TRUE(start(QString::fromLatin1(c.preference)));
        EXPECT_EQ(KLDataCenter::defaultCenter()->appLanguageKey(), c.key);

        KVLoginWindowController login(secrets);
        EXPECT_EQ(login.windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(login.loginButton->text(), QString::fromUtf8(c.login));
        EXPECT_EQ(login.rememberButton->text(), QString::fromUtf8(c.remember));
        EXPECT_EQ(kvPasswordTip(QString()).text, QString::fromUtf8(c.passwordHint));
        QDialogButtonBox buttons(QDialogButtonBox::Save);
        EXPECT_EQ(buttons.button(QDialogButtonBox::Save)->text(), QString::fromUtf8(c.save));
    }

    // Taken off again, the source texts come back.
    kvRemoveLanguage();
    KVLoginWindowController login(secrets);
    EXPECT_EQ(login.loginButton->text(), QStringLiteral("登录"));
}

TEST_F(LanguageGui, TheLibrarysTextsAndBuiltKeysHaveTextsInEveryLanguage) {
    for (const char* key : {"zh", "hk", "en"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(kvInstallLanguage(QString::fromLatin1(key)));
        // A key the library builds never shows as the key, in the source language neither.
        for (const QString& built : kvLibraryKeys()) {
            const QString text = KLLocalizedString(built);
            EXPECT_FALSE(text.isEmpty() || text == built) << built.toStdString();
        }
        if (QLatin1String(key) == QLatin1String("en")) {
            for (const QString& source : kvLibraryTexts())
                EXPECT_NE(KLLocalizedString(source), source) << source.toStdString();
        }
    }
    // Through the library itself: the best bid's label.
    ASSERT_TRUE(kvInstallLanguage(QStringLiteral("en")));
    SLPriceOption bestBid;
    bestBid.setIndex(-1);
    EXPECT_EQ(bestBid.indexString(), QStringLiteral("Bid 1"));
    ASSERT_TRUE(kvInstallLanguage(QStringLiteral("zh")));
    EXPECT_EQ(bestBid.indexString(), QStringLiteral("买一"));
}

// Every text the library's sources hand to KLLocalizedString as a literal is in the list the
// translators see.
TEST(LibraryTexts, EveryLiteralOfTheLibraryIsListedForTranslation) {
    const QDir library(QFileInfo(QStringLiteral(__FILE__))
                           .absoluteDir()
                           .absoluteFilePath(QStringLiteral("../../KavoLogic")));
    ASSERT_TRUE(library.exists());
    static const QRegularExpression call(QStringLiteral(R"re(KLLocalizedString\(\s*((?:"[^"]*"\s*)+)\))re"));
    static const QRegularExpression piece(QStringLiteral(R"re("([^"]*)")re"));
    const QStringList listed = kvLibraryTexts();
    int found = 0;
    QDirIterator it(library.path(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString source = QString::fromUtf8(file.readAll());
        for (auto m = call.globalMatch(source); m.hasNext();) {
            QString text;
            for (auto p = piece.globalMatch(m.next().captured(1)); p.hasNext();)
                text += p.next().captured(1);
            ++found;
            EXPECT_TRUE(listed.contains(text)) << it.filePath().toStdString() << ": " << text.toStdString();
        }
    }
    EXPECT_GT(found, 20); // the pattern still finds the library's calls
}

TEST_F(LanguageGui, AnUnknownLanguageKeepsTheSourceTexts) {
    ASSERT_TRUE(kvInstallLanguage(QStringLiteral("en")));
    EXPECT_FALSE(kvInstallLanguage(QStringLiteral("fr")));
    KVLoginWindowController login(secrets);
    EXPECT_EQ(login.loginButton->text(), QStringLiteral("登录"));
}

} // namespace
