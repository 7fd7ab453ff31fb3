/*
 * Edits the automatic lock: a pair of exclusive radio buttons turns it on or off, and a field sets
 * its delay in minutes, both kept in the user's defaults. viewDidShow loads them, and each edit
 * writes and synchronizes the defaults at once. Enabling the lock or typing a positive delay is
 * also uploaded to the trading service. The field is usable only while the lock is on, and leaving
 * it empty or zero puts the stored delay back.
 */
#include "screens/preferences/KVPrefPrivacyViewController.h"

#include "service/KLDataCenter.h"
#include "service/KLTradeService.h"
#include "support/KLUserDefaults.h"
#include "widgets/KVLabels.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>

namespace {

constexpr uint16_t kClickPrivacyTab = 40019;
constexpr uint16_t kSettingAutoLock = 2121;
constexpr uint16_t kSettingAutoLockMinutes = 2122;

// A missing or non-positive stored delay reads as kDefaultMinutes: 0 gives 30, 15 gives 15.
int32_t storedMinutes() {
    const int32_t minutes = KLUserDefaults::standardUserDefaults().integerForUserKey(kSettingAutoLockMinutes);
    return minutes > 0 ? minutes : KVPrefPrivacyViewController::kDefaultMinutes;
}

} // namespace

KVPrefPrivacyViewController::KVPrefPrivacyViewController(QWidget* parent) : QWidget(parent) {
    enableButton = new QRadioButton(tr("启用"), this);
    disableButton = new QRadioButton(tr("禁用"), this);
    // The group makes the two buttons exclusive, so checking one clears the other.
    auto* group = new QButtonGroup(this);
    group->addButton(enableButton);
    group->addButton(disableButton);
    connect(enableButton, &QRadioButton::clicked, this, &KVPrefPrivacyViewController::onEnable);
    connect(disableButton, &QRadioButton::clicked, this, &KVPrefPrivacyViewController::onDisable);

    minutesField = new QLineEdit(this);
    // Up to four digits: the lock timer counts milliseconds in a signed 32-bit number.
    minutesField->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), minutesField));
    minutesField->setAlignment(Qt::AlignRight);
    minutesField->setFixedWidth(60);
    connect(minutesField, &QLineEdit::textEdited, this, &KVPrefPrivacyViewController::onMinutesChanged);
    connect(minutesField, &QLineEdit::editingFinished, this, &KVPrefPrivacyViewController::onMinutesFinished);

    // The delay row reads as a sentence: the label, the field, then the unit.
    auto* delay = new QHBoxLayout;
    delay->addWidget(new QLabel(tr("当超过"), this));
    delay->addWidget(minutesField);
    delay->addWidget(new QLabel(tr("分钟"), this));
    delay->addStretch(1);

    auto* layout = new QGridLayout(this);
    layout->addWidget(kvHeadingLabel(tr("自动锁定设置："), this), 0, 0, 1, 3);
    layout->addWidget(enableButton, 1, 0);
    layout->addLayout(delay, 1, 1);
    layout->addWidget(disableButton, 2, 0);
    layout->addWidget(
        kvMessageLabel(
            tr("如果在超时间内，键盘或鼠标无动作，就自动锁定软件。锁定后，再次输入登录密码即可解锁"), this,
            360),
        3, 0, 1, 3);
    layout->setColumnStretch(2, 1);
    layout->setRowStretch(4, 1);
}

void KVPrefPrivacyViewController::viewDidShow() {
    KLDataCenter::defaultCenter()->logClickKey(kClickPrivacyTab);
    // The field follows the switch: with the lock off it shows the delay but cannot be edited.
    const bool enabled = KLUserDefaults::standardUserDefaults().boolForUserKey(kSettingAutoLock);
    enableButton->setChecked(enabled);
    disableButton->setChecked(!enabled);
    minutesField->setText(QString::number(storedMinutes()));
    minutesField->setEnabled(enabled);
}

// Only the switch is uploaded here; the delay is sent when it is edited.
void KVPrefPrivacyViewController::onEnable() {
    KLUserDefaults& defaults = KLUserDefaults::standardUserDefaults();
    defaults.setBool(true, kSettingAutoLock);
    defaults.synchronize();
    minutesField->setEnabled(true);
    KLTradeService::tradeService()->sessionSettingsUpload({{kSettingAutoLock, 1}});
}

void KVPrefPrivacyViewController::onDisable() {
    // Turning the lock off stays on this machine: nothing is sent.
    KLUserDefaults& defaults = KLUserDefaults::standardUserDefaults();
    defaults.setBool(false, kSettingAutoLock);
    defaults.synchronize();
    minutesField->setEnabled(false);
}

void KVPrefPrivacyViewController::onMinutesChanged(const QString& text) {
    // A delay of 0 would read as "never set" at the next login, which writes every default again:
    // an empty or zero field stores nothing until a real delay is typed.
    const int32_t minutes = text.toInt();
    if (minutes <= 0) return;
    KLUserDefaults& defaults = KLUserDefaults::standardUserDefaults();
    defaults.setInteger(minutes, kSettingAutoLockMinutes);
    defaults.synchronize();
    KLTradeService::tradeService()->sessionSettingsUpload({{kSettingAutoLockMinutes, minutes}});
}

void KVPrefPrivacyViewController::onMinutesFinished() {
    // Clearing a field that held 15 and leaving it shows 15 again, or 30 when nothing positive is
    // stored.
    if (minutesField->text().toInt() <= 0) minutesField->setText(QString::number(storedMinutes()));
}
