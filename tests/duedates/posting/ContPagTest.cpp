/*
 * Tests the dialog that turns paid instalments of an editing session into ledger entries: a header
 * in PNOTA, balanced lines in PNOTAMOV, and a mark on the instalment holding the code of its
 * entry. CaricaAnteprima loads the rows still to be posted; the test then types a payment causal,
 * which leads to an accounting causal and its predefined accounts, and ButtonContabilizzaClick
 * checks and writes. Results are read back with SQL, often in whole cents. Some tests add a second
 * hub and data module, to show that a row already marked is refused even when an older preview
 * still lists it.
 */
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "duedates/ScadenzeFixture.h"
#include "duedates/posting/ContPag.h"
#include "duedates/session/IntScadSQL.h"
#include "support/ScriptedDialogs.h"
#include "support/Tastiera.h"
#include "session/InsDataForm.h"
#include "support/Screenshots.h"

namespace {

// Postings of the paid instalments of session 7 (customers) on accounts,
// causals and payment causals of their own.
class ContPagTest : public ScadenzeTest {
protected:
    void SetUp() override
    {
        ScadenzeTest::SetUp();
        // Payment causals 1, 2 and 23 lead to usable accounting causals. The others each have one
        // thing wrong and are named by ID in ChecksRefuseBeforeAnythingIsWritten. Numbers 9 and 20
        // to 22 share the usable causal 15, so their extra charge alone can be the reason for the
        // refusal.
        for (const char* riga : {
                 "INSERT INTO PCONTI (CODICE, DESCRIZIONE) VALUES ('04001000001', 'Clienti Rossi')",
                 "INSERT INTO PCONTI (CODICE, DESCRIZIONE) VALUES ('04001000002', 'Clienti Bianchi')",
                 "INSERT INTO PCONTI (CODICE, DESCRIZIONE) VALUES ('01001000001', 'Cassa')",
                 "INSERT INTO PCONTI (CODICE, DESCRIZIONE) VALUES ('01002000001', 'Banca')",
                 "INSERT INTO PCONTI (CODICE, DESCRIZIONE) VALUES ('06001000009', 'Spese incasso')",
                 "INSERT INTO CLIENTI (CODICE, RAGSOC, CONTO) VALUES ('C01', 'Rossi', '04001000001')",
                 "INSERT INTO CLIENTI (CODICE, RAGSOC, CONTO) VALUES ('C02', 'Bianchi', '04001000002')",
                 // 10: payment of a customer, cash in "D" (one predefined account).
                 "INSERT INTO CAUSALI (CODICE, DESCRIZIONE, CLIENTE, CONTO1, DA1) VALUES (10, 'Incasso', 1, '01001000001', 'D')",
                 // 11: cash and bank on the same side.
                 "INSERT INTO CAUSALI (CODICE, DESCRIZIONE, CONTO1, DA1, CONTO3, DA3) "
                 "VALUES (11, 'Errata', '01001000001', 'D', '01002000001', 'D')",
                 // 12: an account missing from the chart.
                 "INSERT INTO CAUSALI (CODICE, DESCRIZIONE, CONTO2, DA2) VALUES (12, 'Conto perso', '09999999999', 'D')",
                 // 13: no predefined account; 14: a side missing.
                 "INSERT INTO CAUSALI (CODICE, DESCRIZIONE) VALUES (13, 'Vuota')",
                 "INSERT INTO CAUSALI (CODICE, DESCRIZIONE, CONTO1) VALUES (14, 'Senza segno', '01001000001')",
                 // 15: bank "D" against the customer "A", no subject kind.
                 "INSERT INTO CAUSALI (CODICE, DESCRIZIONE, CONTO1, DA1, CONTO2, DA2) "
                 "VALUES (15, 'Banca', '01002000001', 'D', '04001000001', 'A')",
                 "INSERT INTO CAUPAGC (ID, TITOLO, DESCRIZIONE, CAUSALECONTABILE, SPESEAGGIUNTIVEDA, CONTOSPESEAGGIUNTIVE, "
                 "IMPORTOSPESEAGGIUNTIVE, RIPDATANUM, RIPDATANUMDESC) VALUES (1, 'Cassa', 'Incasso in cassa', 10, 'D', "
                 "'06001000009', 2.5, 1, 1)",
                 "INSERT INTO CAUPAGC (ID, CAUSALECONTABILE) VALUES (2, 15)",
                 "INSERT INTO CAUPAGC (ID) VALUES (3)",
                 "INSERT INTO CAUPAGC (ID, CAUSALECONTABILE) VALUES (4, 99)",
                 "INSERT INTO CAUPAGC (ID, CAUSALECONTABILE) VALUES (5, 11)",
                 "INSERT INTO CAUPAGC (ID, CAUSALECONTABILE) VALUES (6, 12)",
                 "INSERT INTO CAUPAGC (ID, CAUSALECONTABILE) VALUES (7, 13)",
                 "INSERT INTO CAUPAGC (ID, CAUSALECONTABILE) VALUES (8, 14)",
                 "INSERT INTO CAUPAGC (ID, CAUSALECONTABILE, SPESEAGGIUNTIVEDA, CONTOSPESEAGGIUNTIVE, IMPORTOSPESEAGGIUNTIVE) "
                 "VALUES (9, 15, 'D', '06001000009', 0)",
                 "INSERT INTO CAUPAGC (ID, CAUSALECONTABILE, SPESEAGGIUNTIVEDA, IMPORTOSPESEAGGIUNTIVE) VALUES (20, 15, 'X', 1)",
                 "INSERT INTO CAUPAGC (ID, CAUSALECONTABILE, SPESEAGGIUNTIVEDA, IMPORTOSPESEAGGIUNTIVE) VALUES (21, 15, 'A', 1)",
                 "INSERT INTO CAUPAGC (ID, CAUSALECONTABILE, SPESEAGGIUNTIVEDA, CONTOSPESEAGGIUNTIVE, IMPORTOSPESEAGGIUNTIVE) "
                 "VALUES (22, 15, 'A', '07000000000', 1)",
                 "INSERT INTO CAUPAGC (ID, CAUSALECONTABILE) VALUES (23, 10)",
             })
            CompanyExec(riga);
    }

