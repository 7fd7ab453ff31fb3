/*
 * Builds the order panel in one of three kinds (ordinary, auction, conditional) and edits the
 * panel's KLOrder in place. Typing, steppers, the price book, the drop-down lists and watchlist
 * drops write into order_, and updateViewWithOldCode() and updatePrice() write it back to the
 * fields. Quote notifications for the subscribed stock feed price_, closePrice_ and the book
 * through updateTradingInfo(), and account replies refresh maxBuy_ and maxSell_. Buy or sell reads
 * the fields into the order, checks it, waits for the password step and then sends a copy or opens
 * the confirm sheet. didAwakeFromNib() must run first: it creates every widget the handlers use
 * and starts observing.
 */
#include "screens/order/KVOrderWindowController.h"

#include "screens/order/KVCodeListModel.h"
#include "screens/order/KVDropDownList.h"
#include "screens/order/KVOrderConfirmWindowController.h"
#include "screens/order/KVPriceSteps.h"
#include "screens/order/KVPriceTableModel.h"
#include "screens/order/KVQuantityListModel.h"
#include "screens/order/KVSymbolDrag.h"
#include "service/KLDataCenter.h"
#include "service/KLNotificationCenter.h"
#include "service/KLNotifications.h"
#include "service/KLOrderLimits.h"
#include "service/KLTradeService.h"
#include "shell/KVChildView.h"
#include "shell/KVMainWindowController.h"
#include "shell/KVObjects.h"
#include "support/KLNumberFormat.h"
#include "support/KLUserDefaults.h"
#include "widgets/KVAlertWindowController.h"
#include "widgets/KVFormatters.h"
#include "widgets/KVImages.h"
#include "widgets/KVSheet.h"
#include "widgets/KVTableView.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

// Keys of the map that orderEntry() writes and orderFromEntry() reads back; both sides must use
// the same names.
const QString kCode = QStringLiteral("Code");
const QString kQuantity = QStringLiteral("Quantity");
const QString kIsSell = QStringLiteral("IsSell");
const QString kDirectionLock = QStringLiteral("DirectionLock");
const QString kCodeLock = QStringLiteral("CodeLock");
const QString kOrderType = QStringLiteral("OrderType");
const QString kTrigger = QStringLiteral("Trigger");

// The setting the confirm sheet's tick box writes; when it reads true, submit() opens the sheet
// instead of sending.
constexpr uint16_t kSettingConfirmOrders = 2151;
// Favourite quantities come from every key from the first to the last here, inclusive: five keys.
constexpr uint16_t kSettingFirstQuantity = 2171;
constexpr uint16_t kSettingLastQuantity = 2175;
// Tab passed to the main window's preferences from the quantity list's settings row.
constexpr int kPreferencesQuantityTab = 2;

// Usage clicks.
constexpr uint16_t kClickCodeFocus = 60011;
// Passed to logClick only; each key names a spot on the panel that was used.
constexpr uint16_t kClickCodeMatch = 60012;
constexpr uint16_t kClickCodeDrop = 60015;
constexpr uint16_t kClickCodeHistoryOpen = 60021;
constexpr uint16_t kClickCodeHistory = 60022;
constexpr uint16_t kClickPriceFocus = 60031;
constexpr uint16_t kClickPriceUp = 60032;
constexpr uint16_t kClickPriceDown = 60033;
constexpr uint16_t kClickQuantityFocus = 60041;
constexpr uint16_t kClickQuantityUp = 60042;
constexpr uint16_t kClickQuantityDown = 60043;
constexpr uint16_t kClickQuantityList = 60044;
constexpr uint16_t kClickQuantityFavourite = 60045;
constexpr uint16_t kClickQuantitySettings = 60046;
constexpr uint16_t kClickMaxBuy = 60071;
constexpr uint16_t kClickMaxSell = 60072;
constexpr uint16_t kClickTriggerBigger = 60301;
constexpr uint16_t kClickTriggerNotBigger = 60302;
constexpr uint16_t kClickTriggerPriceFocus = 60311;
constexpr uint16_t kClickExpiry = 60321;

constexpr int kFormWidth = 196;
constexpr int kContentMargin = 2;
constexpr int kColumnSpacing = 6;
// The price table or the trigger section beside the form, within the full width.
constexpr int kSideWidth = KVOrderWindowController::kFullWidth - 2 * KVChildView::kBorder -
                           2 * kContentMargin - kFormWidth - kColumnSpacing;
// Every text field and picker button shares this height; the steppers split it into two halves.
constexpr int kFieldHeight = 22;

void logClick(uint16_t key) {
    KLDataCenter::defaultCenter()->logClickKey(key);
}

QColor rgb(double r, double g, double b) {
    return QColor::fromRgbF(float(r), float(g), float(b));
}

// The price a field holds, read exactly from its digits; 0 when empty or unreadable.
int32_t fieldPrice(const QLineEdit* field) {
    // A null field, as for the price on an auction panel, also reads as 0.
    return field ? kvPriceFromText(field->text()).value_or(0) : 0;
}

// The shares a quantity field holds: a count of shares, or of board lots ("3手", "3L"); 0 when empty
// or unreadable.
uint64_t fieldQuantity(const QLineEdit* field, uint64_t lot) {
    return field ? kvQuantityFromText(field->text(), lot).value_or(0) : 0;
}

// The object name is the image name, so each button can be found and styled by it.
QToolButton* imageButton(const QString& image, const QString& fallback, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(image);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    const QIcon icon = kvIcon(image);
    // When no icon loads, the button shows the fallback text instead.
    if (icon.isNull())
        button->setText(fallback);
    else
        button->setIcon(icon);
    return button;
}

// A maximum quantity shown as a link-like button in its colours.
QPushButton* limitButton(const QColor& color, const QColor& hover, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; text-align: left; padding: 0; }"
                       "QPushButton:hover { color: %2; }")
            .arg(color.name(), hover.name()));
    return button;
}

