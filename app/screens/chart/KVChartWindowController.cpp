/*
 * Runs a chart panel: a code field with a drop-down of matching stocks, four exclusive chart-type
 * buttons, and a KVChartView that draws series_. showCode and setChartType clear the series and
 * call request, which subscribes again, asks the trade service for the intraday line or the
 * candles, and starts a retry timer. Replies and pushes come back as notifications to onChartData,
 * which filters them by code, type and push flag before they reach series_. showState keeps the
 * empty text, the name label and the checked button in step with code_ and type_. release, called
 * from willClose or the destructor, takes effect once and stops all later requests and replies.
 */
#include "screens/chart/KVChartWindowController.h"

#include "market/KLQuotationSocket.h"
#include "model/KLStock.h"
#include "screens/chart/KVChartView.h"
#include "screens/order/KVCodeListModel.h"
#include "screens/order/KVDropDownList.h"
#include "service/KLDataCenter.h"
#include "service/KLNotificationCenter.h"
#include "service/KLNotifications.h"
#include "service/KLTradeService.h"
#include "shell/KVMainWindowController.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kStateCode = QStringLiteral("Code");
const QString kStateType = QStringLiteral("Type");

constexpr int kCodeFieldWidth = 110;
constexpr int kCodeListWidth = 220;

// The listed stock of the code; null when the list does not have it.
KLStockRef listedStock(const QString& code) {
    // A missing code gives a default, null reference.
    return KLDataCenter::defaultCenter()->stocks().value(code);
}

// An unknown code only when there is a list to know it from: a panel restored at login may ask
// before the list has come.
bool unlisted(const QString& code) {
    const QHash<QString, KLStockRef> stocks = KLDataCenter::defaultCenter()->stocks();
    // While the stock list is empty, no code counts as unlisted.
    return !stocks.isEmpty() && !stocks.contains(code);
}

} // namespace

KVChartWindowController::KVChartWindowController() {
    setTitle(tr("图表"));
    setIconImage(QStringLiteral("Toolbar_Chart"));
    setMinSize(QSize(360, 260));
    codeModel_ = new KVCodeListModel(this);
    retry_.setInterval(kRetryMs);
    // The timer repeats every kRetryMs and asks again until a reply has set answered_. request
    // itself stops the timer and starts it again.
    connect(&retry_, &QTimer::timeout, this, [this] {
        if (answered_)
            retry_.stop();
        else
            request();
    });
    // Observers are registered before any widget exists, so every handler checks chartView first.
    observe();
}

KVChartWindowController::~KVChartWindowController() {
    release();
}

void KVChartWindowController::observe() {
    KLNotificationCenter& center = KLNotificationCenter::defaultCenter();
    const auto chartData = [this](const KLNotification& n) {
        // Both notification kinds go to one handler, which tells pushes and reply types apart.
        onChartData(n.userInfo.value(kKLResponseData).value<KLSymbolDataRef>());
    };
    center.addObserver(this, kKLNotifySharingData, chartData);
    center.addObserver(this, kKLNotifyKLineData, chartData);
    center.addObserver(this, kKLNotifyRedIncreaseChange, [this](const KLNotification&) {
        // Redrawn on the main thread, after the theme has taken the new colours.
        QMetaObject::invokeMethod(this, [this] {
            if (chartView) chartView->update();
        });
    });
}

void KVChartWindowController::didAwakeFromNib(QWidget* content) {
    codeField = new QLineEdit(content);
    codeField->setObjectName(QStringLiteral("codeField"));
    codeField->setPlaceholderText(tr("代码/名称"));
    codeField->setFixedWidth(kCodeFieldWidth);
    // The filter handles the field's keys and focus changes in eventFilter.
    codeField->installEventFilter(this);
    connect(codeField, &QLineEdit::textEdited, this, &KVChartWindowController::onCodeEdited);

    nameLabel = new QLabel(content);
    nameLabel->setObjectName(QStringLiteral("nameLabel"));

    auto* bar = new QHBoxLayout;
    bar->setSpacing(6);
    bar->addWidget(codeField);
    bar->addWidget(nameLabel, 1);
    typeGroup = new QButtonGroup(content);
    typeGroup->setExclusive(true);
    const std::pair<int, QString> types[] = {{KVChartSeries::kIntraday, tr("分时")},
                                             {KVChartSeries::kDays, tr("日K")},
                                             {KVChartSeries::kWeeks, tr("周K")},
                                             {KVChartSeries::kMonths, tr("月K")}};
    for (const auto& [type, text] : types) {
        auto* button = new QToolButton(content);
        button->setText(text);
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        // Each button's id is its chart type, so idClicked passes the type, and showState finds
        // the button by type_.
        typeGroup->addButton(button, type);
        bar->addWidget(button);
    }
    connect(typeGroup, &QButtonGroup::idClicked, this, [this](int type) {
        becomeActive();
        setChartType(type);
    });

    chartView = new KVChartView(content);
    chartView->setObjectName(QStringLiteral("chartView"));
    // The view keeps a pointer to series_, a member of this controller, and draws from it.
    chartView->setSeries(&series_);

    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addLayout(bar);
    layout->addWidget(chartView, 1);

    codeList = new KVDropDownList(content);
    codeList->setModel(codeModel_);
    connect(codeList, &KVDropDownList::chosen, this, &KVChartWindowController::chooseCodeRow);
    // Shows a code and type that were set before the widgets existed.
    codeField->setText(code_);
    showState();
}

