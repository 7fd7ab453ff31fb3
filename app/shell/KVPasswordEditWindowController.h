#pragma once
// The sheet that sets a first trading password for an account that has none.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class KVPasswordEditWindowController : public QDialog {
    Q_OBJECT

public:
    explicit KVPasswordEditWindowController(QWidget* window);

    // Shows the sheet with empty fields.
    void showSheet();

    QLabel* titleLabel = nullptr;
    QLabel* messageLabel = nullptr;
    QLineEdit* passwordField = nullptr;
    QLineEdit* confirmField = nullptr;
    QLabel* passwordTipLabel = nullptr;
    QLabel* confirmTipLabel = nullptr;
    QPushButton* confirmButton = nullptr;
    QPushButton* cancelButton = nullptr;

private:
    void recompute();
    void onConfirm();

    bool passwordOK_ = true;
    bool confirmOK_ = false;
};
