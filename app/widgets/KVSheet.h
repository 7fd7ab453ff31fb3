#pragma once
// Sheets: window-modal dialogs placed over the part of the window the user is working in. A
// window that hosts panels says where its sheets attach; any other window gets them at the top
// centre of its content.

#include <QRect>

class QDialog;
class QLabel;
class QPushButton;
class QWidget;

class KVSheetHost {
public:
    virtual ~KVSheetHost() = default;
    // Where a sheet attaches, in global coordinates: its top edge and horizontal centre. Empty when
    // the window has no preference.
    virtual QRect sheetAttachmentRect() const = 0;
};

// Makes the dialog window-modal over the window and moves it to the window's attachment point.
// Call after the dialog's contents are set, before or after showing it.
void kvPlaceSheet(QWidget* sheet, QWidget* window);

// Opens the dialog as a sheet over the window, or modal to the whole program without one.
void kvOpenSheet(QDialog* sheet, QWidget* window);

// The layout of a question: heading, message, then a row with the optional extra widget on the
// left and the two buttons on the right.
void kvLayOutQuestion(QDialog* sheet, QLabel* title, QLabel* message, QWidget* extra, QPushButton* cancel,
                      QPushButton* ok);