// An empty pattern leaves the field unvalidated, as for the code field, which takes names as well
// as digits.
QLineEdit* textField(QWidget* parent, const QString& pattern) {
    auto* field = new QLineEdit(parent);
    field->setFixedHeight(kFieldHeight);
    if (!pattern.isEmpty())
        field->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), field));
    return field;
}

// Up to seven whole digits and an optional decimal part: "12.345" is accepted, "12345678" is not.
const QString kPricePattern = QStringLiteral(R"(\d{0,7}(\.\d*)?)");
// Up to 18 digits and an optional lot mark, so "3手" or "20L" can be typed and converted in
// onQuantityEdited().
const QString kQuantityPattern = QStringLiteral(R"(\d{0,18}[手Ll]?)");

// A stepper: up above down.
QWidget* stepper(QToolButton*& up, QToolButton*& down, QWidget* parent) {
    auto* box = new QWidget(parent);
    up = imageButton(QStringLiteral("button-plus"), QStringLiteral("+"), box);
    down = imageButton(QStringLiteral("button-minus"), QStringLiteral("-"), box);
    for (QToolButton* b : {up, down}) {
        // Two buttons of half the field height each, so the pair stands as tall as the field
        // beside it.
        b->setFixedSize(18, kFieldHeight / 2);
        b->setIconSize(QSize(8, 8));
    }
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(up);
    layout->addWidget(down);
    return box;
}

} // namespace

// Title and icon follow the order's kind. The models are created here, before any view, so
// didAwakeFromNib() can attach them at once.
KVOrderWindowController::KVOrderWindowController(KLOrderRef order) : order_(std::move(order)) {
    if (isAuction()) {
        setTitle(tr("竞价卖出"));
        setIconImage(QStringLiteral("ToolBar_Trade_Auction"));
    } else if (isConditional()) {
        setTitle(tr("条件交易"));
        setIconImage(QStringLiteral("ToolBar_Trade_Condition"));
    } else {
        setTitle(tr("普通交易"));
        setIconImage(QStringLiteral("ToolBar_Trade_Ordinary"));
    }
    // The minimum width follows panelWidth(), so it can differ between users.
    setMinSize(QSize(panelWidth(), 330));
    price_ = order_->price();
    priceModel_ = new KVPriceTableModel(this);
    codeModel_ = new KVCodeListModel(this);
    quantityModel_ = new KVQuantityListModel(this);
}

KVOrderWindowController::~KVOrderWindowController() {
    // release() stops the quote subscription and notifications; the confirm sheet is created
    // without a parent, so it is deleted here.
    release();
    delete confirmController_;
}

int KVOrderWindowController::panelWidth() const {
    const KLUserRef user = KVObjects::user();
    // Users of service type 1, and every conditional panel, get the full width; all others get the
    // narrow one.
    const bool fullService = user && user->serviceType() == 1;
    return fullService || isConditional() ? kFullWidth : kNarrowWidth;
}

KVOrderConfirmWindowController* KVOrderWindowController::confirmController() const {
    return confirmController_;
}

bool KVOrderWindowController::showsPriceTable() const {
    // Only ordinary panels at full width have room for the book; conditional panels use that space
    // for the trigger section.
    return !isAuction() && !isConditional() && panelWidth() == kFullWidth;
}

QVariantMap KVOrderWindowController::orderEntry() const {
    // The form is gathered first: a quantity the user typed (or stepped to) is what the layout keeps.
    if (quantityField && quantityField->isModified())
        order_->setQuantity(fieldQuantity(quantityField, order_->unit()));
    // Code and quantity are left out when empty or zero; orderFromEntry() reads a missing key as
    // an empty code or zero quantity.
    QVariantMap entry;
    if (!order_->code().isEmpty()) entry.insert(kCode, order_->code());
    if (order_->quantity() != 0) entry.insert(kQuantity, QVariant::fromValue<qulonglong>(order_->quantity()));
    entry.insert(kIsSell, order_->isSell());
    entry.insert(kDirectionLock, order_->directionLock());
    entry.insert(kCodeLock, order_->codeLock());
    entry.insert(kOrderType, QVariant::fromValue<uint>(uint(order_->orderType())));
    entry.insert(kTrigger, order_->triggerOrder());
    return entry;
}

// Name, spread key and unit are looked up again from the stock list by code; an unknown code
// leaves them empty and the unit 0. No price is stored, so a restored order starts without one.
KLOrderRef KVOrderWindowController::orderFromEntry(const QVariantMap& entry) {
    auto order = std::make_shared<KLOrder>();
    const QString code = entry.value(kCode).toString();
    order->setCode(code);
    if (!code.isEmpty()) {
        const QHash<QString, KLStockRef> stocks = KLDataCenter::defaultCenter()->stocks();
        if (const auto it = stocks.constFind(code); it != stocks.constEnd() && *it) {
            order->setName((*it)->name());
            order->setSpreadKey((*it)->spreadKey());
            order->setUnit((*it)->unit());
        }
    }
    order->setQuantity(entry.value(kQuantity).toULongLong());
    order->setIsSell(entry.value(kIsSell).toBool());
    order->setDirectionLock(entry.value(kDirectionLock).toBool());
    order->setCodeLock(entry.value(kCodeLock).toBool());
    order->setOrderType(int32_t(entry.value(kOrderType).toUInt()));
    order->setTriggerOrder(entry.value(kTrigger).toBool());
    return order;
}

// Building the panel ------------------------------------------------------------------------------

