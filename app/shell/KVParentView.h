#pragma once
// The panel area: holds the panels, tracks the active one, and moves, resizes and snaps it under
// the pointer. It grows to hold every panel while they move; when the visible part changes it also
// gives back room nobody can reach.

#include <QWidget>

class KVChildView;

class KVParentView : public QWidget {
    Q_OBJECT

public:
    explicit KVParentView(QWidget* parent = nullptr);

    KVChildView* activeView() const { return activeView_; }
    void setActiveView(KVChildView* view);

    // The panels in stacking order, back to front.
    QList<KVChildView*> childViews() const;
    // Stacks the panels by ascending zOrder (higher in front).
    void sortSubviews();
    // At least the union of the panels plus a margin.
    void growToPanels();
    // The visible part of the area changed (scrolling, window size): see KVPanelGeometry.
    void fitToVisible(const QRect& visible);

    // Drags, in the area's coordinates, started from a panel's border or title line.
    int hitZone(KVChildView* view, const QPoint& areaPoint) const;
    void beginDrag(KVChildView* view, const QPoint& areaPoint);
    void dragTo(const QPoint& areaPoint);
    void endDrag();
    bool dragging() const { return dragSide_ != 0; }

private:
    KVChildView* activeView_ = nullptr;
    int dragSide_ = 0;
    QPoint lastPoint_;
};
