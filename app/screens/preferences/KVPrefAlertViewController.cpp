/*
 * Builds one check box per confirmation setting, keyed by setting number in boxes. viewDidShow
 * loads each box from the user's defaults, and a click writes that one setting locally and uploads
 * it to the trading service. The hint image beside the boxes follows the application language.
 */
#include "screens/preferences/KVPrefAlertViewController.h"

#include "service/KLDataCenter.h"
#include "service/KLTradeService.h"
#include "support/KLUserDefaults.h"
#include "widgets/KVImages.h"
#include "widgets/KVLabels.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>

namespace {

constexpr uint16_t kClickAlertTab = 40013;
const QSize kHintSize(220, 160);

} // namespace

KVPrefAlertViewController::KVPrefAlertViewController(QWidget* parent) : QWidget(parent) {
    const QList<std::pair<uint16_t, QString>> items = {
        {2151, tr("提交订单")}, {2152, tr("超过股数限制的订单自动拆分")},
        {2153, tr("撤销订单")}, {2154, tr("订单生效、失效")},
        {2155, tr("全部撤单")}, {2156, tr("全部生效、失效")},
        {2101, tr("退出软件")},
    };
    auto* layout = new QGridLayout(this);
    layout->addWidget(kvHeadingLabel(tr("请选择需要确认的操作："), this), 0, 0, 1, 2);
    int row = 1;
    // Setting numbers and labels stay paired, so each box's click lambda captures its own key.
    for (const auto& [key, text] : items) {
        auto* box = new QCheckBox(text, this);
        boxes.insert(key, box);
        connect(box, &QCheckBox::clicked, this, [this, key = key](bool checked) { onBox(key, checked); });
        layout->addWidget(box, row++, 0);
    }
    hintImageView = new QLabel(this);
    hintImageView->setFixedSize(kHintSize);
    // The hint spans every box row, and the stretch row below them keeps the grid packed to the
    // top.
    layout->addWidget(hintImageView, 1, 1, row - 1, 1, Qt::AlignTop);
    layout->setColumnStretch(0, 1);
    layout->setRowStretch(row, 1);
}

void KVPrefAlertViewController::viewDidShow() {
    KLDataCenter* center = KLDataCenter::defaultCenter();
    center->logClickKey(kClickAlertTab);
    KLUserDefaults& defaults = KLUserDefaults::standardUserDefaults();
    for (auto it = boxes.cbegin(); it != boxes.cend(); ++it)
        it.value()->setChecked(defaults.boolForUserKey(it.key()));
    hintImageView->setPixmap(kvPixmap(QStringLiteral("hint_confirm_") + center->appLanguageKey(), kHintSize));
}

void KVPrefAlertViewController::onBox(uint16_t key, bool checked) {
    KLUserDefaults& defaults = KLUserDefaults::standardUserDefaults();
    // The setting is saved and synchronized locally before the upload, which carries only the
    // changed setting as 1 or 0.
    defaults.setBool(checked, key);
    defaults.synchronize();
    KLTradeService::tradeService()->sessionSettingsUpload({{key, checked ? 1 : 0}});
}
