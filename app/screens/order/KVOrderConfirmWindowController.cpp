/*
 * Shows one order on a modal dialog for a last look: setOrder() keeps the order and updateView()
 * fills the labels and tints the window by direction. OK sends a copy of the order to the trade
 * service and accepts, Cancel rejects, and ticking the box stores the setting locally and uploads
 * it.
 */
#include "screens/order/KVOrderConfirmWindowController.h"

#include "service/KLTradeService.h"
#include "support/KLNumberFormat.h"
#include "support/KLUserDefaults.h"
#include "widgets/KVFormatters.h"
#include "widgets/KVLabels.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

namespace {

QColor rgb(double r, double g, double b, double a = 1.0) {
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

// A top-level window has nothing behind it to blend with: the translucent colour over white.
QColor overWhite(const QColor& c) {
    // Example: the buy tint has red 0.92 at alpha 0.92, so 0.92 × 0.92 + 0.08 = 0.9264.
    const float a = c.alphaF();
    return QColor::fromRgbF(c.redF() * a + (1 - a), c.greenF() * a + (1 - a), c.blueF() * a + (1 - a));
}

} // namespace

KVOrderConfirmWindowController::KVOrderConfirmWindowController(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("下单确认"));
    // Needed for the Window colour set in updateView to be painted behind the widgets.
    setAutoFillBackground(true);
    titleLabel = kvHeadingLabel(tr("下单确认"), this);
    directionField = new QLabel(this);
    QFont bold = directionField->font();
    bold.setBold(true);
    directionField->setFont(bold);
    codeField = new QLabel(this);
    priceField = new QLabel(this);
    quantityField = new QLabel(this);
    totalField = new QLabel(this);
    alertButton = new QCheckBox(tr("不再提示"), this);
    okButton = new QPushButton(tr("确定"), this);
    // The default button, so Return in the dialog confirms.
    okButton->setObjectName(QStringLiteral("button-default"));
    okButton->setDefault(true);
    cancelButton = new QPushButton(tr("取消"), this);

    auto* fields = new QFormLayout;
    fields->setLabelAlignment(Qt::AlignRight);
    fields->addRow(tr("方向："), directionField);
    fields->addRow(tr("代码："), codeField);
    fields->addRow(tr("价格："), priceField);
    fields->addRow(tr("数量："), quantityField);
    fields->addRow(tr("总价："), totalField);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(alertButton);
    buttons->addStretch();
    buttons->addWidget(cancelButton);
    buttons->addWidget(okButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(titleLabel);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    setMinimumWidth(280);

    connect(okButton, &QPushButton::clicked, this, &KVOrderConfirmWindowController::onConfirm);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(alertButton, &QCheckBox::toggled, this, &KVOrderConfirmWindowController::onAlertChanged);
}

void KVOrderConfirmWindowController::setOrder(const KLOrderRef& order) {
    order_ = order;
    updateView();
}

QString KVOrderConfirmWindowController::totalText(int32_t price, uint64_t quantity) {
    // In double precision: single precision is off by whole dollars from about HK$10 million.
    return kvString(double(price) * double(quantity) / 1000.0);
}

void KVOrderConfirmWindowController::updateView() {
    {
        // Without the blocker, the untick would run onAlertChanged and switch confirmation back on
        // and upload it each time an order is shown.
        const QSignalBlocker quiet(alertButton); // unticking for a new order changes no setting
        alertButton->setChecked(false);
    }
    // With no order the box is still unticked, but the labels keep whatever the last order put
    // there.
    if (!order_) return;
    const bool sell = order_->isSell();
    // Sells get a warm tint and buys a cool one; the same translucent colour is kept in
    // background_ and painted flattened over white.
    background_ = sell ? rgb(1.0, 0.98, 0.97, 0.92) : rgb(0.92, 0.97, 0.98, 0.92);
    QPalette window = palette();
    window.setColor(QPalette::Window, overWhite(background_));
    setPalette(window);
    directionField->setText(sell ? tr("卖出") : tr("买入"));
    QPalette direction = directionField->palette();
    direction.setColor(QPalette::WindowText, sell ? rgb(0.84, 0.5, 0.16) : rgb(0.25, 0.51, 0.76));
    directionField->setPalette(direction);
    // Symbol and name on one line, split by a space.
    codeField->setText(order_->symbol() + QStringLiteral(" %1").arg(order_->name()));
    priceField->setText(kvPriceText(order_->price()));
    quantityField->setText(kvQuantityText(order_->quantity()));
    totalField->setText(totalText(order_->price(), order_->quantity()));
}

void KVOrderConfirmWindowController::onConfirm() {
    if (order_) {
        // What was confirmed is sent as it is now: the panel may change its order while the service
        // is still building the request on its own thread.
        KLTradeService::tradeService()->orderMake(std::make_shared<KLOrder>(*order_));
    }
    // The dialog closes even with no order, so it never stays open after OK.
    accept();
}

void KVOrderConfirmWindowController::onAlertChanged(bool silenced) {
    KLUserDefaults& defaults = KLUserDefaults::standardUserDefaults();
    // Stored inverted: a ticked box means silenced, so the setting reads false and the panel's
    // submit() sends orders without this dialog.
    defaults.setBool(!silenced, kConfirmSetting);
    defaults.synchronize();
    // The server gets the same choice as 0 (silenced) or 1 (ask).
    KLTradeService::tradeService()->sessionSettingsUpload({{kConfirmSetting, silenced ? 0 : 1}});
}
