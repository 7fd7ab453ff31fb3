#pragma once
// The preferences' privacy tab: the automatic lock of the application and its delay in minutes.

#include <QWidget>

class QLineEdit;
class QRadioButton;

class KVPrefPrivacyViewController : public QWidget {
    Q_OBJECT

public:
    // The delay shown while none is set.
    static constexpr int kDefaultMinutes = 30;

    explicit KVPrefPrivacyViewController(QWidget* parent = nullptr);

    // The tab came to the front: shows the settings as they are now.
    void viewDidShow();

    QRadioButton* enableButton = nullptr;
    QRadioButton* disableButton = nullptr;
    QLineEdit* minutesField = nullptr;

private:
    void onEnable();
    void onDisable();
    void onMinutesChanged(const QString& text);
    void onMinutesFinished();
};
