#pragma once
// The lock window: takes the place of the main window while the program is locked and opens it
// again for the login password of the current login.

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

class KVLockWindowController : public QWidget {
    Q_OBJECT

public:
    explicit KVLockWindowController(QWidget* parent = nullptr);

    QLabel* captionLabel = nullptr;
    QLineEdit* passwordField = nullptr;
    QPushButton* unlockButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* forgetPasswordButton = nullptr;

signals:
    void unlocked();
    void quitRequested();

protected:
    // The window does not close: on a desktop without a dock it goes to the task bar instead.
    void closeEvent(QCloseEvent* event) override;

protected:
    // "解锁" or Return in the field.
    virtual void onUnlock();
};
