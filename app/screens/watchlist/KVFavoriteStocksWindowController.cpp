/*
 * Runs the watchlist panel: it builds the search field, add button, table and context menu, then
 * keeps the table rows, the user's favStocks, the market subscriptions and the server in step.
 * Each edit (add, delete, drag reorder) stores a new list on the user through storeFavStocks,
 * changes the model rows to match and uploads the action with its codes. Outside changes arrive
 * either as notifications, which are run on the main thread, or through a one-second timer calling
 * syncWithUser. syncWithUser resets the rows and subscribes or unsubscribes only the codes that
 * came or went. willClose stops the timer and drops every subscription and observer.
 */
#include "screens/watchlist/KVFavoriteStocksWindowController.h"

#include "model/KLUser.h"
#include "screens/alerts/KVPriceAlertSheet.h"
#include "screens/chart/KVChartWindowController.h"
#include "screens/order/KVSymbolDrag.h"
#include "screens/watchlist/KVFavoriteStocksModel.h"
#include "screens/watchlist/KVStockOptionsModel.h"
#include "screens/watchlist/KVStockSearchField.h"
#include "service/KLDataCenter.h"
#include "service/KLNotificationCenter.h"
#include "service/KLNotifications.h"
#include "service/KLTradeService.h"
#include "shell/KVMainWindowController.h"
#include "widgets/KVFormatters.h"
#include "widgets/KVTableView.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

// The action argument of the watchlist upload, one for each kind of edit.
constexpr int kActionAdd = 0;
constexpr int kActionDelete = 1;
constexpr int kActionReorder = 2;

// Keys passed to the click log.
constexpr uint16_t kClickSearchFocus = 15011;
constexpr uint16_t kClickPick = 15012;
constexpr uint16_t kClickDelete = 15023;
constexpr uint16_t kClickReorder = 15024;

// Another session's changes reach the user's list without a notification; this is how soon the
// table follows them.
constexpr int kSyncIntervalMs = 1000;

QStringList codesOf(const QList<KLSymbolRef>& list) {
    QStringList codes;
    for (const KLSymbolRef& symbol : list)
        codes.append(symbol->code());
    return codes;
}

// Empty when there is no user, so the callers then show and subscribe nothing.
QList<KLSymbolRef> userFavStocks() {
    const KLUserRef user = KLDataCenter::defaultCenter()->user();
    return user ? user->favStocks() : QList<KLSymbolRef>();
}

void upload(int action, const QStringList& codes) {
    KLTradeService::tradeService()->watchListUploadWitchAction(action, codes);
}

void logClick(uint16_t key) {
    KLDataCenter::defaultCenter()->logClickKey(key);
}

} // namespace

KVFavoriteStocksWindowController::KVFavoriteStocksWindowController() {
    setTitle(tr("自选股"));
    setIconImage(QStringLiteral("Toolbar_favorite_icon"));
    setMinSize(QSize(240, 200));
}

// Runs the teardown only if willClose has not already run, so observers and subscriptions are
// removed once.
KVFavoriteStocksWindowController::~KVFavoriteStocksWindowController() {
    if (!closed_) willClose();
}

