#pragma once
// A list that opens under a text field of a panel (stocks under the code field, common quantities
// under the quantity field). It floats above the panel's other widgets, never takes the keyboard
// focus from its field, and follows Up and Down typed in the field.

#include "widgets/KVTableView.h"

class KVDropDownList : public KVTableView {
    Q_OBJECT

public:
    static constexpr int kMaximumRows = 8;

    explicit KVDropDownList(QWidget* parent);

    // Opens under the anchor (a widget inside the list's parent), as wide as width, as tall as its rows
    // up to kMaximumRows; nothing opens for an empty list.
    void showBelow(QWidget* anchor, int width);
    // Moves the selection by delta rows, clamped to the first and last entry, opens the list under
    // the anchor when it has entries and scrolls to the row.
    void moveSelection(int delta, QWidget* anchor, int width);
    // The selected row; -1 when none.
    int selectedRow() const;

signals:
    // A row was clicked.
    void chosen(int row);
};
