/*
 * Follows an editing session over instalments through its life: a fresh code, a numbered copy of
 * the selected rows in EDITASCA, a lock on the live rows, changes to the copy, and the write-back
 * by Salva. The copy and the lock are separate steps, so the tests also cover what other users do
 * between them. A second hub plays the other user wherever a lock has to be contested. The
 * remaining tests cover failed write-backs, supplier sessions and history sessions.
 */
#include <gtest/gtest.h>

#include "duedates/ScadenzeFixture.h"
#include "duedates/session/SessioneScadenze.h"
#include "platform/db/Query.h"

namespace {

class SessioneScadenzeTest : public ScadenzeTest {
protected:
    // The default SELEZIONE1 of 2 leaves TIPODOC unfiltered, so a test selects its rows whatever
    // kind they have.
    TTestoSQL Profilo(unsigned char tipo, const QVariantMap& profilo = { { "SELEZIONE1", 2 } }, bool storico = false)
    {
        TTestoSQL sql;
        ComponiSQLInterrogazione([&](const QString& colonna) { return profilo.value(colonna); }, tipo, storico, sql);
        return sql;
    }

    // Opens a session as the form does: code, clearing, copy, lock.
    bool Apri(TSessioneScadenze& sessione, const TTestoSQL& profilo)
    {
        // The code must exist first, because the copied rows are stored under it in
        // CODICESESSIONE.
        sessione.NuovoCodice();
        sessione.Azzera();
        sessione.Inizializza(profilo, 33);
        // The result is kept until after the restart, so the lists' transaction is renewed even
        // when the lock was refused.
        const bool bloccata = sessione.BloccaScadenze(true);
        // The form then reopens its lists on a new snapshot of the main
        // transaction, which so sees the copy.
        hub->IBTransaction1.Restart();
        return bloccata;
    }