void KVFavoriteStocksWindowController::didAwakeFromNib(QWidget* content) {
    codeTextFieldView = new KVStockSearchField(content, content);
    codeTextField = codeTextFieldView->codeTextField;
    codePickerButton = codeTextFieldView->codePickerButton;
    addButton = new QPushButton(tr("添加"), content);
    addButton->setFocusPolicy(Qt::NoFocus);

    stocksModel = new KVFavoriteStocksModel(content);
    stocksTableView = new KVFavoriteStocksTableView(content);
    stocksTableView->setModel(stocksModel);
    stocksTableView->setDragDelegate(this);
    stocksTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView* header = stocksTableView->horizontalHeader();
    header->resizeSection(KVFavoriteStocksModel::CodeColumn, 52);
    header->resizeSection(KVFavoriteStocksModel::NameColumn, 72);
    header->resizeSection(KVFavoriteStocksModel::PriceColumn, 60);
    header->resizeSection(KVFavoriteStocksModel::ChangeColumn, 58);

    stocksMenu = new QMenu(stocksTableView);
    deleteMenuItem = stocksMenu->addAction(tr("删除"));
    connect(stocksMenu, &QMenu::aboutToShow, this, &KVFavoriteStocksWindowController::menuNeedsUpdate);
    connect(deleteMenuItem, &QAction::triggered, this, &KVFavoriteStocksWindowController::onSymbolDelete);
    alertMenuItem = stocksMenu->addAction(tr("价格提醒"));
    connect(alertMenuItem, &QAction::triggered, this, &KVFavoriteStocksWindowController::onPriceAlert);
    QAction* chartMenuItem = stocksMenu->addAction(tr("图表"));
    chartMenuItem->setObjectName(QStringLiteral("chartMenuItem"));
    // Re-evaluated each time the menu opens, because the row it applies to changes with every
    // right click.
    connect(stocksMenu, &QMenu::aboutToShow, chartMenuItem,
            [this, chartMenuItem] { chartMenuItem->setEnabled(menuSymbol() != nullptr); });
    connect(chartMenuItem, &QAction::triggered, this, [this] {
        if (const KLSymbolRef symbol = menuSymbol())
            KVChartWindowController::openChart(stocksTableView, symbol->code());
    });
    connect(stocksTableView, &KVFavoriteStocksTableView::contextMenuRequested, this,
            &KVFavoriteStocksWindowController::onContextMenu);
    // A quick order: the stock at its last price, one board lot.
    connect(stocksTableView, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        const KLSymbolRef symbol = stocksModel->symbolAt(index.row());
        // The order panel belongs to the main window; in any other window a double click does
        // nothing.
        auto* main = qobject_cast<KVMainWindowController*>(view()->window());
        if (symbol && main) main->fillOrderPanel(symbol->code(), symbol->price(), 0);
    });

    auto* top = new QHBoxLayout;
    top->setSpacing(4);
    top->addWidget(codeTextFieldView, 1);
    top->addWidget(addButton);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addLayout(top);
    layout->addWidget(stocksTableView, 1);

    connect(codeTextField, &QLineEdit::textChanged, this,
            &KVFavoriteStocksWindowController::onTextFeildDidChange);
    connect(codeTextFieldView, &KVStockSearchField::commandKey, this,
            [this](int key) { doCommandBySelector(key); });
    connect(codeTextFieldView, &KVStockSearchField::becameFirstResponder, this,
            [] { logClick(kClickSearchFocus); });
    connect(codeTextFieldView, &KVStockSearchField::listClicked, this,
            &KVFavoriteStocksWindowController::onCodeTable);
    connect(codePickerButton, &QToolButton::clicked, this, &KVFavoriteStocksWindowController::onCodePicker);
    connect(addButton, &QPushButton::clicked, this, &KVFavoriteStocksWindowController::onAdd);

    // Observers are added before the first fill, so a download that lands right after it still
    // resets the rows. The timer then catches changes that come with no notification.
    observe();
    const QList<KLSymbolRef> list = userFavStocks();
    stocksModel->resetRows(list);
    subscribe(codesOf(list));
    connect(&syncTimer_, &QTimer::timeout, this, &KVFavoriteStocksWindowController::syncWithUser);
    syncTimer_.start(kSyncIntervalMs);
}

void KVFavoriteStocksWindowController::observe() {
    KLNotificationCenter& center = KLNotificationCenter::defaultCenter();
    // Handled on the main thread, whichever thread posts.
    center.addObserver(this, kKLNotifyRedIncreaseChange, [this](const KLNotification&) {
        QMetaObject::invokeMethod(this, [this] { stocksModel->noteAllChanged(); });
    });
    center.addObserver(this, kKLNotifyFavStocksDownloaded, [this](const KLNotification&) {
        QMetaObject::invokeMethod(this, [this] {
            // A downloaded list replaces everything: all of the panel's stock subscriptions are
            // dropped and the whole new list is subscribed, unlike the code-by-code difference in
            // syncWithUser.
            KLTradeService::tradeService()->mktUnsbscribeObserver(this);
            const QList<KLSymbolRef> list = userFavStocks();
            stocksModel->resetRows(list);
            subscribe(codesOf(list));
        });
    });
    center.addObserver(this, kKLNotifyMktTradingResponsed, [this](const KLNotification& note) {
        // The codes are the keys of the notification's userInfo. Rows are synced first so that the
        // codes are marked against the list the user now has.
        QMetaObject::invokeMethod(this, [this, codes = note.userInfo.keys()] {
            syncWithUser();
            stocksModel->noteCodesChanged(codes);
        });
    });
}

