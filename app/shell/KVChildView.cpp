/*
 * Builds a panel's frame and passes mouse input on it to the panel area. A press activates the
 * panel through its delegate and, on a border band or the title line, starts a drag in
 * KVParentView; later moves either feed that drag or set the resize cursor, and a release ends it.
 * Positions are mapped into the parent's coordinates before any call to the area, which picks the
 * zone and does the geometry. The close button only asks the delegate, which does the closing.
 */
#include "shell/KVChildView.h"

#include "shell/KVPanelGeometry.h"
#include "shell/KVParentView.h"
#include "widgets/KVImages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Null when the view is not inside a KVParentView, and the mouse handlers then do no dragging and
// set no cursor.
KVParentView* area(QWidget* w) {
    return qobject_cast<KVParentView*>(w->parentWidget());
}

// The zone is a set of edge flags: each diagonal pair of corners gets its own cursor, a single
// side a horizontal or vertical one, and zero (no band) the arrow.
QCursor cursorFor(int zone) {
    using namespace KVPanelGeometry;
    if (zone == (kLeft | kTop) || zone == (kRight | kBottom)) return kvCursor(QStringLiteral("cursor_135"));
    if (zone == (kRight | kTop) || zone == (kLeft | kBottom)) return kvCursor(QStringLiteral("cursor_45"));
    if (zone == kLeft || zone == kRight) return kvCursor(QStringLiteral("cursor_0"));
    if (zone == kTop || zone == kBottom) return kvCursor(QStringLiteral("cursor_90"));
    return QCursor(Qt::ArrowCursor);
}

void showCloseImage(QToolButton* button, bool active) {
    const QString name = active ? QStringLiteral("button-active-close") : QStringLiteral("button-close");
    button->setObjectName(name);
    const QIcon icon = kvIcon(name);
    button->setIcon(icon);
    button->setIconSize(QSize(18, 18));
    // Without the image the button shows the "×" text, which the constructor sets before calling
    // this.
    button->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
}

} // namespace

KVChildView::KVChildView(QWidget* parent) : QWidget(parent) {
    // Move events must arrive with no button held, so the cursor can change over the bands.
    setMouseTracking(true);
    setAutoFillBackground(true);
    closeButton = new QToolButton(this);
    closeButton->setFixedSize(18, 18);
    closeButton->setAutoRaise(true);
    closeButton->setText(QStringLiteral("×"));
    showCloseImage(closeButton, false);
    iconImageView = new QLabel(this);
    iconImageView->setFixedSize(16, 16);
    titleLabel = new QLabel(this);
    titleLabel->setAlignment(Qt::AlignCenter);
    QPalette grey = titleLabel->palette();
    grey.setColor(QPalette::WindowText, QColor(0x44, 0x44, 0x44));
    titleLabel->setPalette(grey);
    content_ = new QWidget(this);

    auto* titleLine = new QHBoxLayout;
    titleLine->setContentsMargins(0, 0, 0, 0);
    titleLine->addWidget(closeButton);
    titleLine->addWidget(iconImageView);
    titleLine->addWidget(titleLabel, 1);
    // 34 is the close button's 18 plus the icon's 16 pixels on the left.
    titleLine->addSpacing(34); // keeps the title centred on the panel
    auto* layout = new QVBoxLayout(this);
    // The side and bottom margins keep child widgets off the kBorder bands, so presses there reach
    // this view and not its content.
    layout->setContentsMargins(kBorder, 2, kBorder, kBorder);
    layout->setSpacing(2);
    layout->addLayout(titleLine);
    layout->addWidget(content_, 1);

    connect(closeButton, &QToolButton::clicked, this, [this] {
        if (delegate_) delegate_->childViewShouldClose(this);
    });
}

void KVChildView::setActive(bool active) {
    active_ = active;
    showCloseImage(closeButton, active);
    update();
}

void KVChildView::mousePressEvent(QMouseEvent* event) {
    // Activation comes before the drag test, so one press on an inactive panel both raises it and
    // can start a drag.
    if (!active_ && delegate_) delegate_->childViewDidBecomeActive(this);
    KVParentView* parent = area(this);
    if (parent && event->button() == Qt::LeftButton) {
        const QPoint p = mapToParent(event->position().toPoint());
        if (parent->hitZone(this, p) != 0) parent->beginDrag(this, p);
    }
    // Accepted so the press does not go on to the panel area behind.
    event->accept();
}

void KVChildView::mouseMoveEvent(QMouseEvent* event) {
    KVParentView* parent = area(this);
    if (!parent) return;
    const QPoint p = mapToParent(event->position().toPoint());
    // Once a drag runs, every move goes to the area; otherwise only the active panel shows resize
    // cursors.
    if (parent->dragging())
        parent->dragTo(p);
    else if (active_)
        setCursor(cursorFor(parent->hitZone(this, p)));
}

void KVChildView::mouseReleaseEvent(QMouseEvent*) {
    // Any button's release ends the drag.
    if (KVParentView* parent = area(this)) parent->endDrag();
}

void KVChildView::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(active_ ? QColor(0x4a, 0x7a, 0xc0) : QColor(0xc8, 0xc8, 0xc8));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    // The frame is pulled in one pixel on the right and bottom so it falls inside the widget; the
    // line marks the title line's bottom edge.
    painter.drawLine(kBorder, kTitleHeight, width() - kBorder, kTitleHeight);
}
