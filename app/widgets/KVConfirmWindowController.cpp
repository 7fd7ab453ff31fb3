/*
 * Runs the shared confirmation sheet. showMessage first reads the numbered setting: when it is
 * off, the action runs at once and no sheet appears. Otherwise the sheet remembers the key and the
 * action and opens. The finished handler runs the action only on accept. The tick box writes the
 * setting and uploads it each time it is toggled.
 */
#include "widgets/KVConfirmWindowController.h"

#include "service/KLTradeService.h"
#include "support/KLUserDefaults.h"
#include "widgets/KVLabels.h"
#include "widgets/KVSheet.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

KVConfirmWindowController* KVConfirmWindowController::sharedInstance() {
    // Re-made when the window it was shown over went away with it.
    static QPointer<KVConfirmWindowController> shared;
    // The QPointer becomes null once the sheet is deleted, so the next call makes a new one.
    if (!shared) shared = new KVConfirmWindowController;
    return shared;
}

KVConfirmWindowController::KVConfirmWindowController() {
    setWindowTitle(tr("请确认"));
    titleLabel = kvHeadingLabel(tr("请确认"), this);
    messageLabel = kvMessageLabel(QString(), this, 300);
    silenceButton = new QCheckBox(tr("不再提示"), this);
    okButton = new QPushButton(tr("确定"), this);
    okButton->setObjectName(QStringLiteral("button-default"));
    okButton->setDefault(true);
    cancelButton = new QPushButton(tr("取消"), this);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(silenceButton, &QCheckBox::toggled, this, &KVConfirmWindowController::onSilenceChanged);
    connect(this, &QDialog::finished, this, [this](int result) {
        // The action is moved out and cleared before it runs. An action that asks a new question
        // therefore keeps the new action, and a finished sheet never runs an old one.
        auto action = std::move(confirmBlock_);
        confirmBlock_ = nullptr;
        if (result == QDialog::Accepted && action) action();
    });

    kvLayOutQuestion(this, titleLabel, messageLabel, silenceButton, cancelButton, okButton);
}

void KVConfirmWindowController::showMessage(const QString& message, uint16_t key, QWidget* window,
                                            std::function<void()> completed) {
    if (!KLUserDefaults::standardUserDefaults().boolForUserKey(key)) {
        if (completed) completed();
        return;
    }
    if (isVisible()) {
        // Emptied first so that the finished handler triggered by reject() can never run the
        // replaced question's action.
        confirmBlock_ = nullptr; // the question it replaces is dropped
        reject();
    }
    confirmKey_ = key;
    confirmBlock_ = std::move(completed);
    confirmMessage_ = message;
    messageLabel->setText(message);
    {
        // Without the blocker, unticking a box left ticked would call onSilenceChanged and turn
        // the setting back on.
        const QSignalBlocker quiet(silenceButton); // unticking for the new question changes no setting
        silenceButton->setChecked(false);
    }
    kvOpenSheet(this, window);
}

void KVConfirmWindowController::onSilenceChanged(bool silenced) {
    // Key 0 means no question has been asked yet, so a toggle then is ignored.
    if (confirmKey_ == 0) return;
    KLUserDefaults& defaults = KLUserDefaults::standardUserDefaults();
    // The stored value is the inverse of the tick: ticking stores false and uploads 0, so the next
    // showMessage for this key runs its action without asking.
    defaults.setBool(!silenced, confirmKey_);
    defaults.synchronize();
    KLTradeService::tradeService()->sessionSettingsUpload({{confirmKey_, silenced ? 0 : 1}});
}