    // A row of session 7: internal code, document, amount, due date, state.
    void RigaSessione(int codice, const QString& numero, const QString& importo, const QString& scadenza,
        const QString& cliente = "C01", const QString& altro = "PAGATO=1")
    {
        // The code fills both NRIGA and CODICEINTERNO. The four texts in the second arg() go to
        // %2, %3, %4 and %5 in that order, which is not the order of the parameters: the customer
        // comes before the due date and the amount last. The amount stands unquoted, so "100.10"
        // reaches the database as a decimal number and never passes through a double.
        CompanyExec(QString("INSERT INTO EDITASCA (CODICESESSIONE, NRIGA, CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, "
                            "LINEADOCUMENTO, NUMERORATA, CODICEPERSONA, DATASCADENZA, IMPORTORATA) VALUES "
                            "(7, %1, %1, '2026-01-10', '%2', 'A', 1, '%3', '%4', %5)")
                        .arg(codice)
                        .arg(numero, cliente, scadenza, importo));
        // altro is a list of SQL assignments, such as "PAGATO=1, CONTABILIZZATO=1". The condition
        // names the code but no session, so a row with the same code in another session must be
        // inserted after this call, as the history test does.
        CompanyExec(QString("UPDATE EDITASCA SET %1 WHERE CODICEINTERNO=%2").arg(altro).arg(codice));
    }

    // Builds the customers' dialog for session 7. Callers pass a hub and a module built on it, or
    // neither, so that both belong to the same connection. Storico is set here, before the caller
    // loads the preview, because it changes which row the state is read from.
    std::unique_ptr<TContPagForm> Dialogo(std::shared_ptr<TTabXForm> sessione = {}, TDataModuleViduRozF* altro = nullptr,
        bool storico = false)
    {
        auto h = sessione ? sessione : hub;
        auto dialogo = std::make_unique<TContPagForm>(nullptr, ScadenzeClienti, "7", altro ? *altro : *modulo, h);
        dialogo->Storico = storico;
        return dialogo;
    }

    // Debits and credits of each entry, in cents, and the entry's lines.
    void Quadrata(const QString& codice)
    {
        // Grouping by side gives one sum for "A" and one for "D"; an entry with lines on a single
        // side fails the size check before the sums are compared. The cast makes whole cents, so
        // the comparison is exact.
        const auto righe = Righe("SELECT DAREAVERE, SUM(CAST(IMPORTOTOTALE * 100 AS BIGINT)) FROM PNOTAMOV "
                                 "WHERE CODICEREGISTRAZIONE="
            + codice + " GROUP BY DAREAVERE ORDER BY DAREAVERE");
        ASSERT_EQ(righe.size(), 2) << codice.toStdString();
        EXPECT_EQ(righe[0][1], righe[1][1]) << "entry " << codice.toStdString();
    }

