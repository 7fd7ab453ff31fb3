#pragma once
// The preferences' regular tab: the interface language (applies at the next start) and the colour
// convention of rises and falls (applies at once, here and on the user's other machines), and after
// how many seconds of silence a trading price is greyed (this machine only).

#include <QWidget>

class QRadioButton;
class QSpinBox;

class KVPrefRegularViewController : public QWidget {
    Q_OBJECT

public:
    explicit KVPrefRegularViewController(QWidget* parent = nullptr);

    // The tab came to the front: shows the settings as they are now.
    void viewDidShow();

    // "zh-Hans", "zh-Hant" or "en": the language the preferred-languages list chooses.
    static QString chosenLanguage();

    QRadioButton* simplifiedButton = nullptr;
    QRadioButton* traditionalButton = nullptr;
    QRadioButton* englishButton = nullptr;
    QRadioButton* redIncreaseButton = nullptr;
    QRadioButton* greenIncreaseButton = nullptr;
    QSpinBox* staleSecondsBox = nullptr;

private:
    void onLanguage(const QString& language);
    void onRedIncrease(bool redIncrease);
};
