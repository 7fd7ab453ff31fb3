#include "screens/preferences/KVPreferencesWindowController.h"

#include "screens/preferences/KVPrefPasswordViewController.h"
#include "widgets/KVImages.h"

#include <QTabWidget>
#include <QVBoxLayout>

KVPreferencesWindowController::KVPreferencesWindowController(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("设置"));
    tabs_ = new QTabWidget(this);
    tabs_->setIconSize(QSize(24, 24));
    auto* password = new KVPrefPasswordViewController(tabs_);
    tabs_->addTab(password, kvIcon(QStringLiteral("setting_password")), tr("密码"));
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (auto* page = qobject_cast<KVPrefPasswordViewController*>(tabs_->widget(index)))
            page->viewDidShow();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
}

void KVPreferencesWindowController::showTab(int index) {
    if (index < 0 || index >= tabs_->count()) index = 0;
    const bool changed = tabs_->currentIndex() != index;
    tabs_->setCurrentIndex(index);
    if (!changed)
        if (auto* page = qobject_cast<KVPrefPasswordViewController*>(tabs_->widget(index)))
            page->viewDidShow();
    show();
    raise();
    activateWindow();
}