    QList<QStringList> Righe(const QString& sql) { return RowsOn(companyPath, sql); }
};

TEST_F(ContPagTest, OneEntryPerRowBalancesWithTheExtraChargeAndMarksTheRows)
{
    // Rows 1 and 2 can be posted, while 3 and 4 each miss one condition, so a preview of two rows
    // shows that both conditions count. The due dates differ, which keeps the single-entry box
    // unticked.
    RigaSessione(1, "101", "100.10", "2026-03-01");
    RigaSessione(2, "102", "33.33", "2026-03-05", "C02");
    // A note takes the place of the document date in the description: row 2 gives "FT N° 102
    // acconto" where row 1 gives "FT N° 101 del 10/01/2026".
    CompanyExec("UPDATE EDITASCA SET NOTE='acconto' WHERE CODICEINTERNO=2");
    RigaSessione(3, "103", "50", "2026-03-05", "C02", "PAGATO=0"); // open: not postable
    RigaSessione(4, "104", "60", "2026-03-05", "C02", "PAGATO=1, CONTABILIZZATO=1"); // posted already
    auto dialogo = Dialogo();
    ASSERT_TRUE(dialogo->CaricaAnteprima());
    ASSERT_EQ(dialogo->Anteprima().size(), 2u);
    EXPECT_FALSE(dialogo->CheckUnicaRegistrazione->isChecked()); // two dates
    EXPECT_EQ(dialogo->windowTitle(), "Contabilizza pagamenti - Utente: mario - Ditta: ACME");
    dialogo->show();
    QApplication::processEvents();
    SaveScreenshot(*dialogo, "ContPagForm");
    dialogo->EditCausalePag->setText("1");
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Contabilizzazione effettuata", MessageKind::Information);
        dialogo->ButtonContabilizzaClick();
    }
    EXPECT_TRUE(dialogo->ContabilizzazioneEffettuata());
    EXPECT_TRUE(dialogo->Anteprima().empty()); // reloaded: nothing left

    // Each entry: cash "D" amount, customer "A" amount + 2.50, charge "D" 2.50.
    const struct {
        const char* scadenza;
        double importo;
        const char* cliente;
        const char* conto;
        const char* data;
        const char* descrizione;
        const char* documento;
    } attese[] = { { "1", 100.10, "C01", "04001000001", "01/03/2026", "FT N° 101 del 10/01/2026", "101" },
        { "2", 33.33, "C02", "04001000002", "05/03/2026", "FT N° 102 acconto", "102" } };
    for (const auto& attesa : attese) {
        SCOPED_TRACE(attesa.scadenza);
        // The mark leads from the instalment to its entry: ID_CONTABILIZZATO is the CODICEINTERNO
        // of the header and the CODICEREGISTRAZIONE of its lines.
        const auto marca = Righe(QString("SELECT CONTABILIZZATO, ID_CONTABILIZZATO FROM EDITASCA WHERE CODICEINTERNO=")
            + attesa.scadenza);
        ASSERT_EQ(marca.value(0).value(0), "1");
        const QString codice = marca[0][1];
        // 100.10 times 100 may come out slightly beside 10010 in a double, so it is rounded and
        // not cut off.
        const long long centesimi = llround(attesa.importo * 100);
        // An entry made for one instalment names its customer and document in the header. The
        // entry that covers several rows, further down, leaves both null.
        const auto testata = Righe("SELECT CAUSALE, ESERCIZIO, CODICECLIENTE, NDOCUMENTO, DATADOCUMENTO, "
                                   "DATAREGISTRAZIONE, CAST(IMPORTO * 100 AS BIGINT), DESCRIZIONESUPPLEMENTARE FROM PNOTA "
                                   "WHERE CODICEINTERNO="
            + codice);
        ASSERT_EQ(testata.size(), 1);
        EXPECT_EQ(testata[0], QStringList({ "10", "C", attesa.cliente, attesa.documento,
                                  "10/01/2026", attesa.data, QString::number(centesimi), attesa.descrizione }));
        // For row 1 cash takes 10010 and the charge 250 on side "D", against 10260 for the
        // customer on side "A". For row 2 it is 3333 + 250 = 3583. Leaving the charge out of the
        // customer line would unbalance the entry.
        EXPECT_EQ(Righe("SELECT NRIGA, CONTO, DAREAVERE, CAST(IMPORTOTOTALE * 100 AS BIGINT) FROM PNOTAMOV "
                        "WHERE CODICEREGISTRAZIONE="
                      + codice + " ORDER BY NRIGA"),
            QList<QStringList>({ { "1", "01001000001", "D", QString::number(centesimi) },
                { "2", attesa.conto, "A", QString::number(centesimi + 250) }, { "3", "06001000009", "D", "250" } }));
        Quadrata(codice);
    }
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM PNOTA").value(0).value(0), "2");
}

