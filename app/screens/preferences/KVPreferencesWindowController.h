#pragma once
// The preferences window "设置": one tab per group of settings, each showing its own page.

#include <QDialog>

class QTabWidget;

class KVPreferencesWindowController : public QDialog {
    Q_OBJECT

public:
    explicit KVPreferencesWindowController(QWidget* parent = nullptr);

    // Shows the window at the tab of that index; the first tab for an index it does not have.
    void showTab(int index);
    QTabWidget* tabs() const { return tabs_; }

private:
    QTabWidget* tabs_ = nullptr;
};
