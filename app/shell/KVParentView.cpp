/*
 * Carries out the panel area on its child widgets and leaves all frame arithmetic to
 * KVPanelGeometry. Only visible panels take part in stacking, growth, snapping and fitting. A drag
 * is beginDrag, then dragTo for each pointer move, then endDrag. beginDrag records the zone hit
 * and the point, and dragTo applies each delta to the active view, snaps it against the other
 * panels and grows the area. dragSide_ of zero means no drag is running, so dragTo does nothing
 * before beginDrag or after endDrag.
 */
#include "shell/KVParentView.h"

#include "shell/KVChildView.h"
#include "shell/KVPanelGeometry.h"

#include <algorithm>

KVParentView::KVParentView(QWidget* parent) : QWidget(parent) {}

void KVParentView::setActiveView(KVChildView* view) {
    // Returning early keeps the same view from being deactivated and then reactivated.
    if (activeView_ == view) return;
    if (activeView_) activeView_->setActive(false);
    activeView_ = view;
    if (view) view->setActive(true);
}

QList<KVChildView*> KVParentView::childViews() const {
    QList<KVChildView*> out;
    // Hidden panels are left out here, so they are neither stacked nor counted for growth,
    // snapping or fitting.
    for (QObject* o : children())
        if (auto* v = qobject_cast<KVChildView*>(o); v && !v->isHidden())
            out.append(v); // closed ones wait to go
    return out;
}

void KVParentView::sortSubviews() {
    QList<KVChildView*> views = childViews();
    std::stable_sort(views.begin(), views.end(),
                     [](KVChildView* a, KVChildView* b) { return a->zOrder() < b->zOrder(); });
    for (KVChildView* v : views)
        v->raise(); // each raised above the ones before: the last is in front
}

void KVParentView::growToPanels() {
    QList<QRect> frames;
    for (KVChildView* v : childViews())
        frames.append(v->geometry());
    // The current minimum is passed in as the starting size, so this only ever raises the minimum;
    // fitToVisible is the one place it can shrink.
    const QSize size = KVPanelGeometry::grownArea(minimumSize(), frames);
    setMinimumSize(size);
    // The size is changed only when one side is short; expandedTo keeps whichever side is already
    // larger.
    if (width() < size.width() || height() < size.height()) resize(size.expandedTo(this->size()));
}

void KVParentView::fitToVisible(const QRect& visible) {
    QRect united;
    const QList<KVChildView*> views = childViews();
    for (KVChildView* v : views)
        united = united.united(v->geometry());
    const KVPanelGeometry::AreaFit fit = KVPanelGeometry::fitToVisible(united, visible, minimumSize());
    if (!fit.shift.isNull())
        for (KVChildView* v : views)
            v->move(v->pos() + fit.shift);
    setMinimumSize(fit.area);
}

int KVParentView::hitZone(KVChildView* view, const QPoint& p) const {
    // Only the active panel can be dragged; 0 is kNone.
    if (view != activeView_) return 0;
    const QRect frame = view->geometry();
    const int zone = KVPanelGeometry::hitZone(frame, p, view->resizeable());
    // The interior moves the panel only from its title line; the content keeps its own clicks.
    if (zone == KVPanelGeometry::kMove && p.y() >= frame.y() + KVChildView::kTitleHeight) return 0;
    return zone;
}

void KVParentView::beginDrag(KVChildView* view, const QPoint& p) {
    // When the point hits no zone, dragSide_ stays 0, dragging() is false and later dragTo calls
    // are ignored.
    dragSide_ = hitZone(view, p);
    lastPoint_ = p;
}

void KVParentView::dragTo(const QPoint& p) {
    if (!dragSide_ || !activeView_) return;
    bool ended = false;
    // The delta is taken from the previous point, not from where the drag began, so each call
    // moves the frame by one step.
    QRect frame = KVPanelGeometry::dragStep(activeView_->geometry(), dragSide_, p - lastPoint_,
                                            activeView_->minSize(), &ended);
    lastPoint_ = p;
    QList<QRect> others;
    for (KVChildView* v : childViews())
        if (v != activeView_) others.append(v->geometry());
    frame = KVPanelGeometry::snap(frame, dragSide_, others);
    // Snapping moves edges, which may leave the frame smaller than the minimum; this restores the
    // minimum size.
    frame.setSize(frame.size().expandedTo(activeView_->minSize()));
    if (frame != activeView_->geometry()) activeView_->setGeometry(frame);
    growToPanels();
    // The area has already grown to the final frame before a drag that reached its limit is ended.
    if (ended) endDrag();
}

void KVParentView::endDrag() {
    dragSide_ = 0;
}
