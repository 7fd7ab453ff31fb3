#pragma once
// The window about updates: this version and where new ones are published.

#include <QDialog>

class KVUpgradeWindowController : public QDialog {
    Q_OBJECT

public:
    explicit KVUpgradeWindowController(QWidget* parent = nullptr);
};
