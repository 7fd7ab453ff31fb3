/*
 * Runs the login screen. onLogin checks the two fields, stores the account, disables the form and
 * starts the trade-service login. The answer arrives as a kKLNotifyLogin notification handled by
 * onLoginResponsed, or as a disconnect handled by onServerDisconnected. Every outcome except a
 * plain success goes through showResult to a shared KVLoginErrorWindowController, and its finished
 * result decides in onResultSheetEnded whether to emit loginFinished or quitRequested. prepare
 * fills in the remembered account and, through the asynchronous KVSecretStore lookup, its
 * password. mode_ and keychainAvailable_ together decide whether the remember box can be used.
 */
#include "shell/KVLoginWindowController.h"

#include "service/KLDataCenter.h"
#include "service/KLNotifications.h"
#include "service/KLTradeService.h"
#include "shell/KVLoginErrorWindowController.h"
#include "shell/KVSecretStore.h"
#include "shell/KVWebLink.h"
#include "support/KLUserDefaults.h"
#include "widgets/KVImages.h"
#include "widgets/KVSheet.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The banner across the top of the window, as wide as the window (its picture is 10 : 3).
const QSize kBannerSize(380, 114);
// The user-defaults key that holds the last account entered; onLogin writes it and prepare reads
// it back.
const QString kSavedAccountKey = QStringLiteral("KLSavedAccount");
// The key a keychain lookup uses when no account is remembered yet: it only tells whether a
// keychain answers.
const QString kProbeAccount = QStringLiteral("KavoTrader");

constexpr uint16_t kUsageRemember = 10621;
constexpr uint16_t kUsageSecondPage = 10622;
constexpr uint16_t kUsageLoginSeconds = 10605;

// Wall-clock time in seconds with a fractional part, used to measure how long a login takes.
double nowSeconds() {
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// Both input fields are made here so they share the same placeholder handling, text margins and
// minimum height.
QLineEdit* field(QWidget* parent, const QString& placeholder) {
    auto* f = new QLineEdit(parent);
    f->setPlaceholderText(placeholder);
    f->setTextMargins(28, 8, 6, 2);
    f->setMinimumHeight(34);
    return f;
}

} // namespace

