#pragma once
// The sheet that shows the outcome of a login attempt over the login window. Its result tells the
// login window what to do next: 0 stay, 1 go on to the main window, 2 quit.

#include <QDialog>

class QLabel;
class QPushButton;
class QWidget;

class KVLoginErrorWindowController : public QDialog {
    Q_OBJECT

public:
    enum Next { kStay = 0, kContinue = 1, kQuit = 2 };

    explicit KVLoginErrorWindowController(QWidget* parent);

    // Sets the texts and buttons for a result code of the login (see KVLoginWindowController).
    void setLoginResult(int code);
    int loginResult() const { return code_; }

    QLabel* titleLabel = nullptr;
    QLabel* messageLabel = nullptr;
    QWidget* helpLine = nullptr; // "如果忘记了，您可以" and the "找回登录密码" button
    QPushButton* helpButton = nullptr;
    QPushButton* leftButton = nullptr;
    QPushButton* rightButton = nullptr;

private:
    void onRight();
    void onLeft();

    int code_ = 0;
};
