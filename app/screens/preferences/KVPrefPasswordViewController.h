#pragma once
// The preferences' password tab: both passwords are changed on the broker's web site.

#include <QWidget>

class QPushButton;

class KVPrefPasswordViewController : public QWidget {
    Q_OBJECT

public:
    explicit KVPrefPasswordViewController(QWidget* parent = nullptr);

    // The tab came to the front.
    void viewDidShow();

    QPushButton* loginPasswordButton = nullptr;
    QPushButton* tradePasswordButton = nullptr;
};
