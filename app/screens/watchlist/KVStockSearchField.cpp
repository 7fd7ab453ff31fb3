/*
 * Pairs a line edit and an arrow button in one row with a table view on the options model that
 * floats below them inside the overlay widget. The table is a child of overlay rather than of this
 * widget, so it is not clipped to the field's height. placeList sizes and positions it from the
 * field's position mapped into overlay coordinates, and it is placed again whenever the overlay
 * resizes while the list is shown. An event filter on the text field turns Escape, Up, Down,
 * Return and Enter into commandKey signals and swallows them, and it reports focus-in. Neither the
 * button nor the table takes focus, so typing and keys stay with the text field.
 */
#include "screens/watchlist/KVStockSearchField.h"

#include "screens/watchlist/KVStockOptionsModel.h"
#include "widgets/KVImages.h"
#include "widgets/KVTableView.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

namespace {

// Cap on the rows used to size the list's height; a longer list scrolls inside that height.
constexpr int kMaximumListRows = 10;

} // namespace

KVStockSearchField::KVStockSearchField(QWidget* overlay, QWidget* parent)
    : QWidget(parent), overlay_(overlay) {
    codeTextField = new QLineEdit(this);
    codeTextField->setClearButtonEnabled(true);
    codePickerButton = new QToolButton(this);
    codePickerButton->setIcon(kvIcon(QStringLiteral("button-arrow")));
    codePickerButton->setAutoRaise(true);
    // The text field keeps the focus while the list is worked.
    codePickerButton->setFocusPolicy(Qt::NoFocus);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(codeTextField, 1);
    layout->addWidget(codePickerButton);

    options = new KVStockOptionsModel(this);
    // Parented to overlay_, which owns and destroys it; placeList's mapTo needs overlay_ to be an
    // ancestor of this widget.
    codeTableView = new KVTableView(overlay_);
    codeTableView->setModel(options);
    codeTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    codeTableView->setFocusPolicy(Qt::NoFocus);
    codeTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    codeTableView->horizontalHeader()->hide();
    codeTableView->horizontalHeader()->setSectionResizeMode(KVStockOptionsModel::CodeColumn,
                                                            QHeaderView::ResizeToContents);
    codeTableView->setFrameShape(QFrame::Box);
    codeTableView->hide();
    // The row is selected before the signal, so a receiver of listClicked reads the clicked row
    // from selectedRow().
    connect(codeTableView, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        selectRow(index.row());
        emit listClicked();
    });

    codeTextField->installEventFilter(this);
    // The overlay is filtered only to catch its Resize events.
    overlay_->installEventFilter(this);
}

bool KVStockSearchField::isListVisible() const {
    return codeTableView->isVisible();
}

void KVStockSearchField::showList() {
    placeList();
    codeTableView->show();
    codeTableView->raise();
}

void KVStockSearchField::hideList() {
    codeTableView->hide();
}

int KVStockSearchField::selectedRow() const {
    const QModelIndexList rows = codeTableView->selectionModel()->selectedRows();
    // With SingleSelection and whole-row selection there is at most one selected row.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void KVStockSearchField::selectRow(int row) {
    const QModelIndex index = options->index(row, 0);
    // A row out of range, such as -1 or rowCount(), gives an invalid index and leaves the
    // selection unchanged.
    if (!index.isValid()) return;
    codeTableView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                                QItemSelectionModel::Rows);
    codeTableView->scrollTo(index);
}

void KVStockSearchField::placeList() {
    // Below the field, as wide as the overlay allows and as tall as its rows (up to a limit).
    const QPoint below = mapTo(overlay_, QPoint(0, height()));
    // An empty model still counts as one row, so the list keeps a visible height. With 25 options
    // this is 10; with 0 it is 1.
    const int rows = std::clamp(options->rowCount(), 1, kMaximumListRows);
    const int wanted = rows * KVTableView::kRowHeight + 2 * codeTableView->frameWidth();
    // Space from the field's bottom edge to the overlay's bottom, less a 4 px margin, but never
    // less than one row, so a field near the bottom can push the list past the overlay.
    const int room = std::max(KVTableView::kRowHeight, overlay_->height() - below.y() - 4);
    // Example: a 200 px field at x 50 in a 600 px overlay gives min(546, 320) = 320, then max(200,
    // 320) = 320. The list is never narrower than the field.
    const int listWidth = std::max(width(), std::min(overlay_->width() - below.x() - 4, 320));
    // One pixel below the field's bottom edge.
    codeTableView->setGeometry(below.x(), below.y() + 1, listWidth, std::min(wanted, room));
}

bool KVStockSearchField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == overlay_) {
        if (event->type() == QEvent::Resize && isListVisible()) placeList();
        // False lets the overlay still handle its own resize.
        return false;
    }
    // From here on, the watched object is the text field.
    if (event->type() == QEvent::FocusIn) {
        emit becameFirstResponder();
    } else if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Up:
        case Qt::Key_Down:
            emit commandKey(key->key());
            // Returning true keeps these keys from the line edit, so Up and Down never move its
            // cursor.
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The keypad Enter is reported as Return, so receivers handle only one key.
            emit commandKey(Qt::Key_Return);
            return true;
        default:
            break;
        }
    } else if (event->type() == QEvent::ShortcutOverride) {
        // Escape belongs to the list here, not to a shortcut of the window.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            // Accepting ShortcutOverride makes Qt deliver Escape to the field as a KeyPress, which
            // the case above then turns into commandKey.
            event->accept();
            return true;
        }
    }
    return false;
}
