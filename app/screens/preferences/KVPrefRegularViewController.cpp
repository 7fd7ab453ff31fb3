/*
 * Builds the regular tab's controls and ties each one to a stored setting. The language buttons
 * write the preferred-language list that is read at start. The colour buttons write the
 * rise-colour setting, post a notification and upload the choice. The seconds box writes the
 * staleness limit and has the shared freshness checker run again. viewDidShow reads the settings
 * back into the controls each time the tab comes to the front, and none of those writes is
 * triggered. chosenLanguage is static and reads only the preferred-languages list.
 */
#include "screens/preferences/KVPrefRegularViewController.h"

#include "service/KLDataCenter.h"
#include "service/KLNotificationCenter.h"
#include "service/KLNotifications.h"
#include "service/KLTradeService.h"
#include "support/KLPreferredLanguages.h"
#include "support/KLUserDefaults.h"
#include "widgets/KVLabels.h"
#include "widgets/KVQuoteFreshness.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>

namespace {

constexpr uint16_t kClickRegularTab = 40011;
constexpr uint16_t kSettingRedIncrease = 2002;

// onLanguage stores, under this key, a one-element list holding one of the three tags below.
const QString kLanguagesKey = QStringLiteral("AppleLanguages");
const QString kSimplified = QStringLiteral("zh-Hans");
const QString kTraditional = QStringLiteral("zh-Hant");
const QString kEnglish = QStringLiteral("en");

} // namespace

KVPrefRegularViewController::KVPrefRegularViewController(QWidget* parent) : QWidget(parent) {
    // Each language is named in its own writing, so anyone can find theirs.
    simplifiedButton = new QRadioButton(QStringLiteral("简体中文"), this);
    traditionalButton = new QRadioButton(QStringLiteral("繁體中文"), this);
    englishButton = new QRadioButton(QStringLiteral("English"), this);
    auto* languages = new QButtonGroup(this);
    languages->addButton(simplifiedButton);
    languages->addButton(traditionalButton);
    languages->addButton(englishButton);
    // Radio buttons emit clicked only when the user presses them, not on setChecked, so
    // viewDidShow can check them without storing anything.
    connect(simplifiedButton, &QRadioButton::clicked, this, [this] { onLanguage(kSimplified); });
    connect(traditionalButton, &QRadioButton::clicked, this, [this] { onLanguage(kTraditional); });
    connect(englishButton, &QRadioButton::clicked, this, [this] { onLanguage(kEnglish); });

    redIncreaseButton = new QRadioButton(tr("红涨 绿跌"), this);
    greenIncreaseButton = new QRadioButton(tr("绿涨 红跌"), this);
    auto* colours = new QButtonGroup(this);
    colours->addButton(redIncreaseButton);
    colours->addButton(greenIncreaseButton);
    connect(redIncreaseButton, &QRadioButton::clicked, this, [this] { onRedIncrease(true); });
    connect(greenIncreaseButton, &QRadioButton::clicked, this, [this] { onRedIncrease(false); });

    staleSecondsBox = new QSpinBox(this);
    // Typed or stepped values stay within 5 to 600 seconds, and a stored limit outside that range
    // is shown clamped by setValue.
    staleSecondsBox->setRange(5, 600);
    staleSecondsBox->setSuffix(tr(" 秒"));
    // Each step of the box, typed or arrowed, is written and synchronized at once, and only then
    // is the shared KVQuoteFreshness asked to check now.
    connect(staleSecondsBox, &QSpinBox::valueChanged, this, [](int seconds) {
        KLUserDefaults& defaults = KLUserDefaults::standardUserDefaults();
        defaults.setInteger(seconds, KVQuoteFreshness::kLimitSetting);
        defaults.synchronize();
        KVQuoteFreshness::shared().checkNow();
    });

    // Rows 2 and 5 are empty gaps of at least 12 pixels between the groups, and the stretch in
    // column 3 and row 8 keeps the controls packed at the top left as the window grows.
    auto* layout = new QGridLayout(this);
    layout->addWidget(kvHeadingLabel(tr("语言选择（需要重启软件）："), this), 0, 0, 1, 3);
    layout->addWidget(simplifiedButton, 1, 0);
    layout->addWidget(traditionalButton, 1, 1);
    layout->addWidget(englishButton, 1, 2);
    layout->setRowMinimumHeight(2, 12);
    layout->addWidget(kvHeadingLabel(tr("涨跌颜色："), this), 3, 0, 1, 3);
    layout->addWidget(redIncreaseButton, 4, 0);
    layout->addWidget(greenIncreaseButton, 4, 1);
    layout->setRowMinimumHeight(5, 12);
    layout->addWidget(kvHeadingLabel(tr("交易时段内价格停止更新多久后变灰："), this), 6, 0, 1, 3);
    layout->addWidget(staleSecondsBox, 7, 0);
    layout->setColumnStretch(3, 1);
    layout->setRowStretch(8, 1);
}

QString KVPrefRegularViewController::chosenLanguage() {
    // The first tag that matches decides: an exact zh-Hans or zh-Hant, or any tag beginning with
    // en. For example ["fr-FR", "en-GB", "zh-Hans"] gives "en" at the second tag, and "zh-Hans-CN"
    // is not an exact match, so it is passed over.
    for (const QString& tag : klPreferredLanguages()) {
        if (tag == kSimplified || tag == kTraditional) return tag;
        if (tag.startsWith(kEnglish)) return kEnglish;
    }
    // An empty list, or one with none of the three, falls back to English.
    return kEnglish;
}

void KVPrefRegularViewController::viewDidShow() {
    KLDataCenter::defaultCenter()->logClickKey(kClickRegularTab);
    // chosenLanguage returns exactly one of the three tags, so exactly one language button ends up
    // checked.
    const QString language = chosenLanguage();
    simplifiedButton->setChecked(language == kSimplified);
    traditionalButton->setChecked(language == kTraditional);
    englishButton->setChecked(language == kEnglish);
    const bool redIncrease = KLUserDefaults::standardUserDefaults().boolForUserKey(kSettingRedIncrease);
    redIncreaseButton->setChecked(redIncrease);
    greenIncreaseButton->setChecked(!redIncrease);
    // Without the blocker, setValue would emit valueChanged, which would rewrite the stored limit
    // and run a check, even when the value only came back clamped.
    const QSignalBlocker quiet(staleSecondsBox); // showing is not choosing
    staleSecondsBox->setValue(KVQuoteFreshness::shared().limitSeconds());
}

void KVPrefRegularViewController::onLanguage(const QString& language) {
    KLUserDefaults& defaults = KLUserDefaults::standardUserDefaults();
    // Only the stored list changes here and nothing is posted, so the running interface keeps its
    // language until the next start.
    defaults.setObject(QVariant(QStringList{language}), kLanguagesKey);
    defaults.synchronize();
}

void KVPrefRegularViewController::onRedIncrease(bool redIncrease) {
    KLUserDefaults& defaults = KLUserDefaults::standardUserDefaults();
    // The setting is stored and synchronized before the notification, so an observer that reads it
    // on kKLNotifyRedIncreaseChange finds the new value.
    defaults.setBool(redIncrease, kSettingRedIncrease);
    defaults.synchronize();
    KLNotificationCenter::defaultCenter().post(kKLNotifyRedIncreaseChange);
    // The session settings carry it as 1 for red-rise and 0 for green-rise, under the same number
    // as the local setting.
    KLTradeService::tradeService()->sessionSettingsUpload({{kSettingRedIncrease, redIncrease ? 1 : 0}});
}
