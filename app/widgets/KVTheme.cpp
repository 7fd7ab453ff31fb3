/*
 * Holds the rise and fall colours in one static instance, which recomputes them from setting 2002
 * at construction and on every red-increase notification. reload swaps the red and green pairs
 * together, so text and background always agree on which colour means a rise.
 */
#include "widgets/KVTheme.h"

#include "service/KLNotificationCenter.h"
#include "service/KLNotifications.h"
#include "support/KLUserDefaults.h"

namespace {

constexpr uint16_t kSettingRedIncrease = 2002;

const QColor kRed = QColor::fromRgbF(0.73f, 0.03f, 0.0f);
const QColor kGreen = QColor::fromRgbF(0.29f, 0.51f, 0.17f);
const QColor kLightRed = QColor::fromRgbF(0.99f, 0.88f, 0.87f);
const QColor kLightGreen = QColor::fromRgbF(0.85f, 0.91f, 0.79f);

} // namespace

KVTheme& KVTheme::currentTheme() {
    // A function-local static is built on first use, so the first call also reads the setting.
    static KVTheme theme;
    return theme;
}

KVTheme::KVTheme() {
    reload();
    KLNotificationCenter::defaultCenter().addObserver(this, kKLNotifyRedIncreaseChange,
                                                      [this](const KLNotification&) { reload(); });
}

void KVTheme::reload() {
    redIncrease_ = KLUserDefaults::standardUserDefaults().boolForUserKey(kSettingRedIncrease);
    // With the setting true, a rise is dark red text on a light red background; when false, a rise
    // is dark green text on light green.
    textIncrease_ = redIncrease_ ? kRed : kGreen;
    textDecrease_ = redIncrease_ ? kGreen : kRed;
    backgroundIncrease_ = redIncrease_ ? kLightRed : kLightGreen;
    backgroundDecrease_ = redIncrease_ ? kLightGreen : kLightRed;
}

QColor KVTheme::textColorForValue(int64_t value) {
    const KVTheme& theme = currentTheme();
    if (value > 0) return theme.textIncrease_;
    if (value < 0) return theme.textDecrease_;
    return Qt::black;
}

QColor KVTheme::backgroundColorForValue(int64_t value) {
    const KVTheme& theme = currentTheme();
    if (value > 0) return theme.backgroundIncrease_;
    if (value < 0) return theme.backgroundDecrease_;
    return Qt::transparent;
}
