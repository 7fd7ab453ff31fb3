/*
 * Lays out, paints and hit-tests per-cell buttons for the orders table without creating widgets.
 * Both paint and editorEvent get their buttons from places with the cell rectangle, so the drawn
 * buttons and the clickable ones come from the same layout. A press records the cell and button in
 * pressedIndex_ and pressedButton_, paint draws that button sunken, and a release on the same
 * button emits buttonClicked. sizeHint reuses the layout to widen the price and action columns.
 */
#include "screens/trades/KVOrderActionDelegate.h"

#include "screens/trades/KVOrdersTableModel.h"
#include "widgets/KVImages.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

namespace {

constexpr int kGap = 3;
constexpr int kTextPadding = 12;
constexpr int kMaxButtonHeight = 18;

int buttonHeight(const QRect& cell) {
    // Cell height minus 4, kept between 8 and 18: a 22-pixel cell gives 18 and a 10-pixel cell
    // gives 8.
    return std::max(8, std::min(cell.height() - 4, kMaxButtonHeight));
}

// Room the steppers take on each side of the price.
int stepperRoom(const QRect& cell) {
    // The button plus a gap on each side, which is 24 pixels for an 18-pixel button.
    return buttonHeight(cell) + 2 * kGap;
}

KLOrderRef orderOf(const QModelIndex& index) {
    return index.data(KVOrdersTableModel::OrderRole).value<KLOrderRef>();
}

} // namespace

KVOrderActionDelegate::KVOrderActionDelegate(QAbstractItemView* view)
    : QStyledItemDelegate(view), view_(view) {}

QList<KVOrderActionDelegate::Place> KVOrderActionDelegate::places(const KLOrder& order, int column,
                                                                  const QRect& cell,
                                                                  const QFontMetrics& metrics) {
    QList<Place> out;
    if (!order.modifiable()) return out;
    const int h = buttonHeight(cell);
    const int top = cell.top() + (cell.height() - h) / 2;
    if (column == KVOrdersTableModel::Price) {
        if (!order.editable()) return out;
        out.append(
            {PriceDown, QRect(cell.left() + kGap, top, h, h), QString(), QStringLiteral("button-minus")});
        // The plus button's right edge lands kGap pixels inside the cell's right edge;
        // QRect::right() is inclusive, hence the + 1.
        out.append({PriceUp, QRect(cell.right() - kGap - h + 1, top, h, h), QString(),
                    QStringLiteral("button-plus")});
        return out;
    }
    if (column != KVOrdersTableModel::Action) return out;
    QList<QPair<Button, QString>> buttons;
    if (order.editable()) {
        buttons = {
            {Edit, tr("改单")}, {Toggle, order.enabled() ? tr("失效") : tr("生效")}, {Cancel, tr("撤单")}};
    } else {
        buttons = {{Delete, tr("删除")}};
    }
    // Buttons run left to right, each as wide as its text plus 12 and separated by 3 pixels: with
    // texts 24 pixels wide they start at left + 3, left + 42 and left + 81.
    int x = cell.left() + kGap;
    for (const auto& [button, text] : buttons) {
        const int width = metrics.horizontalAdvance(text) + kTextPadding;
        out.append({button, QRect(x, top, width, h), text, QString()});
        x += width + kGap;
    }
    return out;
}

QList<KVOrderActionDelegate::Place> KVOrderActionDelegate::places(const QModelIndex& index,
                                                                  const QRect& cell) const {
    const KLOrderRef order = orderOf(index);
    if (!order) return {};
    // The view is held through a QPointer, and once it is gone the application font measures the
    // text.
    const QFontMetrics metrics = view_ ? view_->fontMetrics() : QFontMetrics(QApplication::font());
    return places(*order, index.column(), cell, metrics);
}

const KVOrderActionDelegate::Place* KVOrderActionDelegate::placeAt(const QList<Place>& places,
                                                                   const QPoint& point) const {
    // Returns the first button containing the point. The pointer points into the given list and is
    // valid only while that list lives.
    for (const Place& place : places)
        if (place.rect.contains(point)) return &place;
    return nullptr;
}

void KVOrderActionDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    const KLOrderRef order = orderOf(index);
    const QList<Place> buttons =
        order ? places(*order, index.column(), option.rect, option.fontMetrics) : QList<Place>();
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();

    if (index.column() == KVOrdersTableModel::Price && !buttons.isEmpty()) {
        // The cell's background across its width, the price between the steppers.
        QStyleOptionViewItem cell = option;
        // The cell is painted with its text cleared. The text is then drawn right-aligned between
        // the steppers, so it never runs under them.
        initStyleOption(&cell, index);
        const QString text = cell.text;
        cell.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, option.widget);
        const int room = stepperRoom(option.rect);
        const QRect textRect = option.rect.adjusted(room, 0, -room, 0);
        painter->save();
        painter->setFont(cell.font);
        painter->setPen(cell.palette.color(QPalette::Normal, (option.state & QStyle::State_Selected)
                                                                 ? QPalette::HighlightedText
                                                                 : QPalette::Text));
        painter->drawText(textRect, int(Qt::AlignRight | Qt::AlignVCenter), text);
        painter->restore();
    } else {
        QStyledItemDelegate::paint(painter, option, index);
    }

    for (const Place& place : buttons) {
        QStyleOptionButton button;
        button.rect = place.rect;
        button.text = place.text;
        button.palette = option.palette;
        button.fontMetrics = option.fontMetrics;
        button.state = QStyle::State_Enabled;
        // A button is drawn sunken only if the mouse went down on it in this very cell.
        const bool pressed = pressedIndex_ == index && pressedButton_ == place.button;
        button.state |= pressed ? QStyle::State_Sunken : QStyle::State_Raised;
        if (!place.image.isEmpty()) {
            button.icon = kvIcon(place.image);
            // The icon side is the button height minus 6, at least 4, so an 18-pixel button gets a
            // 12-pixel icon.
            const int side = std::max(4, place.rect.height() - 6);
            button.iconSize = QSize(side, side);
        }
        style->drawControl(QStyle::CE_PushButton, &button, painter, option.widget);
    }
}

QSize KVOrderActionDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The layout is computed in a rectangle 1000 wide and at least 22 high, so a 22-high cell adds
    // 2 × 24 = 48 to the price column.
    const QRect cell(0, 0, 1000, std::max(size.height(), 22));
    if (index.column() == KVOrdersTableModel::Price) {
        size.setWidth(size.width() + 2 * stepperRoom(cell));
    } else if (index.column() == KVOrdersTableModel::Action) {
        // Wide enough for the longest row of buttons whatever the order's state.
        KLOrder editable;
        editable.setQuantity(1);
        const QList<Place> buttons = places(editable, index.column(), cell, option.fontMetrics);
        // The rectangle starts at 0, so the last button's right edge plus the gap and 1 is the
        // full width. With no buttons the base width stays.
        if (!buttons.isEmpty()) size.setWidth(buttons.last().rect.right() + kGap + 1);
    }
    return size;
}

bool KVOrderActionDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                        const QStyleOptionViewItem& option, const QModelIndex& index) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
        type != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // Other mouse buttons are left unhandled and change no pressed state.
    if (mouse->button() != Qt::LeftButton) return false;
    const KLOrderRef order = orderOf(index);
    const QList<Place> buttons = order ? places(index, option.rect) : QList<Place>();
    const Place* hit = placeAt(buttons, mouse->position().toPoint());
    const auto repaint = [this, &option] {
        if (view_) view_->viewport()->update(option.rect);
    };

    if (type != QEvent::MouseButtonRelease) {
        // A double click's second press counts as a press, so two quick clicks step twice.
        pressedIndex_ = hit ? QPersistentModelIndex(index) : QPersistentModelIndex();
        pressedButton_ = hit ? int(hit->button) : -1;
        repaint();
        return hit != nullptr;
    }
    // A click needs the release to land on the same button of the same cell as the press, so
    // pressing one stepper and releasing on the other does nothing.
    const bool clicked = hit && pressedIndex_ == index && pressedButton_ == int(hit->button);
    // With no hit the Edit value is never emitted, since clicked requires a hit.
    const Button button = hit ? hit->button : Edit;
    pressedIndex_ = QPersistentModelIndex();
    // The pressed state is cleared on every release, hit or not, so no button stays sunken.
    pressedButton_ = -1;
    repaint();
    if (clicked) emit buttonClicked(order, button);
    return hit != nullptr;
}
