/*
 * Fills one reusable window-modal dialog with the title, message, help line and buttons for a
 * login result code, and closes it with a Next value that the login window acts on. setLoginResult
 * stores the code and sets every text and visibility anew, so one instance can show any outcome in
 * turn. onLeft and onRight turn the stored code into the dialog result: kStay, kContinue or kQuit.
 */
#include "shell/KVLoginErrorWindowController.h"

#include "shell/KVWebLink.h"
#include "widgets/KVLabels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

KVLoginErrorWindowController::KVLoginErrorWindowController(QWidget* parent) : QDialog(parent) {
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("登录失败"));
    titleLabel = kvHeadingLabel(QString(), this);
    QFont larger = titleLabel->font();
    // The title is drawn at 1.15 times the heading font size, so a 13-point heading becomes about
    // 15 points.
    larger.setPointSizeF(larger.pointSizeF() * 1.15);
    titleLabel->setFont(larger);
    messageLabel = kvMessageLabel(QString(), this, 320);

    helpLine = new QWidget(this);
    auto* help = new QHBoxLayout(helpLine);
    help->setContentsMargins(0, 0, 0, 0);
    help->addWidget(new QLabel(tr("如果忘记了，您可以"), helpLine));
    helpButton = new QPushButton(tr("找回登录密码"), helpLine);
    helpButton->setFlat(true);
    helpButton->setCursor(Qt::PointingHandCursor);
    help->addWidget(helpButton);
    help->addStretch();
    // The help line's button opens the same forgotten-password page as the login window's link.
    connect(helpButton, &QPushButton::clicked, this, [] { kvOpenWebPage(kKVPageForgottenLoginPassword); });

    leftButton = new QPushButton(this);
    rightButton = new QPushButton(this);
    connect(leftButton, &QPushButton::clicked, this, &KVLoginErrorWindowController::onLeft);
    connect(rightButton, &QPushButton::clicked, this, &KVLoginErrorWindowController::onRight);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(leftButton);
    buttons->addWidget(rightButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(titleLabel);
    layout->addWidget(messageLabel);
    layout->addWidget(helpLine);
    layout->addLayout(buttons);
    // Code 0 leaves the default texts: the "登录失败" title, an empty message, no help line and only
    // the "知道了" button.
    setLoginResult(0);
}

void KVLoginErrorWindowController::setLoginResult(int code) {
    code_ = code;
    QString title = tr("登录失败");
    QString message;
    bool help = false;
    QString left;
    QString right = tr("知道了");
    // Codes outside 1–7, including 0, go to default and keep the texts set above.
    switch (code) {
    case 1:
        message = tr("您输入的用户名或登录密码不正确，请仔细核对后重新输入");
        help = true;
        break;
    case 2:
        message = tr("网络繁忙，请稍后重试");
        break;
    case 3:
        title = tr("新版提示");
        message = tr("有新版客户端版本可升级");
        left = tr("马上更新");
        right = tr("取消");
        break;
    case 4:
        message = tr("您的客户端版本太旧，需要升级新版客户端才能登录");
        left = tr("马上更新");
        right = tr("退出");
        break;
    case 5:
        message = tr("请输入帐号");
        break;
    case 6:
        message = tr("请输入您的登录密码！");
        help = true;
        break;
    case 7:
        message = tr("无法连接服务器，请稍后重试");
        break;
    default:
        break;
    }
    titleLabel->setText(title);
    messageLabel->setText(message);
    helpLine->setVisible(help);
    leftButton->setText(left);
    // An empty left text hides the left button, so codes without one show only the right button.
    leftButton->setVisible(!left.isEmpty());
    rightButton->setText(right);
    // Return presses the left button when there is one.
    leftButton->setDefault(!left.isEmpty());
    rightButton->setDefault(left.isEmpty());
}

void KVLoginErrorWindowController::onRight() {
    // For code 3 the login has already succeeded, so "取消" still goes on to the main window. For
    // code 4, "退出" quits. Any other code leaves the user on the login window.
    done(code_ == 3 ? kContinue : code_ == 4 ? kQuit : kStay);
}

void KVLoginErrorWindowController::onLeft() {
    kvOpenUrl(kvUpdatePageUrl());
    // "马上更新" opens the update page first. For code 3 the program still goes on to the main window,
    // and for code 4 it quits afterwards.
    done(code_ == 4 ? kQuit : kContinue);
}
