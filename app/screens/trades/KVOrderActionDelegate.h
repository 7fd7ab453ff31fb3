#pragma once
// The buttons in the rows of the orders table, drawn and hit-tested here rather than made as
// widgets: the price steppers beside the price of an order that can still be changed, and the
// actions of the last column.
//   Price: "-" on the left and "+" on the right when the order is modifiable and editable.
//   Action: nothing for an order that is not modifiable; otherwise "改单", the effective toggle
//   ("失效" while effective, "生效" while not) and "撤单" when it is editable, "删除" when not.
// A button acts when the mouse is pressed and released on it.

#include "model/KLOrder.h"

#include <QList>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

class QAbstractItemView;

class KVOrderActionDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    enum Button { Edit, Toggle, Cancel, Delete, PriceDown, PriceUp };
    Q_ENUM(Button)
    struct Place {
        Button button;
        QRect rect;
        QString text;  // empty for an image button
        QString image; // "button-plus" / "button-minus"
    };

    // The delegate of the price and action columns of the view's KVOrdersTableModel.
    explicit KVOrderActionDelegate(QAbstractItemView* view);

    // The buttons of a cell of the view at that rectangle (empty for other columns).
    QList<Place> places(const QModelIndex& index, const QRect& cell) const;
    static QList<Place> places(const KLOrder& order, int column, const QRect& cell,
                               const QFontMetrics& metrics);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

signals:
    void buttonClicked(const KLOrderRef& order, KVOrderActionDelegate::Button button);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    const Place* placeAt(const QList<Place>& places, const QPoint& point) const;

    QPointer<QAbstractItemView> view_;
    QPersistentModelIndex pressedIndex_;
    int pressedButton_ = -1;
};
