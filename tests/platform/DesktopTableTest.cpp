/*
 * Writes a table with long field names to a temporary directory, reopens it and checks field
 * lookup, values and row searches through the full names.
 */
#include <QDate>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/data/DesktopTable.h"

namespace {

// Names that share their first ten characters stay apart on disk, and each
// is read back by the name the accounting uses.
TEST(DesktopTableTest, LongNamesThatShareABeginningStayApart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("PCONTI.DB");
    // Cut to ten characters, both Saldo names would be "SaldoApert" and both persona names
    // "CodicePers".
    DesktopTable::Create(path,
        {{"SaldoAperturaDare", DesktopField::Number, 15, 2}, {"SaldoAperturaAvere", DesktopField::Number, 15, 2},
            {"CodicePersona", DesktopField::Text, 20}, {"CodicePersonaAlternativo", DesktopField::Text, 20},
            {"DataUltimoAggiornamento", DesktopField::Date}});
    {
        // The inner block destroys this object before the file is opened again, so the checks read
        // through a fresh one.
        DesktopTable tabella(path, true);
        tabella.Append({{"SaldoAperturaDare", 1.5}, {"SaldoAperturaAvere", 2.25}, {"CodicePersona", "C1"},
            {"CodicePersonaAlternativo", QString::fromUtf8("CAFFÈ")}, {"DataUltimoAggiornamento", QDate(2024, 2, 29)}});
        tabella.Append({{"CodicePersona", "C2 "}});
    }
    const DesktopTable tabella(path, false);
    EXPECT_TRUE(tabella.HasField("CodicePersonaAlternativo"));
    // Shares "CodicePers" with two real fields, so matching on the beginning alone would wrongly
    // succeed.
    EXPECT_FALSE(tabella.HasField("CodicePersonaAltro"));
    EXPECT_EQ(tabella.Value(0, "SaldoAperturaDare").toDouble(), 1.5);
    EXPECT_EQ(tabella.Value(0, "SaldoAperturaAvere").toDouble(), 2.25);
    EXPECT_EQ(tabella.Value(0, "CodicePersona").toString(), "C1");
    EXPECT_EQ(tabella.Value(0, "CodicePersonaAlternativo").toString(), QString::fromUtf8("CAFFÈ"));
    EXPECT_EQ(tabella.Value(0, "DataUltimoAggiornamento").toDate(), QDate(2024, 2, 29));
    // Row 1 was appended without this field, which must read as null rather than 0.
    EXPECT_TRUE(tabella.Value(1, "SaldoAperturaDare").isNull());

    // Stored as "C2 ": trailing spaces must not affect a match, whether in the row or in the key.
    EXPECT_EQ(tabella.Find("CodicePersona", "C2"), 1);
    EXPECT_EQ(tabella.Find("CodicePersona", "C1  "), 0);
    // "C1" exists only under CodicePersona, so a hit here would mean the two columns were
    // confused.
    EXPECT_EQ(tabella.Find("CodicePersonaAlternativo", "C1"), -1);
    EXPECT_EQ(tabella.Find("CodicePersona", "C3"), -1);
}

} // namespace
