/*
 * Lists past orders or trades for a chosen year, month and day, with a count line and, for trades,
 * the turnover. Read-only fields are filled from pop-up option views. Each choice starts a query
 * through a KVRequestGate, and the page replies are collected in fetchingArray_ until the server
 * stops moving to a later page; only then is the table rebuilt and the summary written. The first
 * reply of a query also supplies the days that have records and the years to offer. When the
 * network comes back after a loss, the query that is still out is sent again from page 0.
 */
#include "screens/history/KVOrderHistoryWindowController.h"

#include "screens/history/KVOptionView.h"
#include "screens/history/KVRequestGate.h"
#include "screens/trades/KVOrdersTableModel.h"
#include "screens/trades/KVTradesTableModel.h"
#include "service/KLDataCenter.h"
#include "service/KLNotificationCenter.h"
#include "service/KLNotifications.h"
#include "service/KLTradeService.h"
#include "support/KLNumberFormat.h"
#include "widgets/KVImages.h"
#include "widgets/KVTableView.h"

#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

// Usage clicks: orders, then trades.
constexpr uint16_t kClickYear[] = {21011, 22011};
// Each array is indexed by type_, so the order of its entries must match HistoryType.
constexpr uint16_t kClickMonth[] = {21012, 22012};
constexpr uint16_t kClickDay[] = {21013, 22013};
constexpr uint16_t kClickAllDays[] = {21014, 22014};

QLineEdit* makeField(int width, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    // The fields are read-only and take no focus, so their text only ever changes through the
    // pickers and the replies.
    field->setReadOnly(true);
    field->setFocusPolicy(Qt::NoFocus);
    field->setAlignment(Qt::AlignCenter);
    field->setFixedWidth(width);
    return field;
}