// Amounts whose cents a double holds only approximately are posted as the
// amounts themselves: a search for the amount finds the entry and its lines.
TEST_F(ContPagTest, AmountsArePostedAsTheDecimalsOfTheInstalments)
{
    RigaSessione(1, "101", "0.07", "2026-03-01");
    RigaSessione(2, "102", "1234567.89", "2026-03-05", "C02");
    auto dialogo = Dialogo();
    ASSERT_TRUE(dialogo->CaricaAnteprima());
    EXPECT_FALSE(dialogo->CheckUnicaRegistrazione->isChecked());
    // Causal 2 has no extra charge, so the "D" and the "A" line both carry the plain amount and
    // can be searched for by it.
    dialogo->EditCausalePag->setText("2");
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Contabilizzazione effettuata");
        dialogo->ButtonContabilizzaClick();
    }
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM EDITASCA WHERE CONTABILIZZATO=1").value(0).value(0), "2");
    for (const char* importo : {"0.07", "1234567.89"}) {
        SCOPED_TRACE(importo);
        // The amount is written into the query as a decimal and compared with equality, so a
        // stored value that is off by a tiny fraction would not be found.
        EXPECT_EQ(Righe(QString("SELECT COUNT(*) FROM PNOTA WHERE IMPORTO = ") + importo).value(0).value(0), "1");
        EXPECT_EQ(Righe(QString("SELECT DAREAVERE FROM PNOTAMOV WHERE IMPORTOTOTALE = ") + importo + " ORDER BY NRIGA"),
            QList<QStringList>({{"D"}, {"A"}}));
    }
}

TEST_F(ContPagTest, OneEntryForAllRowsOfOneDay)
{
    // Three rows due on one day, two of them for the same customer. With a single date the preview
    // ticks the single-entry box by itself.
    RigaSessione(1, "101", "100.10", "2026-03-05");
    RigaSessione(2, "102", "33.33", "2026-03-05", "C02");
    // In a double, 0.57 times 100 falls just under 57, so a conversion that cuts off the fraction
    // would post 56 cents.
    RigaSessione(3, "103", "0.57", "2026-03-05");
    CompanyExec("UPDATE EDITASCA SET NOTE='saldo fattura di gennaio con sconto' WHERE CODICEINTERNO=3");
    auto dialogo = Dialogo();
    ASSERT_TRUE(dialogo->CaricaAnteprima());
    EXPECT_TRUE(dialogo->CheckUnicaRegistrazione->isChecked());
    dialogo->EditCausalePag->setText("2");
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Contabilizzazione effettuata");
        dialogo->ButtonContabilizzaClick();
    }
    const auto codici = Righe("SELECT DISTINCT ID_CONTABILIZZATO FROM EDITASCA WHERE CONTABILIZZATO=1");
    // Three marked rows with one distinct code between them mean that a single entry covers them.
    ASSERT_EQ(codici.size(), 1);
    const QString codice = codici[0][0];
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM EDITASCA WHERE CONTABILIZZATO=1").value(0).value(0), "3");
    // 10010 + 3333 + 57 = 13400 cents. Customer and document stay null because the entry covers
    // two customers and three documents.
    EXPECT_EQ(Righe("SELECT DATAREGISTRAZIONE, CAST(IMPORTO * 100 AS BIGINT), CODICECLIENTE, NDOCUMENTO FROM PNOTA"),
        QList<QStringList>({ { "05/03/2026", "13400", "<null>", "<null>" } }));
    // The bank has one line with the total, while each instalment keeps its own customer line:
    // rows 1 and 3 are both C01 and are not merged. The last description is cut to 30 characters,
    // so "gennaio con sconto" ends at "gen".
    EXPECT_EQ(Righe("SELECT CONTO, DAREAVERE, CAST(IMPORTOTOTALE * 100 AS BIGINT), DESCRIZIONESUPPLEMENTARE FROM PNOTAMOV "
                    "ORDER BY NRIGA"),
        QList<QStringList>({ { "01002000001", "D", "13400", "<null>" },
            { "04001000001", "A", "10010", "FT N° 101 del 10/01/2026" },
            { "04001000002", "A", "3333", "FT N° 102 del 10/01/2026" },
            { "04001000001", "A", "57", "FT N° 103 saldo fattura di gen" } }));
    Quadrata(codice);
}

