#pragma once
// Buttons inside a table cell, drawn and hit-tested by the delegate: no widget per cell. The model
// answers kButtonTagsRole for the cell with the tags of the buttons it shows, in order (a list of
// ints); the delegate knows each tag's title, draws the buttons side by side from the cell's left
// edge on the "button-action" image and reports a press released over the same button with
// clicked(index, tag).

#include <QColor>
#include <QHash>
#include <QList>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QString>
#include <QStyledItemDelegate>

class QAbstractItemView;

class KVRowButtonDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int kButtonTagsRole = Qt::UserRole + 100;
    static constexpr int kButtonHeight = 18;

    struct Button {
        int tag = 0;
        QString title;
    };

    // The view is the delegate's parent; its font sizes the buttons.
    KVRowButtonDelegate(const QList<Button>& buttons, QAbstractItemView* view);

    void setTextColor(const QColor& color) { textColor_ = color; }
    QColor textColor() const { return textColor_; }

    // Where the button of that tag is drawn in a cell of that rectangle; empty when the cell does
    // not show it.
    QRect buttonRect(const QRect& cell, const QModelIndex& index, int tag) const;
    // The tag of the button at the point of a cell; -1 when none.
    int tagAt(const QRect& cell, const QModelIndex& index, const QPoint& point) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

signals:
    void clicked(const QModelIndex& index, int tag);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    struct Placed {
        int tag;
        QString title;
        QRect rect;
    };
    // The buttons the cell shows, laid out in it.
    QList<Placed> layout(const QRect& cell, const QModelIndex& index, const QFontMetrics& metrics) const;
    const QPixmap& background(const QSize& size) const;

    QList<Button> buttons_;
    QColor textColor_;
    QAbstractItemView* view_;
    QPersistentModelIndex pressedIndex_;
    int pressedTag_ = -1;
    mutable QHash<quint64, QPixmap> backgrounds_; // by size: drawing an SVG per cell costs too much
};
