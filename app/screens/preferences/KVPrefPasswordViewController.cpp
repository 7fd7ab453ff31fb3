/*
 * Shows two buttons that open the broker's pages for changing the login and trading passwords,
 * each with its explanation. The tab keeps no settings, and showing it only records the tab's
 * usage click.
 */
#include "screens/preferences/KVPrefPasswordViewController.h"

#include "service/KLDataCenter.h"
#include "shell/KVWebLink.h"
#include "widgets/KVLabels.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr uint16_t kClickPasswordTab = 40021;

} // namespace

KVPrefPasswordViewController::KVPrefPasswordViewController(QWidget* parent) : QWidget(parent) {
    QLabel* title = kvHeadingLabel(tr("修改密码："), this);
    loginPasswordButton = new QPushButton(tr("修改登录密码"), this);
    tradePasswordButton = new QPushButton(tr("修改交易密码"), this);
    // The lambdas capture nothing, so the buttons need no state from this widget.
    connect(loginPasswordButton, &QPushButton::clicked, this,
            [] { kvOpenWebPage(kKVPageChangeLoginPassword); });
    connect(tradePasswordButton, &QPushButton::clicked, this,
            [] { kvOpenWebPage(kKVPageChangeTradingPassword); });

    auto* layout = new QGridLayout(this);
    layout->addWidget(title, 0, 0, 1, 2);
    layout->addWidget(kvMessageLabel(tr("为了确认您的账户安全，请点击链接进入凯沃证券网站修改密码。"), this),
                      1, 0, 1, 2);
    layout->addWidget(loginPasswordButton, 2, 0);
    layout->addWidget(kvMessageLabel(tr("修改您登录帐号的登录密码。修改后将需要重新登录"), this), 2, 1);
    layout->addWidget(tradePasswordButton, 3, 0);
    layout->addWidget(
        kvMessageLabel(tr("任何涉及到交易、资金的操作，都需要提供交易密码。修改后将需要重新输入交易密码。"),
                       this),
        3, 1);
    // Column 1 takes spare width for the wrapped explanations and the empty row 4 takes spare
    // height, keeping the rows at the top.
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(4, 1);
    setMinimumWidth(460);
}

void KVPrefPasswordViewController::viewDidShow() {
    KLDataCenter::defaultCenter()->logClickKey(kClickPasswordTab);
}