void KVChartWindowController::showCode(const QString& code) {
    const QString trimmed = code.trimmed();
    if (codeList) codeList->hide();
    // The field is reset even when the code is unchanged, so a half-typed entry is replaced by the
    // code shown.
    if (codeField) codeField->setText(trimmed); // what was typed gives way to the stock shown
    if (trimmed == code_) return;
    code_ = trimmed;
    // The old chart is cleared before the new request, so the previous stock is not shown while
    // waiting. Resetting answered_ lets the retry timer keep asking.
    series_.clear();
    answered_ = false;
    request();
    showState();
}

void KVChartWindowController::setChartType(int type) {
    // An invalid or unchanged type only refreshes the buttons, which puts the check back on the
    // current type.
    if (!KVChartSeries::isValidType(type) || type == type_) {
        showState();
        return;
    }
    type_ = type;
    series_.clear();
    answered_ = false;
    request();
    showState();
}

void KVChartWindowController::request() {
    retry_.stop();
    KLTradeService* service = KLTradeService::tradeService();
    // Subscribed afresh with every request: one sent before the connection had logged in was lost,
    // and the connection sends a subscription it already has only once.
    service->infoUnsubscribeObserver(this);
    // When nothing can be asked, the old subscription is still dropped and the retry timer stays
    // stopped.
    if (closed_ || code_.isEmpty() || unlisted(code_) || !KLQuotationSocket::allowedForCurrentUser()) return;
    if (type_ == KVChartSeries::kIntraday) {
        // The subscription first: when the line arrives its pushes are already on their way.
        service->infoSubscribeStocks({code_}, kIntradayPushType, this);
        service->infoSharingPlan(code_);
    } else {
        service->infoKline(code_, type_);
    }
    retry_.start();
}

void KVChartWindowController::onChartData(const KLSymbolDataRef& data) {
    // The code is compared as a number, so the reply code 700 matches "00700". A code that is not
    // a number gives 0.
    if (closed_ || !data || code_.isEmpty() || data->code() != int32_t(code_.toUInt())) return;
    if (data->push()) {
        // Pushes are only used on the intraday chart. A push that arrives before the line does is
        // dropped, because appendPush needs a line to merge into.
        if (type_ == KVChartSeries::kIntraday && series_.appendPush(*data) && chartView)
            chartView->seriesChanged();
        return;
    }
    // Intraday replies are of type 0, candle replies of their candle type.
    if (data->type() != type_) return;
    series_.setData(type_, data);
    answered_ = true;
    retry_.stop();
    showState();
    if (chartView) chartView->seriesChanged();
}

void KVChartWindowController::showState() {
    if (!chartView) return;
    QString empty;
    // The first case that applies picks the text shown while the chart is empty.
    if (code_.isEmpty())
        empty = tr("请输入股票代码");
    else if (unlisted(code_))
        empty = tr("无匹配股票！");
    else if (!KLQuotationSocket::allowedForCurrentUser())
        empty = tr("本账户未开通图表行情");
    else
        empty = tr("暂无图表数据");
    chartView->setEmptyText(empty);
    const KLStockRef stock = code_.isEmpty() ? nullptr : listedStock(code_);
    nameLabel->setText(stock ? stock->name() : QString());
    // This check is dropped on the type_ button only if one exists.
    if (QAbstractButton* button = typeGroup->button(type_)) button->setChecked(true);
}

QVariantMap KVChartWindowController::panelState() const {
    return {{kStateCode, code_}, {kStateType, type_}};
}

