/*
 * Builds the five preference tabs in a fixed order and keeps one callback per tab in shown_, in
 * the same order, so a tab index picks that tab's viewDidShow. The tab widget's currentChanged
 * drives those callbacks. showTab also calls one directly when the requested tab is already
 * current, so each opening of the window rereads that tab's settings.
 */
#include "screens/preferences/KVPreferencesWindowController.h"

#include "screens/preferences/KVPrefAlertViewController.h"
#include "screens/preferences/KVPrefPasswordViewController.h"
#include "screens/preferences/KVPrefPrivacyViewController.h"
#include "screens/preferences/KVPrefQuantityViewController.h"
#include "screens/preferences/KVPrefRegularViewController.h"
#include "widgets/KVImages.h"

#include <QTabWidget>
#include <QVBoxLayout>

KVPreferencesWindowController::KVPreferencesWindowController(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("设置"));
    tabs_ = new QTabWidget(this);
    tabs_->setIconSize(QSize(24, 24));
    regular_ = new KVPrefRegularViewController(tabs_);
    alert_ = new KVPrefAlertViewController(tabs_);
    quantity_ = new KVPrefQuantityViewController(tabs_);
    privacy_ = new KVPrefPrivacyViewController(tabs_);
    password_ = new KVPrefPasswordViewController(tabs_);
    tabs_->addTab(regular_, kvIcon(QStringLiteral("setting_normal")), tr("常规"));
    tabs_->addTab(alert_, kvIcon(QStringLiteral("setting_confirm")), tr("提示"));
    tabs_->addTab(quantity_, kvIcon(QStringLiteral("setting_quantity")), tr("数量"));
    tabs_->addTab(privacy_, kvIcon(QStringLiteral("setting_privacy")), tr("隐私"));
    tabs_->addTab(password_, kvIcon(QStringLiteral("setting_password")), tr("密码"));
    // This order must match the addTab calls above: index 2 calls the quantities tab because that
    // tab was added third.
    shown_ = {[this] { regular_->viewDidShow(); }, [this] { alert_->viewDidShow(); },
              [this] { quantity_->viewDidShow(); }, [this] { privacy_->viewDidShow(); },
              [this] { password_->viewDidShow(); }};
    // The connection is made after all tabs are added, so the current-tab change caused by adding
    // the first tab calls nothing during construction.
    connect(tabs_, &QTabWidget::currentChanged, this, &KVPreferencesWindowController::tabDidShow);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
}

void KVPreferencesWindowController::tabDidShow(int index) {
    if (index >= 0 && index < int(shown_.size())) shown_[size_t(index)]();
}

void KVPreferencesWindowController::showTab(int index) {
    if (index < 0 || index >= tabs_->count()) index = 0;
    // setCurrentIndex emits currentChanged only on a real change, so reopening at the tab already
    // current would otherwise leave the values from the last showing.
    const bool changed = tabs_->currentIndex() != index;
    tabs_->setCurrentIndex(index);
    if (!changed) tabDidShow(index);
    show();
    raise();
    activateWindow();
}
