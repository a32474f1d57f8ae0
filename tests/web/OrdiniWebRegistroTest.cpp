#include "LettoriNegozioFixture.h"

#include <memory>

#include "support/HeadlessHost.h"

namespace {

// The readers that look back over a window of days for orders they have not
// imported yet, each run by the host program as a scheduler runs it: one
// process per import, on the company's files.
struct LettoreConFinestra {
    const char* nome;
    const char* modo;     // WEBMODOORDINI
    const char* fixture;  // the shop's tables
    const char* lettore;  // the reader's name in the log
    const char* data;     // the order's date the reader keeps
    const char* inizio;   // the date the single-order export is given
    const char* restamp;  // how far the shop moves an order's date
    const char* sessione; // prefix of the order's session
};

const LettoreConFinestra Lettori[] = {
    {"NegozioProprio", "0", "commerce.sql", "negozio proprio", "DataOraInizioOrdine", "DataOraInizioOrdine", "1 SECOND", ""},
    {"PortaleRicambi", "7", "dravolino.sql", "portale ricambi", "DataOraOrdine", "DataOraInizioOrdine", "1 MINUTE", "s"},
};

void PrintTo(const LettoreConFinestra& lettore, std::ostream* os)
{
    *os << lettore.nome;
}

class OrdiniWebUnaVoltaTest : public LettoreNegozioTest, public ::testing::WithParamInterface<LettoreConFinestra> {
protected:
    std::unique_ptr<ShopDatabase> shop;
    std::unique_ptr<ShopDatabase> utenti; // the own shop's web users

    void SetUp() override
    {
        LettoreNegozioTest::SetUp();
        shop = std::make_unique<ShopDatabase>("registro", QStringList {GetParam().fixture});
        WebSettings(GetParam().modo, *shop, {{"DRAVOFASCIA", "3"}});
        CompanyExec("INSERT INTO CLIENTI (CODICE, RAGSOC) VALUES ('000123', 'Rossi Srl')");
        CompanyExec("INSERT INTO ANAMAG (ID, CODICE, DESCRIZIONE1, CODIVA, UDM) VALUES (1, 'ART1', 'Vite', 22, 'PZ')");
        // A row of article ROTTO fails its order until the shop mends it.
        CompanyExec("ALTER TABLE RIGHEORDC ADD CONSTRAINT RIGHE_NON_ROTTE CHECK (CODICEARTICOLO <> 'ROTTO')");
        if (QString(GetParam().modo) == "0") {
            utenti = std::make_unique<ShopDatabase>("utenti", QStringList {"joomla.sql"});
            Setting("JOOMLADB", utenti->Name());
            utenti->RunScript("INSERT INTO jos_users (id, username) VALUES (1, 'mrossi');\n"
                              "INSERT INTO jos_comprofiler (user_id, cb_codicecontabile) VALUES (1, '000123');");
        }
        InstallHosts(programFolder);
    }

    QString Sessione(int numero) const { return GetParam().sessione + QString::number(numero); }

    // Web order `numero`, placed `ore` hours ago, with one row of `articolo`.
    void Ordine(int numero, int ore, const QString& articolo = "ART1")
    {
        const QString valori = QString("'%1', %2, NOW() - INTERVAL %3 HOUR").arg(Sessione(numero)).arg(numero).arg(ore);
        if (QString(GetParam().modo) == "0") {
            shop->RunScript(QString("INSERT INTO ordini (IdSessione, NumeroOrdine, DataOraInizioOrdine, STATUS, IdUtente)"
                                    " VALUES (%1, 'INVIATO', 'mrossi');\n"
                                    "INSERT INTO stoinscar (IdSessione, Status, CodiceProdotto, Quantita, PrezzoNetto, Disp)"
                                    " VALUES ('%2', 1, '%3', 1, 4, 5);")
                                .arg(valori, Sessione(numero), articolo));
            return;
        }
        shop->RunScript(QString("INSERT INTO ordini (IdSessione, NumeroOrdine, DataOraOrdine, DataOraInizioOrdine, STATUS, Totale,"
                                " MetodoPag, SpedAssicurata) VALUES (%1, NOW() - INTERVAL %2 HOUR, 'CONFERMATO', 4,"
                                " 'contrassegno', '0');\n"
                                "INSERT INTO ordiniDati (IdSessione, RagSocFatt, Cognome, Nome, UsaDatiFattSped)"
                                " VALUES ('%3', 'Rossi Srl', 'Rossi', 'Mario', '1');\n"
                                "INSERT INTO stoinscar (IdSessione, Status, CodiceProdotto, Quantita, Sconto, PrezzoScontato,"
                                " PrezzoListino, Disp) VALUES ('%3', 1, '%4', 1, 0, 4, 4, 5);")
                            .arg(valori)
                            .arg(ore)
                            .arg(Sessione(numero), articolo));
    }
    void Ripara(int numero)
    {
        shop->RunScript(QString("UPDATE stoinscar SET CodiceProdotto='ART1' WHERE IdSessione='%1';").arg(Sessione(numero)));
    }
    // The shop edits, confirms or migrates the order: its date moves.
    void Ritimbra(int numero)
    {
        shop->RunScript(QString("UPDATE ordini SET %1 = %1 + INTERVAL %2 WHERE NumeroOrdine=%3;")
                            .arg(GetParam().data, GetParam().restamp)
                            .arg(numero));
    }
    QString Data(const char* colonna, int numero)
    {
        return shop->Scalar(
            QString("SELECT DATE_FORMAT(%1, '%d/%m/%Y %H:%i:%s') FROM ordini WHERE NumeroOrdine=%2").arg(colonna).arg(numero));
    }

