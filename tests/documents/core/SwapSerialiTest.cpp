/*
 * Checks the exchange of two serials: the one reserved on a delivery note (DDT) and the one
 * actually shipped. SetUp spreads the serials over delivery notes, orders, movements, a portal row
 * and the ANASERMAG register, so each test can pick a shipped serial found in a different place.
 * The tests run SwapSerialiDDT and read back the tables and the LOGSWAP record, where P columns
 * describe the reserved serial and E columns the shipped one. The last two tests cover the
 * separate checks that allow or refuse a swap and report the reason through a message argument.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "documents/DocumentiFixture.h"
#include "support/ScriptedDialogs.h"

namespace {

// DDT 100 (line DDT, no linked warehouse: warehouse 1) row 1 carries the
// reserved serial R1, which customer order 300 row 2 reserves through order
// movement 500 and portal row 901 holds. S1 is free; S2 is shipped on DDT 110
// (warehouse 1) through movement 510 of order 310 and also sits in movement
// 520; S3 is on a picking list, S4 on a DDT of a line without warehouse, S5 on
// customer order 320.
class SwapSerialiTest : public DocumentiTest {
protected:
    void SetUp() override
    {
        DocumentiTest::SetUp();
        // ListaP is linked to warehouse 1 like DDT2, so only its name can rule it out as a
        // delivery note. ALTRO exists to give a warehouse other than 1.
        for (const char* linea : {"('DDT', NULL)", "('DDT2', 1)", "('ListaP', 1)", "('ORD', 1)", "('ALTRO', 2)"})
            Exec(QString("INSERT INTO LINEE (NOME, MAGAZZINOCOLLEGATO) VALUES ") + linea);
        Exec("INSERT INTO DDT (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, SCARICATO) VALUES (100, 'DDT', '2025-03-15', '000012', 0)");
        Exec("INSERT INTO DDT (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, SCARICATO) VALUES (110, 'DDT2', '2025-03-16', '000013', 0)");
        Exec("INSERT INTO DDT (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, SCARICATO) VALUES (120, 'ListaP', '2025-03-16', '000001', 0)");
        Exec("INSERT INTO DDT (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, SCARICATO) VALUES (130, 'DDT', '2025-03-17', '000014', 0)");
        Riga("RIGHEDDT", 100, 1, "R1", 500);
        Riga("RIGHEDDT", 100, 2, "X9", 0);
        Riga("RIGHEDDT", 110, 3, "S2", 510);
        Riga("RIGHEDDT", 120, 1, "S3", 0);
        Riga("RIGHEDDT", 130, 1, "S4", 0);
        // Movement numbers such as 000007 differ on purpose from the numbers of the orders
        // themselves (order 300 is numbered 300), so the log shows which of the two was read.
        Movimento(500, "R1", 300, "'2025-03-01'", "'000007'", 2);
        Movimento(510, "S2", 310, "'2025-03-02'", "'000008'", 1);
        // No delivery row points to movement 520; it shares nothing but the serial with the
        // others.
        Movimento(520, "S2", 330, "NULL", "NULL", 4);
        for (int ordine : {300, 310, 320})
            Exec(QString("INSERT INTO ORDC (ID, LINEA, DATADOCUMENTO, NDOCUMENTO) VALUES (%1, 'ORD', '2025-03-01', '%2')")
                     .arg(ordine).arg(ordine));
        Riga("RIGHEORDC", 300, 2, "R1", 0);
        Riga("RIGHEORDC", 310, 1, "S2", 0);
        Riga("RIGHEORDC", 320, 5, "S5", 0);
        Exec("INSERT INTO P_ORDINI (IDSESSIONE, STATUS, MAGAZZINO) VALUES (900, 'AUTORIZZATO', 1)");
        Exec("INSERT INTO P_STOINSCAR (IDINSERIMENTO, IDSESSIONE, CODICEBARCODE, STATUS) VALUES (901, 900, 'R1', '1')");
        // R1 alone has a status of IMPEGNATO and references to an order and a delivery note. The
        // serials below have none, so moved references are easy to tell from ones that stayed.
        Exec("INSERT INTO ANASERMAG (CODICEBARCODE, CODICEARTICOLO, ESTENSIONECODICE, STATUS, PRESENTE, RIFIDORDIMPEGNO,"
             " RIFNRIGAORDIMPEGNO, RIFLINEADOCUSCITA, RIFIDDOCUSCITA, RIFNRIGADOCUSCITA)"
             " VALUES ('R1', 'ART', 'XL', 'IMPEGNATO', 1, 300, 2, 'DDT', 100, 1)");
        for (const char* seriale : {"S1", "S2", "S3", "S4", "S5"})
            Exec(QString("INSERT INTO ANASERMAG (CODICEBARCODE, CODICEARTICOLO, ESTENSIONECODICE, STATUS, PRESENTE)"
                         " VALUES ('%1', 'ART', 'XL', 'DISPONIBILE', 0)")
                     .arg(seriale));
    }

    // Fills both row tables; RIFMOVORD exists only for RIGHEDDT, where a movement of 0 is written
    // as NULL, and for orders the last argument is ignored. Two-argument arg calls replace two
    // markers in one go, so their order must follow the numbering: Riga("RIGHEDDT", 100, 1, "R1",
    // 500) ends in VALUES (100, 1, 'R1', 500).
    void Riga(const QString& tabella, int documento, int riga, const QString& seriale, int movimento)
    {
        Exec(QString("INSERT INTO %1 (CODICEDOCUMENTO, NRIGA, SERIALE%2) VALUES (%3, %4, '%5'%6)")
                 .arg(tabella, tabella == "RIGHEDDT" ? ", RIFMOVORD" : "")
                 .arg(documento)
                 .arg(riga)
                 .arg(seriale, tabella == "RIGHEDDT" ? (movimento ? QString(", %1").arg(movimento) : ", NULL") : ""));
    }

    // The date and number go into the statement as they are, so callers pass them with their own
    // quotes or pass the bare word NULL. The serial is quoted here.
    void Movimento(int id, const QString& seriale, int ordine, const QString& data, const QString& numero, int riga)
    {
        Exec(QString("INSERT INTO MOVORD (ID, NUMEROSERIALE, MAGAZZINO, RIFIDDOC, RIFLINEADOC, RIFDATADOC, RIFNUMDOC, RIFNRIGADOC)"
                     " VALUES (%1, '%2', 1, %3, 'ORD', %4, %5, %6)")
                 .arg(id)
                 .arg(seriale)
                 .arg(ordine)
                 .arg(data, numero)
                 .arg(riga));
    }

    QString SerialeDDT(int documento, int riga)
    {
        return Leggi("SELECT SERIALE FROM RIGHEDDT WHERE CODICEDOCUMENTO=:D AND NRIGA=:R", {documento, riga}).toString();
    }
    QString SerialeOrdine(int documento, int riga)
    {
        return Leggi("SELECT SERIALE FROM RIGHEORDC WHERE CODICEDOCUMENTO=:D AND NRIGA=:R", {documento, riga}).toString();
    }
    QString SerialeMovimento(int id) { return Leggi("SELECT NUMEROSERIALE FROM MOVORD WHERE ID=:I", {id}).toString(); }
    // A null column comes back as an empty string, so comparing with "" is how the tests check
    // that a reference was cleared.
    QString Registro(const QString& seriale, const QString& colonna)
    {
        return Leggi("SELECT " + colonna + " FROM ANASERMAG WHERE CODICEBARCODE=:S", {seriale}).toString();
    }
    // Reads without a WHERE clause and so suits tests that make a single swap. It returns the
    // QVariant so that null can be told from empty or 0.
    QVariant Log(const QString& colonna) { return Leggi("SELECT " + colonna + " FROM LOGSWAP"); }

    // Everything the swaps can touch, as one text: equal texts, equal data.
    QString Istantanea()
    {
        // Reads through dbPath and does not see updates still pending on the main transaction,
        // which the failure test relies on when it compares texts with such an update open.
        QString testo;
        for (const char* sql : {"SELECT CODICEDOCUMENTO, NRIGA, SERIALE FROM RIGHEDDT ORDER BY 1, 2",
                 "SELECT CODICEDOCUMENTO, NRIGA, SERIALE FROM RIGHEORDC ORDER BY 1, 2",
                 "SELECT ID, NUMEROSERIALE FROM MOVORD ORDER BY 1", "SELECT IDINSERIMENTO, CODICEBARCODE FROM P_STOINSCAR",
                 "SELECT CODICEBARCODE, STATUS, PRESENTE, RIFIDORDIMPEGNO, RIFNRIGAORDIMPEGNO, RIFLINEADOCUSCITA,"
                 " RIFIDDOCUSCITA, RIFNRIGADOCUSCITA FROM ANASERMAG ORDER BY 1",
                 "SELECT COUNT(*) FROM LOGSWAP"})
            for (const QStringList& riga : RowsOn(dbPath, sql))
                testo += riga.join('|') + '\n';
        return testo;
    }
};

TEST_F(SwapSerialiTest, SerialeEvasoLiberoPrendeIRiferimentiDelPrenotato)
{
    // The reserved serial comes before the shipped one in the arguments. The delivery row,
    // movement 500, the order row and portal row 901 are all reached from R1 and end up naming S1.
    ASSERT_TRUE(Doc().SwapSerialiDDT("100", "R1", "S1"));
    EXPECT_EQ(SerialeDDT(100, 1), "S1");
    EXPECT_EQ(SerialeMovimento(500), "S1");
    EXPECT_EQ(SerialeOrdine(300, 2), "S1");
    EXPECT_EQ(Leggi("SELECT CODICEBARCODE FROM P_STOINSCAR WHERE IDINSERIMENTO=901").toString(), "S1");
    EXPECT_EQ(Registro("S1", "STATUS"), "IMPEGNATO");
    EXPECT_EQ(Registro("S1", "RIFIDDOCUSCITA"), "100");
    EXPECT_EQ(Registro("S1", "PRESENTE"), "1");
    // The register entries trade places: R1 takes over the free state S1 had, with no order and
    // not present.
    EXPECT_EQ(Registro("R1", "STATUS"), "DISPONIBILE");
    EXPECT_EQ(Registro("R1", "RIFIDORDIMPEGNO"), "");
    EXPECT_EQ(Registro("R1", "PRESENTE"), "0");

    EXPECT_EQ(Log("CODICEARTICOLO").toString(), "ART");
    EXPECT_EQ(Log("ESTENSIONEARTICOLO").toString(), "XL");
    EXPECT_EQ(Log("OPERATORE").toInt(), 7);
    EXPECT_EQ(Log("CODICESERIALEPRENOTATO").toString(), "R1");
    EXPECT_EQ(Log("CODICESERIALEEVASO").toString(), "S1");
    EXPECT_EQ(Log("PLINEADDT").toString(), "DDT");
    EXPECT_EQ(Log("PDATADDT").toDate(), QDate(2025, 3, 15));
    EXPECT_EQ(Log("PNUMERODDT").toString(), "000012");
    EXPECT_EQ(Log("PNRIGADDT").toInt(), 1);
    EXPECT_EQ(Log("PRIFMOVORD").toInt(), 500);
    EXPECT_EQ(Log("PNUMEROORD").toString(), "000007");
    EXPECT_EQ(Log("PNRIGAORD").toInt(), 2);
    EXPECT_EQ(Log("PIDINSP_STOINSCAR").toInt(), 901);
    // S1 was on no document before the swap, so everything the log could say about its origin
    // stays null.
    for (const char* colonna : {"ELINEADDT", "EDATADDT", "ENUMERODDT", "ENRIGADDT", "ERIFMOVORD", "ELINEAORD", "EDATAORD",
             "ENUMEROORD", "ENRIGAORD", "EIDINSP_STOINSCAR"})
        EXPECT_TRUE(Log(colonna).isNull()) << colonna;
    // Without StoFileSwap nothing is kept on disk.
    EXPECT_FALSE(QDir(Path("StoSwap")).exists());
}

// Another DDT of the warehouse comes first: its movement and order row swap
// too, and the movement that only names S2 stays as it is.
TEST_F(SwapSerialiTest, SerialeEvasoSuAltroDDT)
{
    ASSERT_TRUE(Doc().SwapSerialiDDT("100", "R1", "S2"));
    EXPECT_EQ(SerialeDDT(100, 1), "S2");
    EXPECT_EQ(SerialeDDT(110, 3), "R1");
    EXPECT_EQ(SerialeMovimento(500), "S2");
    EXPECT_EQ(SerialeMovimento(510), "R1");
    // The swap follows the RIFMOVORD of the delivery row to 510 and does not search the movements
    // by serial, otherwise 520 would change too.
    EXPECT_EQ(SerialeMovimento(520), "S2");
    EXPECT_EQ(SerialeOrdine(300, 2), "S2");
    EXPECT_EQ(SerialeOrdine(310, 1), "R1");
    EXPECT_EQ(Log("ELINEADDT").toString(), "DDT2");
    EXPECT_EQ(Log("ENRIGADDT").toInt(), 3);
    EXPECT_EQ(Log("ERIFMOVORD").toInt(), 510);
    // The number comes from movement 510, not from order 310, whose own number is 310.
    EXPECT_EQ(Log("ENUMEROORD").toString(), "000008");
    EXPECT_EQ(Log("ENRIGAORD").toInt(), 1);
}

// The caller's pending work on the main transaction is committed with the swap.
TEST_F(SwapSerialiTest, SerialeEvasoSuOrdineCliente)
{
    // Row 2 takes no part in the swap, so finding X8 there afterwards can only come from this
    // uncommitted update.
    Doc().QueryAux1.SetSQL("UPDATE RIGHEDDT SET SERIALE='X8' WHERE CODICEDOCUMENTO=100 AND NRIGA=2");
    Doc().QueryAux1.ExecQuery();
    ASSERT_TRUE(Doc().SwapSerialiDDT("100", "R1", "S5"));
    EXPECT_EQ(SerialeDDT(100, 2), "X8");
    EXPECT_EQ(SerialeOrdine(320, 5), "R1");
    EXPECT_EQ(SerialeOrdine(300, 2), "S5");
    // S5 has no movement, so here the number is that of the order itself.
    EXPECT_EQ(Log("ENUMEROORD").toString(), "320");
    EXPECT_EQ(Log("ENRIGAORD").toInt(), 5);
    EXPECT_TRUE(Log("ENRIGADDT").isNull());
}

// A picking list (LISTA in any letter case) and a DDT whose line links no
// warehouse never give the shipped serial's DDT.
TEST_F(SwapSerialiTest, ListeDiPrelievoELineeSenzaMagazzinoNonContano)
{
    const struct {
        const char* seriale;
        int ddt;
    } casi[] = {{"S3", 120}, {"S4", 130}};
    for (const auto& caso : casi) {
        // The reserved serial is read afresh because the first pass changes it: R1 gives way to
        // S3, then S3 to S4.
        ASSERT_TRUE(Doc().SwapSerialiDDT("100", SerialeDDT(100, 1), caso.seriale)) << caso.seriale;
        EXPECT_EQ(SerialeDDT(100, 1), caso.seriale);
        // The other document keeps its serial, which shows that its row was not taken as the
        // counterpart.
        EXPECT_EQ(SerialeDDT(caso.ddt, 1), caso.seriale);
    }
    // Two swaps have been logged by now, so the check counts rows instead of using Log.
    EXPECT_EQ(Leggi("SELECT COUNT(*) FROM LOGSWAP WHERE ENRIGADDT IS NOT NULL").toInt(), 0);
}

TEST_F(SwapSerialiTest, StoricoDelleIstruzioni)
{
    Impostazione("StoFileSwap", "1");
    ASSERT_TRUE(Doc().SwapSerialiDDT("100", "R1", "S2"));
    // The folder name is made of the line, number and date of DDT 100, with spaces in the date.
    const QString cartella = Path("StoSwap/DDT 000012 15 03 2025/1/");
    for (const char* file : {"LOGSWAP.SQL", "Evaso/RIGHEORDC.SQL", "Evaso/RIGHEDDT.SQL", "Evaso/MOVORD.SQL",
             "Evaso/P_STOINSCAR.SQL", "Evaso/ANASERMAG.SQL", "Prenotato/RIGHEORDC.SQL", "Prenotato/RIGHEDDT.SQL",
             "Prenotato/MOVORD.SQL", "Prenotato/ANASERMAG.SQL"})
        EXPECT_TRUE(QFile::exists(cartella + file)) << file;
    // Prenotato holds the statements that write R1 where S2 was, and Evaso those that write S2
    // where R1 was. S2 had no portal row, so there is nothing to write for it here.
    EXPECT_FALSE(QFile::exists(cartella + "Prenotato/P_STOINSCAR.SQL"));
    QFile righe(cartella + "Prenotato/RIGHEDDT.SQL");
    ASSERT_TRUE(righe.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(righe.readAll()),
        "UPDATE RIGHEDDT SET\nSERIALE='R1'\nWHERE (CODICEDOCUMENTO=110)\nAND(NRIGA=3)");
}

TEST_F(SwapSerialiTest, PrenotatoAssenteDalDDTRifiutato)
{
    const QString prima = Istantanea();
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("il seriale prenotato S5 non è presente nel DDT 100", MessageKind::Warning);
    EXPECT_FALSE(Doc().SwapSerialiDDT("100", "S5", "S1"));
    // This identifier is spelt with two letters O instead of zeros. It is refused with the same
    // warning as a missing serial, although R1 is on DDT 100.
    dialogs.ExpectMessage("il seriale prenotato R1 non è presente nel DDT 1OO", MessageKind::Warning);
    EXPECT_FALSE(Doc().SwapSerialiDDT("1OO", "R1", "S1"));
    EXPECT_EQ(Istantanea(), prima);
}

// A failure at the last step takes the whole swap back, log included, and
// leaves the caller's own pending work on the main transaction pending.
TEST_F(SwapSerialiTest, FallimentoLasciaTuttoComEra)
{
    Exec("CREATE EXCEPTION SERIALE_BLOCCATO 'bloccato'");
    // The trigger lets the update of S2's register entry through and stops that of R1, so the
    // failure comes after other tables have already been changed.
    Exec("CREATE TRIGGER ANASERMAG_BLOCCATO FOR ANASERMAG BEFORE UPDATE AS BEGIN"
         " IF (NEW.CODICEBARCODE = 'R1') THEN EXCEPTION SERIALE_BLOCCATO; END");
    // Taken before the pending update, so equality below means that neither the swap nor the
    // caller's X8 has been committed.
    const QString prima = Istantanea();
    Doc().QueryAux1.SetSQL("UPDATE RIGHEDDT SET SERIALE='X8' WHERE CODICEDOCUMENTO=100 AND NRIGA=2");
    Doc().QueryAux1.ExecQuery();

    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Errore interno durante lo swap nel seriale evaso con i dati del seriale prenotato", MessageKind::Error);
    EXPECT_FALSE(Doc().SwapSerialiDDT("100", "R1", "S2"));
    EXPECT_TRUE(QFile::exists(Path("Errore.sql")));
    EXPECT_EQ(Istantanea(), prima);

    // Only now does X8 become permanent, while rows of the failed swap keep their old serials and
    // the log stays empty.
    hub->IBTransaction1.Commit();
    EXPECT_EQ(SerialeDDT(100, 2), "X8");
    EXPECT_EQ(SerialeDDT(100, 1), "R1");
    EXPECT_EQ(SerialeDDT(110, 3), "S2");
    EXPECT_EQ(Leggi("SELECT COUNT(*) FROM LOGSWAP").toInt(), 0);
}

TEST_F(SwapSerialiTest, SwapConsentitoSoloSuDDTNonScaricati)
{
    Exec("UPDATE DDT SET SCARICATO=1 WHERE ID IN (110, 130)");
    // S2 is blocked for warehouse 1, to which DDT2 is linked, but not for 2. S4 is blocked for 1
    // because here a line without a warehouse counts as warehouse 1. R1 passes since DDT 100 is
    // not unloaded; an unknown serial and a warehouse that is not a number pass as well.
    const struct {
        const char* seriale;
        const char* magazzino;
        bool consentito;
    } casi[] = {{"S2", "1", false}, {"S2", "2", true}, {"S4", "1", false}, {"R1", "1", true}, {"S9", "1", true},
        {"S2", "uno", true}};
    for (const auto& caso : casi) {
        // Starts non-empty to show that an allowed swap clears the message.
        QString messaggio = "x";
        EXPECT_EQ(Doc().SwappingConsentito(caso.seriale, caso.magazzino, messaggio), caso.consentito)
            << caso.seriale << " " << caso.magazzino;
        EXPECT_EQ(messaggio, caso.consentito ? QString() : QString("Seriale %1 associato ad un DDT già scaricato").arg(caso.seriale));
    }
}

TEST_F(SwapSerialiTest, MagazzinoDiCaricoDeiDueSeriali)
{
    // The line of the incoming document gives the warehouse through LINEE: 1 for S1 and S2, 2 for
    // S3. S4 and S5 are left without one.
    Exec("UPDATE ANASERMAG SET RIFLINEADOCINGRESSO='DDT2' WHERE CODICEBARCODE IN ('S1', 'S2')");
    Exec("UPDATE ANASERMAG SET RIFLINEADOCINGRESSO='ALTRO' WHERE CODICEBARCODE='S3'");
    // The shipped serial comes first here, the reverse of SwapSerialiDDT. Two serials without a
    // warehouse count as equal, but S9, which is not in the register, differs from S1, and the
    // message then has a gap where the warehouse would be.
    const struct {
        const char* evaso;
        const char* prenotato;
        const char* messaggio;
    } casi[] = {
        {"S4", "S5", ""},
        {"S1", "S2", ""},
        {"S3", "S1", "Il seriale evaso S3 fa riferimento al magazzino 2, mentre il seriale prenotato S1 fa riferimento al magazzino 1"},
        {"S9", "S1", "Il seriale evaso S9 fa riferimento al magazzino , mentre il seriale prenotato S1 fa riferimento al magazzino 1"},
    };
    for (const auto& caso : casi) {
        QString messaggio;
        EXPECT_EQ(Doc().SwappingMagCorretto(caso.evaso, caso.prenotato, messaggio), QString(caso.messaggio).isEmpty());
        EXPECT_EQ(messaggio, caso.messaggio);
    }
}

} // namespace