void KVFavoriteStocksWindowController::willClose() {
    // Set first so the destructor does not run this a second time.
    closed_ = true;
    syncTimer_.stop();
    KLTradeService::tradeService()->mktUnsbscribeObserver(this);
    KLNotificationCenter::defaultCenter().removeObserver(this);
    if (codeTextFieldView) codeTextFieldView->hideList();
}

void KVFavoriteStocksWindowController::subscribe(const QStringList& codes) {
    // An empty list is never sent to the trade service.
    if (!codes.isEmpty()) KLTradeService::tradeService()->mktSubscribeStocks(codes, false, this);
}

void KVFavoriteStocksWindowController::storeFavStocks(const QList<KLSymbolRef>& list) {
    if (const KLUserRef user = KLDataCenter::defaultCenter()->user()) user->setFavStocks(list);
}

void KVFavoriteStocksWindowController::syncWithUser() {
    if (!stocksModel) return;
    const QList<KLSymbolRef> list = userFavStocks();
    // shows compares symbol objects, so a list of new objects with the same codes still resets the
    // rows, but it subscribes and unsubscribes nothing.
    if (stocksModel->shows(list)) return;
    const QStringList before = codesOf(stocksModel->rows());
    const QStringList after = codesOf(list);
    // Example: rows A, B, C and the user's list B, C, D give added D and removed A. A pure reorder
    // gives neither, so only the rows are reset.
    QStringList added, removed;
    for (const QString& code : after)
        if (!before.contains(code)) added.append(code);
    for (const QString& code : before)
        if (!after.contains(code)) removed.append(code);
    stocksModel->resetRows(list);
    if (!removed.isEmpty()) KLTradeService::tradeService()->mktUnsbscribeStocks(removed, this);
    subscribe(added);
}

void KVFavoriteStocksWindowController::onTextFeildDidChange() {
    const QString text = codeTextField->text();
    if (text.isEmpty()) {
        codeTextFieldView->hideList();
        return;
    }
    // Every keystroke replaces the drop-down with the stocks matching the text. The list is shown
    // only when something matched.
    codeTextFieldView->options->setOptions(KLStock::matchedStockWithPattern(text));
    if (codeTextFieldView->options->options().isEmpty())
        codeTextFieldView->hideList();
    else
        codeTextFieldView->showList();
}

void KVFavoriteStocksWindowController::onCodePicker() {
    // Toggles the drop-down and returns focus to the field either way.
    if (!codeTextFieldView->isListVisible()) {
        const KLUserRef user = KLDataCenter::defaultCenter()->user();
        const QList<KLStockRef> history = user ? user->historyStocks() : QList<KLStockRef>();
        // Without recent stocks an earlier search result is offered again.
        if (!history.isEmpty()) codeTextFieldView->options->setOptions(history);
        if (!codeTextFieldView->options->options().isEmpty()) codeTextFieldView->showList();
    } else {
        codeTextFieldView->hideList();
    }
    codeTextField->setFocus();
}

bool KVFavoriteStocksWindowController::doCommandBySelector(int key) {
    switch (key) {
    case Qt::Key_Escape:
        codeTextFieldView->hideList();
        return true;
    case Qt::Key_Return:
        onCodeTable();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const int count = int(codeTextFieldView->options->options().size());
        if (count == 0) return true;
        codeTextFieldView->showList();
        const int selected = codeTextFieldView->selectedRow();
        const int step = key == Qt::Key_Down ? 1 : -1;
        // With no selection, Down picks the first row and Up the last. Otherwise the step is
        // clamped: with 5 options and row 4 selected, Down stays on 4.
        const int row = selected < 0 ? (step > 0 ? 0 : count - 1) : std::clamp(selected + step, 0, count - 1);
        codeTextFieldView->selectRow(row);
        return true;
    }
    default:
        return false;
    }
}

