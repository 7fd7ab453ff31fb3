#pragma once
// The first screen: account and login password, the trade login through the service, the last
// account and (when asked) its password remembered, and the outcome of each attempt in a sheet.
//
// Result codes shown by the sheet: 0 logged in, 1 wrong account or password, 2 server busy, 3
// logged in with a newer client available, 4 client too old, 5 account empty, 6 password empty,
// 7 connection lost during login.

#include "service/KLNotificationCenter.h"

#include <QWidget>

class KVLoginErrorWindowController;
class KVSecretStore;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class KVLoginWindowController : public QWidget {
    Q_OBJECT

public:
    enum Mode { kIdle = 0, kLoggingIn = 1 };

    explicit KVLoginWindowController(KVSecretStore& secrets, QWidget* parent = nullptr);
    ~KVLoginWindowController() override;

    Mode mode() const { return mode_; }
    // The result sheet; null until the first outcome is shown.
    KVLoginErrorWindowController* errorController() const { return errorController_; }

    QLineEdit* loginField = nullptr;
    QLineEdit* passwordField = nullptr;
    QCheckBox* rememberButton = nullptr;
    QPushButton* loginButton = nullptr;
    QPushButton* forgetPasswordButton = nullptr;
    QPushButton* registerButton = nullptr;
    QProgressBar* processIndicator = nullptr;
    QLabel* processLabel = nullptr;
    QLabel* bannerImageView = nullptr;

signals:
    // Logged in (directly, or after the new-version sheet): the main window takes over.
    void loginFinished();
    // The user closed the window or must quit (client too old).
    void quitRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void prepare();
    void onLogin();
    void onLoginResponsed(const KLNotification& n);
    void onServerDisconnected();
    void setLoginViewEnabled(bool enabled);
    void showResult(int code);
    void onResultSheetEnded(int next);

    KVSecretStore& secrets_;
    Mode mode_ = kIdle;
    double startLoginTime_ = 0;
    bool keychainAvailable_ = false;
    KVLoginErrorWindowController* errorController_ = nullptr;
};
