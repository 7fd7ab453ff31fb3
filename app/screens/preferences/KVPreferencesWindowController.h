#pragma once
// The preferences window "设置": one tab per group of settings (regular, prompts, quantities,
// privacy, password). Each tab reads its settings whenever it comes to the front, so changes that
// arrived while the window was closed are shown.

#include <QDialog>

#include <functional>
#include <vector>

class KVPrefAlertViewController;
class KVPrefPasswordViewController;
class KVPrefPrivacyViewController;
class KVPrefQuantityViewController;
class KVPrefRegularViewController;
class QTabWidget;

class KVPreferencesWindowController : public QDialog {
    Q_OBJECT

public:
    enum Tab { RegularTab, AlertTab, QuantityTab, PrivacyTab, PasswordTab };

    explicit KVPreferencesWindowController(QWidget* parent = nullptr);

    // Shows the window at the tab of that index; the first tab for an index it does not have.
    void showTab(int index);
    QTabWidget* tabs() const { return tabs_; }

    KVPrefRegularViewController* regularTab() const { return regular_; }
    KVPrefAlertViewController* alertTab() const { return alert_; }
    KVPrefQuantityViewController* quantityTab() const { return quantity_; }
    KVPrefPrivacyViewController* privacyTab() const { return privacy_; }
    KVPrefPasswordViewController* passwordTab() const { return password_; }

private:
    void tabDidShow(int index);

    QTabWidget* tabs_ = nullptr;
    KVPrefRegularViewController* regular_ = nullptr;
    KVPrefAlertViewController* alert_ = nullptr;
    KVPrefQuantityViewController* quantity_ = nullptr;
    KVPrefPrivacyViewController* privacy_ = nullptr;
    KVPrefPasswordViewController* password_ = nullptr;
    std::vector<std::function<void()>> shown_; // per tab: what it does when it comes to the front
};