void KVOrderWindowController::didAwakeFromNib(QWidget* content) {
    // Kept for the drop filter and for placing the expiry picker inside the panel.
    content_ = content;
    auto* layout = new QHBoxLayout(content);
    layout->setContentsMargins(kContentMargin, 4, kContentMargin, kContentMargin);
    layout->setSpacing(kColumnSpacing);
    // The form keeps a fixed width at the left; the right column takes the rest: the trigger
    // section, the book, or empty space.
    layout->addWidget(buildForm(content), 0, Qt::AlignTop);
    if (isConditional())
        layout->addWidget(buildTriggerSection(content), 1, Qt::AlignTop);
    else if (showsPriceTable())
        layout->addWidget(buildPriceTable(content), 1);
    else
        layout->addStretch(1);

    // Created after the form and parented to content so they float above the form's widgets;
    // showBelow() places them relative to this parent.
    codeList = new KVDropDownList(content);
    codeList->setModel(codeModel_);
    connect(codeList, &KVDropDownList::chosen, this, &KVOrderWindowController::chooseCodeRow);
    quantityList = new KVDropDownList(content);
    quantityList->setModel(quantityModel_);
    connect(quantityList, &KVDropDownList::chosen, this, &KVOrderWindowController::chooseQuantityRow);

    // Locks: a fixed stock takes no other; a fixed direction offers only its own button.
    if (order_->codeLock()) {
        codeField->setEnabled(false);
        codePickerButton->hide();
    }
    if (order_->directionLock()) {
        // The auction panel has no buy button, hence the check.
        if (buyButton) buyButton->setEnabled(!order_->isSell());
        sellButton->setEnabled(order_->isSell());
    }

    // Dragged watchlist rows land anywhere on the panel.
    content->setAcceptDrops(true);
    // eventFilter() takes drag and drop events on content and accepts only a single watchlist row.
    content->installEventFilter(this);

    observe();
    // An empty old code: the first fill of the view, subscribing to the order's stock if it has
    // one.
    updateViewWithOldCode(QString());
    // Fills the quantity list from the saved favourites before it can first be opened.
    onQuantityFavChange();
}

QWidget* KVOrderWindowController::buildForm(QWidget* content) {
    auto* form = new QWidget(content);
    form->setFixedWidth(kFormWidth);
    auto* grid = new QGridLayout(form);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(3);
    grid->setVerticalSpacing(5);
    grid->setColumnStretch(1, 1);
    // Rows are counted as they go, since the auction panel has fewer of them.
    int row = 0;

    codeField = textField(form, QString());
    codeField->setObjectName(QStringLiteral("codeField"));
    codePickerButton = imageButton(QStringLiteral("button-arrow"), QStringLiteral("▾"), form);
    codePickerButton->setFixedSize(18, kFieldHeight);
    grid->addWidget(new QLabel(tr("代码"), form), row, 0);
    grid->addWidget(codeField, row, 1, 1, 2);
    grid->addWidget(codePickerButton, row, 3);
    ++row;
    nameField = new QLabel(form);
    nameField->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(nameField, row, 1, 1, 3);
    ++row;

    // Without a price field the price stepper buttons stay null; every later use checks priceField
    // first.
    if (!isAuction()) {
        priceField = textField(form, kPricePattern);
        priceField->setObjectName(QStringLiteral("priceField"));
        priceField->setAlignment(Qt::AlignRight);
        grid->addWidget(new QLabel(tr("价格"), form), row, 0);
        grid->addWidget(priceField, row, 1);
        grid->addWidget(stepper(priceUpButton, priceDownButton, form), row, 2);
        ++row;
    }

    quantityField = textField(form, kQuantityPattern);
    quantityField->setObjectName(QStringLiteral("quantityField"));
    quantityField->setAlignment(Qt::AlignRight);
    quantityPickerButton = imageButton(QStringLiteral("button-arrow"), QStringLiteral("▾"), form);
    quantityPickerButton->setFixedSize(18, kFieldHeight);
    grid->addWidget(new QLabel(tr("数量缩写"), form), row, 0);
    grid->addWidget(quantityField, row, 1);
    grid->addWidget(stepper(quantityUpButton, quantityDownButton, form), row, 2);
    grid->addWidget(quantityPickerButton, row, 3);
    ++row;

    if (!isAuction()) {
        maxBuyButton = limitButton(rgb(0.239, 0.523, 0.81), rgb(0.126, 0.346, 0.58), form);
        grid->addWidget(new QLabel(tr("最大可买"), form), row, 0);
        grid->addWidget(maxBuyButton, row, 1, 1, 3);
        ++row;
    }
    // Sell is offered in every kind; buy is not offered at auction.
    maxSellButton = limitButton(rgb(0.986, 0.513, 0.153), rgb(0.579, 0.29, 0.116), form);
    grid->addWidget(new QLabel(tr("最大可卖"), form), row, 0);
    grid->addWidget(maxSellButton, row, 1, 1, 3);
    ++row;

    if (isAuction()) {
        auctionNotice = new QLabel(tr("9:00 - 9:20期间下单，无需输入价格"), form);
        auctionNotice->setWordWrap(true);
        grid->addWidget(auctionNotice, row, 0, 1, 4);
        ++row;
    }

    auto* buttons = new QHBoxLayout;
    if (!isAuction()) {
        buyButton = new QPushButton(tr("买入"), form);
        buyButton->setObjectName(QStringLiteral("buyButton"));
        buttons->addWidget(buyButton);
        connect(buyButton, &QPushButton::clicked, this, [this] { onTradeClick(false); });
    }
    sellButton = new QPushButton(tr("卖出"), form);
    sellButton->setObjectName(QStringLiteral("sellButton"));
    buttons->addWidget(sellButton);
    connect(sellButton, &QPushButton::clicked, this, [this] { onTradeClick(true); });
    grid->addLayout(buttons, row, 0, 1, 4);

    // textEdited fires only for the user's typing, not for setText, so the panel's own writes to
    // these fields never come back here.
    connect(codeField, &QLineEdit::textEdited, this, &KVOrderWindowController::onCodeEdited);
    connect(quantityField, &QLineEdit::textEdited, this, &KVOrderWindowController::onQuantityEdited);
    connect(codePickerButton, &QToolButton::clicked, this, &KVOrderWindowController::onCodePicker);
    if (priceField) {
        connect(priceField, &QLineEdit::textEdited, this, &KVOrderWindowController::onPriceEdited);
        connect(priceUpButton, &QToolButton::clicked, this, [this] { onPriceStepper(true); });
        connect(priceDownButton, &QToolButton::clicked, this, [this] { onPriceStepper(false); });
    }
    connect(quantityUpButton, &QToolButton::clicked, this, [this] { onQuantityStepper(true); });
    connect(quantityDownButton, &QToolButton::clicked, this, [this] { onQuantityStepper(false); });
    connect(quantityPickerButton, &QToolButton::clicked, this, &KVOrderWindowController::onQuantityPicker);
    if (maxBuyButton) connect(maxBuyButton, &QPushButton::clicked, this, [this] { onMaxClick(false); });
    connect(maxSellButton, &QPushButton::clicked, this, [this] { onMaxClick(true); });
    // The filter logs focus, closes lists on leaving a field and handles Tab, arrows, Return and
    // Escape; the price field is null at auction.
    for (QLineEdit* field : {codeField, priceField, quantityField})
        if (field) field->installEventFilter(this);
    return form;
}

