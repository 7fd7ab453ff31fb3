/*
 * Draws a row of clickable buttons inside a table cell and turns left-button presses on them into
 * clicked signals. layout is the single source of geometry: paint, sizeHint, buttonRect and tagAt
 * all call it, so drawing and hit-testing agree when given the same cell rectangle and font
 * metrics. The model's tag list picks which buttons appear and in what order, and the
 * constructor's list supplies their titles. editorEvent holds the pressed index and tag from press
 * to release, and paint shades the pressed button until the release clears it.
 */
#include "widgets/KVRowButtonDelegate.h"

#include "widgets/KVImages.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kMargin = 4;        // from the cell's left edge
constexpr int kSpacing = 4;       // between buttons
constexpr int kPadding = 8;       // around a title
constexpr int kMinimumWidth = 44; // so that two-character titles get the same width

} // namespace

KVRowButtonDelegate::KVRowButtonDelegate(const QList<Button>& buttons, QAbstractItemView* view)
    : QStyledItemDelegate(view), buttons_(buttons), textColor_(QColor::fromRgbF(0.23f, 0.35f, 0.60f)),
      view_(view) {}

QList<KVRowButtonDelegate::Placed> KVRowButtonDelegate::layout(const QRect& cell, const QModelIndex& index,
                                                               const QFontMetrics& metrics) const {
    QList<Placed> placed;
    // A cell that does not answer the role yields an empty list and so shows no buttons.
    const QVariantList tags = index.data(kButtonTagsRole).toList();
    int x = cell.left() + kMargin;
    // Buttons are centred vertically: in a 22-pixel row, y = top + (22 − 18) / 2 = top + 2.
    const int y = cell.top() + (cell.height() - kButtonHeight) / 2;
    for (const QVariant& value : tags) {
        const int tag = value.toInt();
        const auto it =
            std::find_if(buttons_.cbegin(), buttons_.cend(), [tag](const Button& b) { return b.tag == tag; });
        // A tag with no matching button is skipped and takes no space; when two buttons share a
        // tag, the first one wins.
        if (it == buttons_.cend()) continue;
        // A title 20 pixels wide gets 20 + 16 = 36, which is raised to 44; a title 50 pixels wide
        // gets 66.
        const int width = std::max(kMinimumWidth, metrics.horizontalAdvance(it->title) + 2 * kPadding);
        placed.append({tag, it->title, QRect(x, y, width, kButtonHeight)});
        // For example, a first button at left + 4 that is 44 wide puts the second button at left +
        // 52.
        x += width + kSpacing;
    }
    return placed;
}

QRect KVRowButtonDelegate::buttonRect(const QRect& cell, const QModelIndex& index, int tag) const {
    for (const Placed& p : layout(cell, index, view_->fontMetrics()))
        if (p.tag == tag) return p.rect;
    return {};
}

int KVRowButtonDelegate::tagAt(const QRect& cell, const QModelIndex& index, const QPoint& point) const {
    for (const Placed& p : layout(cell, index, view_->fontMetrics()))
        if (p.rect.contains(point)) return p.tag;
    return -1;
}

const QPixmap& KVRowButtonDelegate::background(const QSize& size) const {
    // The width goes in the high 32 bits and the height in the low 32, so each size has its own
    // key. Entries are never removed here.
    const quint64 key = (quint64(quint32(size.width())) << 32) | quint32(size.height());
    auto it = backgrounds_.find(key);
    if (it == backgrounds_.end())
        it = backgrounds_.insert(key, kvPixmap(QStringLiteral("button-action"), size));
    return *it;
}

void KVRowButtonDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index); // the selection under the buttons
    const QList<Placed> placed = layout(option.rect, index, option.fontMetrics);
    if (placed.isEmpty()) return;
    painter->save();
    painter->setFont(option.font);
    for (const Placed& p : placed) {
        // Only the button that took the press, in this same cell, is shaded.
        const bool pressed = pressedIndex_ == index && pressedTag_ == p.tag;
        painter->drawPixmap(p.rect.topLeft(), background(p.rect.size()));
        if (pressed) painter->fillRect(p.rect.adjusted(1, 1, -1, -1), QColor(0, 0, 0, 24));
        painter->setPen(textColor_);
        painter->drawText(p.rect, Qt::AlignCenter, p.title);
    }
    painter->restore();
}

QSize KVRowButtonDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The buttons are laid out at x = 0, so the last rectangle's right edge plus one is their
    // span, and a margin matching the left one is added. Two 44-wide buttons give a right edge of
    // 95, so 96 + 4 = 100.
    const QList<Placed> placed = layout(QRect(0, 0, 0, kButtonHeight), index, option.fontMetrics);
    const int width = placed.isEmpty() ? 0 : placed.last().rect.right() + 1 + kMargin;
    // The height is the button height plus 4, and the hint is never smaller than the base
    // delegate's.
    return QSize(width, kButtonHeight + 4).expandedTo(QStyledItemDelegate::sizeHint(option, index));
}

bool KVRowButtonDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                      const QStyleOptionViewItem& option, const QModelIndex& index) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // Other mouse buttons are left unhandled, so the view treats them as usual.
    if (mouse->button() != Qt::LeftButton) return false;
    const int tag = tagAt(option.rect, index, mouse->position().toPoint());
    // A double click arrives in place of the second press, so it arms the button just as a press
    // does.
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        pressedIndex_ = index;
        pressedTag_ = tag;
        // A press off every button is still recorded, with tag -1, and returned unhandled so the
        // view can select the row; a press on a button is consumed.
        if (tag >= 0) view_->viewport()->update(option.rect);
        return tag >= 0;
    }
    // A release counts over the button that took the press.
    const bool hit = tag >= 0 && tag == pressedTag_ && pressedIndex_ == index;
    // The index is copied before the reset so that the pressed cell, which may differ from this
    // release's cell, can be repainted without its shade.
    const QPersistentModelIndex pressed = pressedIndex_;
    pressedIndex_ = QPersistentModelIndex();
    pressedTag_ = -1;
    if (pressed.isValid()) view_->viewport()->update(view_->visualRect(pressed));
    // clicked is emitted after the press state is cleared, so its slots see no pending press.
    if (hit) emit clicked(index, tag);
    return hit;
}