TEST_F(ContPagTest, ChecksRefuseBeforeAnythingIsWritten)
{
    // The due dates differ, which the case about a common posting date relies on.
    RigaSessione(1, "101", "100", "2026-03-05");
    RigaSessione(2, "102", "30", "2026-03-06", "C02");
    // Each case gives the causal as typed, the warning expected, the state of the single-entry box
    // and, in some, a statement to run first. Those statements are not undone, so the order
    // matters. The case on differing dates must come before the update that makes them equal. The
    // case on Bianchi's account needs row 2 still on C02, before it moves to C09. In the last one
    // row 2 is still wrong, yet Rossi is named, because row 1 is checked first.
    const struct {
        const char* causale;
        const char* messaggio;
        bool unica;
        const char* prima;
    } casi[] = {
        { "", "Impostare una causale pagamento", false, nullptr },
        { "1 OR 1=1", "Attenzione: la causale pagamento \"1 OR 1=1\" non è codificata", false, nullptr },
        { "77", "Attenzione: la causale pagamento \"77\" non è codificata", false, nullptr },
        { "3", "Attenzione: la causale pagamento \"3\" non ha la causale contabile assegnata", false, nullptr },
        { "4", "Attenzione: la causale pagamento \"4\" ha la causale contabile \"99\" che non è codificata", false, nullptr },
        { "5", "Attenzione: la causale pagamento \"5\" ha la causale contabile \"11\" con i conti predefiniti aventi lo stesso segno",
            false, nullptr },
        { "6", "Attenzione: la causale pagamento \"6\" ha la causale contabile \"12\" con un conto predefinito \"09999999999\" "
               "che non è codificato",
            false, nullptr },
        { "7", "Attenzione: la causale pagamento \"7\" ha la causale contabile \"13\" che non ha nessun conto predefinito "
               "configurato",
            false, nullptr },
        { "8", "Attenzione: la causale pagamento \"8\" ha la causale contabile \"14\" con i segni incompleti per i conti "
               "predefiniti",
            false, nullptr },
        { "9", "Attenzione: la causale pagamento \"9\" ha le spese aggiuntive con importo \"0\" non valido", false, nullptr },
        { "20", "Attenzione: la causale pagamento \"20\" ha le spese aggiuntive con segno \"X\" non valido", false, nullptr },
        { "21", "Attenzione: la causale pagamento \"21\" ha le spese aggiuntive senza conto di appoggio", false, nullptr },
        { "22", "Attenzione: la causale pagamento \"22\" ha le spese aggiuntive con il conto \"07000000000\" che non è codificato",
            false, nullptr },
        { "2", "Attenzione: non tutte le scadenze hanno la stessa data di contabilizzazione", true, nullptr },
        { "23", "Attenzione, causale inappropriata: richiede valori adatti al caso di contabilizzazione singola.\r"
                "Utilizzare un'altra causale oppure valutare se togliere la spunta \"Genera unica reg. nella stessa data\"",
            true, "UPDATE EDITASCA SET DATASCADENZA='2026-03-05'" },
        { "2", "Attenzione: il soggetto \"Bianchi\" ha il conto \"04001000002\" che non è codificato", false,
            "DELETE FROM PCONTI WHERE CODICE='04001000002'" },
        { "2", "Attenzione: il cliente \"C09\" non è codificato", false, "UPDATE EDITASCA SET CODICEPERSONA='C09' WHERE CODICEINTERNO=2" },
        { "2", "Attenzione: il soggetto \"Rossi\" non ha il conto", false, "UPDATE CLIENTI SET CONTO=NULL WHERE CODICE='C01'" },
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.messaggio);
        if (caso.prima)
            CompanyExec(caso.prima);
        // A new dialog for each case reads the rows as the statement above left them and keeps
        // nothing from the case before.
        auto dialogo = Dialogo();
        ASSERT_TRUE(dialogo->CaricaAnteprima());
        // Set by hand in each case, because loading ticks the box by itself once the dates have
        // been made equal.
        dialogo->CheckUnicaRegistrazione->setChecked(caso.unica);
        dialogo->EditCausalePag->setText(caso.causale);
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage(caso.messaggio, MessageKind::Warning);
        dialogo->ButtonContabilizzaClick();
        EXPECT_FALSE(dialogo->ContabilizzazioneEffettuata());
    }
    // Checked once after the loop: a single entry or mark left by one of the refused cases would
    // show up here.
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM PNOTA").value(0).value(0), "0");
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM EDITASCA WHERE CONTABILIZZATO=1").value(0).value(0), "0");
}

TEST_F(ContPagTest, AnInstalmentIsNeverPostedTwiceByTwoConnections)
{
    RigaSessione(1, "101", "100", "2026-03-05");
    RigaSessione(2, "102", "30", "2026-03-06");
    // The second hub has a main transaction of its own, so it can go on seeing the rows as they
    // were before the first dialog committed.
    auto altroHub = NuovoHub();
    TDataModuleViduRozF altroModulo(altroHub);
    auto primo = Dialogo();
    // The module must be the one built on the second hub, or this dialog would not act as a
    // separate user.
    auto secondo = Dialogo(altroHub, &altroModulo);
    ASSERT_TRUE(primo->CaricaAnteprima());
    ASSERT_TRUE(secondo->CaricaAnteprima()); // both see the two rows
    for (auto* dialogo : { primo.get(), secondo.get() })
        dialogo->EditCausalePag->setText("2");
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Contabilizzazione effettuata");
        primo->ButtonContabilizzaClick();
    }
    // The second one's main transaction now sees what the first committed
    // (as after any refresh of its lists): only the marks can stop it.
    altroHub->IBTransaction1.Restart();
    {
        ScriptedDialogs dialogs;
        // Row 1 is the first one tried, so the message names it and the run stops there, before
        // row 2.
        dialogs.ExpectMessage("Errore interno durante l'aggiornamento della sessione di editazione scadenze:\r"
                              "la scadenza cod.int. 1 risulta già contabilizzata",
            MessageKind::Error);
        secondo->ButtonContabilizzaClick();
    }
    EXPECT_FALSE(secondo->ContabilizzazioneEffettuata());
    // Two entries of two lines each, which is the work of the first dialog. The refused attempt
    // leaves no header or line behind, even if it had begun to write one.
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM PNOTA").value(0).value(0), "2");
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM PNOTAMOV").value(0).value(0), "4");
    // A fresh look of the second one offers nothing more.
    altroHub->IBTransaction1.Restart();
    // False means that there is nothing left to post, so the return value tells an empty preview
    // from a loaded one.
    EXPECT_FALSE(secondo->CaricaAnteprima());
}