void KVFavoriteStocksWindowController::onCodeTable() {
    const KLStockRef picked = codeTextFieldView->options->stockAt(codeTextFieldView->selectedRow());
    const KLUserRef user = KLDataCenter::defaultCenter()->user();
    // A code the stock list no longer has yields no symbol: nothing to add.
    const KLSymbolRef symbol = picked && user ? KLSymbol::initWithCode(picked->code()) : nullptr;
    if (symbol) {
        // Syncing first means both rowOfCode and the appended list reflect the user's current
        // favStocks, so a code another session just added is selected instead of added twice.
        syncWithUser();
        int row = stocksModel->rowOfCode(symbol->code());
        // A code already listed is not added again; it is only selected and scrolled to.
        if (row < 0) {
            QList<KLSymbolRef> list = user->favStocks();
            list.append(symbol);
            // The user's list is stored before the row is appended, so the next sync finds the
            // model already showing it.
            storeFavStocks(list);
            stocksModel->appendRow(symbol);
            subscribe({symbol->code()});
            upload(kActionAdd, {symbol->code()});
            row = int(stocksModel->rowCount()) - 1;
        }
        const QModelIndex index = stocksModel->index(row, 0);
        stocksTableView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                                      QItemSelectionModel::Rows);
        stocksTableView->scrollTo(index);
    }
    codeTextFieldView->hideList();
    codeTextField->setFocus();
    // Logged whether or not anything was added.
    logClick(kClickPick);
}

void KVFavoriteStocksWindowController::onAdd() {
    // A highlighted drop-down entry wins over the typed text.
    if (codeTextFieldView->isListVisible() && codeTextFieldView->selectedRow() >= 0) {
        onCodeTable();
        return;
    }
    // A typed code that is one of the offered stocks is added as if picked.
    const QString typed = codeTextField->text().trimmed();
    const QList<KLStockRef>& options = codeTextFieldView->options->options();
    for (int row = 0; !typed.isEmpty() && row < options.size(); ++row)
        if (options.at(row)->code() == typed) {
            codeTextFieldView->selectRow(row);
            onCodeTable();
            return;
        }
    // When nothing matches, the button opens or closes the drop-down instead.
    onCodePicker();
}

void KVFavoriteStocksWindowController::onSymbolDelete() {
    // The rows are those the table shows, so what goes is what the user chose even when the user's
    // list changed elsewhere a moment ago.
    QList<int> rows;
    for (const QModelIndex& index : stocksTableView->selectionModel()->selectedRows())
        rows.append(index.row());
    // With no selection, the row under the last right click is deleted. It is checked against the
    // row count because the rows may have changed since.
    if (rows.isEmpty() && stocksTableView->clickedRow() >= 0 &&
        stocksTableView->clickedRow() < stocksModel->rowCount())
        rows.append(stocksTableView->clickedRow());
    // Descending order lets each removeRowAt leave the lower row numbers unchanged: for rows 1 and
    // 3, row 3 goes first.
    std::sort(rows.begin(), rows.end(), std::greater<int>());

    if (!rows.isEmpty()) {
        const QList<KLSymbolRef> current = userFavStocks();
        // This is checked before the list is stored, while the model can still be compared with
        // the user's list as it was.
        const bool inStep = stocksModel->shows(current);
        QStringList codes;
        for (int row : rows)
            codes.append(stocksModel->symbolAt(row)->code());
        QList<KLSymbolRef> list;
        // Removal goes by code from the user's current list, so symbols added elsewhere meanwhile
        // stay.
        for (const KLSymbolRef& symbol : current)
            if (!codes.contains(symbol->code())) list.append(symbol);
        storeFavStocks(list);
        if (inStep) {
            for (int row : rows)
                stocksModel->removeRowAt(row);
        } else {
            // If the rows were out of step, removing rows one by one would not leave them
            // matching, so the stored list is shown whole.
            stocksModel->resetRows(list);
        }
        upload(kActionDelete, codes);
        KLTradeService::tradeService()->mktUnsbscribeStocks(codes, this);
    }
    logClick(kClickDelete);
}