QWidget* KVOrderWindowController::buildTriggerSection(QWidget* content) {
    triggerSection = new QWidget(content);
    triggerSection->setFixedWidth(kSideWidth);
    auto* grid = new QGridLayout(triggerSection);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(3);
    grid->setVerticalSpacing(5);
    grid->setColumnStretch(1, 1);

    triggerBiggerButton = new QRadioButton(tr("市价≥触发价"), triggerSection);
    triggerNotBiggerButton = new QRadioButton(tr("市价≤触发价"), triggerSection);
    auto* group = new QButtonGroup(triggerSection);
    // Grouped so exactly one condition is checked; the starting one comes from the order.
    group->addButton(triggerBiggerButton);
    group->addButton(triggerNotBiggerButton);
    (order_->triggerNotBigger() ? triggerNotBiggerButton : triggerBiggerButton)->setChecked(true);
    grid->addWidget(new QLabel(tr("触发条件："), triggerSection), 0, 0, 1, 3);
    grid->addWidget(triggerBiggerButton, 1, 0, 1, 3);
    grid->addWidget(triggerNotBiggerButton, 2, 0, 1, 3);

    triggerPriceField = textField(triggerSection, kPricePattern);
    triggerPriceField->setObjectName(QStringLiteral("triggerPriceField"));
    triggerPriceField->setAlignment(Qt::AlignRight);
    grid->addWidget(new QLabel(tr("触发价："), triggerSection), 3, 0);
    grid->addWidget(triggerPriceField, 3, 1, 1, 2);

    expiryField = new QLineEdit(triggerSection);
    expiryField->setReadOnly(true);
    expiryField->setFixedHeight(kFieldHeight);
    expiryButton = imageButton(QStringLiteral("button-arrow"), QStringLiteral("▾"), triggerSection);
    expiryButton->setFixedSize(18, kFieldHeight);
    grid->addWidget(new QLabel(tr("有效期至："), triggerSection), 4, 0);
    grid->addWidget(expiryField, 4, 1);
    grid->addWidget(expiryButton, 4, 2);

    // The picker floats over the panel under the expiry field.
    expiryPicker = new QCalendarWidget(content);
    // No expiry before today can be picked.
    expiryPicker->setMinimumDate(QDate::currentDate());
    expiryPicker->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    expiryPicker->hide();

    // With no expiry yet the order gets the end of today, local time, stored in UTC like a picked
    // date.
    if (!order_->triggerExpired().isValid())
        order_->setTriggerExpired(QDateTime(QDate::currentDate(), QTime(23, 59, 59)).toUTC());
    showExpiry();
    logClick(kClickTriggerBigger);

    connect(triggerBiggerButton, &QRadioButton::clicked, this, [this] {
        order_->setTriggerNotBigger(false);
        logClick(kClickTriggerBigger);
    });
    connect(triggerNotBiggerButton, &QRadioButton::clicked, this, [this] {
        order_->setTriggerNotBigger(true);
        logClick(kClickTriggerNotBigger);
    });
    connect(expiryButton, &QToolButton::clicked, this, [this] {
        if (expiryPicker->isVisible()) {
            expiryPicker->hide();
        } else {
            expiryPicker->adjustSize();
            // Under the field, or above it when the panel ends first.
            const QPoint top = expiryField->mapTo(content_, QPoint(0, 0));
            // Kept inside the panel: a field at x 250 with a 200-wide picker in a 400-wide panel
            // opens at x 200.
            const int x = std::max(0, std::min(top.x(), content_->width() - expiryPicker->width()));
            int y = top.y() + expiryField->height();
            // When there is no room below, it opens above the field instead, but never above the
            // panel's top.
            if (y + expiryPicker->height() > content_->height())
                y = std::max(0, top.y() - expiryPicker->height());
            expiryPicker->move(x, y);
            expiryPicker->show();
            expiryPicker->raise();
        }
        logClick(kClickExpiry);
    });
    // Both a click and an activation (double click or Return) take the date and close the picker.
    connect(expiryPicker, &QCalendarWidget::clicked, this, &KVOrderWindowController::onExpiryPicked);
    connect(expiryPicker, &QCalendarWidget::activated, this, &KVOrderWindowController::onExpiryPicked);
    triggerPriceField->installEventFilter(this);
    return triggerSection;
}

KVTableView* KVOrderWindowController::buildPriceTable(QWidget* content) {
    priceTable = new KVTableView(content);
    priceTable->setObjectName(QStringLiteral("priceTable"));
    priceTable->setFixedWidth(kSideWidth);
    priceTable->setModel(priceModel_);
    priceTable->setSelectionMode(QAbstractItemView::NoSelection);
    priceTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    priceTable->setFocusPolicy(Qt::NoFocus);
    priceTable->horizontalHeader()->hide();
    priceTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    priceTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    priceTable->setColumnWidth(KVPriceTableModel::kLabelColumn, 44);
    priceTable->setColumnWidth(KVPriceTableModel::kPriceColumn, 64);
    // Exactly tall enough for every level, so the book never scrolls.
    priceTable->setFixedHeight(KVPriceTableModel::kLevels * KVTableView::kRowHeight +
                               2 * priceTable->frameWidth());
    connect(priceTable, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { onPriceTableClick(index.row(), index.column()); });
    connect(priceTable, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { onPriceTableDoubleClick(index.row()); });
    // Hover is tracked per cell; leaving the rows (row -1) clears it.
    connect(priceTable, &QAbstractItemView::entered, this,
            [this](const QModelIndex& index) { priceModel_->setOverCell(index.row(), index.column()); });
    connect(priceTable, &KVTableView::hoverRowChanged, this, [this](int row) {
        if (row < 0) priceModel_->setOverCell(-1, -1);
    });
    return priceTable;
}

