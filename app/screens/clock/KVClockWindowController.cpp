/*
 * Shows the data center's server time as HH:mm:ss at the exchange, redrawn on every tick, with the
 * trading session's name beneath it. The session text starts from the data center's current market
 * state when that state has a name, then follows the message of each market-status notification.
 * didAwakeFromNib builds the labels, registers the observer and starts the timer; willClose stops
 * both, and the destructor removes the observer as well.
 */
#include "screens/clock/KVClockWindowController.h"

#include "screens/clock/KVTimeTransformer.h"
#include "service/KLDataCenter.h"
#include "service/KLNotificationCenter.h"
#include "service/KLNotifications.h"
#include "support/KLLocalized.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
// The data center's clock advances in steps of 0.2 s.
constexpr int kTickMs = 200;
} // namespace

KVClockWindowController::KVClockWindowController() {
    setTitle(tr("小时钟"));
    setIconImage(QStringLiteral("Toolbar_Help_Clock"));
    setMinSize(QSize(265, 120));
    timer_.setInterval(kTickMs);
    connect(&timer_, &QTimer::timeout, this, &KVClockWindowController::showTime);
}

KVClockWindowController::~KVClockWindowController() {
    KLNotificationCenter::defaultCenter().removeObserver(this);
}

void KVClockWindowController::didAwakeFromNib(QWidget* content) {
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(8, 6, 8, 8);
    clockLabel = new QLabel(content);
    clockLabel->setObjectName(QStringLiteral("clockLabel"));
    clockLabel->setAlignment(Qt::AlignCenter);
    QFont big = clockLabel->font();
    // A font given in points reports a positive point size and is scaled by 2.4, so 10 pt becomes
    // 24 pt; a font set in pixels reports -1 and is scaled in integers instead, so 15 px becomes
    // 36 px.
    if (big.pointSizeF() > 0)
        big.setPointSizeF(big.pointSizeF() * 2.4);
    else
        big.setPixelSize(big.pixelSize() * 12 / 5);
    big.setBold(true);
    clockLabel->setFont(big);
    statusLabel = new QLabel(content);
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    statusLabel->setAlignment(Qt::AlignCenter);
    statusLabel->setText(tr("当前交易时段:"));
    layout->addWidget(clockLabel, 1);
    layout->addWidget(statusLabel);

    const int state = KLDataCenter::defaultCenter()->marketState();
    // Only named states are looked up, with state 3 becoming the key "MarketStatus3"; a higher
    // state leaves the bare prefix until a notification names the session.
    if (state <= kLastNamedState) showSession(KLLocalizedString(QStringLiteral("MarketStatus%1").arg(state)));
    KLNotificationCenter::defaultCenter().addObserver(
        this, kKLNotifyMarketStatus, [this](const KLNotification& n) {
            // The library names the state; its text is shown as it comes.
            const auto message = n.userInfo.constFind(QStringLiteral("Message"));
            if (message != n.userInfo.cend()) showSession(message->toString());
        });
    // Filled once here so the label is not blank during the first 0.2 s before the timer fires.
    showTime();
    timer_.start();
}

void KVClockWindowController::showTime() {
    const QString text =
        KVTimeTransformer::sharedTransformer().transformedValue(KLDataCenter::defaultCenter()->serverTime());
    // The label is only set again when the second has actually changed, not on every tick.
    if (clockLabel->text() != text) clockLabel->setText(text);
}

void KVClockWindowController::showSession(const QString& name) {
    statusLabel->setText(tr("当前交易时段:") + name);
}

void KVClockWindowController::willClose() {
    timer_.stop();
    KLNotificationCenter::defaultCenter().removeObserver(this);
}