void KVFavoriteStocksWindowController::menuNeedsUpdate() {
    // Delete follows the selection, while the alert item follows menuSymbol, which may use the
    // clicked row.
    deleteMenuItem->setEnabled(stocksTableView->selectionModel()->hasSelection());
    alertMenuItem->setEnabled(menuSymbol() != nullptr);
}

void KVFavoriteStocksWindowController::onContextMenu(const QPoint& globalPos) {
    stocksMenu->popup(globalPos);
}

KLSymbolRef KVFavoriteStocksWindowController::menuSymbol() const {
    const int clicked = stocksTableView->clickedRow();
    // A clicked row of -1 falls back to the current row; with no current row, symbolAt gives null.
    return stocksModel->symbolAt(clicked >= 0 ? clicked : stocksTableView->currentIndex().row());
}

void KVFavoriteStocksWindowController::onPriceAlert() {
    if (const KLSymbolRef symbol = menuSymbol())
        KVPriceAlertSheet::openFor(symbol->code(), kvStockName(*symbol), symbol->price(),
                                   stocksTableView->window());
}

QMimeData* KVFavoriteStocksWindowController::tableViewWriteRowsWithIndexes(const QList<int>& rows) {
    // The pasteboard always lists the rows in ascending order, whatever order the selection gave.
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    return kvSymbolDragData(sorted);
}

Qt::DropAction KVFavoriteStocksWindowController::tableViewValidateDrop(const QObject* source,
                                                                       const QMimeData* mime, int& row) {
    // Only rows of this table are taken, and they go into the gap above the proposed row.
    if (!source || source != stocksTableView || kvSymbolDragRows(mime).isEmpty()) return Qt::IgnoreAction;
    // Example: a proposed row of 9 in a 5-row table becomes 5, the gap below the last row.
    row = std::clamp(row, 0, int(stocksModel->rowCount()));
    return Qt::MoveAction;
}

bool KVFavoriteStocksWindowController::tableViewAcceptDrop(const QObject* source, const QMimeData* mime,
                                                           int row) {
    if (!source || source != stocksTableView) return false;
    QList<int> rows = kvSymbolDragRows(mime);
    std::sort(rows.begin(), rows.end());
    // Sorted and without duplicates so that the moves below see each row once and in order.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const int count = int(stocksModel->rowCount());
    // The dragged row numbers must all be rows the table still has.
    if (rows.isEmpty() || rows.first() < 0 || rows.last() >= count) return false;
    // The dragged row numbers are those shown; a list changed elsewhere meanwhile is shown instead of
    // being overwritten by an order made from the old one.
    if (!stocksModel->shows(userFavStocks())) {
        syncWithUser();
        return false;
    }

    QList<KLSymbolRef> list = stocksModel->rows();
    int destination = std::clamp(row, 0, count);
    int offset = 0;
    // Rows are moved from the last one back, each inserted at destination ahead of the rows
    // already moved, so their order is kept. A row above the gap shortens the list above it, so
    // destination drops by one. A row below the gap has been pushed down by each earlier insert,
    // which is what offset adds. Example: A B C D E with rows 0 and 3 dropped at gap 2: D moves to
    // 2 (A B D C E), then destination becomes 1 and A moves there, giving B A D C E.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        int from = *it;
        if (from < destination) {
            --destination;
        } else {
            from += offset;
            ++offset;
        }
        stocksModel->moveRowTo(from, destination);
        // The copy gets the same moves as the model, so the stored list matches the rows shown.
        list.move(from, destination);
    }
    storeFavStocks(list);
    // A reorder uploads every code in its new order, not only the moved ones.
    upload(kActionReorder, codesOf(list));
    logClick(kClickReorder);
    return true;
}
