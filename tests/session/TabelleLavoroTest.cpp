/*
 * Checks how PreparaTabellaLavoro claims a work table and how EliminaTabellaLavoro gives it up, on
 * real table files. The path passed in is the wished name and may come back changed to a numbered
 * one; the returned text tells whether the wished table was missing, free or occupied. The table
 * pointer stays empty when no file of the resulting name exists yet.
 */
#include <QFileInfo>
#include <gtest/gtest.h>

#include "session/TabelleLavoro.h"
#include "support/TestDatabases.h"

namespace {

class TabelleLavoroTest : public WorkFolderTest {
protected:
    QString Table(const QString& name) { return Path(name); }
    void Make(const QString& name, int records)
    {
        DesktopTable::Create(Table(name), {{"NOME", DesktopField::Text, 10}});
        DesktopTable table(Table(name), true);
        for (int i = 0; i < records; ++i)
            table.Append({{"NOME", QString("r%1").arg(i)}});
    }
};

TEST_F(TabelleLavoroTest, AFreeTableIsHeldAndEmptied)
{
    QString path = Table("SUMPROG.DB");
    std::unique_ptr<DesktopTable> table;
    EXPECT_EQ(PreparaTabellaLavoro(path, table), "Non Esiste");
    EXPECT_FALSE(table);
    Make("SUMPROG.DB", 3);
    EXPECT_EQ(PreparaTabellaLavoro(path, table), "Esiste Libera");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->RecordCount(), 0);
    EXPECT_TRUE(table->HasField("NOME"));
    // Held: another exclusive open is refused until it is closed.
    EXPECT_THROW(DesktopTable(path, false, true), DesktopTableInUse);
    table.reset();
    EXPECT_NO_THROW(DesktopTable(path, false, true));
}

TEST_F(TabelleLavoroTest, AHeldTableMovesToTheNextFreeName)
{
    Make("SUMPROG.DB", 1);
    Make("SUMPR01.DB", 2);
    // Stays open until the test ends, so both searches that start from SUMPROG.DB find it taken
    // and must move on.
    const DesktopTable first(Table("SUMPROG.DB"), false, true);
    QString path = Table("SUMPROG.DB");
    std::unique_ptr<DesktopTable> table;
    EXPECT_EQ(PreparaTabellaLavoro(path, table), "Esiste Occupata");
    EXPECT_EQ(QFileInfo(path).fileName(), "SUMPR01.DB");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->RecordCount(), 0);

    // With that one held too, the next name does not exist yet.
    QString next = Table("SUMPROG.DB");
    std::unique_ptr<DesktopTable> other;
    EXPECT_EQ(PreparaTabellaLavoro(next, other), "Esiste Occupata");
    EXPECT_EQ(QFileInfo(next).fileName(), "SUMPR02.DB");
    EXPECT_FALSE(other);

    // path now names SUMPR01.DB, not the base name given second, and the file goes. The later call
    // passes SUMPROG.DB itself, and that file stays.
    EliminaTabellaLavoro(path, "SUMPROG.DB", table);
    EXPECT_FALSE(table);
    EXPECT_FALSE(DesktopTable::Exists(path));
    std::unique_ptr<DesktopTable> unused;
    EliminaTabellaLavoro(Table("SUMPROG.DB"), "SUMPROG.DB", unused);
    EXPECT_TRUE(DesktopTable::Exists(Table("SUMPROG.DB")));
}

} // namespace
