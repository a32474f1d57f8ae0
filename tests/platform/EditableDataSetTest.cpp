/*
 * Checks how a data set held in memory moves between browsing, editing and inserting. Every test
 * starts from two open rows, and writes go to a pending row that Post keeps and Cancel drops.
 * Moving also settles a pending row.
 */
#include <gtest/gtest.h>

#include "platform/data/EditableDataSet.h"
#include "platform/db/DbError.h"

namespace {

class EditableDataSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        righe.AddField("NRIGA", FieldType::Integer);
        righe.AddField("CODICE", FieldType::String);
        righe.AppendRecord({1, "A"});
        righe.AppendRecord({2, "B"});
        righe.Open();
    }

    EditableDataSet righe;
};

TEST_F(EditableDataSetTest, ChangesReachTheRowsOnlyWhenPosted)
{
    righe.Edit();
    righe.SetField("CODICE", "A2");
    EXPECT_EQ(righe.FieldValue("CODICE").toString(), "A2");
    righe.Cancel();
    EXPECT_EQ(righe.GetField("CODICE").toString(), "A");

    righe.Append();
    EXPECT_EQ(righe.GetState(), EditableDataSet::State::Insert);
    EXPECT_EQ(righe.RecordCount(), 2); // the row being appended is not counted yet
    // The count is still 2 while the row is pending, so the new row gets number 3.
    righe.SetField("NRIGA", righe.RecordCount() + 1);
    righe.SetField("CODICE", "C");
    righe.Post();
    EXPECT_EQ(righe.RecordCount(), 3);
    EXPECT_EQ(righe.RecNo(), 2);
    EXPECT_EQ(righe.GetField("NRIGA").toInt(), 3);
}

// Moving by no rows ends a pending row: kept when something was written.
TEST_F(EditableDataSetTest, MoveByZeroPostsOnlyModifiedRows)
{
    righe.Append();
    // Nothing was written, so the appended row is dropped and the count stays 2.
    righe.MoveBy(0);
    EXPECT_EQ(righe.RecordCount(), 2);
    righe.Append();
    righe.SetField("CODICE", "D");
    righe.MoveBy(0);
    EXPECT_EQ(righe.RecordCount(), 3);
    righe.First();
    // Five rows on from row 0 stops at the last of three, RecNo 2.
    righe.MoveBy(5);
    EXPECT_EQ(righe.RecNo(), 2);
    righe.Last();
    EXPECT_EQ(righe.GetField("CODICE").toString(), "D");
}

TEST_F(EditableDataSetTest, WritesRefusedOutsideEditingAndOnReadOnlyFields)
{
    EXPECT_THROW(righe.SetField("CODICE", "X"), DbError);
    // Field names ignore letter case: locking "nriga" blocks writes to "NRIGA".
    righe.SetReadOnly("nriga", true);
    righe.Edit();
    EXPECT_THROW(righe.SetField("NRIGA", 9), DbError);
    EXPECT_THROW(righe.SetField("MANCA", 9), DbError);
    righe.SetReadOnly("NRIGA", false);
    righe.SetField("NRIGA", 9);
    righe.Post();
    EXPECT_EQ(righe.GetField("NRIGA").toInt(), 9);
}

} // namespace