TEST_F(ContPagTest, ARunStoppedHalfWayKeepsWhatItPostedAndSaysSo)
{
    // Two dates, so the rows are posted as two separate entries; that is what allows the run to
    // stop between them.
    RigaSessione(1, "101", "100", "2026-03-05");
    RigaSessione(2, "102", "30", "2026-03-06");
    auto altroHub = NuovoHub();
    TDataModuleViduRozF altroModulo(altroHub);
    auto secondo = Dialogo(altroHub, &altroModulo);
    ASSERT_TRUE(secondo->CaricaAnteprima()); // rows 1 and 2
    // Meanwhile row 2 alone is posted by the first connection.
    CompanyExec("UPDATE EDITASCA SET PAGATO=0 WHERE CODICEINTERNO=1");
    // Created after row 1 was set to unpaid, so its preview holds row 2 alone. The second dialog
    // still keeps both rows from its earlier loading.
    auto primo = Dialogo();
    ASSERT_TRUE(primo->CaricaAnteprima());
    primo->EditCausalePag->setText("2");
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Contabilizzazione effettuata");
        primo->ButtonContabilizzaClick();
    }
    altroHub->IBTransaction1.Restart();
    secondo->EditCausalePag->setText("2");
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("la scadenza cod.int. 2 risulta già contabilizzata", MessageKind::Error);
        // Works from the rows loaded earlier: row 1 is posted, then row 2 is found already marked
        // and the run stops.
        secondo->ButtonContabilizzaClick();
    }
    EXPECT_FALSE(secondo->ContabilizzazioneEffettuata());
    // The entry for row 1 stays, since each entry is kept on its own. The run as a whole counts as
    // not done, and this number tells the user how far it got.
    EXPECT_EQ(secondo->RegistrazioniScritte(), 1);
    // Joins each instalment to the entry it points to. One match each means that row 1 leads to
    // the second dialog's entry and row 2 to the first one's, with no code left dangling.
    EXPECT_EQ(Righe("SELECT E.CODICEINTERNO, COUNT(*) FROM EDITASCA E JOIN PNOTA P ON P.CODICEINTERNO=E.ID_CONTABILIZZATO "
                    "GROUP BY E.CODICEINTERNO ORDER BY 1"),
        QList<QStringList>({ { "1", "1" }, { "2", "1" } }));
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM PNOTA").value(0).value(0), "2");
}

TEST_F(ContPagTest, HistoryPostingsMarkTheLiveRowOnceOnly)
{
    Rata(1, "101", "2026-03-05", "C01");
    // The live row is paid while the session row below says PAGATO=0. In history mode the preview
    // must still offer it, so the state is taken from the live row.
    CompanyExec("UPDATE SCADCLI SET PAGATO=1");
    // Two history sessions (7 and 8) over the same live instalment.
    RigaSessione(1, "101", "1.5", "2026-03-05", "C01", "PAGATO=0");
    // Same internal code as the row of session 7, hence the same live instalment. It is inserted
    // by hand because RigaSessione writes to session 7.
    CompanyExec("INSERT INTO EDITASCA (CODICESESSIONE, NRIGA, CODICEINTERNO, CODICEPERSONA, IMPORTORATA, DATASCADENZA) "
                "VALUES (8, 1, 1, 'C01', 1.5, '2026-03-05')");
    auto altroHub = NuovoHub();
    TDataModuleViduRozF altroModulo(altroHub);
    auto primo = Dialogo({}, nullptr, true);
    // Built directly, since Dialogo is tied to session 7. It gets the second hub and the module
    // made on it.
    auto secondo = std::make_unique<TContPagForm>(nullptr, ScadenzeClienti, "8", altroModulo, altroHub);
    secondo->Storico = true;
    ASSERT_TRUE(primo->CaricaAnteprima());
    ASSERT_TRUE(secondo->CaricaAnteprima());
    primo->EditCausalePag->setText("2");
    secondo->EditCausalePag->setText("2");
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Contabilizzazione effettuata");
        primo->ButtonContabilizzaClick();
    }
    EXPECT_TRUE(primo->Anteprima().empty()); // the live row says posted
    // Lets the second connection see the mark committed by the first. Its preview is not loaded
    // again, so it still offers the row and the refusal has to come while posting.
    altroHub->IBTransaction1.Restart();
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Errore interno durante l'aggiornamento della sessione di editazione scadenze:\r"
                              "la scadenza cod.int. 1 risulta già contabilizzata");
        secondo->ButtonContabilizzaClick();
    }
    // The live row must be marked with the code of the one entry that exists, so the attempt from
    // session 8 has left nothing behind and has not replaced the code.
    const auto marca = Righe("SELECT CONTABILIZZATO, ID_CONTABILIZZATO FROM SCADCLI");
    EXPECT_EQ(marca.value(0).value(0), "1");
    EXPECT_EQ(Righe("SELECT CODICEINTERNO FROM PNOTA"), QList<QStringList>({ { marca.value(0).value(1) } }));
}

