/*
 * Builds the dialog about updates. It shows the program's icon and its name with the running
 * application version. It also has a note that new versions are offered at login, a flat
 * pointer-cursor button that opens the update page, and a close button.
 */
#include "shell/KVUpgradeWindowController.h"

#include "shell/KVWebLink.h"
#include "widgets/KVImages.h"
#include "widgets/KVLabels.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

KVUpgradeWindowController::KVUpgradeWindowController(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("软件更新"));
    auto* icon = new QLabel(this);
    icon->setPixmap(kvPixmap(QStringLiteral("KavoTrader"), QSize(64, 64)));
    QLabel* version = kvHeadingLabel(tr("凯沃操盘手 %1").arg(QCoreApplication::applicationVersion()), this);
    QLabel* text = kvMessageLabel(tr("有新版本时，登录时会提示您下载安装。"), this);
    auto* link = new QPushButton(tr("访问凯沃证券网站"), this);
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    // The address goes through kvOpenUrl, so an opener set with kvSetUrlOpener receives it instead
    // of the browser.
    connect(link, &QPushButton::clicked, this, [] { kvOpenUrl(kvUpdatePageUrl()); });
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(tr("关闭"), QDialogButtonBox::RejectRole);
    // The only button has the reject role, so clicking it emits rejected, which closes the dialog.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addWidget(version, 0, Qt::AlignHCenter);
    layout->addWidget(text);
    layout->addWidget(link, 0, Qt::AlignHCenter);
    layout->addWidget(buttons);
    setMinimumWidth(320);
}
