#pragma once
// The price alert of one stock, set on a sheet: high and low price, rise and fall percentage from
// the previous close; an empty field or 0 leaves that condition off. Nothing is saved until every
// field reads well; then the alert file is written and the monitor reads it again.

#include <QDialog>

#include <cstdint>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

class KVPriceAlertSheet : public QDialog {
    Q_OBJECT

public:
    // For the stock with that code and name; lastPrice in thousandths, 0 when none came yet. The
    // fields start with the stock's saved alert.
    KVPriceAlertSheet(const QString& code, const QString& name, int32_t lastPrice, QWidget* window);

    // Opens a sheet of its own (deleted when closed) over the window.
    static KVPriceAlertSheet* openFor(const QString& code, const QString& name, int32_t lastPrice,
                                      QWidget* window);

    QString code() const { return code_; }

    QLabel* titleLabel = nullptr;
    QLabel* priceLabel = nullptr;
    QLineEdit* highPriceField = nullptr;
    QLineEdit* lowPriceField = nullptr;
    QLineEdit* risePercentageField = nullptr;
    QLineEdit* fallPercentageField = nullptr;
    // What is wrong with the fields; empty while nothing is.
    QLabel* errorLabel = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* clearButton = nullptr;

signals:
    void alertSaved(const QString& code);

private:
    struct Limits {
        int32_t highPrice = 0; // thousandths of a dollar
        int32_t lowPrice = 0;
        int32_t risePercentage = 0; // thousandths of a percent
        int32_t fallPercentage = 0;
    };

    void onOK();
    void onClear();
    // The fields as limits, or nothing with the reason shown on the sheet.
    std::optional<Limits> readFields();
    // Writes the alert and tells the monitor; false (with the reason shown) when it cannot.
    bool save(const Limits& limits);
    void showError(const QString& message);

    QString code_;
};
