#include "widgets/KVAlertWindowController.h"

#include "widgets/KVLabels.h"
#include "widgets/KVSheet.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

KVAlertWindowController* KVAlertWindowController::sharedInstance() {
    // Re-made when the window it was parented to went away with it.
    static QPointer<KVAlertWindowController> shared;
    if (!shared) shared = new KVAlertWindowController;
    return shared;
}

KVAlertWindowController::KVAlertWindowController() {
    titleLabel = kvHeadingLabel(QString(), this);
    messageLabel = kvMessageLabel(QString(), this, 300);
    okButton = new QPushButton(tr("确定"), this);
    okButton->setObjectName(QStringLiteral("button-default"));
    okButton->setDefault(true);
    cancelButton = new QPushButton(tr("取消"), this);
    connect(okButton, &QPushButton::clicked, this, [this] { done(1); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { done(0); });
    connect(this, &QDialog::finished, this, [this](int result) {
        // The callback may show the sheet again with a callback of its own.
        auto callback = std::move(didEnd_);
        didEnd_ = nullptr;
        if (callback) callback(result == 1 ? 1 : 0);
    });
    kvLayOutQuestion(this, titleLabel, messageLabel, nullptr, cancelButton, okButton);
}

void KVAlertWindowController::showTitle(const QString& title, const QString& message, QWidget* window,
                                        bool cancelHidden, std::function<void(int)> didEnd) {
    if (isVisible()) reject(); // a new request takes the place of the one showing
    setWindowTitle(title);
    titleLabel->setText(title);
    messageLabel->setText(message);
    cancelButton->setVisible(!cancelHidden);
    didEnd_ = std::move(didEnd);
    kvOpenSheet(this, window);
}
