/*
 * Lets the user edit the four alert conditions of one stock in a window-modal dialog and store
 * them. The constructor fills the fields from the stock's saved KLAlert. OK runs readFields, which
 * turns the texts into thousandths and stops at the first bad field. It then runs save, which
 * writes the alert, asks the active monitor to reload that code and emits alertSaved. Clear saves
 * all zeros without reading the fields, and either button closes the sheet only after a successful
 * save; a failure leaves it open with the reason in errorLabel.
 */
#include "screens/alerts/KVPriceAlertSheet.h"

#include "screens/alerts/KVPriceAlertMonitor.h"
#include "support/KLAlert.h"
#include "widgets/KVFormatters.h"
#include "widgets/KVLabels.h"
#include "widgets/KVSheet.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Upper limit for the rise and fall fields, compared with values already in thousandths.
constexpr int32_t kLargestPercentage = 1000 * 1000; // 1000 %, in thousandths

// A saved value as the field shows it; empty for 0 (off).
QString fieldText(float value) {
    // Saved values are floats in whole units; scaling by 1000 and rounding gives the thousandths
    // kvPriceText takes, e.g. 12.5 becomes 12500. Zero or less yields an empty field, which shows
    // the placeholder.
    return value > 0 ? kvPriceText(int64_t(std::llround(double(value) * 1000))) : QString();
}

} // namespace

KVPriceAlertSheet::KVPriceAlertSheet(const QString& code, const QString& name, int32_t lastPrice,
                                     QWidget* window)
    : QDialog(window), code_(code) {
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("价格提醒"));
    titleLabel =
        kvHeadingLabel(tr("价格提醒：%1").arg(name.isEmpty() ? code : code + QLatin1Char(' ') + name), this);
    priceLabel =
        new QLabel(tr("现价 %1").arg(lastPrice > 0 ? kvPriceText(lastPrice) : QStringLiteral("--")), this);

    const auto field = [this] {
        auto* edit = new QLineEdit(this);
        edit->setPlaceholderText(tr("不提醒"));
        edit->setAlignment(Qt::AlignRight);
        return edit;
    };
    highPriceField = field();
    lowPriceField = field();
    risePercentageField = field();
    fallPercentageField = field();
    // The fields stay empty when no saved alert is returned for the code.
    if (const KLAlertRef alert = KLAlert::initWithCode(code)) {
        highPriceField->setText(fieldText(alert->highPrice()));
        lowPriceField->setText(fieldText(alert->lowPrice()));
        risePercentageField->setText(fieldText(alert->highPercentage()));
        fallPercentageField->setText(fieldText(alert->lowPercentage()));
    }

    errorLabel = kvMessageLabel(QString(), this, 260);
    QPalette red = errorLabel->palette();
    red.setColor(QPalette::WindowText, QColor(0xd0, 0x20, 0x20));
    errorLabel->setPalette(red);
    errorLabel->hide();

    okButton = new QPushButton(tr("确定"), this);
    okButton->setObjectName(QStringLiteral("button-default"));
    okButton->setDefault(true);
    cancelButton = new QPushButton(tr("取消"), this);
    clearButton = new QPushButton(tr("清除"), this);
    // With auto-default off, focusing Clear or Cancel does not take the default role from OK, so
    // Enter still submits.
    clearButton->setAutoDefault(false);
    cancelButton->setAutoDefault(false);

    auto* form = new QFormLayout;
    form->addRow(tr("最高价"), highPriceField);
    form->addRow(tr("最低价"), lowPriceField);
    form->addRow(tr("涨幅%"), risePercentageField);
    form->addRow(tr("跌幅%"), fallPercentageField);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(clearButton);
    buttons->addStretch();
    buttons->addWidget(cancelButton);
    buttons->addWidget(okButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(titleLabel);
    layout->addWidget(priceLabel);
    layout->addLayout(form);
    layout->addWidget(errorLabel);
    layout->addLayout(buttons);

    connect(okButton, &QPushButton::clicked, this, &KVPriceAlertSheet::onOK);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(clearButton, &QPushButton::clicked, this, &KVPriceAlertSheet::onClear);
}

