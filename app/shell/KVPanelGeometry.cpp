/*
 * Does the geometry for panels that float in the panel area. hitZone sorts a pointer position into
 * a move or a resize side, dragStep applies one pointer delta to that side within a minimum size,
 * and snap pulls the result onto the area margin or onto nearby panels. grownArea and fitToVisible
 * size and shift the area so it holds every frame. rectText and parseRectText write and read the
 * "{{x, y}, {w, h}}" text that stores a frame. The functions share no state.
 */
#include "shell/KVPanelGeometry.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdlib>
#include <utility>

namespace KVPanelGeometry {

namespace {

// Edges as numbers, right and bottom one past the last pixel, as the layout counts them.
struct Edges {
    int left, top, right, bottom;

    // Built from x + width rather than QRect::right(), which would be one less: x 5 with width 10
    // gives right 15.
    static Edges of(const QRect& r) { return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }
    QRect rect() const { return QRect(left, top, right - left, bottom - top); }
};

bool near(int a, int b) {
    return std::abs(a - b) <= kSnap;
}

} // namespace

int hitZone(const QRect& frame, const QPoint& p, bool resizeable) {
    const Edges e = Edges::of(frame);
    // A point on the exclusive right or bottom edge is outside.
    if (p.x() < e.left || p.x() >= e.right || p.y() < e.top || p.y() >= e.bottom) return kNone;
    if (!resizeable) return kMove;
    // Corners win over bands, tested in the order bottom-left, top-left, top-right, bottom-right.
    // On a frame narrower than two corners, more than one flag can be true, and the first match in
    // that order is used.
    const bool cornerLeft = p.x() < e.left + kCorner, cornerRight = p.x() >= e.right - kCorner;
    const bool cornerTop = p.y() < e.top + kCorner, cornerBottom = p.y() >= e.bottom - kCorner;
    if (cornerBottom && cornerLeft) return kLeft | kBottom;
    if (cornerTop && cornerLeft) return kLeft | kTop;
    if (cornerTop && cornerRight) return kRight | kTop;
    if (cornerBottom && cornerRight) return kRight | kBottom;
    // Bottom is tested before top, and left before right, so a frame thinner than two bands
    // prefers bottom and left.
    if (p.y() >= e.bottom - kBand) return kBottom;
    if (p.y() < e.top + kBand) return kTop;
    if (p.x() < e.left + kBand) return kLeft;
    if (p.x() >= e.right - kBand) return kRight;
    return kMove;
}

QRect dragStep(const QRect& frame, int side, const QPoint& delta, const QSize& minimum, bool* ended) {
    // A move keeps the size and leaves *ended as it was.
    if (side == kMove) return frame.translated(delta);
    Edges e = Edges::of(frame);
    bool stop = false;
    // A dragged edge goes with the pointer until the panel would become smaller than its minimum.
    if (side & kLeft) {
        // Clamped so the width never drops below the minimum. With right 300 and minimum 100, left
        // 150 dragged by +80 gives min(230, 200) = 200.
        e.left = std::min(e.left + delta.x(), e.right - minimum.width());
        // Becomes true once the width has reached the minimum; the caller is told through *ended.
        stop = stop || e.right - e.left <= minimum.width();
    }
    if (side & kRight) {
        e.right = std::max(e.right + delta.x(), e.left + minimum.width());
        stop = stop || e.right - e.left <= minimum.width();
    }
    if (side & kTop) {
        e.top = std::min(e.top + delta.y(), e.bottom - minimum.height());
        stop = stop || e.bottom - e.top <= minimum.height();
    }
    if (side & kBottom) {
        e.bottom = std::max(e.bottom + delta.y(), e.top + minimum.height());
        stop = stop || e.bottom - e.top <= minimum.height();
    }
    if (ended) *ended = stop;
    return e.rect();
}

QRect snap(const QRect& frame, int side, const QList<QRect>& others) {
    // When moving, all four edges may snap and each setter shifts the opposite edge to keep the
    // size. When resizing, only the dragged sides may snap.
    const bool moving = side == kMove;
    Edges e = Edges::of(frame);
    const int width = e.right - e.left, height = e.bottom - e.top;
    bool snappedX = false, snappedY = false;
    // Moves a dragged edge (or, when moving, the whole panel) so that edge lands on target.
    const auto setLeft = [&](int target) {
        if (moving) e.right = target + width;
        e.left = target;
        snappedX = true;
    };
    const auto setRight = [&](int target) {
        if (moving) e.left = target - width;
        e.right = target;
        snappedX = true;
    };
    const auto setTop = [&](int target) {
        if (moving) e.bottom = target + height;
        e.top = target;
        snappedY = true;
    };
    const auto setBottom = [&](int target) {
        if (moving) e.top = target - height;
        e.bottom = target;
        snappedY = true;
    };
    const bool left = moving || (side & kLeft), right = moving || (side & kRight);
    const bool top = moving || (side & kTop), bottom = moving || (side & kBottom);

    // The area's margin.
    if (left && near(e.left, kGap)) setLeft(kGap);
    if (top && near(e.top, kGap)) setTop(kGap);

    for (const QRect& other : others) {
        // Each axis snaps at most once, to the first fitting neighbour in list order.
        if (snappedX && snappedY) break;
        // Only neighbours within kSnap of the current frame are tried; that frame may already have
        // snapped on the other axis.
        const QRect reach = Edges::of(e.rect().adjusted(-kSnap, -kSnap, kSnap, kSnap).normalized()).rect();
        if (!reach.intersects(other)) continue;
        const Edges o = Edges::of(other);
        if (!snappedX) {
            // Edges that line up meet flush. Facing edges leave kGap between panels: a left edge
            // near a neighbour's exclusive right becomes o.right + kGap.
            if (left && near(e.left, o.left))
                setLeft(o.left);
            else if (left && near(e.left, o.right))
                setLeft(o.right + kGap);
            else if (right && near(e.right, o.left))
                setRight(o.left - kGap);
            else if (right && near(e.right, o.right))
                setRight(o.right);
        }
        if (!snappedY) {
            if (top && near(e.top, o.top))
                setTop(o.top);
            else if (top && near(e.top, o.bottom))
                setTop(o.bottom + kGap);
            else if (bottom && near(e.bottom, o.top))
                setBottom(o.top - kGap);
            else if (bottom && near(e.bottom, o.bottom))
                setBottom(o.bottom);
        }
    }
    return e.rect();
}

QSize grownArea(const QSize& current, const QList<QRect>& frames) {
    QRect all;
    for (const QRect& f : frames)
        all = all.united(f);
    // With no frames, or only null ones, the area stays as it is. The area only ever grows: a
    // frame ending at x 210 gives a width of max(current, 210 + kAreaPad).
    if (all.isNull()) return current;
    const Edges u = Edges::of(all);
    return QSize(std::max(current.width(), u.right + kAreaPad),
                 std::max(current.height(), u.bottom + kAreaPad));
}

namespace {

// One axis of fitToVisible: {shift, new extent}.
std::pair<int, int> fitAxis(int unionStart, int unionEnd, int visibleStart, int visibleEnd, int extent) {
    // When panels start before the visible start, everything shifts so that the first panel sits
    // at kGap, and the extent grows by the same amount. A union start of -40 returns a shift of 40
    // + kGap.
    if (visibleStart > unionStart) {
        const int shift = unionStart - kGap;
        return {-shift, extent - shift};
    }
    // Otherwise, when panels reach past the visible end, the extent becomes their end plus kGap.
    if (unionEnd > visibleEnd) return {0, unionEnd + kGap};
    return {0, extent};
}

} // namespace

AreaFit fitToVisible(const QRect& united, const QRect& visible, const QSize& area) {
    if (united.isNull()) return {QPoint(), area};
    const auto [dx, width] = fitAxis(united.left(), united.x() + united.width(), visible.left(),
                                     visible.x() + visible.width(), area.width());
    const auto [dy, height] = fitAxis(united.top(), united.y() + united.height(), visible.top(),
                                      visible.y() + visible.height(), area.height());
    return {QPoint(dx, dy), QSize(width, height)};
}

QString rectText(const QRect& r) {
    // Whole numbers only. QRect(10, 20, 300, 200) gives "{{10, 20}, {300, 200}}", the form
    // parseRectText reads back.
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

std::optional<QRect> parseRectText(const QString& text) {
    // Allows any spacing and decimals, but a minus sign only on the origin.
    static const QRegularExpression form(
        QStringLiteral("^\\s*\\{\\s*\\{\\s*(-?[0-9.]+)\\s*,\\s*(-?[0-9.]+)\\s*\\}\\s*,\\s*\\{\\s*([0-9.]+)"
                       "\\s*,\\s*([0-9.]+)\\s*\\}\\s*\\}\\s*$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch()) return std::nullopt;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const double d = m.captured(i + 1).toDouble(&ok);
        if (!ok || !std::isfinite(d) || std::fabs(d) > 1e6) return std::nullopt;
        v[i] = int(std::lround(d));
    }
    return QRect(v[0], v[1], v[2], v[3]);
}

} // namespace KVPanelGeometry