    HeadlessRun Importa()
    {
        HeadlessRun run = RunHeadless(programFolder + "divirave-host", {"ImportOrdiniWebE", "1"});
        EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
        return run;
    }
    HeadlessRun ImportaSingolo(int numero)
    {
        HeadlessRun run = RunHeadless(programFolder + "divirave-host",
            {"ImportOrdiniWebESingolo", "1", QString::number(numero), Data(GetParam().inizio, numero)});
        EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
        return run;
    }

    QStringList Importati()
    {
        QStringList numeri;
        for (const QStringList& riga : Rows("SELECT RIFNUMWEB FROM ORDC WHERE RIFNUMWEB IS NOT NULL ORDER BY RIFNUMWEB"))
            numeri << riga.first();
        return numeri;
    }
    QString HeaderOf(int numero) { return Value(QString("SELECT ID FROM ORDC WHERE RIFNUMWEB=%1").arg(numero)); }
    QStringList Log()
    {
        QStringList righe;
        for (const QStringList& riga : Rows("SELECT OPERAZIONE FROM LOGERRORI ORDER BY ID"))
            righe << riga.first();
        return righe;
    }
    QString Voce(int numero) const
    {
        return QString("Importazione ordini web (%1), ordine web %2: ").arg(GetParam().lettore).arg(numero);
    }
};

// Imported, an order stays imported: when the shop re-stamps it, when a user
// deletes its ERP order (the last one imported too) or takes its web number
// off.
TEST_P(OrdiniWebUnaVoltaTest, UnOrdineImportatoNonVieneMaiImportatoDiNuovo)
{
    for (int numero = 1; numero <= 5; ++numero)
        Ordine(numero, 2);
    Importa();
    ASSERT_EQ(Importati(), QStringList({"1", "2", "3", "4", "5"}));
    // The headers are the record of what came in: the import writes none.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDINIWEBIMPORTATI"), "0");

    Ritimbra(3);
    for (const char* tabella : {"RIGHEORDC", "ORDC"}) {
        CompanyExec(QString("DELETE FROM %1 WHERE %2 IN (SELECT ID FROM ORDC WHERE RIFNUMWEB IN (2, 5))")
                        .arg(tabella, QString(tabella) == "ORDC" ? "ID" : "CODICEDOCUMENTO"));
    }
    // A user takes the web number off an ERP order.
    CompanyExec("UPDATE ORDC SET RIFNUMWEB=NULL WHERE RIFNUMWEB=4");
    Ordine(6, 1);
    Ordine(7, 1);
    HeadlessRun run = Importa();
    EXPECT_EQ(Importati(), QStringList({"1", "3", "6", "7"}));
    EXPECT_TRUE(run.out.contains("result text: " + HeaderOf(6) + ";" + HeaderOf(7))) << qPrintable(run.out + run.err);
    // The changed date is logged once; the deleted orders are not news.
    const QStringList log = Log();
    ASSERT_EQ(log.size(), 1) << qPrintable(log.join('\n'));
    // The log keeps apostrophes as acute accents, as every text it stores.
    EXPECT_TRUE(log[0].startsWith(Voce(3) + "data dell´ordine web cambiata nel negozio: non reimportato")) << qPrintable(log[0]);

    Importa();
    EXPECT_EQ(Importati(), QStringList({"1", "3", "6", "7"}));
    EXPECT_EQ(Log().size(), 1);

    // Asked for by its new date, it is refused by its number.
    run = ImportaSingolo(3);
    EXPECT_TRUE(run.err.contains(QString("L'ordine web 3 del ") + Data(GetParam().data, 3) + " è già stato importato"))
        << qPrintable(run.out + run.err);
    EXPECT_EQ(Importati(), QStringList({"1", "3", "6", "7"}));
}

// A company database made before the record gets it at its first import, and
// an order deleted after that stays out.
TEST_P(OrdiniWebUnaVoltaTest, UnArchivioPrecedenteRiceveIlRegistroAllaPrimaImportazione)
{
    for (const char* ddl : {"DROP TRIGGER ORDC_ORDINIWEB", "DROP TRIGGER CORRISP_ORDINIWEB", "DROP TABLE ORDINIWEBIMPORTATI",
             "DROP TABLE ORDINIWEBFALLITI"})
        CompanyExec(ddl);
    for (int numero = 1; numero <= 3; ++numero)
        Ordine(numero, 2);
    Importa();
    ASSERT_EQ(Importati(), QStringList({"1", "2", "3"}));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME IN ('ORDC_ORDINIWEB', 'CORRISP_ORDINIWEB')"), "2");

    CompanyExec(QString("DELETE FROM RIGHEORDC WHERE CODICEDOCUMENTO=%1").arg(HeaderOf(3)));
    CompanyExec("DELETE FROM ORDC WHERE RIFNUMWEB=3");
    Ordine(4, 1);
    Importa();
    EXPECT_EQ(Importati(), QStringList({"1", "2", "4"}));
    EXPECT_TRUE(Log().isEmpty()) << qPrintable(Log().join('\n'));
}

// A failed order is logged and reported while the runs take it again; the run
// that sees it leave the window says so, once, and how to import it; when it
// is finally imported, the log says the failure is closed.
TEST_P(OrdiniWebUnaVoltaTest, UnOrdineFallitoCheEsceDallaFinestraVieneSegnalato)
{
    Ordine(1, 72);
    Ordine(2, 72, "ROTTO");
    Ordine(3, 1);
    Ordine(4, 1, "ROTTO");
    HeadlessRun run = Importa();
    EXPECT_EQ(Importati(), QStringList({"1", "3"}));
    EXPECT_TRUE(run.err.contains("Ordini web non importati: 2 (2, 4)")) << qPrintable(run.err);

    // A day's window: order 2, placed three days ago, is out of it.
    Setting("WEBGIORNIASSENZAORDINI", "1");
    Ripara(4);
    const int righe = int(Log().size());
    run = Importa();
    EXPECT_EQ(Importati(), QStringList({"1", "3", "4"}));
    EXPECT_FALSE(run.err.contains("Ordini web non importati:")) << qPrintable(run.err);
    EXPECT_TRUE(run.err.contains("Ordini web non importati e ora più vecchi di 1 giorni: 1 (2 del " + Data(GetParam().data, 2) + ")")
        && run.err.contains("Non saranno più importati automaticamente: importarli uno per uno con l'importazione del"
                            " singolo ordine (ImportOrdiniWebESingolo)"))
        << qPrintable(run.err);
    QStringList nuove = Log().mid(righe);
    ASSERT_EQ(nuove.size(), 2) << qPrintable(nuove.join('\n'));
    EXPECT_TRUE(nuove.filter(Voce(2) + "non importato e ora fuori dalla finestra di 1 giorni").size() == 1
        && nuove.filter("ImportOrdiniWebESingolo").size() == 1)
        << qPrintable(nuove.join('\n'));
    EXPECT_EQ(nuove.filter(Voce(4) + "importato, dopo il fallimento registrato").size(), 1) << qPrintable(nuove.join('\n'));

    // Said once: the next run is silent.
    run = Importa();
    EXPECT_FALSE(run.err.contains("Ordini web")) << qPrintable(run.err);
    EXPECT_EQ(Log().size(), righe + 2);

    Ripara(2);
    ImportaSingolo(2);
    EXPECT_EQ(Importati(), QStringList({"1", "2", "3", "4"}));
    nuove = Log().mid(righe + 2);
    ASSERT_EQ(nuove.size(), 1) << qPrintable(nuove.join('\n'));
    EXPECT_TRUE(nuove[0].startsWith(Voce(2) + "importato, dopo il fallimento registrato")) << qPrintable(nuove[0]);
    run = Importa();
    EXPECT_FALSE(run.err.contains("Ordini web")) << qPrintable(run.err);
    EXPECT_EQ(Importati(), QStringList({"1", "2", "3", "4"}));
}

INSTANTIATE_TEST_SUITE_P(Lettori, OrdiniWebUnaVoltaTest, ::testing::ValuesIn(Lettori),
    [](const auto& info) { return std::string(info.param.nome); });

} // namespace
