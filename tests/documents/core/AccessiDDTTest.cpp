/*
 * Checks two services of the documents module against a real database. The first keeps a flag per
 * DDT in ACCESSIDDT, shows a notice when it is set and then clears it. The second changes quantity
 * and price on a stored loading row, carries the change to the linked warehouse movement and
 * recalculates the progressives. Results are mostly read back through Leggi, which opens its own
 * transaction and so sees committed data only.
 */
#include <QDate>
#include <QLabel>

#include "documents/DocumentiFixture.h"
#include "session/SegnalazSvegliaForm.h"
#include "support/ScriptedDialogs.h"

namespace {

class AccessiDDTTest : public DocumentiTest { };

// -1 stands for no row (10), a null flag (20) and a refused column name. IDDDT does exist and
// holds 20, yet it also gives -1, so the name is checked against the permitted flags and not just
// against the table.
TEST_F(AccessiDDTTest, FlagAssenteONulloOColonnaIgnotaValeMenoUno)
{
    Exec("INSERT INTO ACCESSIDDT (ID, IDDDT) VALUES (1, 20)");
    const struct {
        int ddt;
        const char* campo;
    } casi[] = {{10, "NUOVEINTEGRAZIONIPRONTE"}, {20, "NUOVEINTEGRAZIONIPRONTE"}, {20, "NONESISTE"},
        {20, "NUOVEINTEGRAZIONIPRONTE FROM RDB$DATABASE --"}, {20, "IDDDT"}};
    for (const auto& caso : casi)
        EXPECT_EQ(Doc().GetCampoAccessiDDT(caso.ddt, caso.campo), -1) << caso.ddt << " " << caso.campo;
}

TEST_F(AccessiDDTTest, PrimaScritturaInserisceLeAltreAggiornano)
{
    ASSERT_TRUE(Doc().SetCampoAccessiDDT(30, "NUOVEINTEGRAZIONIPRONTE", 1));
    EXPECT_EQ(Doc().GetCampoAccessiDDT(30, "NUOVEINTEGRAZIONIPRONTE"), 1);
    // The column name is accepted in lower case, and the second write updates the row: the count
    // stays 1.
    ASSERT_TRUE(Doc().SetCampoAccessiDDT(30, "nuoveintegrazionipronte", 5));
    EXPECT_EQ(Leggi("SELECT COUNT(*) FROM ACCESSIDDT WHERE IDDDT=30").toInt(), 1);
    EXPECT_EQ(Leggi("SELECT NUOVEINTEGRAZIONIPRONTE FROM ACCESSIDDT WHERE IDDDT=30").toInt(), 5);

    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Errore interno durante l'aggiornamento degli accessi DDT", MessageKind::Error);
    // Pasted into an UPDATE, this name would also set IDDDT to 9. The call must report the error
    // and leave 30 in place.
    EXPECT_FALSE(Doc().SetCampoAccessiDDT(30, "NUOVEINTEGRAZIONIPRONTE=0, IDDDT", 9));
    EXPECT_EQ(Leggi("SELECT IDDDT FROM ACCESSIDDT").toInt(), 30);
}

TEST_F(AccessiDDTTest, SegnalazioneMostrataUnaVoltaEPoiAzzerata)
{
    Exec("INSERT INTO ACCESSIDDT (ID, IDDDT, NUOVEINTEGRAZIONIPRONTE) VALUES (1, 40, 0)");
    ScriptedDialogs dialogs;
    // A flag of 0 and a missing row both pass without a dialog, and the answer is true in either
    // case.
    EXPECT_TRUE(Doc().VerificaSegnalazioniDDT(40)); // 0
    EXPECT_TRUE(Doc().VerificaSegnalazioniDDT(41)); // no row
    EXPECT_TRUE(dialogs.Shown().isEmpty());

    Exec("UPDATE ACCESSIDDT SET NUOVEINTEGRAZIONIPRONTE=1 WHERE IDDDT=40");
    QString testo;
    dialogs.HandleModal([&](QDialog& dialog) {
        // The cast relies on the notice being the one dialog opened here; it is not checked at run
        // time.
        testo = static_cast<TSegnalazSvegliaForm&>(dialog).LabelAvviso->text();
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(Doc().VerificaSegnalazioniDDT(40));
    EXPECT_EQ(testo, "Integrazioni pronte");
    EXPECT_EQ(Doc().GetCampoAccessiDDT(40, "NUOVEINTEGRAZIONIPRONTE"), 0);
    // The flag was cleared by the first showing, so this call adds no dialog and the total stays
    // at one.
    EXPECT_TRUE(Doc().VerificaSegnalazioniDDT(40));
    EXPECT_EQ(dialogs.Shown().size(), 1);
}

// Sets up loading document 8 in warehouse 1 with two rows: one tied to movement 70, the other
// without a movement. The movement is 10 days old and the opening 30, so it falls within the
// opening's period.
class CaricoRetroattivoTest : public DocumentiTest {
protected:
    void SetUp() override
    {
        DocumentiTest::SetUp();
        // This reason adds to both the present and the purchased quantity, which is why a changed
        // movement shows up in QUANTITAPRESENTE.
        Exec("INSERT INTO CAUMAG1 (CODICE, MOVIMENTAQPRESENTE, MOVIMENTAQACQUISTATA) VALUES ('ACQ', 1, 1)");
        Scrivi("INSERT INTO APERTUREMAG (MAGAZZINO, IDAPERTURA, DATAAPERTURA) VALUES (1, 5, :D)", {QDate::currentDate().addDays(-30)});
        Scrivi("INSERT INTO MOVMAG (ID, MAGAZZINO, CODICEARTICOLO, ESTENSIONECODICEART, CAUSALE, QUANTITA, PREZZO, DATA) "
               "VALUES (70, 1, 'ART', 'XL', 'ACQ', 3, 2, :D)",
            {QDate::currentDate().addDays(-10)});
        // 3 pieces at 2 make 6, less the 10% discount 5.4.
        Exec("INSERT INTO RIGHEDDTCAR (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, ESTENSIONECODICE, RIFMOVMAG, PREZZOUNITARIO, "
             "QUANTITAINCIFRE, IMPORTO, SCONTO, SCONTO2, SCONTO3) VALUES (8, 1, 'ART', 'XL', 70, 2, 3, 5.4, 10, 0, 0)");
        Exec("INSERT INTO RIGHEDDTCAR (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, ESTENSIONECODICE, PREZZOUNITARIO, "
             "QUANTITAINCIFRE, IMPORTO, NOTE) VALUES (8, 2, 'ART', 'XL', 1.5, 2, 3, 'Consegna parziale')");
        Doc().Mag().MagazzinoCorrente = "1";
    }

    QVariant Riga(int riga, const QString& colonna)
    {
        return Leggi("SELECT " + colonna + " FROM RIGHEDDTCAR WHERE CODICEDOCUMENTO=8 AND NRIGA=:R", {riga});
    }
};

// The new amount is 4 x 2.5 = 10 with the discounts set to zero, so the old 10% no longer applies.
// Kind 1 leaves a tag in the note with user, date, old price 2 and old quantity 3. The progressive
// is 4, the whole quantity of the only movement.
TEST_F(CaricoRetroattivoTest, CambiaRigaMovimentoEProgressivi)
{
    ASSERT_TRUE(Doc().ModificaCaricoRetroattiva("8", "1", "ART", "XL", 4, 2.5, 1));
    EXPECT_DOUBLE_EQ(Riga(1, "IMPORTO").toDouble(), 10);
    EXPECT_DOUBLE_EQ(Riga(1, "PREZZOUNITARIO").toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(Riga(1, "QUANTITAINCIFRE").toDouble(), 4);
    for (const char* sconto : {"SCONTO", "SCONTO2", "SCONTO3"})
        EXPECT_DOUBLE_EQ(Riga(1, sconto).toDouble(), 0) << sconto;
    EXPECT_EQ(Riga(1, "NOTE").toString(),
        "<CAMBIO_PREZZO_CRITICO 7;" + QDate::currentDate().toString("dd/MM/yyyy") + ";2;3>");
    EXPECT_DOUBLE_EQ(Leggi("SELECT QUANTITA FROM MOVMAG WHERE ID=70").toDouble(), 4);
    EXPECT_DOUBLE_EQ(Leggi("SELECT PREZZO FROM MOVMAG WHERE ID=70").toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(Leggi("SELECT QUANTITAPRESENTE FROM PROGMAG WHERE CODICE='ART' AND IDAPERTURA=5").toDouble(), 4);
}

// The progressives recalculated are those of the changed movement's
// warehouse, whatever the user's current warehouse.
TEST_F(CaricoRetroattivoTest, ProgressiviDelMagazzinoDelMovimento)
{
    Scrivi("INSERT INTO APERTUREMAG (MAGAZZINO, IDAPERTURA, DATAAPERTURA) VALUES (2, 6, :D)", {QDate::currentDate().addDays(-30)});
    Scrivi("INSERT INTO MOVMAG (ID, MAGAZZINO, CODICEARTICOLO, ESTENSIONECODICEART, CAUSALE, QUANTITA, PREZZO, DATA) "
           "VALUES (71, 2, 'ART', 'XL', 'ACQ', 10, 2, :D)",
        {QDate::currentDate().addDays(-5)});
    Exec("INSERT INTO RIGHEDDTCAR (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, ESTENSIONECODICE, RIFMOVMAG, PREZZOUNITARIO, "
         "QUANTITAINCIFRE, IMPORTO) VALUES (9, 1, 'ART', 'XL', 71, 2, 10, 20)");
    // Starts at the old quantity of 10, so a recalculation in the wrong warehouse would leave it
    // there.
    Scrivi("INSERT INTO PROGMAG (ID, MAGAZZINO, IDAPERTURA, CODICE, ESTENSIONE, QUANTITAPRESENTE) VALUES (90, 2, 6, 'ART', 'XL', 10)");
    hub->IBTransaction1.Commit(); // the session's snapshot after the rows above

    // The current warehouse is still 1 from SetUp, while movement 71 belongs to 2.
    ASSERT_TRUE(Doc().ModificaCaricoRetroattiva("9", "1", "ART", "XL", 4, 2, 0));
    EXPECT_DOUBLE_EQ(Leggi("SELECT QUANTITAPRESENTE FROM PROGMAG WHERE MAGAZZINO=2 AND IDAPERTURA=6 AND CODICE='ART'").toDouble(), 4);
    EXPECT_EQ(Leggi("SELECT COUNT(*) FROM PROGMAG WHERE MAGAZZINO=1").toInt(), 0);
}

// An opening added while the session is under way is the warehouse's
// latest: its progressives are the ones recalculated.
TEST_F(CaricoRetroattivoTest, AperturaAggiuntaDuranteLaSessione)
{
    Doc(); // the session's snapshot begins
    // Makes sure the snapshot exists before the new opening is stored; otherwise the test would
    // prove nothing about rows added later.
    ASSERT_TRUE(hub->IBTransaction1.Active());
    // Opened 15 days ago, so the 10-day-old movement lies after both openings and the later one,
    // 6, must receive the quantity.
    Scrivi("INSERT INTO APERTUREMAG (MAGAZZINO, IDAPERTURA, DATAAPERTURA) VALUES (1, 6, :D)", {QDate::currentDate().addDays(-15)});
    Scrivi("INSERT INTO PROGMAG (ID, MAGAZZINO, IDAPERTURA, CODICE, ESTENSIONE, QUANTITAPRESENTE) VALUES (91, 1, 6, 'ART', 'XL', 10)");

    ASSERT_TRUE(Doc().ModificaCaricoRetroattiva("8", "1", "ART", "XL", 4, 2.5, 1));
    EXPECT_DOUBLE_EQ(Leggi("SELECT QUANTITAPRESENTE FROM PROGMAG WHERE MAGAZZINO=1 AND IDAPERTURA=6 AND CODICE='ART'").toDouble(), 4);
    EXPECT_EQ(Leggi("SELECT COUNT(*) FROM PROGMAG WHERE MAGAZZINO=1 AND IDAPERTURA<>6").toInt(), 0);
}

// The tag follows the kind; the note keeps its text, apostrophes included.
TEST_F(CaricoRetroattivoTest, EtichettaDelTipoDiCambio)
{
    Exec("UPDATE RIGHEDDTCAR SET NOTE='l''ultima consegna' WHERE NRIGA=2");
    const QString oggi = QDate::currentDate().toString("dd/MM/yyyy");
    // Row 2 has no movement, so just the row changes. Kind 0 gives the light tag, added after the
    // existing note and a carriage return, with the old price 1.5 written with a comma.
    ASSERT_TRUE(Doc().ModificaCaricoRetroattiva("8", "2", "ART", "XL", 2, 1.25, 0));
    EXPECT_EQ(Riga(2, "NOTE").toString(), "l'ultima consegna\r<CAMBIO_PREZZO_LIGHT 7;" + oggi + ";1,5;2>");
    // Kind 7 adds no tag, so the note still shows the earlier change, but the price is applied: 2
    // x 1 = 2.
    ASSERT_TRUE(Doc().ModificaCaricoRetroattiva("8", "2", "ART", "XL", 2, 1, 7));
    EXPECT_EQ(Riga(2, "NOTE").toString(), "l'ultima consegna\r<CAMBIO_PREZZO_LIGHT 7;" + oggi + ";1,5;2>");
    EXPECT_DOUBLE_EQ(Riga(2, "IMPORTO").toDouble(), 2);
}

// A missing row and a row holding another article are both refused with a DbError that names the
// document and row. The price read at the end is still 2, so nothing was written.
TEST_F(CaricoRetroattivoTest, ErroriPrimaDiScrivere)
{
    const struct {
        const char* riga;
        const char* estensione;
        const char* messaggio;
    } casi[] = {
        {"9", "XL", "Riga n° 9 del DDT di carico 8 non trovata"},
        {"1", "XXL", "La riga n° 1 del DDT di carico 8 fa riferimento all'articolo \"ART XL\" anziché \"ART XXL\""},
    };
    for (const auto& caso : casi) {
        try {
            Doc().ModificaCaricoRetroattiva("8", caso.riga, "ART", caso.estensione, 4, 2.5, 1);
            ADD_FAILURE() << caso.riga;
        } catch (const DbError& errore) {
            EXPECT_EQ(errore.Message(), caso.messaggio);
        }
    }
    EXPECT_DOUBLE_EQ(Riga(1, "PREZZOUNITARIO").toDouble(), 2);
}

// A movement that cannot change takes the row's change back with it.
TEST_F(CaricoRetroattivoTest, MovimentoRifiutatoLasciaTuttoComEra)
{
    Exec("CREATE EXCEPTION MOVIMENTO_BLOCCATO 'bloccato'");
    // Fires on updates only, so the movement inserted by SetUp is unaffected and the failure comes
    // when the change reaches MOVMAG.
    Exec("CREATE TRIGGER MOVMAG_BLOCCATO FOR MOVMAG BEFORE UPDATE AS BEGIN EXCEPTION MOVIMENTO_BLOCCATO; END");
    try {
        Doc().ModificaCaricoRetroattiva("8", "1", "ART", "XL", 4, 2.5, 1);
        ADD_FAILURE();
    } catch (const DbError& errore) {
        EXPECT_EQ(errore.Message(),
            "Errore interno durante l'aggiornamento del movimento di magazzino collegato alla riga n° 1 del DDT di carico 8");
    }
    // Price, discount and note are checked because the row update touches each of them; a rollback
    // that missed the row would show here.
    EXPECT_DOUBLE_EQ(Riga(1, "PREZZOUNITARIO").toDouble(), 2);
    EXPECT_DOUBLE_EQ(Riga(1, "SCONTO").toDouble(), 10);
    EXPECT_TRUE(Riga(1, "NOTE").isNull());
    EXPECT_DOUBLE_EQ(Leggi("SELECT QUANTITA FROM MOVMAG WHERE ID=70").toDouble(), 3);
}

} // namespace