KVPriceAlertSheet* KVPriceAlertSheet::openFor(const QString& code, const QString& name, int32_t lastPrice,
                                              QWidget* window) {
    auto* sheet = new KVPriceAlertSheet(code, name, lastPrice, window);
    // The sheet deletes itself when closed, so the returned pointer must not be used past that.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    kvOpenSheet(sheet, window);
    sheet->highPriceField->setFocus();
    return sheet;
}

std::optional<KVPriceAlertSheet::Limits> KVPriceAlertSheet::readFields() {
    QString error;
    // One field in thousandths: 0 when empty; nothing, with error set, when it does not read.
    const auto read = [&error](QLineEdit* edit, const QString& label, bool percentage) -> int32_t {
        // After the first error every later field returns 0 unchecked, so only one message is
        // shown.
        if (!error.isEmpty()) return 0;
        QString text = edit->text().trimmed();
        // Only percentage fields may end in a percent sign, e.g. " 5 % " reads as 5.
        if (percentage && text.endsWith(QLatin1Char('%'))) text = text.chopped(1).trimmed();
        if (text.isEmpty()) return 0;
        const bool negative = text.startsWith(QLatin1Char('-'));
        // The sign is removed before parsing; a minus passes only when the value is 0, so "-0"
        // reads as 0 and "-5" is rejected.
        if (negative || text.startsWith(QLatin1Char('+'))) text = text.mid(1);
        const std::optional<int32_t> value = kvPriceFromText(text);
        if (!value) {
            error = tr("%1不是有效的数字").arg(label);
            return 0;
        }
        if (negative && *value > 0) {
            error = tr("%1不能为负数").arg(label);
            return 0;
        }
        // E.g. "1200%" gives 1200000, above the limit of 1000000, and is refused.
        if (percentage && *value > kLargestPercentage) {
            error = tr("%1不能超过 1000%").arg(label);
            return 0;
        }
        return *value;
    };
    Limits limits;
    limits.highPrice = read(highPriceField, tr("最高价"), false);
    limits.lowPrice = read(lowPriceField, tr("最低价"), false);
    limits.risePercentage = read(risePercentageField, tr("涨幅"), true);
    limits.fallPercentage = read(fallPercentageField, tr("跌幅"), true);
    // Checked only when both prices are set: high 10 with low 12 fails, high 10 with no low
    // passes.
    if (error.isEmpty() && limits.highPrice > 0 && limits.lowPrice > 0 && limits.highPrice <= limits.lowPrice)
        error = tr("最高价必须高于最低价");
    if (!error.isEmpty()) {
        showError(error);
        return std::nullopt;
    }
    return limits;
}

bool KVPriceAlertSheet::save(const Limits& limits) {
    // Read again rather than kept from the opening, so a value the sheet does not edit survives.
    const KLAlertRef alert = KLAlert::initWithCode(code_);
    if (!alert) {
        showError(tr("提醒未能保存"));
        return false;
    }
    // Thousandths back to units, e.g. 12500 becomes 12.5; a 0 turns that condition off.
    alert->setHighPrice(float(double(limits.highPrice) / 1000));
    alert->setLowPrice(float(double(limits.lowPrice) / 1000));
    alert->setHighPercentage(float(double(limits.risePercentage) / 1000));
    alert->setLowPercentage(float(double(limits.fallPercentage) / 1000));
    if (!alert->save()) {
        showError(tr("提醒未能保存"));
        return false;
    }
    // The monitor reloads and the signal fires only after the write succeeded.
    if (KVPriceAlertMonitor* monitor = KVPriceAlertMonitor::activeMonitor()) monitor->reloadCode(code_);
    emit alertSaved(code_);
    return true;
}

void KVPriceAlertSheet::onOK() {
    const std::optional<Limits> limits = readFields();
    // Either step failing has already shown its reason, and the sheet stays open.
    if (limits && save(*limits)) accept();
}

void KVPriceAlertSheet::onClear() {
    // All-zero limits skip field validation, so Clear works even while a field holds unreadable
    // text.
    if (save(Limits{})) accept();
}

void KVPriceAlertSheet::showError(const QString& message) {
    errorLabel->setText(message);
    errorLabel->setVisible(!message.isEmpty());
    // Resizes the dialog to fit the label as it appears or disappears.
    adjustSize();
}