void KVChartWindowController::restorePanelState(const QVariantMap& state) {
    // The type first, so that the code asks once, for the right chart.
    if (state.contains(kStateType)) setChartType(state.value(kStateType).toInt());
    // A state without a code gives an empty string, which clears a code that was shown.
    showCode(state.value(kStateCode).toString());
}

KVChartWindowController* KVChartWindowController::openChart(QWidget* from, const QString& code) {
    auto* main = from ? qobject_cast<KVMainWindowController*>(from->window()) : nullptr;
    if (!main || code.isEmpty()) return nullptr;
    auto* chart = qobject_cast<KVChartWindowController*>(
        main->showWindowControllerClass(QString::fromLatin1(staticMetaObject.className())));
    if (chart) chart->showCode(code);
    return chart;
}

QMenu* KVChartWindowController::addChartMenu(QAbstractItemView* table,
                                             std::function<QString(int row)> codeAt) {
    auto* menu = new QMenu(table);
    menu->setObjectName(QStringLiteral("chartMenu"));
    QAction* chart = menu->addAction(tr("图表"));
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table, &QWidget::customContextMenuRequested, menu,
            [table, menu, chart, codeAt = std::move(codeAt)](const QPoint& pos) {
                // A click below the last row passes row -1 to codeAt; an empty code means no menu
                // opens.
                const QString code = codeAt(table->indexAt(pos).row());
                if (code.isEmpty()) return;
                // The code is kept on the action so that the triggered handler can open that
                // stock.
                chart->setData(code);
                menu->popup(table->viewport()->mapToGlobal(pos));
            });
    connect(chart, &QAction::triggered, table,
            [table, chart] { openChart(table, chart->data().toString()); });
    return menu;
}

// Typing a code ---------------------------------------------------------------------------------------

void KVChartWindowController::onCodeEdited(const QString& text) {
    if (text.trimmed().isEmpty()) {
        codeList->hide();
        return;
    }
    // The model gets the matches, and the text to show when there are none.
    codeModel_->setStocks(KLStock::matchedStockWithPattern(text), tr("无匹配股票！"));
    codeList->showBelow(codeField, kCodeListWidth);
}

void KVChartWindowController::chooseCodeRow(int row) {
    if (const KLStockRef stock = codeModel_->stockAt(row)) showCode(stock->code());
}

void KVChartWindowController::chooseTypedCode() {
    const QString text = codeField->text().trimmed();
    const QList<KLStockRef> matches = KLStock::matchedStockWithPattern(text);
    // A single match is taken even when the text is a name or part of a code.
    if (matches.size() == 1) {
        showCode(matches.first()->code());
        return;
    }
    bool digits = !text.isEmpty();
    for (const QChar c : text)
        digits = digits && c.isDigit();
    // "700" is 00700 when the list has it; an unknown code says so on the chart.
    if (digits && text.size() <= 5)
        showCode(text.rightJustified(5, QLatin1Char('0')));
    else if (text.isEmpty())
        showCode(QString());
}

bool KVChartWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (watched != codeField) return false;
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // The list hides when focus leaves by mouse or by Tab in either direction; focus lost for
        // any other reason leaves it shown.
        if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
            reason == Qt::BacktabFocusReason)
            codeList->hide();
        return false;
    }
    // handleKey's result decides whether the key is consumed or reaches the field.
    if (event->type() == QEvent::KeyPress) return handleKey(static_cast<QKeyEvent*>(event)->key());
    return false;
}

bool KVChartWindowController::handleKey(int key) {
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        codeList->moveSelection(key == Qt::Key_Up ? -1 : 1, codeField, kCodeListWidth);
        return true;
    case Qt::Key_Escape:
        codeList->hide();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // A selected row counts only while the list is visible; otherwise the typed text is used.
        const int row = codeList->isVisible() ? codeList->selectedRow() : -1;
        if (row >= 0)
            chooseCodeRow(row);
        else
            chooseTypedCode();
        codeList->hide();
        return true;
    }
    default:
        // All other keys go on to the field as typing.
        return false;
    }
}

void KVChartWindowController::willClose() {
    release();
}

void KVChartWindowController::release() {
    // closed_ makes the second call, from the destructor after willClose, do nothing, and it also
    // stops onChartData and request from doing any work.
    if (closed_) return;
    closed_ = true;
    retry_.stop();
    KLNotificationCenter::defaultCenter().removeObserver(this);
    KLTradeService::tradeService()->infoUnsubscribeObserver(this);
}
