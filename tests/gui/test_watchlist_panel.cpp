// The watchlist panel against the simulator: what each change does to the user's list and what the
// server is sent, seen from another session of the account (the server pushes every applied change
// to it, codes in request order).
#include "e2e/sim_client.h"
#include "gui/gui_fixture.h"
#include "model/KLUser.h"
#include "screens/order/KVSymbolDrag.h"
#include "screens/watchlist/KVFavoriteStocksModel.h"
#include "screens/watchlist/KVFavoriteStocksWindowController.h"
#include "screens/watchlist/KVStockOptionsModel.h"
#include "screens/watchlist/KVStockSearchField.h"
#include "shell/KVMainWindowController.h"
#include "support/KLMachineIdentifier.h"
#include "widgets/KVTableView.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include <memory>
#include <optional>

namespace {

struct WatchListPush {
    uint8_t action = 0xff;
    QStringList codes;
};

class WatchlistPanelGui : public ShellGui {
protected:
    KVMainWindowController* main() { return delegate->mainWindowController(); }

    // Logs in with the panel open and the demo's watchlist shown; a second session of the account
    // watches what the server applies.
    void SetUp() override {
        ShellGui::SetUp();
        ASSERT_TRUE(logInThroughTheWindow());
        panel = qobject_cast<KVFavoriteStocksWindowController*>(
            main()->showWindowControllerClass(QStringLiteral("KVFavoriteStocksWindowController")));
        ASSERT_TRUE(panel);
        ASSERT_TRUE(waitUntil([this] { return panel->stocksModel->rowCount() == 8; }));
        watcher = std::make_unique<SimTestClient>(sim->port());
        // From the same device: a login from another one would log the window's session out.
        ASSERT_EQ(watcher->login(kDemoLogin, kDemoPassword, KLDeviceText().toStdString()).result, 0);
    }

    // The next watchlist change the server pushed to the watching session.
    std::optional<WatchListPush> nextPush() {
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            const std::optional<SimPacketIn> p = watcher->read(int(deadline.remainingTime()));
            if (!p) break;
            if (!p->opened || p->head.command != 4303) continue;
            util_byteios r = p->reader();
            uint64_t ignored = 0;
            uint32_t count = 0;
            WatchListPush out;
            r.read_u64(ignored).read_u8(out.action).read_u32(count);
            for (uint32_t i = 0; i < count && r.ok; ++i) {
                std::string code, name;
                r.read_str8(code).read_str8(name);
                out.codes.append(QString::fromStdString(code));
            }
            if (r.ok) return out;
        }
        return std::nullopt;
    }

    static QStringList codes(const QList<KLSymbolRef>& list) {
        QStringList out;
        for (const KLSymbolRef& s : list)
            out.append(s->code());
        return out;
    }
    QStringList shown() const { return codes(panel->stocksModel->rows()); }
    static QStringList users() { return codes(KLDataCenter::defaultCenter()->user()->favStocks()); }

