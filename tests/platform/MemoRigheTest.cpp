/*
 * Fills the list with 70002 numbered lines and checks through its model, plain text, scrolling and
 * clipboard copy that no line is lost and their order is kept.
 */
#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/ui/MemoRighe.h"

namespace {

TEST(MemoRigheTest, ShowsEveryLineAndCopiesTheChosenOnesInTheirOrder)
{
    QStringList righe;
    for (int i = 0; i < 70002; ++i)
        righe << QString("riga %1").arg(i, 6, 10, QChar('0'));
    MemoRighe memo;
    memo.resize(400, 200);
    memo.SetRighe(righe);
    memo.show();
    EXPECT_EQ(memo.model()->rowCount(), 70002);
    EXPECT_EQ(memo.toPlainText().split('\n'), righe);

    memo.scrollToBottom();
    QApplication::processEvents();
    const QModelIndex ultima = memo.model()->index(70001, 0);
    EXPECT_TRUE(memo.viewport()->rect().intersects(memo.visualRect(ultima)));

    // The later row is selected first, so the text on the clipboard shows that a copy follows the
    // order of the rows, not the order of selection.
    memo.selectionModel()->select(ultima, QItemSelectionModel::Select);
    memo.selectionModel()->select(memo.model()->index(70000, 0), QItemSelectionModel::Select);
    QTest::keyClick(&memo, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "riga 070000\nriga 070001");

    memo.clear();
    EXPECT_EQ(memo.toPlainText(), QString());
}

} // namespace
