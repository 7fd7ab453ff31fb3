#pragma once
// The program's one yes/no question sheet. Each question is bound to a numbered user setting: when
// the setting is off the action runs at once without asking, and "不再提示" turns it off (stored and
// sent to the server so that it follows the user).

#include <QDialog>

#include <cstdint>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

class KVConfirmWindowController : public QDialog {
    Q_OBJECT

public:
    static KVConfirmWindowController* sharedInstance();

    // Asks over the window unless setting key is off; completed runs after "确定". A new question
    // takes the place of one still open.
    void showMessage(const QString& message, uint16_t key, QWidget* window, std::function<void()> completed);

    QLabel* titleLabel = nullptr;
    QLabel* messageLabel = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QCheckBox* silenceButton = nullptr;

private:
    KVConfirmWindowController();
    void onSilenceChanged(bool silenced);

    uint16_t confirmKey_ = 0;
    std::function<void()> confirmBlock_;
    QString confirmMessage_;
};