TEST_F(ContPagTest, F3GivesEveryRowOneDateAndEmissionSelectsIssuedRows)
{
    // Both rows are issued but row 1 alone is paid, so the same session gives one row when posting
    // payments and two when posting emissions.
    RigaSessione(1, "101", "100", "2026-03-05", "C01", "PAGATO=1, EMESSARICHIESTAPAGAMENTO=1");
    RigaSessione(2, "102", "30", "2026-03-06", "C01", "PAGATO=0, EMESSARICHIESTAPAGAMENTO=1");
    auto dialogo = Dialogo();
    ASSERT_TRUE(dialogo->CaricaAnteprima());
    ASSERT_EQ(dialogo->Anteprima().size(), 1u);
    // Switches the dialog to emissions. The title follows at once, while the rows are loaded again
    // below before they are counted.
    dialogo->ImpostaEmissione(true);
    EXPECT_EQ(dialogo->windowTitle(), "Contabilizza emissione pagamenti - Utente: mario - Ditta: ACME");
    ASSERT_TRUE(dialogo->CaricaAnteprima());
    ASSERT_EQ(dialogo->Anteprima().size(), 2u);
    EXPECT_FALSE(dialogo->CheckUnicaRegistrazione->isChecked());
    {
        ScriptedDialogs dialogs;
        // The date dialog opens on 5 March, the date of row 1. Accepting 1 April gives that date
        // to both rows, whatever they had before.
        dialogs.HandleModal([](QDialog& shown) {
            auto& data = dynamic_cast<TInsDataForm&>(shown);
            EXPECT_EQ(data.windowTitle(), "Riass. data contab.");
            EXPECT_EQ(data.GetData(), QDate(2026, 3, 5));
            data.SetData(QDate(2026, 4, 1));
            return int(QDialog::Accepted);
        });
        dialogs.ExpectMessage("Data riassegnata", MessageKind::Information);
        // From the causal field, where the dialog puts the cursor.
        PremiDa(dialogo->EditCausalePag, Qt::Key_F3);
    }
    for (const auto& riga : dialogo->Anteprima())
        EXPECT_EQ(riga.DataContabilizzazione, QDate(2026, 4, 1));
    // Loading left the box unticked because the dates differed. Now that they agree, the single
    // entry passes the check on a common date and totals 100 + 30 = 130, or 13000 cents.
    dialogo->CheckUnicaRegistrazione->setChecked(true);
    dialogo->EditCausalePag->setText("2");
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Contabilizzazione effettuata");
        dialogo->ButtonContabilizzaClick();
    }
    EXPECT_EQ(Righe("SELECT DATAREGISTRAZIONE, CAST(IMPORTO * 100 AS BIGINT) FROM PNOTA"),
        QList<QStringList>({ { "01/04/2026", "13000" } }));
}