// Observers are registered under this panel, so release() can drop them all with one call.
void KVOrderWindowController::observe() {
    KLNotificationCenter& center = KLNotificationCenter::defaultCenter();
    center.addObserver(this, kKLNotifyMktTradingResponsed,
                       [this](const KLNotification& n) { onTradingInfoDidChange(n); });
    center.addObserver(this, kKLNotifyQuantityFavChange,
                       [this](const KLNotification&) { onQuantityFavChange(); });
    // Only repainting is needed: the colours change, not the data.
    center.addObserver(this, kKLNotifyRedIncreaseChange,
                       [this](const KLNotification&) { priceModel_->noteAllChanged(); });
    // New account data changes both maximums, so they are worked out again and shown.
    center.addObserver(this, kKLNotifyAccountInfoResponsed, [this](const KLNotification&) {
        updateLimits();
        showLimits();
    });
}

void KVOrderWindowController::release() {
    // Quote subscription and notifications both go; called again by the destructor after
    // willClose().
    KLTradeService::tradeService()->mktUnsbscribeObserver(this);
    KLNotificationCenter::defaultCenter().removeObserver(this);
}

void KVOrderWindowController::willClose() {
    release();
}

KVMainWindowController* KVOrderWindowController::mainWindow() {
    // Null when the panel sits in a window of another class; the caller checks it.
    return qobject_cast<KVMainWindowController*>(view()->window());
}

// The stock and its prices ------------------------------------------------------------------------

void KVOrderWindowController::updateViewWithOldCode(const QString& oldCode) {
    (void)oldCode; // every change of stock replaces the one subscription the panel holds
    // The book follows the order's code before any new record for it arrives.
    priceModel_->setCode(order_->code());
    const KLUserRef user = KVObjects::user();
    const bool sprite = user && user->serviceType() == 1 && !isConditional();
    // At auction there is no price to show.
    if (!isAuction()) updatePrice();
    // Armed again for each stock: the first current price for it may fill an empty price once.
    autoFillPrice_ = true;
    maxSell_ = maxSellForOrder(*order_);

    KLTradeService* service = KLTradeService::tradeService();
    // The old subscription goes first, so the panel never follows two stocks; with no code none is
    // made.
    service->mktUnsbscribeObserver(this);
    if (!order_->code().isEmpty()) {
        codeField->setText(order_->symbol());
        const QString name = order_->name();
        if (!name.isEmpty()) {
            nameField->setText(name);
            nameField->setStyleSheet(QString());
        }
        service->mktSubscribeStocks({order_->code()}, sprite, this);
    } else {
        nameField->setText(tr("股票名称"));
        nameField->setStyleSheet(QStringLiteral("color: #9AA1AB;"));
    }

    // Example: a new stock with a unit of 500 and no quantity gets 500; with no unit and no
    // quantity the field is left alone.
    if (order_->quantity() == 0 && order_->unit() != 0) {
        order_->setQuantity(order_->unit());
        quantityField->setText(QString::number(order_->unit()));
    } else if (order_->quantity() != 0) {
        quantityField->setText(QString::number(order_->quantity()));
    }
    showLimits();
}

void KVOrderWindowController::updatePrice() {
    if (!priceField) return;
    // With no price the field is cleared; with a price it is only written when the field holds
    // nothing positive, so a price being typed is never overwritten. Example: price 12340 and an
    // empty field gives the price's edit string; a field reading "12.5" is left.
    if (order_->price() == 0) {
        // A zero being typed ("0.", "0.0") stays: the user is on the way to a price below one.
        if (kvPriceFromText(priceField->text()) != std::optional<int32_t>(0)) priceField->clear();
        maxBuy_ = maxBuyForOrder(*order_);
    } else if (fieldPrice(priceField) < 1) {
        priceField->setText(kvPriceEditString(order_->price()));
        maxBuy_ = maxBuyForOrder(*order_);
    }
    // The trigger price field follows the same rule.
    if (isConditional() && order_->triggerPrice() != 0 && fieldPrice(triggerPriceField) < 1)
        triggerPriceField->setText(kvPriceEditString(order_->triggerPrice()));
    showLimits();
}

void KVOrderWindowController::onTradingInfoDidChange(const KLNotification& notification) {
    if (order_->code().isEmpty()) return;
    // Records come keyed by stock code; one for any other stock is ignored.
    const KLPriceRecordRef record = notification.userInfo.value(order_->code()).value<KLPriceRecordRef>();
    if (record) updateTradingInfo(*record);
}

void KVOrderWindowController::updateTradingInfo(const KLPriceRecord& record) {
    // A record carries only the parts that changed: a book-only update leaves the prices alone.
    if (record.has(KLPriceRecord::Price)) {
        price_ = int32_t(record.current);
        const bool priceFieldEmpty = !priceField || priceField->text().isEmpty();
        // Fills only when armed, the order has no price, the quote is positive and the field is
        // empty; it then disarms, so later quotes never move the price.
        if (autoFillPrice_ && order_->price() == 0 && price_ > 0 && priceFieldEmpty) {
            order_->setPrice(price_);
            autoFillPrice_ = false;
        }
        closePrice_ = int32_t(record.close);
        priceModel_->setClosePrice(closePrice_);
        if (!isAuction()) updatePrice();
    }
    // The conditional panel has no book.
    if (!isConditional() && record.has(KLPriceRecord::Book)) priceModel_->setOptions(record.options);
}

