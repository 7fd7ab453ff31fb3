#include "screens/preferences/KVPrefQuantityViewController.h"

#include "service/KLDataCenter.h"
#include "service/KLNotificationCenter.h"
#include "service/KLNotifications.h"
#include "service/KLTradeService.h"
#include "support/KLUserDefaults.h"
#include "widgets/KVImages.h"
#include "widgets/KVLabels.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace {

constexpr uint16_t kClickQuantityTab = 40015;
const QSize kHintSize(220, 160);

uint16_t settingOf(int i) {
    return uint16_t(KVPrefQuantityViewController::kFirstSetting + i);
}

} // namespace

KVPrefQuantityViewController::KVPrefQuantityViewController(QWidget* parent) : QWidget(parent) {
    const QStringList labels = {tr("数量一"), tr("数量二"), tr("数量三"), tr("数量四"), tr("数量五")};
    // Whole share counts only: no sign, no separators, no fraction, and never past what the setting
    // (a signed 32-bit number) holds. An empty field is a valid answer: the slot is unused.
    static const QRegularExpression digits(QStringLiteral("[0-9]{0,9}"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(kvHeadingLabel(tr("设置常用的交易数量："), this), 0, 0, 1, 3);
    for (int i = 0; i < int(quantityFields.size()); ++i) {
        auto* field = new QLineEdit(this);
        field->setValidator(new QRegularExpressionValidator(digits, field));
        field->setAlignment(Qt::AlignRight);
        field->setMaximumWidth(140);
        field->installEventFilter(this);
        connect(field, &QLineEdit::editingFinished, this, [this, i] { commit(i); });
        quantityFields[size_t(i)] = field;
        layout->addWidget(new QLabel(labels.at(i), this), i + 1, 0);
        layout->addWidget(field, i + 1, 1);
    }
    hintImageView = new QLabel(this);
    hintImageView->setFixedSize(kHintSize);
    layout->addWidget(hintImageView, 1, 2, int(quantityFields.size()), 1, Qt::AlignTop);
    layout->setColumnStretch(2, 1);
    layout->setRowStretch(int(quantityFields.size()) + 1, 1);
}

void KVPrefQuantityViewController::viewDidShow() {
    KLDataCenter* center = KLDataCenter::defaultCenter();
    center->logClickKey(kClickQuantityTab);
    KLUserDefaults& defaults = KLUserDefaults::standardUserDefaults();
    for (int i = 0; i < int(quantityFields.size()); ++i) {
        const int32_t value = defaults.integerForUserKey(settingOf(i));
        quantityFields[size_t(i)]->setText(value == 0 ? QString() : QString::number(value));
    }
    hintImageView->setPixmap(
        kvPixmap(QStringLiteral("hint_quantity_") + center->appLanguageKey(), kHintSize));
}

void KVPrefQuantityViewController::commit(int i) {
    QLineEdit* field = quantityFields[size_t(i)];
    // Only what the user typed is written: passing through a field never writes back an old value
    // over one the server has sent since the tab was shown.
    if (!field->isModified()) return;
    field->setModified(false);
    const int32_t value = field->text().toInt(); // empty: 0, the slot is unused
    KLUserDefaults& defaults = KLUserDefaults::standardUserDefaults();
    defaults.setInteger(value, settingOf(i));
    defaults.synchronize();
    KLNotificationCenter::defaultCenter().post(kKLNotifyQuantityFavChange);
    KLTradeService::tradeService()->sessionSettingsUpload({{settingOf(i), value}});
}

bool KVPrefQuantityViewController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Tab && key != Qt::Key_Backtab) return false;
    const int count = int(quantityFields.size());
    for (int i = 0; i < count; ++i)
        if (quantityFields[size_t(i)] == watched) {
            // Round the five fields, both ways.
            const int next = (i + (key == Qt::Key_Tab ? 1 : count - 1)) % count;
            quantityFields[size_t(next)]->setFocus(key == Qt::Key_Tab ? Qt::TabFocusReason
                                                                      : Qt::BacktabFocusReason);
            return true;
        }
    return false;
}

void KVPrefQuantityViewController::hideEvent(QHideEvent* event) {
    // A field still being edited when the window goes keeps what was typed.
    for (int i = 0; i < int(quantityFields.size()); ++i)
        commit(i);
    QWidget::hideEvent(event);
}