    QPoint rowPoint(int row) const {
        KVTableView* view = panel->stocksTableView;
        return QPoint(view->columnViewportPosition(1) + 4, view->rowViewportPosition(row) + 6);
    }
    QList<int> selectedRows() const {
        QList<int> rows;
        for (const QModelIndex& index : panel->stocksTableView->selectionModel()->selectedRows())
            rows.append(index.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // A right-click on the row, as the platform reports it: the press, then the menu request.
    void rightClick(int row) {
        QWidget* viewport = panel->stocksTableView->viewport();
        QTest::mouseClick(viewport, Qt::RightButton, {}, rowPoint(row));
        QContextMenuEvent menu(QContextMenuEvent::Mouse, rowPoint(row), viewport->mapToGlobal(rowPoint(row)));
        QApplication::sendEvent(viewport, &menu);
    }
    void chooseDelete() {
        ASSERT_TRUE(panel->stocksMenu->isVisible());
        ASSERT_TRUE(panel->deleteMenuItem->isEnabled());
        QTest::mouseClick(panel->stocksMenu, Qt::LeftButton, {},
                          panel->stocksMenu->actionGeometry(panel->deleteMenuItem).center());
    }
    void typeSearch(const QString& text) {
        panel->codeTextField->clear();
        QTest::keyClicks(panel->codeTextField, text);
    }
    int listSelection() const { return panel->codeTextFieldView->selectedRow(); }
    int optionCount() const { return panel->codeTextFieldView->options->rowCount(); }

    KVFavoriteStocksWindowController* panel = nullptr;
    std::unique_ptr<SimTestClient> watcher;
};

} // namespace

TEST_F(WatchlistPanelGui, DeletingSelectedRowsSendsOneRequestHighestRowFirst) {
    const QStringList before = shown();
    ASSERT_EQ(users(), before);
    QWidget* viewport = panel->stocksTableView->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, rowPoint(1));
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, rowPoint(4));
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, rowPoint(3));
    ASSERT_EQ(selectedRows(), (QList<int>{1, 3, 4}));

    // A right-click inside the selection keeps it; the menu deletes all three at once.
    rightClick(3);
    ASSERT_EQ(selectedRows(), (QList<int>{1, 3, 4}));
    chooseDelete();
    const std::optional<WatchListPush> removed = nextPush();
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->action, 1);
    EXPECT_EQ(removed->codes, (QStringList{before[4], before[3], before[1]}));
    const QStringList rest = {before[0], before[2], before[5], before[6], before[7]};
    EXPECT_EQ(shown(), rest);
    EXPECT_EQ(users(), rest);

    // Without a selection the menu cannot delete; a right-click on a row deletes that row.
    panel->stocksTableView->clearSelection();
    panel->menuNeedsUpdate();
    EXPECT_FALSE(panel->deleteMenuItem->isEnabled());
    rightClick(2);
    chooseDelete();
    const std::optional<WatchListPush> single = nextPush();
    ASSERT_TRUE(single);
    EXPECT_EQ(single->action, 1);
    EXPECT_EQ(single->codes, QStringList{rest[2]});
    EXPECT_EQ(users(), (QStringList{rest[0], rest[1], rest[3], rest[4]}));
}

TEST_F(WatchlistPanelGui, DraggingRowZeroBelowRowTwoUploadsTheWholeNewOrder) {
    const QStringList before = shown();
    KVFavoriteStocksTableView* table = panel->stocksTableView;
    // Let go over the lower half of row 2: the gap above row 3.
    int row = table->proposedRowAt(QPoint(4, table->rowViewportPosition(2) + KVTableView::kRowHeight - 4));
    ASSERT_EQ(row, 3);
    std::unique_ptr<QMimeData> mime(panel->tableViewWriteRowsWithIndexes({0}));
    ASSERT_EQ(kvSymbolDragRows(mime.get()), QList<int>{0});
    EXPECT_EQ(panel->tableViewValidateDrop(table, mime.get(), row), Qt::MoveAction);
    EXPECT_EQ(row, 3);
    ASSERT_TRUE(panel->tableViewAcceptDrop(table, mime.get(), row));

    QStringList expected = before;
    expected.move(0, 2);
    EXPECT_EQ(shown().mid(0, 3), (QStringList{before[1], before[2], before[0]}));
    EXPECT_EQ(shown(), expected);
    EXPECT_EQ(users(), expected);
    const std::optional<WatchListPush> pushed = nextPush();
    ASSERT_TRUE(pushed);
    EXPECT_EQ(pushed->action, 2);
    EXPECT_EQ(pushed->codes, expected);

    // Several rows keep their order wherever they land: rows 3 and 6 dropped above row 0.
    std::unique_ptr<QMimeData> two(panel->tableViewWriteRowsWithIndexes({6, 3}));
    ASSERT_TRUE(panel->tableViewAcceptDrop(table, two.get(), 0));
    const QStringList twoMoved =
        QStringList{expected[3], expected[6]} + expected.mid(0, 3) + expected.mid(4, 2) + expected.mid(7);
    EXPECT_EQ(users(), twoMoved);
    const std::optional<WatchListPush> again = nextPush();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->codes, twoMoved);
}

