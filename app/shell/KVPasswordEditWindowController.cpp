/*
 * Builds the sheet that sets a first trading password and ties its confirm button to the two tips.
 * Each edit of either field runs recompute, which asks KVPasswordStrength for both tips, shows
 * them, and caches their ok flags. onConfirm rechecks those flags before sending the password.
 * showSheet clears both fields and reruns recompute, so a reopened sheet starts from the
 * empty-field tips.
 */
#include "shell/KVPasswordEditWindowController.h"

#include "service/KLTradeService.h"
#include "shell/KVPasswordStrength.h"
#include "widgets/KVLabels.h"
#include "widgets/KVSheet.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

void showTip(QLabel* label, const KVPasswordTip& tip) {
    label->setText(tip.text);
    QPalette p = label->palette();
    // A tip marked red is drawn in red; hints are drawn in grey.
    p.setColor(QPalette::WindowText, tip.red ? QColor(0xd0, 0x20, 0x20) : QColor(0x55, 0x55, 0x55));
    label->setPalette(p);
}

} // namespace

KVPasswordEditWindowController::KVPasswordEditWindowController(QWidget* window) : QDialog(window) {
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("设置交易密码"));
    titleLabel = kvHeadingLabel(tr("设置交易密码"), this);
    messageLabel =
        kvMessageLabel(tr("您的账户开通后尚未设置交易密码，为确保您的账户安全，请立即设置交易密码。"), this);
    passwordField = new QLineEdit(this);
    passwordField->setEchoMode(QLineEdit::Password);
    confirmField = new QLineEdit(this);
    confirmField->setEchoMode(QLineEdit::Password);
    passwordTipLabel = new QLabel(this);
    confirmTipLabel = new QLabel(this);
    confirmButton = new QPushButton(tr("确定"), this);
    confirmButton->setDefault(true);
    cancelButton = new QPushButton(tr("取消"), this);

    auto* form = new QFormLayout;
    form->addRow(tr("新密码"), passwordField);
    form->addRow(QString(), passwordTipLabel);
    form->addRow(tr("确认密码"), confirmField);
    form->addRow(QString(), confirmTipLabel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelButton);
    buttons->addWidget(confirmButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(titleLabel);
    layout->addWidget(messageLabel);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(420);

    connect(passwordField, &QLineEdit::textChanged, this, &KVPasswordEditWindowController::recompute);
    connect(confirmField, &QLineEdit::textChanged, this, &KVPasswordEditWindowController::recompute);
    connect(confirmButton, &QPushButton::clicked, this, &KVPasswordEditWindowController::onConfirm);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Run once at construction so the tips and the button state match the empty fields. An empty
    // confirmation is not ok, so the button starts disabled.
    recompute();
}

void KVPasswordEditWindowController::showSheet() {
    passwordField->clear();
    confirmField->clear();
    recompute();
    kvPlaceSheet(this, parentWidget());
    // open() shows the sheet window-modal and returns at once, so focus moves to the first field
    // while the sheet is up.
    open();
    passwordField->setFocus();
}

void KVPasswordEditWindowController::recompute() {
    const KVPasswordTip password = kvPasswordTip(passwordField->text());
    const KVPasswordTip confirmation = kvConfirmTip(passwordField->text(), confirmField->text());
    showTip(passwordTipLabel, password);
    showTip(confirmTipLabel, confirmation);
    passwordOK_ = password.ok;
    confirmOK_ = confirmation.ok;
    confirmButton->setEnabled(passwordOK_ && confirmOK_);
}

void KVPasswordEditWindowController::onConfirm() {
    // Nothing is sent unless both cached flags, set by the latest recompute, allow it.
    if (!passwordOK_ || !confirmOK_) return;
    // The text is read before accept() closes the sheet. The request is sent with an empty string
    // as its first argument, and its result is not awaited here.
    const QString password = passwordField->text();
    accept();
    KLTradeService::tradeService()->sessionChangePasswordFrom(QString(), password, true);
}
