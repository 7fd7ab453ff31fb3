#include "shell/KVOrderPasswordWindowController.h"

#include "service/KLDataCenter.h"
#include "service/KLTradeService.h"
#include "shell/KVWebLink.h"
#include "widgets/KVImages.h"
#include "widgets/KVSheet.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

KVOrderPasswordWindowController::KVOrderPasswordWindowController(QWidget* window)
    : KVLockWindowController(window) {
    setWindowFlags(Qt::Dialog);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("解锁交易"));
    setObjectName(QStringLiteral("UnlockTrade_Back"));
    captionLabel->setText(tr("请输入交易密码："));
    unlockButton->setText(tr("确定"));
    cancelButton->setText(tr("取消"));
    forgetPasswordButton->setText(tr("忘记交易密码？"));
    // The base class's buttons quit the program and open the login-password page; here they do not.
    disconnect(cancelButton, nullptr, this, nullptr);
    disconnect(forgetPasswordButton, nullptr, nullptr, nullptr);
    connect(cancelButton, &QPushButton::clicked, this, [this] {
        // Turned down: the action that asked for the password is dropped, not run at a later unlock.
        if (const KLUserRef user = KLDataCenter::defaultCenter()->user())
            user->cancelOrderPasswordRequiredBlock();
        dismiss();
    });
    connect(forgetPasswordButton, &QPushButton::clicked, this,
            [] { kvOpenWebPage(kKVPageForgottenTradingPassword); });
}

void KVOrderPasswordWindowController::showSheet() {
    passwordField->clear();
    kvPlaceSheet(this, parentWidget());
    show();
    raise();
    passwordField->setFocus();
}

void KVOrderPasswordWindowController::onUnlock() {
    const QString password = passwordField->text();
    if (password.isEmpty()) return; // nothing is sent and the sheet stays
    KLTradeService::tradeService()->orderPassowrd(password);
    dismiss();
}

void KVOrderPasswordWindowController::dismiss() {
    passwordField->clear();
    hide();
}

void KVOrderPasswordWindowController::paintEvent(QPaintEvent* event) {
    const QPixmap back = kvPixmap(objectName(), size());
    if (!back.isNull()) QPainter(this).drawPixmap(rect(), back);
    KVLockWindowController::paintEvent(event);
}
