/*
 * Positions dialogs as sheets. The dialog is reparented to the window as a dialog, made
 * window-modal, sized to its contents, and moved so that its top sits on the attachment rectangle
 * and its centre lines up with the rectangle's centre. The rectangle comes from a window that
 * implements KVSheetHost; otherwise it is a one-pixel strip along the top of the window's
 * geometry.
 */
#include "widgets/KVSheet.h"

#include <QBoxLayout>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

void kvPlaceSheet(QWidget* sheet, QWidget* window) {
    if (!sheet || !window) return;
    // setParent hides a widget that is showing, so it is called only when the parent actually
    // changes.
    if (sheet->parentWidget() != window) sheet->setParent(window, Qt::Dialog);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->adjustSize();
    QRect anchor;
    if (const auto* host = dynamic_cast<const KVSheetHost*>(window)) anchor = host->sheetAttachmentRect();
    if (anchor.isEmpty()) {
        const QRect content = window->geometry(); // the client area, in global coordinates
        anchor = QRect(content.x(), content.y(), content.width(), 1);
    }
    const QSize size = sheet->size();
    // For example, a 400-wide sheet over a strip centred at x = 700 moves to x = 500.
    sheet->move(anchor.center().x() - size.width() / 2, anchor.top());
}

void kvOpenSheet(QDialog* sheet, QWidget* window) {
    if (window)
        kvPlaceSheet(sheet, window);
    else
        sheet->setWindowModality(Qt::ApplicationModal);
    sheet->open();
}

void kvLayOutQuestion(QDialog* sheet, QLabel* title, QLabel* message, QWidget* extra, QPushButton* cancel,
                      QPushButton* ok) {
    auto* buttons = new QHBoxLayout;
    if (extra) buttons->addWidget(extra);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(sheet);
    layout->addWidget(title);
    layout->addWidget(message);
    layout->addLayout(buttons);
}
