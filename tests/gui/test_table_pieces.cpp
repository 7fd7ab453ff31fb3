// The panels' shared table pieces: batched change announcements and the hover mark.
#include "widgets/KVTableModel.h"
#include "widgets/KVTableView.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A model whose cell at row r and column c shows r * 10 + c, so a cell's position can be read from
// its value; rows is public so a test can shrink the table without announcing anything.
class GridModel : public KVTableModel {
public:
    int rows = 50;
    int rowCount(const QModelIndex& = {}) const override { return rows; }
    int columnCount(const QModelIndex& = {}) const override { return 4; }
    QVariant data(const QModelIndex& index, int role) const override {
        return role == Qt::DisplayRole ? QVariant(index.row() * 10 + index.column()) : QVariant();
    }
};

} // namespace

// Worked case: the loop marks rows 10 to 16 (10 + i % 7 for i from 0 to 199), then row 3 is
// marked. The single expected announcement runs from row 3 to row 16, column 3, which is the last
// of the four columns.
TEST(TableModel, ManyChangesInAFrameAreAnnouncedOnceOverTheRowsTouched) {
    GridModel model;
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    for (int i = 0; i < 200; ++i)
        model.noteRowChanged(10 + i % 7);
    model.noteRowChanged(3);
    EXPECT_EQ(changed.count(), 0); // nothing before the batch is due
    EXPECT_TRUE(changed.wait(500));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 3);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), 16);
    EXPECT_EQ(changed[0][1].toModelIndex().column(), 3);

    // Rows marked and then removed are not announced beyond the end.
    model.noteRowChanged(45);
    // The table shrinks to 40 rows while row 45 is still marked, so the flushed range has to end
    // at row 39, the last row that still exists.
    model.rows = 40;
    model.noteRowChanged(5);
    model.flushChanges();
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed[1][1].toModelIndex().row(), 39);
}

TEST(TableView, TheHoverMarkFollowsThePointerFromRowToRow) {
    GridModel model;
    KVTableView view;
    view.setModel(&model);
    view.resize(400, 300);
    view.show();
    QSignalSpy hovered(&view, &KVTableView::hoverRowChanged);
    // The pointer sits 5 pixels into the third row (y = 2 * kRowHeight + 5), so the hover row is
    // 2. Each mark is checked right after the move, with no wait.
    QTest::mouseMove(view.viewport(), QPoint(20, KVTableView::kRowHeight * 2 + 5));
    EXPECT_EQ(view.hoverRow(), 2);
    QTest::mouseMove(view.viewport(), QPoint(20, KVTableView::kRowHeight * 4 + 5));
    EXPECT_EQ(view.hoverRow(), 4);
    ASSERT_GE(hovered.count(), 2);
    EXPECT_EQ(hovered.last()[0].toInt(), 4);
}