void KVOrderWindowController::updateLimits() {
    maxBuy_ = maxBuyForOrder(*order_);
    maxSell_ = maxSellForOrder(*order_);
}

void KVOrderWindowController::showLimits() {
    // Whole shares only: 1234.9 shows as 1234 and a negative maximum as 0.
    const auto whole = [](double v) { return kvQuantityText(uint64_t(std::max(0.0, std::floor(v)))); };
    if (maxBuyButton) maxBuyButton->setText(whole(maxBuy_));
    if (maxSellButton) maxSellButton->setText(whole(maxSell_));
}

void KVOrderWindowController::onQuantityFavChange() {
    KLUserDefaults& defaults = KLUserDefaults::standardUserDefaults();
    QList<uint64_t> quantities;
    // Zero or negative values are unset slots and are skipped.
    for (uint16_t key = kSettingFirstQuantity; key <= kSettingLastQuantity; ++key) {
        const int32_t value = defaults.integerForUserKey(key);
        if (value > 0) quantities.append(uint64_t(value));
    }
    // An open list is reopened so its height fits the new number of rows.
    const bool open = quantityList && quantityList->isVisible();
    quantityModel_->setQuantities(quantities);
    if (open) quantityList->showBelow(quantityField, kFormWidth - quantityField->x());
}

// Typing and choosing -----------------------------------------------------------------------------

void KVOrderWindowController::onCodeEdited(const QString& text) {
    // Clearing the code resets the order to no stock, zeroing every stock-dependent field, and
    // drops the old subscription through updateViewWithOldCode().
    if (text.isEmpty()) {
        codeList->hide();
        const QString oldCode = order_->code();
        order_->setCode(QString());
        order_->setName(QString());
        order_->setUnit(0);
        order_->setSpreadKey(QString());
        order_->setPrice(0);
        order_->setQuantity(0);
        order_->setTriggerPrice(0);
        quantityField->clear();
        price_ = closePrice_ = 0;
        priceModel_->setOptions({});
        updateViewWithOldCode(oldCode);
        (priceField ? priceField : quantityField)->setFocus();
        return;
    }
    // Matches are shown as the user types; with none, the list holds one message row that cannot
    // be chosen.
    codeModel_->setStocks(KLStock::matchedStockWithPattern(text), tr("无匹配股票！"));
    codeList->showBelow(codeField, kFormWidth - codeField->x());
    // Tells chooseCodeRow() which click to log for a row chosen from this list.
    symbolsHistory_ = false;
}

void KVOrderWindowController::onPriceEdited(const QString& text) {
    // Unreadable text counts as no price; the maximum buy depends on the price, so it is worked
    // out again.
    order_->setPrice(kvPriceFromText(text).value_or(0));
    maxBuy_ = maxBuyForOrder(*order_);
    showLimits();
}

void KVOrderWindowController::onQuantityEdited(const QString& text) {
    // A count of board lots turns into shares as soon as its mark is typed, so the field always
    // shows what will be sent; without a stock it waits for one.
    if (!kvQuantityTextCountsLots(text)) return;
    const std::optional<uint64_t> shares = kvQuantityFromText(text, order_->unit());
    if (!shares) return;
    quantityField->setText(QString::number(*shares));
    // setText clears the modified flag; it is set again so orderEntry() keeps this quantity.
    quantityField->setModified(true);
}

void KVOrderWindowController::onCodePicker() {
    if (codeList->isVisible()) {
        codeList->hide();
    } else {
        const KLUserRef user = KVObjects::user();
        // With no user, or no history, the list holds only its message row.
        codeModel_->setStocks(user ? user->historyStocks() : QList<KLStockRef>(), tr("暂无历史股票！"));
        codeList->showBelow(codeField, kFormWidth - codeField->x());
        symbolsHistory_ = true;
        logClick(kClickCodeHistoryOpen);
    }
    codeField->setFocus();
}

void KVOrderWindowController::chooseCodeRow(int row) {
    // Nothing happens for the message row, for which stockAt() returns null.
    if (const KLStockRef stock = codeModel_->stockAt(row))
        chooseStock(stock, symbolsHistory_ ? kClickCodeHistory : kClickCodeMatch);
}

void KVOrderWindowController::chooseStock(const KLStockRef& stock, uint16_t clickKey) {
    if (!stock) return;
    const QString oldCode = order_->code();
    order_->setCode(stock->code());
    order_->setName(stock->name());
    order_->setUnit(stock->unit());
    order_->setSpreadKey(stock->spreadKey());
    // A new stock starts with no price and no quantity; updateViewWithOldCode() then fills one
    // board lot.
    order_->setPrice(0);
    order_->setQuantity(0);
    // The last stock's prices and book are not this one's.
    price_ = closePrice_ = 0;
    // The book is emptied until the new stock's first record arrives.
    priceModel_->setOptions({});
    if (priceField) priceField->clear();
    updateViewWithOldCode(oldCode);
    (priceField ? priceField : quantityField)->setFocus();
    // Closed after the choice whichever list or drop it came from.
    codeList->hide();
    logClick(clickKey);
}

bool KVOrderWindowController::fillOrder(const KLStockRef& stock, int32_t price, uint64_t quantity) {
    // Returns false, changing nothing, for a locked code or no stock.
    if (!stock || order_->codeLock()) return false;
    chooseStock(stock, kClickCodeDrop);
    // The price is applied after chooseStock() has cleared it; at auction it is not applied.
    if (price > 0 && priceField) {
        order_->setPrice(price);
        updatePrice();
    }
    order_->setQuantity(quantity);
    // A zero quantity empties the field rather than showing 0.
    quantityField->setText(quantity ? QString::number(quantity) : QString());
    quantityField->setModified(true);
    return true;
}

