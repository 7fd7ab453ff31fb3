#pragma once
// The trading-password sheet over the main window: the typed password goes to the service, which
// answers with "kKLNotifyOrderPasswordResponse" (the main window acts on it). The sheet does not
// wait for the answer.

#include "shell/KVLockWindowController.h"

class KVOrderPasswordWindowController : public KVLockWindowController {
    Q_OBJECT

public:
    explicit KVOrderPasswordWindowController(QWidget* window);

    // Shows the sheet over its window with an empty field.
    void showSheet();

protected:
    void onUnlock() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void dismiss();
};
