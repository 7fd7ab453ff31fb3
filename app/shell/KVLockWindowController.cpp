/*
 * Builds the lock window and checks the typed password against the logged-in user's. A match emits
 * unlocked; a mismatch shows an alert over the window and leaves it up. The cancel button emits
 * quitRequested and the forgotten-password button opens a web page. Closing the window only
 * minimizes it.
 */
#include "shell/KVLockWindowController.h"

#include "shell/KVObjects.h"
#include "shell/KVWebLink.h"
#include "widgets/KVAlertWindowController.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

KVLockWindowController::KVLockWindowController(QWidget* parent) : QWidget(parent) {
    setWindowTitle(tr("解锁凯沃操盘手"));
    captionLabel = new QLabel(tr("请输入登录密码，解锁软件："), this);
    passwordField = new QLineEdit(this);
    passwordField->setEchoMode(QLineEdit::Password);
    passwordField->setMinimumHeight(30);
    unlockButton = new QPushButton(tr("解锁"), this);
    unlockButton->setDefault(true);
    cancelButton = new QPushButton(tr("退出"), this);
    forgetPasswordButton = new QPushButton(tr("忘记登录密码？"), this);
    forgetPasswordButton->setFlat(true);
    forgetPasswordButton->setCursor(Qt::PointingHandCursor);
    QPalette link = forgetPasswordButton->palette();
    link.setColor(QPalette::ButtonText, QColor::fromRgbF(0.105f, 0.192f, 0.487f));
    forgetPasswordButton->setPalette(link);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(forgetPasswordButton);
    buttons->addStretch();
    buttons->addWidget(cancelButton);
    buttons->addWidget(unlockButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 20);
    layout->addWidget(captionLabel);
    layout->addWidget(passwordField);
    layout->addLayout(buttons);
    setMinimumWidth(380);

    connect(unlockButton, &QPushButton::clicked, this, &KVLockWindowController::onUnlock);
    // Enter in the field takes the same path as the button.
    connect(passwordField, &QLineEdit::returnPressed, this, &KVLockWindowController::onUnlock);
    connect(cancelButton, &QPushButton::clicked, this, &KVLockWindowController::quitRequested);
    connect(forgetPasswordButton, &QPushButton::clicked, this,
            [] { kvOpenWebPage(kKVPageForgottenLoginPassword); });
    // Focus starts in the field so typing can begin at once.
    passwordField->setFocus();
}

void KVLockWindowController::onUnlock() {
    // Without a logged-in user no password matches, and the alert shows.
    const KLUserRef user = KVObjects::user();
    // Exact and case-sensitive; an empty field never matches. Attempts are not limited.
    if (user && !passwordField->text().isEmpty() && passwordField->text() == user->password()) {
        emit unlocked();
        return;
    }
    // The field keeps what was typed after a failure.
    KVAlertWindowController::sharedInstance()->showTitle(tr("解锁失败"), tr("请输入您的登录密码！"), this,
                                                         true);
}

void KVLockWindowController::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the window alive, minimized instead of closed.
    event->ignore();
    showMinimized();
}