bool KVOrderWindowController::acceptsDrop(const QMimeData* data) const {
    if (order_->codeLock()) return false;
    const QList<int> rows = kvSymbolDragRows(data);
    // Only a drag of exactly one row is taken, and only when that row is within the user's
    // watchlist.
    if (rows.size() != 1) return false;
    const KLUserRef user = KVObjects::user();
    return user && rows.last() < user->favStocks().size();
}

bool KVOrderWindowController::dropSymbol(const QMimeData* data) {
    if (!acceptsDrop(data)) return false;
    const QList<KLSymbolRef> stocks = KVObjects::user()->favStocks();
    // acceptsDrop() has just checked the row against the same list, so at() stays in range.
    chooseStock(stocks.at(kvSymbolDragRows(data).last()), kClickCodeDrop);
    return true;
}

void KVOrderWindowController::onQuantityPicker() {
    if (quantityList->isVisible())
        quantityList->hide();
    else
        quantityList->showBelow(quantityField, kFormWidth - quantityField->x());
    quantityField->setFocus();
    logClick(kClickQuantityList);
}

void KVOrderWindowController::chooseQuantityRow(int row) {
    if (row < 0 || row >= quantityModel_->rowCount()) return;
    // The settings row opens the quantity tab of the preferences instead of filling a quantity.
    if (quantityModel_->isSettingsRow(row)) {
        if (KVMainWindowController* main = mainWindow()) main->onToolPreference(kPreferencesQuantityTab);
        logClick(kClickQuantitySettings);
    } else {
        // Every row other than the settings row indexes the saved quantities directly.
        quantityField->setText(QString::number(quantityModel_->quantities().at(row)));
        quantityField->setModified(true);
        logClick(kClickQuantityFavourite);
    }
    quantityList->hide();
    quantityField->setFocus();
}

void KVOrderWindowController::onExpiryPicked(const QDate& date) {
    expiryPicker->hide();
    // Valid until the end of the picked day, local time, stored in UTC.
    order_->setTriggerExpired(QDateTime(date, QTime(23, 59, 59)).toUTC());
    showExpiry();
}

void KVOrderWindowController::showExpiry() {
    expiryField->setText(order_->triggerExpired().toLocalTime().toString(QStringLiteral("yyyy-MM-dd")));
}

// Steppers, limits and the book -------------------------------------------------------------------

void KVOrderWindowController::onPriceStepper(bool up) {
    // Nothing steps without a positive price step on the order.
    if (!priceField || order_->priceStep() <= 0) return;
    const int32_t current = fieldPrice(priceField);
    const KLSpreadTable table = KLDataCenter::defaultCenter()->spreads().value(order_->spreadKey());
    // A stock without a spread table of its own passes null to the tick functions.
    const KLSpreadTable* steps = table.isEmpty() ? nullptr : &table;
    int32_t next = 0;
    if (up) {
        next = kvPriceTickUp(current, steps);
        logClick(kClickPriceUp);
    } else {
        next = kvPriceTickDown(current, steps);
        // A step down only counts as a click when it leaves a positive price.
        if (next > 0) logClick(kClickPriceDown);
    }
    // Cleared first because updatePrice() only writes the field when it holds no positive price.
    priceField->clear();
    order_->setPrice(next);
    updatePrice();
}

void KVOrderWindowController::onQuantityStepper(bool up) {
    const uint64_t current = fieldQuantity(quantityField, order_->unit());
    const uint64_t unit = order_->unit();
    uint64_t next = 0;
    if (up) {
        // Example with a unit of 500: 1200 steps up to 1700 and down to 700; 500 or less steps
        // down to 0.
        next = current + unit;
        logClick(kClickQuantityUp);
    } else if (current > unit) {
        next = current - unit;
        logClick(kClickQuantityDown);
    }
    quantityField->setText(QString::number(next));
    quantityField->setModified(true);
}

void KVOrderWindowController::onMaxClick(bool sell) {
    const double limit = sell ? maxSell_ : maxBuy_;
    // Same rounding as showLimits(), so the field matches the button clicked.
    quantityField->setText(QString::number(uint64_t(std::max(0.0, std::floor(limit)))));
    quantityField->setModified(true);
    logClick(sell ? kClickMaxSell : kClickMaxBuy);
}

void KVOrderWindowController::onPriceTableClick(int row, int column) {
    // Clamped so a click below the last level uses the last level.
    row = std::clamp(row, 0, KVPriceTableModel::kLevels - 1);
    SLPriceOption* option = priceModel_->optionAt(row);
    if (!option) return;
    option->setClickedColumn(column);
    const int32_t levelPrice = option->price();
    const uint64_t levelQuantity = option->quantity();
    // The label column takes both the level's price and its quantity.
    const bool takesPrice =
        column == KVPriceTableModel::kPriceColumn || column == KVPriceTableModel::kLabelColumn;
    const bool takesQuantity =
        column == KVPriceTableModel::kQuantityColumn || column == KVPriceTableModel::kLabelColumn;
    if (takesPrice && priceField) {
        order_->setPrice(levelPrice);
        priceField->clear();
        updatePrice();
        // Focus goes to the price only when the price cell itself was clicked.
        if (column == KVPriceTableModel::kPriceColumn) priceField->setFocus();
    }
    if (takesQuantity) {
        order_->setQuantity(levelQuantity);
        quantityField->setText(QString::number(levelQuantity));
        quantityField->setFocus();
    }
}

void KVOrderWindowController::onPriceTableDoubleClick(int row) {
    // A quick order at a level: its price and one board lot, whatever column the clicks hit.
    SLPriceOption* option = priceModel_->optionAt(std::clamp(row, 0, KVPriceTableModel::kLevels - 1));
    // A level with no price, or an auction panel, does nothing.
    if (!option || !priceField || option->price() <= 0) return;
    order_->setPrice(option->price());
    priceField->clear();
    updatePrice();
    order_->setQuantity(order_->unit());
    // A stock with no unit leaves the field empty instead of showing 0.
    quantityField->setText(order_->unit() ? QString::number(order_->unit()) : QString());
    quantityField->setModified(true);
    quantityField->setFocus();
}