QToolButton* makePickerButton(QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(kvIcon(QStringLiteral("button-arrow")));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

KVOrderHistoryWindowController::KVOrderHistoryWindowController(HistoryType type) : type_(type) {
    setTitle(type == kTrades ? tr("成交记录查询") : tr("历史订单查询"));
    setIconImage(type == kTrades ? QStringLiteral("Toolbar_History_Transaction")
                                 : QStringLiteral("Toolbar_History_Order"));
    setMinSize(QSize(520, 260));
}

KVOrderHistoryWindowController::~KVOrderHistoryWindowController() {
    // Goes through stopObserving so the observer is not removed a second time after willClose.
    stopObserving();
}

void KVOrderHistoryWindowController::willClose() {
    stopObserving();
    // Resetting the gate drops any query still out, so a late reply is ignored by onReply.
    if (gate_) gate_->reset();
}

void KVOrderHistoryWindowController::stopObserving() {
    if (!observing_) return;
    KLNotificationCenter::defaultCenter().removeObserver(this);
    observing_ = false;
}

bool KVOrderHistoryWindowController::fetching() const {
    // Reports false before didAwakeFromNib has created the gate.
    return gate_ && gate_->busy();
}

void KVOrderHistoryWindowController::didAwakeFromNib(QWidget* content) {
    gate_ = new KVRequestGate(this);
    // A query the gate gives up on leaves no partial pages behind for the next one to append to.
    connect(gate_, &KVRequestGate::gaveUp, this, [this] { fetchingArray_.clear(); });

    yearField = makeField(56, content);
    monthField = makeField(40, content);
    dayField = makeField(44, content);
    yearButton = makePickerButton(content);
    monthButton = makePickerButton(content);
    dayButton = makePickerButton(content);
    summaryLabel = new QLabel(content);
    summaryLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* bar = new QHBoxLayout;
    bar->setSpacing(2);
    // The lambda captures bar and content by reference; it is only used below, while both are
    // still alive.
    const auto addPicker = [&](QLineEdit* field, QToolButton* button, const QString& unit) {
        bar->addWidget(field);
        bar->addWidget(button);
        bar->addWidget(new QLabel(unit, content));
        bar->addSpacing(8);
    };
    addPicker(yearField, yearButton, tr("年"));
    addPicker(monthField, monthButton, tr("月"));
    addPicker(dayField, dayButton, tr("日"));
    bar->addStretch(1);
    bar->addWidget(summaryLabel);

    tableView = new KVTableView(content);
    if (type_ == kTrades) {
        tradesModel_ = new KVTradesTableModel(this);
        tradesModel_->setShowsDate(true);
        tableView->setModel(tradesModel_);
    } else {
        ordersModel_ = new KVOrdersTableModel(this);
        ordersModel_->setShowsDate(true);
        tableView->setModel(ordersModel_);
        // Past orders cannot be acted on, so the column holding actions is hidden.
        tableView->hideColumn(KVOrdersTableModel::Action); // past orders take no actions
    }
    tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tableView->horizontalHeader()->setStretchLastSection(true);

    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(6, 4, 6, 6);
    layout->setSpacing(4);
    layout->addLayout(bar);
    layout->addWidget(tableView, 1);

    // The option views lie over the table, outside the layout.
    yearOptions = new KVOptionView(3, content);
    // Seven columns lay out the 32 day buttons (All, then 1 to 31) in rows of seven.
    monthOptions = new KVOptionView(4, content);
    dayOptions = new KVOptionView(7, content);
    QList<KVOptionView::Option> months;
    for (int m = 1; m <= 12; ++m)
        months.append({m, QString::number(m)});
    monthOptions->setOptions(months);
    QList<KVOptionView::Option> days{{0, tr("全部")}};
    for (int d = 1; d <= 31; ++d)
        days.append({d, QString::number(d)});
    dayOptions->setOptions(days);

    // Each picker is anchored to its field, not its button, by togglePicker.
    connect(yearButton, &QToolButton::clicked, this, [this] { togglePicker(yearOptions, yearButton); });
    connect(monthButton, &QToolButton::clicked, this, [this] { togglePicker(monthOptions, monthButton); });
    connect(dayButton, &QToolButton::clicked, this, [this] { togglePicker(dayOptions, dayButton); });
    connect(yearOptions, &KVOptionView::chosen, this, [this](int, const QString& title) {
        chooseYearOrMonth(yearOptions, yearField, title, kClickYear[type_]);
    });
    connect(monthOptions, &KVOptionView::chosen, this, [this](int, const QString& title) {
        chooseYearOrMonth(monthOptions, monthField, title, kClickMonth[type_]);
    });
    connect(dayOptions, &KVOptionView::chosen, this, [this](int, const QString& title) { chooseDay(title); });

    KLNotificationCenter& center = KLNotificationCenter::defaultCenter();
    center.addObserver(this,
                       type_ == kTrades ? kKLNotifyTradeHistoryResponsed : kKLNotifyOrderHistoryResponsed,
                       [this](const KLNotification& n) { onReply(n); });
    center.addObserver(this, kKLNotifyNetworkStatus, [this](const KLNotification& n) { onNetworkStatus(n); });
    observing_ = true;

    const QDate today = QDate::currentDate();
    yearField->setText(QString::number(today.year()));
    monthField->setText(QString::number(today.month()));
    dayField->setText(tr("全部"));
    if (type_ == kTrades)
        summaryLabel->setText(
            QStringLiteral("%1%2   %3%4")
                .arg(tr("成交笔数："), QStringLiteral("0"), tr("成交额："), QStringLiteral("0.00")));
    else
        summaryLabel->setText(tr("订单笔数：") + QStringLiteral("0"));
    // This starts with the fourth component at 0 and today's day, and is replaced by the first
    // choice the user makes.
    components_ = {today.year(), today.month(), today.day(), 0};
    // An empty list still offers the last five years.
    setYears({});
    refreshDayButtons();
    // No date: the server's choice (this month's latest day with records).
    startQuery(std::nullopt);
}

void KVOrderHistoryWindowController::togglePicker(KVOptionView* options, QToolButton* anchor) {
    // Clicking the button of an open picker closes it; opening one first hides the others, so at
    // most one is visible at a time.
    if (options->isVisible()) {
        options->hide();
        return;
    }
    hidePickers();
    options->showBelow(anchor == yearButton    ? static_cast<QWidget*>(yearField)
                       : anchor == monthButton ? static_cast<QWidget*>(monthField)
                                               : static_cast<QWidget*>(dayField));
}

void KVOrderHistoryWindowController::hidePickers() {
    yearOptions->hide();
    monthOptions->hide();
    dayOptions->hide();
}

void KVOrderHistoryWindowController::chooseYearOrMonth(KVOptionView* options, QLineEdit* field,
                                                       const QString& title, uint16_t clickKey) {
    field->setText(title);
    options->hide();
    KLDataCenter::defaultCenter()->logClickKey(clickKey);
    // A new year or month resets the day to 1 and the fourth component to 2. The enabled days are
    // emptied so the next reply's "Days" fills them again, and the day buttons stay disabled until
    // it arrives.
    components_ = {yearField->text().toInt(), monthField->text().toInt(), 1, 2};
    enabledDays_.clear();
    refreshDayButtons();
    startQuery(components_);
}

void KVOrderHistoryWindowController::chooseDay(const QString& title) {
    dayField->setText(title);
    dayOptions->hide();
    const int day = title.toInt();
    // The "全部" title converts to 0, so choosing All sets day 1 and hour 1, while choosing "15"
    // sets day 15 and hour 0.
    if (day != 0) {
        components_.day = day;
        components_.hour = 0;
    } else {
        components_.day = 1;
        components_.hour = 1;
    }
    KLDataCenter::defaultCenter()->logClickKey(day != 0 ? kClickDay[type_] : kClickAllDays[type_]);
    startQuery(components_);
}

void KVOrderHistoryWindowController::startQuery(const std::optional<KLDateComponents>& components) {
    // Every query starts from page 0 with nothing gathered.
    query_ = {components, 0};
    fetchingArray_.clear();
    // The lambda captures a copy of query_, so later changes to query_ do not change the page that
    // is sent.
    gate_->ask([this, query = query_] { sendPage(query); });
}

void KVOrderHistoryWindowController::sendPage(const Query& query) {
    KLTradeService::tradeService()->historyType(type_, query.components, query.page);
}

void KVOrderHistoryWindowController::onReply(const KLNotification& notification) {
    // A reply with no query out, or to a query since replaced, is not this query's.
    if (!gate_->answer()) return;
    const QVariantMap& info = notification.userInfo;

    // Only the first reply after enabledDays_ has been cleared supplies the days; the day field
    // then shows the last listed day.
    if (enabledDays_.isEmpty()) {
        for (const QVariant& day : info.value(QStringLiteral("Days")).toList())
            enabledDays_.append(day.toInt());
        if (!enabledDays_.isEmpty()) {
            components_.day = enabledDays_.last();
            dayField->setText(QString::number(components_.day));
        }
    }
    fetchingArray_.append(info.value(QStringLiteral("Records")).toList());
    // The year list is merged on every page; setYears rebuilds the buttons only when the list has
    // changed.
    setYears(info.value(QStringLiteral("Years")).toList());

    // The next page goes out for the query as it was asked, whatever the reply did to the fields.
    // A page that does not move on ends the query rather than asking the same page for ever.
    const uint32_t next = info.value(QStringLiteral("Page")).toUInt();
    // For example, a reply to page 0 that names page 1 asks for page 1; if page 1 then names 1
    // again, 1 is not greater than 1, so the query ends here.
    if (next != kLastPage && next > query_.page) {
        query_.page = next;
        gate_->follow([this, query = query_] { sendPage(query); });
        return;
    }
    refreshDayButtons();
    showGathered(info.value(QStringLiteral("Total")).toULongLong());
    // Clearing after showing means the next query starts with no records from this one.
    fetchingArray_.clear();
}

void KVOrderHistoryWindowController::onNetworkStatus(const KLNotification& notification) {
    const int status = notification.userInfo.value(QStringLiteral("Status")).toInt();
    // Any status other than 1 counts as a loss; only the first 1 after a loss goes on past this
    // point.
    if (status != 1) {
        connectionLost_ = true;
        return;
    }
    if (!connectionLost_) return;
    connectionLost_ = false;
    // Whatever was out went with the old connection; the latest query starts again.
    if (!gate_->busy()) return;
    gate_->reset();
    // The resend starts again from page 0 with the same components, because startQuery resets the
    // page.
    startQuery(query_.components);
}

void KVOrderHistoryWindowController::refreshDayButtons() {
    const QDate first(yearField->text().toInt(), monthField->text().toInt(), 1);
    // If the fields do not form a valid date, all 31 days stay visible; February of a non-leap
    // year hides 29 to 31.
    const int length = first.isValid() ? first.daysInMonth() : 31;
    for (int day = 1; day <= 31; ++day) {
        QToolButton* button = dayOptions->button(day);
        button->setHidden(day > length);
        // A day is enabled only if the server listed it; the All button (tag 0) is never touched
        // here.
        button->setEnabled(enabledDays_.contains(day));
    }
}

void KVOrderHistoryWindowController::setYears(const QVariantList& years) {
    const QList<int> all = KVOptionView::offeredYears(years);
    if (all == years_) return;
    years_ = all;
    yearOptions->setYears(all);
}

void KVOrderHistoryWindowController::showGathered(uint64_t total) {
    if (type_ == kTrades) {
        QList<KLTradeRef> trades;
        uint64_t turnover = 0;
        // Records that do not convert to a trade reference are skipped, and they are also left out
        // of the count.
        for (const QVariant& record : std::as_const(fetchingArray_))
            if (const KLTradeRef trade = record.value<KLTradeRef>()) {
                trades.append(trade);
                // Negative prices count as 0, and the product is taken in 64 bits so that large
                // quantities do not overflow 32 bits.
                turnover += uint64_t(std::max<int32_t>(0, trade->price())) * trade->quantity();
            }
        tradesModel_->setTrades(trades);
        // A server that does not add up the turnover sends 0: the records' own sum stands in.
        writeSummary(trades.size(), total == 0 && !trades.isEmpty() ? turnover : total);
        return;
    }
    QList<KLOrderRef> orders;
    for (const QVariant& record : std::as_const(fetchingArray_))
        if (const KLOrderRef order = record.value<KLOrderRef>()) orders.append(order);
    ordersModel_->setOrders(orders, KVOrdersTableModel::All);
    // Orders carry no amount; writeSummary ignores the 0 for this type.
    writeSummary(orders.size(), 0);
}

void KVOrderHistoryWindowController::writeSummary(qsizetype count, uint64_t amount) {
    if (type_ == kTrades)
        summaryLabel->setText(QStringLiteral("%1%2   %3%4")
                                  .arg(tr("成交笔数："), QString::number(count), tr("成交额："),
                                       kvString(double(amount) / 1000.0)));
    else
        summaryLabel->setText(tr("订单笔数：") + QString::number(count));
}