TEST_F(WatchlistPanelGui, DragsFromElsewhereAreRefused) {
    const QStringList before = shown();
    KVFavoriteStocksTableView* table = panel->stocksTableView;
    std::unique_ptr<QMimeData> mime(kvSymbolDragData({0}));

    // Rows of another table, with the watchlist's own pasteboard type.
    KVTableView other;
    int row = 3;
    EXPECT_EQ(panel->tableViewValidateDrop(&other, mime.get(), row), Qt::IgnoreAction);
    EXPECT_FALSE(panel->tableViewAcceptDrop(&other, mime.get(), 3));

    // The same through the table's drag events, from outside the program.
    QWidget* viewport = table->viewport();
    const QPoint at = rowPoint(2);
    QDragEnterEvent enter(at, Qt::MoveAction | Qt::CopyAction, mime.get(), Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDragMoveEvent move(at, Qt::MoveAction | Qt::CopyAction, mime.get(), Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &move);
    EXPECT_FALSE(move.isAccepted());
    EXPECT_EQ(table->dropRow(), -1);
    QDropEvent drop(QPointF(at), Qt::MoveAction | Qt::CopyAction, mime.get(), Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &drop);
    EXPECT_FALSE(drop.isAccepted());

    // Rows of this table that it no longer has are not taken either.
    std::unique_ptr<QMimeData> stale(kvSymbolDragData({42}));
    EXPECT_FALSE(panel->tableViewAcceptDrop(table, stale.get(), 0));

    settle();
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(users(), before);
}

TEST_F(WatchlistPanelGui, SearchKeysWorkTheListAndAPickIsAddedOnce) {
    QLineEdit* field = panel->codeTextField;
    KVStockSearchField* search = panel->codeTextFieldView;

    // Up with nothing selected takes the last match; Down from the last stays on it.
    typeSearch(QStringLiteral("0000"));
    ASSERT_TRUE(search->isListVisible());
    const int matches = optionCount();
    ASSERT_GT(matches, 1);
    EXPECT_EQ(listSelection(), -1);
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(listSelection(), matches - 1);
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(listSelection(), matches - 1);
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(listSelection(), matches - 2);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(search->isListVisible());

    // Text that matches nothing hides the list, and so does clearing the field.
    typeSearch(QStringLiteral("00"));
    EXPECT_TRUE(search->isListVisible());
    QTest::keyClicks(field, QStringLiteral("zzq"));
    EXPECT_FALSE(search->isListVisible());
    typeSearch(QStringLiteral("00"));
    EXPECT_TRUE(search->isListVisible());
    field->clear();
    EXPECT_FALSE(search->isListVisible());

    // A new stock: Down selects the first match, Return adds it at the end and selects it alone.
    typeSearch(QStringLiteral("00001"));
    QTest::keyClick(field, Qt::Key_Down);
    ASSERT_EQ(listSelection(), 0);
    ASSERT_EQ(search->options->stockAt(0)->code(), QStringLiteral("00001"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(search->isListVisible());
    ASSERT_EQ(shown().size(), 9);
    EXPECT_EQ(shown().last(), QStringLiteral("00001"));
    EXPECT_EQ(users(), shown());
    EXPECT_EQ(selectedRows(), QList<int>{8});
    EXPECT_EQ(field->window()->focusWidget(), field);
    const std::optional<WatchListPush> added = nextPush();
    ASSERT_TRUE(added);
    EXPECT_EQ(added->action, 0);
    EXPECT_EQ(added->codes, QStringList{QStringLiteral("00001")});

    // A stock already there (picked with a click in the list) adds nothing and is selected.
    const QStringList before = shown();
    const int existing = int(before.indexOf(QStringLiteral("00941")));
    ASSERT_GE(existing, 0);
    typeSearch(QStringLiteral("00941"));
    ASSERT_TRUE(search->isListVisible());
    KVTableView* list = search->codeTableView;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      QPoint(4, list->rowViewportPosition(0) + KVTableView::kRowHeight / 2));
    EXPECT_FALSE(search->isListVisible());
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(users(), before);
    EXPECT_EQ(selectedRows(), QList<int>{existing});
}
