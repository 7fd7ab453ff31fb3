#pragma once
// The exchange's current time and trading session.

#include "shell/KVChildViewController.h"

#include <QTimer>

class QLabel;

class KVClockWindowController : public KVChildViewController {
    Q_OBJECT

public:
    // States up to this one have a name ("MarketStatus<n>"); others leave the session text as it is.
    static constexpr int kLastNamedState = 7;

    KVClockWindowController();
    ~KVClockWindowController() override;

    void willClose() override;

    QLabel* clockLabel = nullptr;
    QLabel* statusLabel = nullptr;

protected:
    void didAwakeFromNib(QWidget* content) override;

private:
    void showTime();
    void showSession(const QString& name);

    QTimer timer_;
};