// Submitting --------------------------------------------------------------------------------------

void KVOrderWindowController::onTradeClick(bool sell) {
    order_->setIsSell(sell);
    // Each kind and each side has its own click key.
    if (isAuction())
        logClick(sell ? 60512 : 60511);
    else if (isConditional())
        logClick(sell ? 60522 : 60521);
    else
        logClick(sell ? 60502 : 60501);
    // Read before checking, so a quantity typed and never stepped is the one that gets checked.
    gatherForm();
    const QString message = validationMessage();
    if (!message.isEmpty()) {
        KVAlertWindowController::sharedInstance()->showTitle(tr("交易操作失败"), message, view()->window(),
                                                             true);
        return;
    }
    const KLUserRef user = KVObjects::user();
    if (!user) return;
    // The password may be asked for first; the panel may be gone by the time it is given.
    QPointer<KVOrderWindowController> self(this);
    user->executeOrderPasswordRequiredBlock([self] {
        if (self) self->submit();
    });
}

void KVOrderWindowController::gatherForm() {
    order_->setQuantity(fieldQuantity(quantityField, order_->unit()));
    if (isConditional()) order_->setTriggerPrice(uint32_t(fieldPrice(triggerPriceField)));
}

QString KVOrderWindowController::validationMessage() const {
    // The first failing check is the one shown: an order with no code and no price reports only
    // the missing stock.
    if (order_->code().isEmpty()) return tr("请选择要交易的股票");
    if (!isAuction() && order_->price() == 0) return tr("请输入价格");
    if (order_->quantity() == 0) return tr("请输入数量");
    if (isConditional() && order_->triggerPrice() == 0) return tr("请输入触发价格");
    if (isConditional() && !order_->triggerExpired().isValid()) return tr("请选择有效日期");
    return {};
}

void KVOrderWindowController::submit() {
    // The setting reads true unless the confirm sheet's tick box has silenced it.
    if (!KLUserDefaults::standardUserDefaults().boolForUserKey(kSettingConfirmOrders)) {
        // Sent as it is now; the panel keeps editing its own object while the service builds the
        // request on its thread.
        KLTradeService::tradeService()->orderMake(std::make_shared<KLOrder>(*order_));
        return;
    }
    // Created once and reused; the destructor deletes it.
    if (!confirmController_) confirmController_ = new KVOrderConfirmWindowController;
    // The sheet gets the panel's own order object and copies it only when OK is pressed.
    confirmController_->setOrder(order_);
    kvOpenSheet(confirmController_, view()->window());
}

// Keys, focus and drops ---------------------------------------------------------------------------

bool KVOrderWindowController::eventFilter(QObject* watched, QEvent* event) {
    // Drag and drop on the panel: entering and moving are accepted only for a droppable row, and
    // each such event is consumed here.
    if (watched == content_) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (acceptsDrop(drag->mimeData()))
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (dropSymbol(drop->mimeData()))
                drop->acceptProposedAction();
            else
                drop->ignore();
            return true;
        }
        default:
            return false;
        }
    }
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (!field) return false;
    // Focus is only logged; the field still handles it.
    if (event->type() == QEvent::FocusIn) {
        if (field == codeField) logClick(kClickCodeFocus);
        if (field == priceField) logClick(kClickPriceFocus);
        if (field == quantityField) logClick(kClickQuantityFocus);
        if (field == triggerPriceField) logClick(kClickTriggerPriceFocus);
        return false;
    }
    if (event->type() == QEvent::FocusOut) {
        // Leaving the field for another one of the panel closes its list.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Only moves made by the user close the list; losing focus to a popup or another window
        // leaves it open.
        if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
            reason == Qt::BacktabFocusReason) {
            if (field == codeField) codeList->hide();
            if (field == quantityField) quantityList->hide();
        }
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        return handleKey(field, key->key(), key->modifiers());
    }
    return false;
}

bool KVOrderWindowController::handleKey(QLineEdit* field, int key, Qt::KeyboardModifiers modifiers) {
    // The trigger price field keeps its default key handling.
    if (field == triggerPriceField) return false;
    const bool backtab = key == Qt::Key_Backtab || (key == Qt::Key_Tab && (modifiers & Qt::ShiftModifier));
    if (backtab) {
        QLineEdit* to = nullptr;
        // Backwards goes quantity to price to code; without a price field it skips to code, and a
        // disabled code field (code lock) falls back to default handling.
        if (field == quantityField) to = priceField ? priceField : codeField;
        if (field == priceField) to = codeField;
        if (!to || !to->isEnabled()) return false;
        to->setFocus(Qt::BacktabFocusReason);
        return true;
    }
    if (key == Qt::Key_Tab) {
        QLineEdit* to = nullptr;
        // Forwards goes code to price to quantity, skipping the price at auction; past the
        // quantity, Tab is handled normally.
        if (field == codeField) to = priceField ? priceField : quantityField;
        if (field == priceField) to = quantityField;
        if (!to) return false;
        to->setFocus(Qt::TabFocusReason);
        return true;
    }
    const bool listKey = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Return ||
                         key == Qt::Key_Enter || key == Qt::Key_Escape;
    if (!listKey) return false;
    // The price field takes these keys and does nothing with them: Return never sends an order.
    KVDropDownList* list = field == codeField ? codeList : field == quantityField ? quantityList : nullptr;
    // The price field swallows these keys, so they do nothing there.
    if (!list) return true;
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        list->moveSelection(key == Qt::Key_Up ? -1 : 1, field, kFormWidth - field->x());
        break;
    case Qt::Key_Escape:
        list->hide();
        break;
    default: {
        // Return picks the selected row only while the list is open; otherwise it just closes the
        // list.
        const int row = list->isVisible() ? list->selectedRow() : -1;
        if (row < 0) {
            list->hide();
        } else if (list == codeList) {
            chooseCodeRow(row);
        } else {
            chooseQuantityRow(row);
        }
        break;
    }
    }
    return true;
}
