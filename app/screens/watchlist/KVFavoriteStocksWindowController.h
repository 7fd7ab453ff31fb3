#pragma once
// The user's watchlist with live prices: search and add, delete, reorder by dragging, and rows
// dragged out to order panels. Every change replaces the user's favStocks and is sent to the
// server at once.

#include "model/KLSymbol.h"
#include "screens/watchlist/KVFavoriteStocksTableView.h"
#include "shell/KVChildViewController.h"

#include <QList>
#include <QTimer>

class KVFavoriteStocksModel;
class KVStockSearchField;
class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
struct KLNotification;

class KVFavoriteStocksWindowController : public KVChildViewController, public KVFavoriteStocksDragDelegate {
    Q_OBJECT

public:
    KVFavoriteStocksWindowController();
    ~KVFavoriteStocksWindowController() override;

    void willClose() override;

    // Actions.
    void onCodePicker();
    void onCodeTable();
    void onSymbolDelete();
    void menuNeedsUpdate();
    // Opens the price alert sheet of the row the menu was opened over (else the current row).
    void onPriceAlert();
    void onTextFeildDidChange();
    // A key command of the search field; true when handled.
    bool doCommandBySelector(int key);

    // Drag and drop of the stocks table.
    QMimeData* tableViewWriteRowsWithIndexes(const QList<int>& rows) override;
    Qt::DropAction tableViewValidateDrop(const QObject* source, const QMimeData* mime, int& row) override;
    bool tableViewAcceptDrop(const QObject* source, const QMimeData* mime, int row) override;

    KVFavoriteStocksTableView* stocksTableView = nullptr;
    KVFavoriteStocksModel* stocksModel = nullptr;
    KVStockSearchField* codeTextFieldView = nullptr;
    QLineEdit* codeTextField = nullptr;
    QToolButton* codePickerButton = nullptr;
    QPushButton* addButton = nullptr;
    QMenu* stocksMenu = nullptr;
    QAction* deleteMenuItem = nullptr;
    QAction* alertMenuItem = nullptr;

protected:
    void didAwakeFromNib(QWidget* content) override;

private:
    void observe();
    void subscribe(const QStringList& codes);
    // Shows the user's list when it changed without the panel (a download, another session).
    void syncWithUser();
    void onAdd();
    void onContextMenu(const QPoint& globalPos);
    KLSymbolRef menuSymbol() const;
    // Stores list as the user's watchlist.
    static void storeFavStocks(const QList<KLSymbolRef>& list);

    QTimer syncTimer_;
    bool closed_ = false;
};