    // Values come back as text: NULL reads "<null>" and decimals carry a comma, as in "3,5".
    QList<QStringList> Righe(const QString& sql) { return RowsOn(companyPath, sql); }
};

TEST_F(SessioneScadenzeTest, CopyIsNumberedInTheProfilesOrder)
{
    // The dates are shuffled against the codes, so numbering by code or by insertion would show.
    // The earliest, 2026-01-01, is the ninth entry, hence code 9 gets NRIGA 1; the latest,
    // 2026-12-31, is the fourth, hence code 4 gets NRIGA 12.
    const char* scadenze[] = { "2026-05-01", "2026-01-15", "2026-03-02", "2026-12-31", "2026-02-10", "2026-07-07",
        "2026-04-04", "2026-06-30", "2026-01-01", "2026-09-09", "2026-08-08", "2026-10-10" };
    for (int n = 0; n < 12; ++n)
        Rata(n + 1, QString::number(n + 1), scadenze[n], "C01");
    // The saved layout sorts on DATASCADENZA and has no sort on NRIGA. Inizializza, called with
    // the same 33, must move the 10 over to NRIGA, whose numbers already hold the profile's order.
    CompanyExec("INSERT INTO STOASP1 (CODICEPROGETTO, CODICESITUAZIONE, CODICEUTENTE, NOMECAMPO, ORDINAMENTO) "
                "VALUES (520, 33, 1, 'DATASCADENZA', 10)");
    CompanyExec("INSERT INTO STOASP1 (CODICEPROGETTO, CODICESITUAZIONE, CODICEUTENTE, NOMECAMPO) "
                "VALUES (520, 33, 1, 'NRIGA')");

    TSessioneScadenze sessione(*hub, *modulo, ScadenzeClienti, false);
    ASSERT_TRUE(Apri(sessione, Profilo(ScadenzeClienti)));
    EXPECT_EQ(Righe("SELECT NRIGA, CODICEINTERNO FROM EDITASCA WHERE CODICESESSIONE=" + sessione.Codice + " ORDER BY NRIGA"),
        QList<QStringList>({ { "1", "9" }, { "2", "2" }, { "3", "5" }, { "4", "3" }, { "5", "7" }, { "6", "1" },
            { "7", "8" }, { "8", "6" }, { "9", "11" }, { "10", "10" }, { "11", "12" }, { "12", "4" } }));
    // Every column comes along.
    EXPECT_EQ(Righe("SELECT NUMERODOCUMENTO, LINEADOCUMENTO, IMPORTORATA, RIEMISSIONE FROM EDITASCA WHERE CODICEINTERNO=3"),
        QList<QStringList>({ { "3", "A", "3,5", "7" } }));
    EXPECT_EQ(Righe("SELECT NOMECAMPO, ORDINAMENTO FROM STOASP1 WHERE CODICESITUAZIONE=33 ORDER BY NOMECAMPO"),
        QList<QStringList>({ { "DATASCADENZA", "<null>" }, { "NRIGA", "10" } }));
}

TEST_F(SessioneScadenzeTest, ASecondSessionOverASharedInstalmentIsRefused)
{
    Rata(1, "1", "2026-03-01", "C01");
    Rata(2, "2", "2026-03-02", "C02");
    Rata(3, "3", "2026-03-03", "C02");
    TSessioneScadenze prima(*hub, *modulo, ScadenzeClienti, false);
    ASSERT_TRUE(Apri(prima, Profilo(ScadenzeClienti, { { "SELEZIONE1", 2 }, { "CODICECLIFOR", "C01" } })));

    // The rival sessions need their own hub and module, so that their lock requests come from
    // somewhere other than the holder of row 1.
    auto altroHub = NuovoHub();
    TDataModuleViduRozF altroModulo(altroHub);
    TSessioneScadenze seconda(*altroHub, altroModulo, ScadenzeClienti, false);
    // The unfiltered profile takes in row 1 as well as the free rows 2 and 3; one held row is
    // enough to refuse the whole lock.
    EXPECT_FALSE(Apri(seconda, Profilo(ScadenzeClienti)));
    TSessioneScadenze terza(*altroHub, altroModulo, ScadenzeClienti, false);
    EXPECT_TRUE(Apri(terza, Profilo(ScadenzeClienti, { { "SELEZIONE1", 2 }, { "CODICECLIFOR", "C02" } })));

    // The first session goes on undisturbed and, once it ends, the rows are free.
    ASSERT_TRUE(prima.BloccaScadenze(false));
    // The refused session kept its copy and can ask again without a new Inizializza. The lock of
    // terza on rows 2 and 3 is no obstacle, since both sessions use the same module.
    EXPECT_TRUE(seconda.BloccaScadenze(true));
}

TEST_F(SessioneScadenzeTest, AChangeBetweenTheCopyAndTheLockIsFound)
{
    Rata(1, "1", "2026-03-01", "C01");
    Rata(2, "2", "2026-03-02", "C01");
    TSessioneScadenze sessione(*hub, *modulo, ScadenzeClienti, false);
    ASSERT_TRUE(Apri(sessione, Profilo(ScadenzeClienti)));
    EXPECT_TRUE(sessione.CopiaAllineata());

    TSessioneScadenze seconda(*hub, *modulo, ScadenzeClienti, false);
    // The first session lets go of its rows, leaving them free for the update that follows.
    ASSERT_TRUE(sessione.BloccaScadenze(false));
    seconda.NuovoCodice();
    // Apri is not used here because it would lock straight after copying and leave no gap for the
    // change.
    seconda.Inizializza(Profilo(ScadenzeClienti), 33);
    CompanyExec("UPDATE SCADCLI SET PAGATO=1 WHERE CODICEINTERNO=2"); // another user, meanwhile
    // The lock succeeds although row 2 has changed: it says nothing about the copy being current,
    // which is why CopiaAllineata must be asked after it.
    ASSERT_TRUE(seconda.BloccaScadenze(true));
    EXPECT_FALSE(seconda.CopiaAllineata());
    // The editor of a document rewrote it under new internal codes.
    ASSERT_TRUE(seconda.BloccaScadenze(false));
    TSessioneScadenze terza(*hub, *modulo, ScadenzeClienti, false);
    terza.NuovoCodice();
    terza.Inizializza(Profilo(ScadenzeClienti), 33);
    // This time a copied row is gone altogether. Row 2 can still be locked, so again the
    // comparison alone reveals the difference.
    CompanyExec("DELETE FROM SCADCLI WHERE CODICEINTERNO=1");
    ASSERT_TRUE(terza.BloccaScadenze(true));
    EXPECT_FALSE(terza.CopiaAllineata());
}

TEST_F(SessioneScadenzeTest, WriteBackUpdatesFlagsAndInsertsGroupRowsOnly)
{
    Rata(1, "1", "2026-03-01", "C01");
    Rata(2, "2", "2026-03-02", "C01");
    Rata(3, "3", "2026-03-03", "C01");
    TSessioneScadenze sessione(*hub, *modulo, ScadenzeClienti, false);
    ASSERT_TRUE(Apri(sessione, Profilo(ScadenzeClienti)));
    const QString s = sessione.Codice;
    // What the session's commands write, on the main transaction.
    Query query(&hub->IBDatabase1, &hub->IBTransaction1);
    // PAGATO and NOTE are meant to reach the live row. NUMERODOCUMENTO and RIEMISSIONE are changed
    // as a counter-check: the live row must keep "1" and 7.
    query.SetSQL("UPDATE EDITASCA SET PAGATO=1, NOTE='pagata', NUMERODOCUMENTO='X', RIEMISSIONE=0 "
                 "WHERE CODICESESSIONE=" + s + " AND CODICEINTERNO=1");
    query.ExecQuery();
    query.SetSQL("UPDATE EDITASCA SET RAGGRUPPATO=1, CODICEINTRAGGRUPP=50 WHERE CODICESESSIONE=" + s
        + " AND CODICEINTERNO IN (2, 3)");
    query.ExecQuery();
    // Code 50 has no live row and was added after the copy, so Salva must insert it. Row 3 will
    // also lack a live row by then, but it was copied, so it must not be inserted.
    query.SetSQL("INSERT INTO EDITASCA (CODICESESSIONE, CODICEINTERNO, NUMERODOCUMENTO, LINEADOCUMENTO, NUMERORATA, "
                 "CODICEPERSONA, IMPORTORATA, CODICEINTRAGGRUPP, CODICEPERSONAALTERNATIVO) VALUES ("
        + s + ", 50, '2+', 'NO LINEA', 2, 'C01', 7, -2, 'ALT')");
    query.ExecQuery();
    // Committing makes the changes visible outside the main transaction, while the retaining form
    // keeps that transaction usable.
    hub->IBTransaction1.CommitRetaining();
    // A copied instalment rewritten meanwhile by the editor of its document
    // (it held no lock then) is not brought back.
    ASSERT_TRUE(sessione.BloccaScadenze(false));
    CompanyExec("DELETE FROM SCADCLI WHERE CODICEINTERNO=3");

    // The session holds no lock at this point, and the write-back goes through without the caller
    // taking one again.
    sessione.Salva();
    EXPECT_EQ(Righe("SELECT CODICEINTERNO, NUMERODOCUMENTO, PAGATO, NOTE, RIEMISSIONE, RAGGRUPPATO, CODICEINTRAGGRUPP, "
                    "CODICEPERSONAALTERNATIVO FROM SCADCLI ORDER BY CODICEINTERNO"),
        QList<QStringList>({ { "1", "1", "1", "pagata", "7", "<null>", "<null>", "<null>" },
            { "2", "2", "0", "<null>", "7", "1", "50", "<null>" },
            { "50", "2+", "<null>", "<null>", "<null>", "<null>", "-2", "ALT" } }));
    // The lock went with the write: another session may take the rows.
    auto altroHub = NuovoHub();
    TDataModuleViduRozF altroModulo(altroHub);
    EXPECT_TRUE(altroModulo.CheckLockScadCli("1", true));
}

TEST_F(SessioneScadenzeTest, AFailedWriteBackLeavesTheRowsLockedAndCanBeRepeated)
{
    Rata(1, "1", "2026-03-01", "C01");
    // A group row without a document number breaks a rule of the live table.
    CompanyExec("ALTER TABLE SCADCLI ADD CONSTRAINT CK_NUMERO CHECK (NUMERODOCUMENTO IS NOT NULL)");
    TSessioneScadenze sessione(*hub, *modulo, ScadenzeClienti, false);
    ASSERT_TRUE(Apri(sessione, Profilo(ScadenzeClienti)));
    CompanyExec("UPDATE EDITASCA SET NOTE='ok' WHERE CODICEINTERNO=1");
    // Row 60 has no NUMERODOCUMENTO, so its insert breaks the constraint, while the new note on
    // row 1 would be valid by itself.
    CompanyExec("INSERT INTO EDITASCA (CODICESESSIONE, CODICEINTERNO) VALUES (" + sessione.Codice + ", 60)");
    EXPECT_THROW(sessione.Salva(), DbError);
    // As the form does after a failed write-back: the session goes on, locked.
    ASSERT_TRUE(sessione.BloccaScadenze(true));
    auto altroHub = NuovoHub();
    TDataModuleViduRozF altroModulo(altroHub);
    EXPECT_FALSE(altroModulo.CheckLockScadCli("1", true));
    // The note of row 1 is still NULL, so the failed write-back left nothing half done: updates
    // and inserts stand or fall together.
    EXPECT_EQ(Righe("SELECT NOTE FROM SCADCLI"), QList<QStringList>({ { "<null>" } }));

    // The copy outlives the failure; once the missing number is filled in, the same session can be
    // saved again.
    CompanyExec("UPDATE EDITASCA SET NUMERODOCUMENTO='G' WHERE CODICEINTERNO=60");
    sessione.Salva();
    EXPECT_EQ(Righe("SELECT CODICEINTERNO, NOTE FROM SCADCLI ORDER BY 1"),
        QList<QStringList>({ { "1", "ok" }, { "60", "<null>" } }));
    // Salva leaves the copied rows in EDITASCA; clearing them is a separate call.
    sessione.Azzera();
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM EDITASCA"), QList<QStringList>({ { "0" } }));
}

TEST_F(SessioneScadenzeTest, AWriteBackMeetingAHeldRowIsRefusedWithTheLockWarning)
{
    Rata(1, "1", "2026-03-01", "C01");
    TSessioneScadenze sessione(*hub, *modulo, ScadenzeClienti, false);
    ASSERT_TRUE(Apri(sessione, Profilo(ScadenzeClienti)));
    // The lock is given up so that the other hub can take row 1 before the write-back starts.
    ASSERT_TRUE(sessione.BloccaScadenze(false));
    auto altroHub = NuovoHub();
    TDataModuleViduRozF altroModulo(altroHub);
    ASSERT_TRUE(altroModulo.CheckLockScadCli("1", true));
    // A try block is used instead of EXPECT_THROW because the message matters too. ADD_FAILURE
    // does not throw, so the handler below cannot swallow it.
    try {
        sessione.Salva();
        ADD_FAILURE() << "written over a held row";
    } catch (const std::runtime_error& errore) {
        EXPECT_STREQ(errore.what(),
            "Attenzione: una o più scadenze tra quelle selezionate è già in editazione da parte di un altro utente");
    }
}

TEST_F(SessioneScadenzeTest, SupplierSessionsLeaveTheCustomerColumnsOut)
{
    CompanyExec("INSERT INTO SCADFOR (CODICEINTERNO, NUMERODOCUMENTO, CODICEPERSONA, DATASCADENZA) "
                "VALUES (1, 'F1', 'F01', '2026-03-01')");
    // The supplier tables have no customer-only columns at all: a statement
    // naming them would fail.
    TSessioneScadenze sessione(*hub, *modulo, ScadenzeFornitori, false);
    EXPECT_FALSE(sessione.ColonneSessione().contains("CODICEPERSONAALTERNATIVO"));
    EXPECT_FALSE(sessione.ColonneSessione().contains("ID_GIRO_EFFETTO_A_BANCA"));
    // With the column renamed, any statement on EDITASCA that still names CODICEPERSONAALTERNATIVO
    // fails, so a working Apri and Salva show that supplier sessions leave it out.
    CompanyExec("ALTER TABLE EDITASCA ALTER CODICEPERSONAALTERNATIVO TO ALT_NON_USARE");
    ASSERT_TRUE(Apri(sessione, Profilo(ScadenzeFornitori)));
    CompanyExec("UPDATE EDITASCA SET PAGATO=1");
    sessione.Salva();
    EXPECT_EQ(Righe("SELECT PAGATO FROM SCADFOR"), QList<QStringList>({ { "1" } }));
}

TEST_F(SessioneScadenzeTest, HistorySessionsCopyTheSnapshotInItsOrder)
{
    CompanyExec("INSERT INTO STOSCACLIT (ID, TITOLO) VALUES (4, 'Marzo')");
    // Numbers with gaps, as a snapshot may have them.
    for (const auto& [nriga, codice] : { std::pair { 5, 11 }, { 1, 12 }, { 9, 10 } })
        CompanyExec(QString("INSERT INTO STOSCACLIR (CODICETESTATA, NRIGA, CODICEINTERNO, NUMERODOCUMENTO) "
                            "VALUES (4, %1, %2, 'S%2')")
                        .arg(nriga)
                        .arg(codice));
    // These rows belong to snapshot 5 and must stay out of the copy, which is asked for ID 4.
    CompanyExec("INSERT INTO STOSCACLIR (CODICETESTATA, NRIGA, CODICEINTERNO) VALUES (5, 1, 13)");
    CompanyExec("INSERT INTO STOSCACLIR (CODICETESTATA, NRIGA, CODICEINTERNO) VALUES (5, 2, 14)");
    TSessioneScadenze sessione(*hub, *modulo, ScadenzeClienti, true);
    // The steps are called one by one because this test takes no lock: the copy comes from the
    // snapshot table, not from the live instalments.
    sessione.NuovoCodice();
    sessione.Azzera();
    sessione.Inizializza(Profilo(ScadenzeClienti, { { "ID", 4 } }, true), 27);
    EXPECT_EQ(Righe("SELECT NRIGA, CODICEINTERNO, NUMERODOCUMENTO FROM EDITASCA ORDER BY NRIGA"),
        QList<QStringList>({ { "1", "12", "S12" }, { "2", "11", "S11" }, { "3", "10", "S10" } }));
}

} // namespace
