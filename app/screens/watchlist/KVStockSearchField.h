#pragma once
// The watchlist's search field: a text field with the arrow button beside it and the drop-down
// list of stocks that floats below it over the panel. It reports the keys that work the list
// (Escape, Return, Up, Down: consumed) and when the text field gains the focus; what they do is the
// panel's.

#include <QWidget>

class KVStockOptionsModel;
class KVTableView;
class QLineEdit;
class QToolButton;

class KVStockSearchField : public QWidget {
    Q_OBJECT

public:
    // The list floats in overlay (an ancestor), below the field.
    KVStockSearchField(QWidget* overlay, QWidget* parent);

    QLineEdit* codeTextField = nullptr;
    QToolButton* codePickerButton = nullptr;
    KVTableView* codeTableView = nullptr;
    KVStockOptionsModel* options = nullptr;

    bool isListVisible() const;
    void showList();
    void hideList();
    // The list's selected row; -1 when none.
    int selectedRow() const;
    // Selects that row alone and brings it into view.
    void selectRow(int row);

signals:
    // One of Qt::Key_Escape, Qt::Key_Return, Qt::Key_Up, Qt::Key_Down.
    void commandKey(int key);
    void becameFirstResponder();
    // A click on a row of the list (the row is selected by then).
    void listClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeList();

    QWidget* overlay_ = nullptr;
};