KVLoginWindowController::KVLoginWindowController(KVSecretStore& secrets, QWidget* parent)
    : QWidget(parent), secrets_(secrets) {
    setWindowTitle(tr("凯沃操盘手"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor::fromRgbF(0.9765625f, 0.9765625f, 0.9765625f, 1.0f));
    setPalette(p);

    bannerImageView = new QLabel(this);
    // The picture key carries the app language key, so each language can have its own banner; it
    // is also the label's object name.
    const QString banner = QStringLiteral("login_banner_") + KLDataCenter::defaultCenter()->appLanguageKey();
    bannerImageView->setObjectName(banner);
    bannerImageView->setAlignment(Qt::AlignCenter);
    bannerImageView->setFixedHeight(kBannerSize.height());
    const QPixmap bannerImage = kvPixmap(banner, kBannerSize);
    // When no picture exists for the language, the label shows the program name at 1.8 times its
    // font size, at the same fixed height.
    if (!bannerImage.isNull()) {
        bannerImageView->setPixmap(bannerImage);
    } else {
        bannerImageView->setText(tr("凯沃操盘手"));
        QFont bannerFont = bannerImageView->font();
        bannerFont.setPointSizeF(bannerFont.pointSizeF() * 1.8);
        bannerImageView->setFont(bannerFont);
    }

    loginField = field(this, tr("邮箱/账户号码"));
    passwordField = field(this, tr("登录密码"));
    passwordField->setEchoMode(QLineEdit::Password);
    rememberButton = new QCheckBox(tr("记住登录密码"), this);
    forgetPasswordButton = new QPushButton(tr("忘记密码？"), this);
    forgetPasswordButton->setFlat(true);
    forgetPasswordButton->setCursor(Qt::PointingHandCursor);
    loginButton = new QPushButton(tr("登录"), this);
    loginButton->setMinimumHeight(34);
    loginButton->setDefault(true);
    registerButton = new QPushButton(tr("注册帐号"), this);
    registerButton->setFlat(true);
    registerButton->setCursor(Qt::PointingHandCursor);
    processIndicator = new QProgressBar(this);
    processIndicator->setRange(0, 0); // spins
    processIndicator->setMaximumHeight(6);
    processIndicator->setTextVisible(false);
    processLabel = new QLabel(tr("正在登录..."), this);

    auto* options = new QHBoxLayout;
    options->addWidget(rememberButton);
    options->addStretch();
    options->addWidget(forgetPasswordButton);
    auto* progress = new QHBoxLayout;
    progress->addWidget(processIndicator, 1);
    progress->addWidget(processLabel);
    auto* footer = new QHBoxLayout;
    footer->addWidget(registerButton);
    footer->addStretch();

    auto* form = new QVBoxLayout;
    form->setContentsMargins(36, 12, 36, 20);
    form->setSpacing(10);
    form->addWidget(loginField);
    form->addWidget(passwordField);
    form->addLayout(options);
    form->addWidget(loginButton);
    form->addLayout(progress);
    form->addLayout(footer);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bannerImageView);
    layout->addLayout(form);
    // The window is fixed at the banner's width, 380, so the banner always spans it.
    setFixedWidth(kBannerSize.width());

    connect(loginButton, &QPushButton::clicked, this, &KVLoginWindowController::onLogin);
    // Return in the account field only moves focus on; Return in the password field starts the
    // login.
    connect(loginField, &QLineEdit::returnPressed, passwordField, qOverload<>(&QWidget::setFocus));
    connect(passwordField, &QLineEdit::returnPressed, this, &KVLoginWindowController::onLogin);
    // Every change of the remember box is recorded under its usage key.
    connect(rememberButton, &QCheckBox::toggled, this, [](bool on) {
        KLDataCenter::defaultCenter()->logValue(QVariant::fromValue<int>(on), kUsageRemember);
    });
    connect(forgetPasswordButton, &QPushButton::clicked, this,
            [] { kvOpenWebPage(kKVPageForgottenLoginPassword); });
    connect(registerButton, &QPushButton::clicked, this, [] { kvOpenWebPage(kKVPageAccountOpening); });

    KLNotificationCenter& center = KLNotificationCenter::defaultCenter();
    // The two observers are keyed to this object, so the destructor can drop them together.
    center.addObserver(this, kKLNotifyLogin, [this](const KLNotification& n) { onLoginResponsed(n); });
    center.addObserver(this, kKLNotifyDisconnected,
                       [this](const KLNotification&) { onServerDisconnected(); });
    prepare();
}

KVLoginWindowController::~KVLoginWindowController() {
    KLNotificationCenter::defaultCenter().removeObserver(this);
}

void KVLoginWindowController::prepare() {
    // This resets mode_ to kIdle, shows the form enabled and hides the progress row.
    setLoginViewEnabled(true);
    const QString saved = KLUserDefaults::standardUserDefaults().objectForKey(kSavedAccountKey).toString();
    // Nothing can be remembered until a keychain has answered.
    rememberButton->setEnabled(false);
    rememberButton->setChecked(false);
    // With a remembered account the cursor starts in the password field; without one it starts in
    // the account field.
    if (!saved.isEmpty()) {
        loginField->setText(saved);
        passwordField->setFocus();
    } else {
        loginField->setFocus();
    }
    // The lookup answers through a callback, so a guarded pointer keeps the callback from touching
    // a window that has since been destroyed.
    QPointer<KVLoginWindowController> self(this);
    // Without a remembered account, the probe name is looked up only to learn whether a keychain
    // answers at all.
    secrets_.read(saved.isEmpty() ? kProbeAccount : saved, [self, saved](const KVSecretStore::Lookup& found) {
        if (!self) return;
        self->keychainAvailable_ = found.available;
        // The box is enabled only while no login is running, matching setLoginViewEnabled.
        self->rememberButton->setEnabled(found.available && self->mode_ == kIdle);
        self->rememberButton->setToolTip(found.available ? QString() : found.reason);
        // Only when the user has not started typing a password of their own meanwhile.
        if (!saved.isEmpty() && !found.password.isEmpty() && self->passwordField->text().isEmpty() &&
            self->loginField->text() == saved) {
            self->passwordField->setText(found.password);
            self->rememberButton->setChecked(true);
        }
    });
    // The remember state is recorded as it stands once the lookup has been started, and the
    // second-page usage key is recorded as 0.
    KLDataCenter::defaultCenter()->logValue(QVariant::fromValue<int>(rememberButton->isChecked()),
                                            kUsageRemember);
    KLDataCenter::defaultCenter()->logValue(QVariant::fromValue<int>(0), kUsageSecondPage);
}

