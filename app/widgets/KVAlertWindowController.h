#pragma once
// The program's one alert sheet: a title, a message, "确定" (default, ends with 1) and, unless
// hidden, "取消" (ends with 0), shown window-modal over the window it is given.

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

class KVAlertWindowController : public QDialog {
    Q_OBJECT

public:
    static KVAlertWindowController* sharedInstance();

    // Shows the sheet over the window; didEnd (when given) gets 1 for "确定" and 0 for "取消".
    void showTitle(const QString& title, const QString& message, QWidget* window, bool cancelHidden,
                   std::function<void(int)> didEnd = {});

    QLabel* titleLabel = nullptr;
    QLabel* messageLabel = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

private:
    KVAlertWindowController();

    std::function<void(int)> didEnd_;
};