// The posting date typed into a row of the preview is read as every typed
// date is, its year of four digits as typed; a text that is no date is
// told and the row keeps its date.
TEST_F(ContPagTest, APostingDateTypedInTheGridIsTheDateTypedOrTold)
{
    RigaSessione(1, "101", "100", "2026-03-05");
    auto dialogo = Dialogo();
    ASSERT_TRUE(dialogo->CaricaAnteprima());
    dialogo->show();
    QTableWidget& griglia = *dialogo->GridAnteprima;
    // The index is checked against the header text, so a moved column fails here and not by typing
    // a date into another field.
    const int colonna = 7;
    ASSERT_EQ(griglia.horizontalHeaderItem(colonna)->text(), "Data Contab.");
    struct Caso {
        const char* tasti;
        QDate data; // invalid: refused, the date before kept
    };
    // A year of two figures falls in the 2000s, so 5/6/21 is 5 June 2021, and six digits are read
    // as day, month and year: 311225 is 31 December 2025. A year of four figures stays as typed,
    // so 0049 is the year 49. A day that does not exist, a missing year or one of three figures is
    // refused. The last case sets the date that the posting at the end must carry.
    const Caso casi[] = {
        {"5/6/21", QDate(2021, 6, 5)},
        {"311225", QDate(2025, 12, 31)},
        {"31/12/9999", QDate(9999, 12, 31)},
        {"01/01/2100", QDate(2100, 1, 1)},
        {"15/08/1850", QDate(1850, 8, 15)},
        {"29/02/2023", {}},
        {"123", {}},
        {"12/3", {}},
        {"31/12/202", {}},
        {"01/01/0049", QDate(49, 1, 1)},
        {"20/04/2026", QDate(2026, 4, 20)},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.tasti);
        // The date that a refused text must leave in place; it comes from the case before, not
        // from the instalment.
        const QDate prima = dialogo->Anteprima()[0].DataContabilizzazione;
        ScriptedDialogs dialogs;
        if (!caso.data.isValid())
            dialogs.ExpectMessage("Specificare una data valida per \"Data Contab.\"", MessageKind::Warning);
        griglia.setCurrentCell(0, colonna);
        // F2 opens the cell's editor, a line edit that the grid creates as its child, so it can be
        // looked up only after this key.
        PremiDa(&griglia, Qt::Key_F2);
        auto* editor = griglia.findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        // Selects the date already in the cell so that the typed keys replace it and are not added
        // to it.
        editor->selectAll();
        QTest::keyClicks(editor, caso.tasti);
        // Becomes null when the editor is destroyed, which the wait below uses to know that it has
        // closed.
        const QPointer<QLineEdit> aperto = editor;
        QTest::keyClick(editor, Qt::Key_Return);
        // The view commits from its event queue, and closes its editor.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            // Waits for the editor to be gone and for the outcome, either the new date or the
            // warning. Checking earlier could read the old date, and the next case could find the
            // old editor in place of its own.
            return aperto.isNull()
                && (caso.data.isValid() ? dialogo->Anteprima()[0].DataContabilizzazione == caso.data : !dialogs.Shown().isEmpty());
        }, 10000));
        const QDate attesa = caso.data.isValid() ? caso.data : prima;
        EXPECT_EQ(dialogo->Anteprima()[0].DataContabilizzazione, attesa);
        // The cell and the row behind it are checked separately: after a refusal both must show
        // the earlier date, with the rejected text gone from the grid.
        EXPECT_EQ(griglia.item(0, colonna)->text(), attesa.toString("dd/MM/yyyy"));
    }
    dialogo->EditCausalePag->setText("2");
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Contabilizzazione effettuata");
    dialogo->ButtonContabilizzaClick();
    // The entry takes the date typed last, 20 April, and not the instalment's due date of 5 March.
    EXPECT_EQ(Righe("SELECT DATAREGISTRAZIONE FROM PNOTA"), QList<QStringList>({{"20/04/2026"}}));
}

TEST_F(ContPagTest, GroupedBillDescription)
{
    // Row 20 is the group row, marked by its negative code. Rows 12 and 15 are its members and
    // point to it with 20, and row 30 belongs to no group.
    RigaSessione(20, "G", "70", "2024-03-31");
    CompanyExec("UPDATE EDITASCA SET CODICEINTRAGGRUPP=-12 WHERE CODICEINTERNO=20");
    RigaSessione(12, "12", "100", "2024-03-31", "C01", "RAGGRUPPATO=1, CODICEINTRAGGRUPP=20, TIPODOC=0");
    RigaSessione(15, "15", "30", "2024-03-31", "C01", "RAGGRUPPATO=1, CODICEINTRAGGRUPP=20, TIPODOC=1");
    RigaSessione(30, "31", "5", "2024-04-30", "C01", "TIPODOC=1");
    auto dialogo = Dialogo();
    QString descrizione;
    // Called without loading the preview, so the text is built from the session rows. For a group
    // row the numbers are those of its members, not its own "G". A document with TIPODOC=1 gets a
    // minus before its number: 12 and 15 give "12-15", and row 30, number 31, gives "-31". The
    // date is the due date of the row asked for.
    dialogo->ComponiDescrSupplStd2(20, descrizione);
    EXPECT_EQ(descrizione, "EF.FT. n.12-15 sc.31/03/2024");
    dialogo->ComponiDescrSupplStd2(30, descrizione);
    EXPECT_EQ(descrizione, "EF.FT. n.-31 sc.30/04/2024");
}

} // namespace