void KVLoginWindowController::onLogin() {
    // While a login is running the button reads "取消": a press logs out of the service and gives
    // the form back instead of starting again.
    if (mode_ == kLoggingIn) {
        KLTradeService::tradeService()->logout();
        setLoginViewEnabled(true);
        return;
    }
    const QString account = loginField->text();
    // An empty account shows result 5 and returns before anything is saved.
    if (account.isEmpty()) {
        showResult(5);
        loginField->setFocus();
        return;
    }
    KLUserDefaults& defaults = KLUserDefaults::standardUserDefaults();
    // The account is stored before the password is checked, so an empty password (result 6) still
    // remembers the account for next time.
    defaults.setObject(account, kSavedAccountKey);
    defaults.synchronize();
    const QString password = passwordField->text();
    if (password.isEmpty()) {
        showResult(6);
        passwordField->setFocus();
        return;
    }
    // The form is locked before the request is sent, so the button turns into "取消" for the running
    // attempt.
    setLoginViewEnabled(false);
    KLTradeService::tradeService()->sessionLoginWithUsername(account, password);
    // The start time is taken after the request returns; onLoginResponsed subtracts it to log the
    // login time in whole seconds.
    startLoginTime_ = nowSeconds();
}

void KVLoginWindowController::onLoginResponsed(const KLNotification& n) {
    // The elapsed time is recorded for every answer, failed or not, truncated to whole seconds.
    KLDataCenter::defaultCenter()->logValue(QVariant::fromValue<int>(int(nowSeconds() - startLoginTime_)),
                                            kUsageLoginSeconds);
    const int code = n.userInfo.value(kKLResponseResultCode).toInt();
    // Codes 0 and 3 are successful logins. Every other code ends the session, reopens the form and
    // shows the code's sheet, for example 4 with its "退出" button.
    if (code != 0 && code != 3) {
        KLTradeService::tradeService()->logout();
        setLoginViewEnabled(true);
        showResult(code);
        return;
    }
    // The saved password is written or removed only when a keychain answered in prepare; otherwise
    // the store is left untouched.
    if (keychainAvailable_) {
        if (rememberButton->isChecked())
            secrets_.write(loginField->text(), passwordField->text());
        else
            secrets_.remove(loginField->text());
    }
    // Code 3 waits for the sheet: onResultSheetEnded emits loginFinished when it returns
    // kContinue.
    if (code == 0)
        emit loginFinished();
    else
        showResult(3); // the view stays disabled while the sheet shows
}

// A lost connection during login is handled like a failed answer: logout, a re-enabled form, and
// result 7.
void KVLoginWindowController::onServerDisconnected() {
    KLTradeService::tradeService()->logout();
    setLoginViewEnabled(true);
    showResult(7);
}

void KVLoginWindowController::setLoginViewEnabled(bool enabled) {
    // mode_ follows the form, so onLogin treats a disabled form as a running login.
    mode_ = enabled ? kIdle : kLoggingIn;
    loginField->setEnabled(enabled);
    passwordField->setEnabled(enabled);
    // The remember box also needs a keychain; after a failed lookup it stays disabled even when
    // the form is idle.
    rememberButton->setEnabled(enabled && keychainAvailable_);
    processIndicator->setVisible(!enabled);
    processLabel->setVisible(!enabled);
    loginButton->setText(enabled ? tr("登录") : tr("取消"));
}

void KVLoginWindowController::showResult(int code) {
    // One sheet is made on first use and kept, so the finished connection is made only once.
    if (!errorController_) {
        errorController_ = new KVLoginErrorWindowController(this);
        connect(errorController_, &QDialog::finished, this, &KVLoginWindowController::onResultSheetEnded);
    }
    errorController_->setLoginResult(code);
    kvPlaceSheet(errorController_, this);
    // open() shows the sheet window-modal and returns at once; the user's choice arrives later
    // through finished.
    errorController_->open();
}

void KVLoginWindowController::onResultSheetEnded(int next) {
    // kStay emits nothing, so the user stays on the login window.
    if (next == KVLoginErrorWindowController::kQuit) emit quitRequested();
    if (next == KVLoginErrorWindowController::kContinue) emit loginFinished();
}

void KVLoginWindowController::closeEvent(QCloseEvent* event) {
    // Closing the login window ends the program; the window itself stays until then.
    event->ignore();
    emit quitRequested();
}
