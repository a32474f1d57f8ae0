/*
 * Checks the functions that keep project parameters in the TABX table of the company database. A
 * row is found by project, situation, name and the session's current user; adding, writing and
 * loading all depend on whether it exists. Tests call the functions on a hub and then read the
 * table in a separate transaction, so only committed results count. Failures come back as false,
 * and failed writes also show a message.
 */
#include <gtest/gtest.h>

#include "platform/db/Query.h"
#include "session/TabXForm.h"
#include "session/TabXProgetto.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabases.h"

namespace {

// A bare session of user 7 on the test's company database.
class TabXProgettoTest : public BareSessionTest {
protected:
    // The committed rows of a name, as "column=value" texts.
    QStringList Stored(const QString& name)
    {
        // A transaction apart from the hub's, so work the hub has not committed does not show.
        Transaction own(db.get());
        Query query(db.get(), &own);
        query.SetSQL("SELECT CODPROGETTO, CODSITUAZIONE, TIPO, NUMERO, TESTO, DATA, MEMO, LIVELLO1, LIVELLO2, UTENTE\n"
                     "FROM TABX WHERE NOME=:NOME ORDER BY CODICE");
        query.ParamByName("NOME").SetString(name);
        QStringList rows;
        for (query.Open(); !query.Eof(); query.Next()) {
            QStringList row;
            for (int i = 0; i < query.FieldCount(); ++i) {
                const Field& f = query.Fields(i);
                // Writes a null as the word null, so it differs from an empty text, which would
                // leave nothing after the equals sign.
                row << f.FieldName() + '=' + (f.IsNull() ? QStringLiteral("null") : f.AsString());
            }
            rows << row.join(' ');
        }
        return rows;
    }

};

TEST_F(TabXProgettoTest, AddsTheUsersRowOnceWithItsValuesConverted)
{
    ScriptedDialogs dialogs;
    EXPECT_FALSE(VerificaEsistenzaInTabX(hub, "10", "2", "Colonne"));
    // The texts are converted for their columns: "12,5" has a decimal comma, apostrophes in text
    // and memo become acute accents, and the empty second level is stored as null.
    EXPECT_TRUE(AggiungiParametroInTabX(hub, "10", "2", "Colonne", "12,5", "l'altro", "05/03/2024", "nota 'a'", "3", ""));
    EXPECT_TRUE(VerificaEsistenzaInTabX(hub, "10", "2", "Colonne"));
    const QStringList expected = {QString::fromUtf8("CODPROGETTO=10 CODSITUAZIONE=2 TIPO=TBX NUMERO=12,5 TESTO=l´altro "
                                                    "DATA=05/03/2024 MEMO=nota ´a´ LIVELLO1=3 LIVELLO2=null UTENTE=7")};
    EXPECT_EQ(Stored("Colonne"), expected);

    // True means the row is there, not that it was written: the new values are dropped without
    // notice.
    EXPECT_TRUE(AggiungiParametroInTabX(hub, "10", "2", "Colonne", "1", "nuovo", "", "", "", ""));
    EXPECT_EQ(Stored("Colonne"), expected) << "an existing row is left as it was";

    EXPECT_TRUE(AggiungiParametroInTabX(hub, "10", "2", "Vuoto", "", "", "", "", "", ""));
    EXPECT_EQ(Stored("Vuoto"), QStringList("CODPROGETTO=10 CODSITUAZIONE=2 TIPO=TBX NUMERO=null TESTO=null "
                                           "DATA=null MEMO=null LIVELLO1=null LIVELLO2=null UTENTE=7"));

    // The user is part of the key, so user 8 does not find the row of user 7.
    hub.SetUserPerNum(8);
    EXPECT_FALSE(VerificaEsistenzaInTabX(hub, "10", "2", "Colonne")) << "rows belong to their user";
}

TEST_F(TabXProgettoTest, WritesOnlyAnExistingRow)
{
    ScriptedDialogs dialogs;
    EXPECT_FALSE(ScriviParametroInTabX(hub, "10", "2", "Colonne", "1", "a", "", ""));
    EXPECT_TRUE(Stored("Colonne").isEmpty());

    ASSERT_TRUE(AggiungiParametroInTabX(hub, "10", "2", "Colonne", "1", "a", "01/01/2020", "m", "4", "5"));
    // Number, text, date and memo are all overwritten, so the empty date clears 01/01/2020 to
    // null. The levels are not parameters here and keep 4 and 5.
    EXPECT_TRUE(ScriviParametroInTabX(hub, "10", "2", "Colonne", "2,25", "b'c", "", "memo"));
    EXPECT_EQ(Stored("Colonne"), QStringList(QString::fromUtf8("CODPROGETTO=10 CODSITUAZIONE=2 TIPO=TBX NUMERO=2,25 "
                                                               "TESTO=b´c DATA=null MEMO=memo LIVELLO1=4 LIVELLO2=5 UTENTE=7")));
}

TEST_F(TabXProgettoTest, LoadsIntoAnExistingSessionValueOnly)
{
    ScriptedDialogs dialogs;
    ASSERT_TRUE(AggiungiParametroInTabX(hub, "10", "2", "Colonne", "", "testo", "", "memo", "", ""));
    // The row exists in the table, but the session has no value of that name: loading gives false
    // and does not add one.
    EXPECT_FALSE(CaricaParametroDaTabX(hub, "10", "2", "Colonne"));
    EXPECT_TRUE(hub.MemTabX().empty());

    hub.Inserisci("TBX", "Colonne", "", "prima", "", "", "", "", "7");
    // Situation 3 has no row, so the session value stays as it was.
    EXPECT_FALSE(CaricaParametroDaTabX(hub, "10", "3", "Colonne"));
    EXPECT_EQ(hub.GetV("Colonne"), "prima");
    EXPECT_TRUE(CaricaParametroDaTabX(hub, "10", "2", "Colonne"));
    EXPECT_EQ(hub.GetV("Colonne"), "testo");
    EXPECT_EQ(hub.GetM("Colonne"), "memo");
}

TEST_F(TabXProgettoTest, WritesEndTheMainTransactionWithAFullCommit)
{
    ScriptedDialogs dialogs;
    // Work left open on the hub's main transaction. The add below commits that transaction, so a
    // caller cannot roll back earlier changes afterwards.
    Query pending(&hub.IBDatabase1, &hub.IBTransaction1);
    pending.SetSQL("INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (-1, 'Pendente', 'x')");
    pending.ExecQuery();
    ASSERT_TRUE(AggiungiParametroInTabX(hub, "10", "2", "Colonne", "", "t", "", "", "", ""));
    // The transaction is ended, not kept open after the commit; later work has to start a new one.
    EXPECT_FALSE(hub.IBTransaction1.Active());
    EXPECT_EQ(Stored("Pendente").size(), 1) << "the session's pending work became permanent";
}

TEST(TabXProgettoKeysTest, AnyEmptyKeyGivesFalseWithoutTheDatabase)
{
    ScriptedDialogs dialogs;
    // This hub has no database, so false without a message shows that the keys are checked before
    // anything is queried.
    TTabXForm unconnected(3);
    const struct { const char* project; const char* situation; const char* name; } cases[] = {
        {"", "2", "N"}, {"10", "", "N"}, {"10", "2", ""}};
    for (const auto& c : cases) {
        EXPECT_FALSE(VerificaEsistenzaInTabX(unconnected, c.project, c.situation, c.name));
        EXPECT_FALSE(AggiungiParametroInTabX(unconnected, c.project, c.situation, c.name, "1", "t", "", "", "", ""));
        EXPECT_FALSE(ScriviParametroInTabX(unconnected, c.project, c.situation, c.name, "1", "t", "", ""));
        EXPECT_FALSE(CaricaParametroDaTabX(unconnected, c.project, c.situation, c.name));
    }
}

TEST_F(TabXProgettoTest, FailedWritesAreReportedAndGiveFalse)
{
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Errore interno di INSERT: impossibile aggiungere il parametro Colonne", MessageKind::Error);
    // "dodici" cannot be converted to a number, so the insert fails and leaves no row.
    EXPECT_FALSE(AggiungiParametroInTabX(hub, "10", "2", "Colonne", "dodici", "", "", "", "", ""));
    EXPECT_TRUE(Stored("Colonne").isEmpty());

    ASSERT_TRUE(AggiungiParametroInTabX(hub, "10", "2", "Colonne", "12", "", "", "", "", ""));
    dialogs.ExpectMessage("Errore interno di UPDATE: impossibile settare il parametro Colonne", MessageKind::Error);
    // February has no 31st, so the whole update fails: the number stays 12 although an empty one
    // was passed.
    EXPECT_FALSE(ScriviParametroInTabX(hub, "10", "2", "Colonne", "", "", "31/02/2024", ""));
    // The pieces are counted from 0, so piece 3 is NUMERO, after project, situation and type.
    EXPECT_EQ(Stored("Colonne").value(0).section(' ', 3, 3), "NUMERO=12");
}

TEST_F(TabXProgettoTest, KeysWithApostrophesAreValuesNotStatementText)
{
    ScriptedDialogs dialogs;
    // The name would change the condition if it were pasted into the SQL. Unlike the text column,
    // it keeps its apostrophe, so the row is found by the same name.
    const QString name = "x')OR(1=1";
    EXPECT_TRUE(AggiungiParametroInTabX(hub, "10", "2", name, "", "t", "", "", "", ""));
    EXPECT_TRUE(VerificaEsistenzaInTabX(hub, "10", "2", name));
    EXPECT_FALSE(VerificaEsistenzaInTabX(hub, "10", "2", "x"));
    EXPECT_EQ(Stored(name).size(), 1);
}

} // namespace
