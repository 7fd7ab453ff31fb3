/*
 * Creates panel controllers by registered name and builds each one's view on first use. Title,
 * icon, minimum size and resizability live in the controller, so setters called before or after
 * view() reach the view alike.
 */
#include "shell/KVChildViewController.h"

#include "shell/KVChildView.h"
#include "shell/KVPanelGeometry.h"
#include "widgets/KVImages.h"

#include <QHash>
#include <QLabel>

namespace {

QHash<QString, KVChildViewController::Factory>& registry() {
    // A function-local static is built on first use, so KVPanelRegistration objects in any file
    // can register during static start-up in any order.
    static QHash<QString, KVChildViewController::Factory> r;
    return r;
}

void showIcon(KVChildView* view, const QString& name) {
    view->iconImageView->setObjectName(name);
    view->iconImageView->setPixmap(kvPixmap(name, view->iconImageView->size()));
}

} // namespace

KVChildViewController::KVChildViewController() : minSize_(KVPanelGeometry::kDefaultMinimum) {}

KVChildViewController::~KVChildViewController() {
    // Null, and so nothing happens, when the area has already deleted the view.
    delete view_;
}

KVChildView* KVChildViewController::view() {
    // After the area deletes the view, the next call builds a new one and runs didAwakeFromNib
    // again: once per view.
    if (!view_) {
        view_ = new KVChildView;
        view_->titleLabel->setText(title_);
        view_->setMinSize(minSize_);
        view_->setResizeable(resizeable_);
        showIcon(view_, iconImage_);
        didAwakeFromNib(view_->content());
    }
    return view_;
}

void KVChildViewController::setTitle(const QString& title) {
    title_ = title;
    if (view_) view_->titleLabel->setText(title);
}

void KVChildViewController::setIconImage(const QString& name) {
    iconImage_ = name;
    if (view_) showIcon(view_, name);
}

void KVChildViewController::setMinSize(const QSize& size) {
    minSize_ = size;
    if (view_) view_->setMinSize(size);
}

void KVChildViewController::setResizeable(bool resizeable) {
    resizeable_ = resizeable;
    if (view_) view_->setResizeable(resizeable);
}

void KVChildViewController::becomeActive() {
    // Takes the same delegate path as a mouse press on an inactive panel.
    if (view_ && !view_->isActive() && view_->delegate()) view_->delegate()->childViewDidBecomeActive(view_);
}

void KVChildViewController::registerClass(const QString& name, Factory factory) {
    // Registering a name twice keeps the later factory.
    registry().insert(name, std::move(factory));
}

KVChildViewController* KVChildViewController::create(const QString& name) {
    const auto it = registry().constFind(name);
    return it == registry().constEnd() ? nullptr : (*it)();
}
