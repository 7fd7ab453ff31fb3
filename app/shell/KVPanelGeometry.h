#pragma once
// The arithmetic of the panel area: which part of the active panel the pointer is over, what a
// drag step does to its frame, how it snaps to the area and to other panels, and the rectangle
// text of the saved layout. Frames are in the area's coordinates, y growing downwards.

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

namespace KVPanelGeometry {

// What a drag changes: the interior moves the panel; edges resize it (corners are two edges).
enum Side : int { kNone = 0, kMove = 1, kLeft = 2, kRight = 4, kTop = 8, kBottom = 16 };

constexpr int kCorner = 10; // corner squares
constexpr int kBand = 5;    // edge bands
constexpr int kSnap = 4;    // snapping distance
constexpr int kGap = 3;     // the gap a snapped edge keeps
constexpr int kAreaPad = 6; // the area is at least the panels' union plus this
inline const QSize kDefaultMinimum(150, 100);

// The zone of the frame under the point: corners first, then the bands, then the interior; a
// panel that cannot be resized has only its interior. kNone outside the frame.
int hitZone(const QRect& frame, const QPoint& point, bool resizeable);

// One step of a drag by delta. The frame never gets smaller than the minimum; *ended is set when
// a resize reaches it (or would leave no room), which ends that drag.
QRect dragStep(const QRect& frame, int side, const QPoint& delta, const QSize& minimum, bool* ended);

// Snaps the frame's dragged edges (all of them when moving) to the area's top-left margin and to
// the panels among others that it comes near, in their order, until both axes have snapped.
QRect snap(const QRect& frame, int side, const QList<QRect>& others);

// The area's size for these panels: at least their union plus the pad, never smaller than now.
QSize grownArea(const QSize& current, const QList<QRect>& frames);

// When the visible part of the area changes: on each axis, once the visible origin has passed the
// panels' union, the panels move back so the first sits kGap from the edge and the area shrinks by
// as much; otherwise, when the union reaches past the visible far edge, the area ends kGap beyond
// it. shift is what every panel moves by.
struct AreaFit {
    QPoint shift;
    QSize area;
};
AreaFit fitToVisible(const QRect& united, const QRect& visible, const QSize& area);

// "{{x, y}, {w, h}}" and back; nothing for text of another form.
QString rectText(const QRect& rect);
std::optional<QRect> parseRectText(const QString& text);

} // namespace KVPanelGeometry
