#include "web/LettoriNegozioFixture.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <functional>
#include <memory>

#include "platform/db/Query.h"
#include "support/FirebirdServer.h"
#include "support/HeadlessHost.h"
#include "support/SessioneUtente.h"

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
    // The shop edits, confirms or migrates the order: its date moves (back,
    // with `verso` "-").
    void Ritimbra(int numero, const char* verso = "+")
    {
        shop->RunScript(QString("UPDATE ordini SET %1 = %1 %2 INTERVAL %3 WHERE NumeroOrdine=%4;")
                            .arg(GetParam().data, verso, GetParam().restamp)
                            .arg(numero));
    }
    QString Data(const char* colonna, int numero)
    {
        return shop->Scalar(
            QString("SELECT DATE_FORMAT(%1, '%d/%m/%Y %H:%i:%s') FROM ordini WHERE NumeroOrdine=%2").arg(colonna).arg(numero));
    }

    // The import as a scheduler runs it, and the exit status it must give.
    HeadlessRun Importa(int esito = 0)
    {
        HeadlessRun run = RunHeadless(programFolder + "divirave-host", {"ImportOrdiniWebE", "1"});
        EXPECT_EQ(run.exitCode, esito) << qPrintable(run.out + run.err);
        return run;
    }
    // The single-order import of `numero`, given the order's date in `colonna`.
    HeadlessRun ImportaSingolo(int numero, const char* colonna = nullptr, const QString& scelta = {})
    {
        QStringList argomenti {"ImportOrdiniWebESingolo", "1", QString::number(numero),
            Data(colonna ? colonna : GetParam().inizio, numero)};
        if (!scelta.isEmpty())
            argomenti << scelta;
        HeadlessRun run = RunHeadless(programFolder + "divirave-host", argomenti);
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

    const QString importata = Data(GetParam().data, 3);
    Ritimbra(3);
    for (const char* tabella : {"RIGHEORDC", "ORDC"}) {
        CompanyExec(QString("DELETE FROM %1 WHERE %2 IN (SELECT ID FROM ORDC WHERE RIFNUMWEB IN (2, 5))")
                        .arg(tabella, QString(tabella) == "ORDC" ? "ID" : "CODICEDOCUMENTO"));
    }
    // A user takes the web number off an ERP order.
    CompanyExec("UPDATE ORDC SET RIFNUMWEB=NULL WHERE RIFNUMWEB=4");
    Ordine(6, 1);
    Ordine(7, 1);
    // Order 3 waits for the operator: the run leaves work to the next.
    HeadlessRun run = Importa(3);
    EXPECT_EQ(Importati(), QStringList({"1", "3", "6", "7"}));
    EXPECT_TRUE(run.out.contains("result text: " + HeaderOf(6) + ";" + HeaderOf(7))) << qPrintable(run.out + run.err);
    // The changed date (or a number the shop re-used) is logged once and
    // named in the notice with both dates; the deleted orders are not news.
    const QString nuova = Data(GetParam().data, 3);
    EXPECT_TRUE(run.err.contains("Ordini web con un numero già importato e un'altra data, non importati: 1 (3 importato con la"
                                 " data " + importata + NelDocumento("3") + ", nel negozio del " + nuova + ")")
        && run.err.contains("la scelta REIMPORTA"))
        << qPrintable(run.err);
    // Each line of the notice on a line of its own, for a terminal or a mailed log.
    EXPECT_TRUE(run.err.contains(").\nPuò essere lo stesso ordine") && !run.err.contains('\r')) << qPrintable(run.err);
    QStringList log = Log();
    ASSERT_EQ(log.size(), 1) << qPrintable(log.join('\n'));
    // The log keeps apostrophes as acute accents, as every text it stores.
    EXPECT_TRUE(log[0].startsWith(Voce(3) + "numero dell´ordine web già importato con un´altra data: non reimportato"
                                            " (importato con la data " + importata + NelDocumento("3") + ", nel negozio del " + nuova
                                            + "; confrontare cliente, totale e righe: se è lo stesso ordine con la data cambiata,"
                                              " registrarne la data con l´importazione del singolo ordine e la scelta STESSO"))
        << qPrintable(log[0]);

    // Still waiting: every run that exits with 3 for it names it, the log
    // has it once.
    run = Importa(3);
    EXPECT_TRUE(run.err.contains("Ordini web con un numero già importato e un'altra data, non importati: 1 (3 importato con la"
                                 " data " + importata + NelDocumento("3") + ", nel negozio del " + nuova + ")"))
        << qPrintable(run.err);
    EXPECT_EQ(Importati(), QStringList({"1", "3", "6", "7"}));
    EXPECT_EQ(Log().size(), 1);

    // Asked for by its new date, it is refused by its number; the operator
    // who has found it a new order re-using the number takes it in.
    run = ImportaSingolo(3);
    EXPECT_TRUE(run.err.contains(QString("L'ordine web 3 del ") + Data(GetParam().data, 3) + " è già stato importato"))
        << qPrintable(run.out + run.err);
    EXPECT_EQ(Importati(), QStringList({"1", "3", "6", "7"}));
    run = ImportaSingolo(3, nullptr, "REIMPORTA");
    EXPECT_EQ(Importati(), QStringList({"1", "3", "3", "6", "7"})) << qPrintable(run.out + run.err);
    log = Log();
    ASSERT_EQ(log.size(), 2) << qPrintable(log.join('\n'));
    EXPECT_TRUE(log[1].startsWith(Voce(3) + "numero già importato, ordine del ") && log[1].contains("(REIMPORTA)"))
        << qPrintable(log[1]);

    // An operator unsure the first one ran asks again: a header of the number
    // carries the shop's date now, so the order is not taken a third time.
    run = ImportaSingolo(3, nullptr, "REIMPORTA");
    EXPECT_TRUE(run.err.contains(QString("L'ordine web 3 del ") + Data(GetParam().data, 3) + " è già stato importato"))
        << qPrintable(run.out + run.err);
    EXPECT_EQ(Importati(), QStringList({"1", "3", "3", "6", "7"}));
    EXPECT_EQ(Log().size(), 2) << qPrintable(Log().join('\n'));

    // Imported with the shop's date, it waits no more.
    run = Importa();
    EXPECT_FALSE(run.err.contains("Ordini web")) << qPrintable(run.err);
}

// An order taken again on the operator's word (REIMPORTA) is logged so by
// its own writes: one that fails leaves its failure and no line saying it
// came in; mended, it comes in with that line in its own transaction.
TEST_P(OrdiniWebUnaVoltaTest, UnOrdineRipresoSuSceltaLoDiceSoloEntrando)
{
    Ordine(3, 2);
    Importa();
    Ritimbra(3);
    shop->RunScript(QString("UPDATE stoinscar SET CodiceProdotto='ROTTO' WHERE IdSessione='%1';").arg(Sessione(3)));
    HeadlessRun run = RunHeadless(programFolder + "divirave-host",
        {"ImportOrdiniWebESingolo", "1", "3", Data(GetParam().inizio, 3), "REIMPORTA"});
    EXPECT_EQ(Importati(), QStringList({"3"})) << qPrintable(run.out + run.err);
    const QStringList fallito = Log();
    ASSERT_EQ(fallito.size(), 1) << qPrintable(fallito.join('\n'));
    EXPECT_TRUE(fallito[0].startsWith(Voce(3) + "non importato: ")) << qPrintable(fallito[0]);

    Ripara(3);
    run = ImportaSingolo(3, nullptr, "REIMPORTA");
    EXPECT_EQ(Importati(), QStringList({"3", "3"})) << qPrintable(run.out + run.err);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM LOGERRORI L JOIN ORDC O ON O.RDB$RECORD_VERSION = L.RDB$RECORD_VERSION"
                    " WHERE O.RIFNUMWEB = 3 AND L.OPERAZIONE STARTING WITH '" + Voce(3) + "numero già importato, ordine del '"
                    " AND L.OPERAZIONE CONTAINING '(REIMPORTA)'"),
        "1")
        << qPrintable(Log().join('\n'));
    EXPECT_EQ(Rows(LineeDelLogFuoriDalloroOrdine), QList<QStringList>());
}

// The record's objects of a company database made before them: dropped.
void SenzaRegistro(const std::function<void(const QString&)>& esegui)
{
    for (const char* ddl : {"DROP TRIGGER ORDC_ORDINIWEB", "DROP TRIGGER CORRISP_ORDINIWEB", "DROP TABLE ORDINIWEBIMPORTATI",
             "DROP TABLE ORDINIWEBFALLITI", "DROP TABLE ORDINIWEBDATECAMBIATE", "DROP TABLE ORDINIWEBVALUTEVISTE",
             "DROP TABLE ORDINIWEBDASEGNARE"})
        esegui(ddl);
}

const char* const RegistroMancante = "Archivio da aggiornare: mancano ORDINIWEBIMPORTATI, ORDINIWEBFALLITI,"
                                     " ORDINIWEBDATECAMBIATE, ORDC_ORDINIWEB, CORRISP_ORDINIWEB. Nessun ordine importato: eseguire l'aggiornamento dell'archivio"
                                     " (divirave-host upgradedb <archivio>";

// A company database made before the record: an import refuses, says what to
// run and imports nothing, and makes nothing; the upgrade step gives it the
// record, and an order deleted after that stays out.
TEST_P(OrdiniWebUnaVoltaTest, UnArchivioPrecedenteRiceveIlRegistroDalPassoDiAggiornamento)
{
    SenzaRegistro([this](const QString& ddl) { CompanyExec(ddl); });
    for (int numero = 1; numero <= 3; ++numero)
        Ordine(numero, 2);
    HeadlessRun run = Importa(1);
    EXPECT_TRUE(run.err.contains(RegistroMancante)) << qPrintable(run.err);
    EXPECT_EQ(Importati(), QStringList());
    EXPECT_EQ(Value("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME LIKE 'ORDINIWEB%'"), "0");
    QStringList log = Log();
    ASSERT_EQ(log.size(), 1) << qPrintable(log.join('\n'));
    EXPECT_TRUE(log[0].startsWith(QString(RegistroMancante).replace('\'', "´"))) << qPrintable(log[0]);

    run = RunHeadless(programFolder + "divirave-host", {"upgradedb", companyPath});
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_TRUE(run.out.contains("created: ORDINIWEBIMPORTATI, ORDINIWEBFALLITI, ORDINIWEBDATECAMBIATE, ORDC_ORDINIWEB,"
                                 " CORRISP_ORDINIWEB"))
        << qPrintable(run.out + run.err);
    run = RunHeadless(programFolder + "divirave-host", {"upgradedb", companyPath});
    EXPECT_TRUE(run.exitCode == 0 && run.out.contains("database up to date")) << qPrintable(run.out + run.err);

    Importa();
    ASSERT_EQ(Importati(), QStringList({"1", "2", "3"}));
    CompanyExec(QString("DELETE FROM RIGHEORDC WHERE CODICEDOCUMENTO=%1").arg(HeaderOf(3)));
    CompanyExec("DELETE FROM ORDC WHERE RIFNUMWEB=3");
    Ordine(4, 1);
    Importa();
    EXPECT_EQ(Importati(), QStringList({"1", "2", "4"}));
    EXPECT_EQ(Log().size(), 1) << qPrintable(Log().join('\n'));
}

// The record's trigger as older versions made it: one a user's deletion
// fails on at a row of the record another transaction wrote, and one that
// trusts a row another transaction may yet undo and reads outside its
// guarded block.
const char* const TriggerPrecedenti[] = {
    "CREATE OR ALTER TRIGGER ORDC_ORDINIWEB FOR ORDC AFTER UPDATE OR DELETE AS BEGIN"
    " IF (OLD.RIFNUMWEB IS NOT NULL) THEN INSERT INTO ORDINIWEBIMPORTATI (TABELLA, LINEA, TIPODOCUMENTO,"
    " RIFNUMWEB) VALUES ('ORDC', COALESCE(OLD.LINEA, ''), COALESCE(OLD.TIPODOCUMENTO, ''), OLD.RIFNUMWEB); END",
    "CREATE OR ALTER TRIGGER ORDC_ORDINIWEB FOR ORDC AFTER UPDATE OR DELETE AS\nBEGIN\n"
    "  IF (OLD.RIFNUMWEB IS NOT NULL AND RDB$GET_CONTEXT('USER_TRANSACTION', 'ORDINIWEB_RITIRO') IS NULL\n"
    "      AND (DELETING OR NEW.RIFNUMWEB IS DISTINCT FROM OLD.RIFNUMWEB OR NEW.LINEA IS DISTINCT FROM OLD.LINEA\n"
    "      OR NEW.TIPODOCUMENTO IS DISTINCT FROM OLD.TIPODOCUMENTO)\n"
    "      AND NOT EXISTS (SELECT 1 FROM ORDINIWEBIMPORTATI\n"
    "      WHERE TABELLA='ORDC' AND LINEA=COALESCE(OLD.LINEA, '')\n"
    "      AND TIPODOCUMENTO=COALESCE(OLD.TIPODOCUMENTO, '') AND RIFNUMWEB=OLD.RIFNUMWEB)) THEN\n"
    "  BEGIN\n"
    "    INSERT INTO ORDINIWEBIMPORTATI (TABELLA, LINEA, TIPODOCUMENTO, RIFNUMWEB, RIFDATAWEB, IDTESTATA, DATAORA)\n"
    "    VALUES ('ORDC', COALESCE(OLD.LINEA, ''), COALESCE(OLD.TIPODOCUMENTO, ''), OLD.RIFNUMWEB, OLD.RIFDATAWEB,\n"
    "      OLD.ID, 'NOW');\n"
    "    WHEN GDSCODE unique_key_violation, GDSCODE no_dup, GDSCODE lock_conflict, GDSCODE deadlock,"
    " GDSCODE update_conflict, GDSCODE lock_timeout DO\n"
    "    BEGIN\n    END\n  END\nEND",
};

// A trigger of the record made by an older version is replaced by the
// upgrade step; until then the imports refuse.
TEST_P(OrdiniWebUnaVoltaTest, IlPassoDiAggiornamentoSostituisceUnTriggerPrecedente)
{
    Ordine(1, 2);
    for (const char* precedente : TriggerPrecedenti) {
        CompanyExec(precedente);
        HeadlessRun run = Importa(1);
        EXPECT_TRUE(run.err.contains("Archivio da aggiornare: mancano ORDC_ORDINIWEB.")) << qPrintable(run.err);
        EXPECT_EQ(Importati(), QStringList());
        run = RunHeadless(programFolder + "divirave-host", {"upgradedb", companyPath});
        EXPECT_TRUE(run.exitCode == 0 && run.out.contains("created: ORDC_ORDINIWEB")) << qPrintable(run.out + run.err);
        EXPECT_EQ(Value("SELECT COUNT(*) FROM RDB$TRIGGERS T JOIN RDB$TRIGGERS C ON C.RDB$TRIGGER_NAME='CORRISP_ORDINIWEB'"
                        " WHERE T.RDB$TRIGGER_NAME='ORDC_ORDINIWEB'"
                        " AND REPLACE(C.RDB$TRIGGER_SOURCE, 'CORRISP', 'ORDC') = T.RDB$TRIGGER_SOURCE"),
            "1");
    }
    Importa();
    EXPECT_EQ(Importati(), QStringList({"1"}));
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
    HeadlessRun run = Importa(3);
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

    // An order the shop does not hold to import: said and refused, nothing imported.
    run = RunHeadless(programFolder + "divirave-host", {"ImportOrdiniWebESingolo", "1", "99", "01/01/2020 10:00:00"});
    EXPECT_EQ(run.exitCode, 1) << qPrintable(run.out + run.err);
    EXPECT_TRUE(run.err.contains("Ordine web 99 del 01/01/2020 10:00:00 non trovato nel negozio tra gli ordini da importare"))
        << qPrintable(run.out + run.err);
    ASSERT_EQ(Log().size(), righe + 3);
    EXPECT_TRUE(Log().last().startsWith(Voce(99) + "Ordine web 99 del 01/01/2020 10:00:00 non trovato"))
        << qPrintable(Log().last());

    // Imported by the date the notice names.
    Ripara(2);
    ImportaSingolo(2, GetParam().data);
    EXPECT_EQ(Importati(), QStringList({"1", "2", "3", "4"}));
    nuove = Log().mid(righe + 3);
    ASSERT_EQ(nuove.size(), 1) << qPrintable(nuove.join('\n'));
    EXPECT_TRUE(nuove[0].startsWith(Voce(2) + "importato, dopo il fallimento registrato")) << qPrintable(nuove[0]);
    run = Importa();
    EXPECT_FALSE(run.err.contains("Ordini web")) << qPrintable(run.err);
    EXPECT_EQ(Importati(), QStringList({"1", "2", "3", "4"}));
}

// A scheduler tells from the host's exit status a run that imported what
// there was, or found nothing, from one that was refused or failed. A single
// order that is not there to import, by its number or by its date, is a
// refusal with its reason, as a malformed one is.
TEST_P(OrdiniWebUnaVoltaTest, LoStatoDiUscitaDistingueUnFallimentoDaNienteDaImportare)
{
    const QStringList importa {"ImportOrdiniWebE", "1"};
    auto singolo = [](const char* numero, const char* data) {
        return QStringList {"ImportOrdiniWebESingolo", "1", numero, data};
    };
    EseguiNelHost({
        {"niente da importare", importa, 0, "", ""},
        {"ordini importati", importa, 0, "", "", [this] { Ordine(1, 2); }},
        {"un numero importato con un'altra data", importa, 3,
            "Ordini web con un numero già importato e un'altra data, non importati: 1 (1 importato con la data",
            "ordine web 1: numero dell'ordine web già importato con un'altra data", [this] { Ritimbra(1); }},
        {"lo stesso ordine ancora in attesa, nell'avviso ma non nel registro", importa, 3,
            "Ordini web con un numero già importato e un'altra data, non importati: 1 (1 importato con la data", "", {},
            [this] { Ritimbra(1, "-"); }},
        {"un ordine fallito", importa, 3, "Ordini web non importati: 1 (2)", {}, [this] { Ordine(2, 2, "ROTTO"); },
            [this] { Ripara(2); }},
        {"un numero che il negozio non ha", singolo("99", "01/01/2020 10:00:00"), 1,
            "Ordine web 99 del 01/01/2020 10:00:00 non trovato nel negozio tra gli ordini da importare",
            "ordine web 99: Ordine web 99 del 01/01/2020 10:00:00 non trovato"},
        {"la data sbagliata di un ordine", singolo("1", "01/01/2020 10:00:00"), 1,
            "Ordine web 1 del 01/01/2020 10:00:00 non trovato nel negozio", "Ordine web 1 del 01/01/2020 10:00:00 non trovato"},
        {"una data che non è una data", singolo("1", "31/02/2020 10:00:00"), 1, "non validi",
            "data \"31/02/2020 10:00:00\" non validi"},
        {"negozio irraggiungibile", importa, 1, "[Errore]", {}, [this] { Setting("PWDDB", "sbagliata"); },
            [this] { Setting("PWDDB", ShopDatabase::Password()); }},
        {"impostazioni mancanti", importa, 1, "[Attenzione]", {}, [this] { Setting("WEBLINEAORDINI", ""); },
            [this] { Setting("WEBLINEAORDINI", "A"); }},
    });
    EseguiNelHost(SenzaOggettiNecessari({importa, singolo("2", "01/01/2020 10:00:00"), {"ImportCorrispettiviWebE", "1"}}));
    EseguiNelHost({
        {"archivio da aggiornare", importa, 1, "Archivio da aggiornare", {},
            [this] { SenzaRegistro([this](const QString& ddl) { CompanyExec(ddl); }); }},
    });
    EXPECT_EQ(Importati(), QStringList({"1"}));
}

INSTANTIATE_TEST_SUITE_P(Lettori, OrdiniWebUnaVoltaTest, ::testing::ValuesIn(Lettori),
    [](const auto& info) { return std::string(info.param.nome); });


// The record beside users' sessions: the company on a server of the test's
// own, as a multi-user installation has it, users' sessions as connections of
// this program, the imports as host programs.
class OrdiniWebRegistroInUsoTest : public OrdiniWebUnaVoltaTest {
protected:

    // A user's session: a connection of its own whose concurrency + nowait
    // transaction keeps the snapshot of its start, as the module's main one
    // does across its commits retaining it.
    void SetUp() override
    {
        OrdiniWebUnaVoltaTest::SetUp();
        if (HasFatalFailure())
            return;
        DittaSulServer();
    }

    std::unique_ptr<SessioneUtente> ApriSessione() { return ApriSessioneUtente(companyArchivio); }

    static void Esegui(SessioneUtente& sessione, const QString& sql) { EseguiInSessione(sessione, sql); }

    // Deletes an ERP order, its rows first, in the session's transaction.
    static void Cancella(SessioneUtente& sessione, const QString& id)
    {
        for (const char* sql : {"DELETE FROM RIGHEORDC WHERE CODICEDOCUMENTO=%1", "DELETE FROM ORDC WHERE ID=%1"})
            Esegui(sessione, QString(sql).arg(id.toInt()));
    }

    // Statements of a user of another program, the engine's own SQL tool,
    // in a transaction `transazione` (its SET TRANSACTION options) committed
    // at the end; the tool stops at the first error with exit code 1.
    HeadlessRun Sql(const QString& transazione, const QString& istruzioni)
    {
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert("ISC_USER", "SYSDBA");
        ambiente.insert("ISC_PASSWORD", qEnvironmentVariable("DIVIRAVE_SYSDBA_PASSWORD"));
        QProcess isql;
        isql.setProcessEnvironment(ambiente);
        isql.start("isql-fb", {"-q", "-b", companyArchivio});
        isql.write(QString("SET TRANSACTION %1;\n%2\nCOMMIT;\n").arg(transazione, istruzioni).toUtf8());
        isql.closeWriteChannel();
        if (!isql.waitForFinished(60000)) {
            isql.kill();
            isql.waitForFinished();
            ADD_FAILURE() << "still running: " << qPrintable(istruzioni);
        }
        return {isql.exitStatus() == QProcess::NormalExit ? isql.exitCode() : -1,
            QString::fromUtf8(isql.readAllStandardOutput()), QString::fromUtf8(isql.readAllStandardError())};
    }
    static QString SqlCancella(const QString& id)
    {
        return QString("DELETE FROM RIGHEORDC WHERE CODICEDOCUMENTO=%1; DELETE FROM ORDC WHERE ID=%1;").arg(id);
    }

    // A gate on every write an import program makes to the record's tables:
    // once its row is written, and before its commit, the import waits on
    // the row of CANCELLO a session of Chiudi holds (at most as long as its
    // own wait lasts); ARRIVATI counts the writes that reached it.
    void Cancello()
    {
        ExecuteOn(companyArchivio, "CREATE TABLE CANCELLO (PASSAGGI INTEGER)");
        ExecuteOn(companyArchivio, "CREATE TABLE ARRIVATI (TABELLA VARCHAR(31))");
        ExecuteOn(companyArchivio, "INSERT INTO CANCELLO VALUES (0)");
        for (const QStringList& tabella : Rows("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS"
                                               " WHERE RDB$RELATION_NAME STARTING WITH 'ORDINIWEB'"))
            ExecuteOn(companyArchivio,
                QString("CREATE TRIGGER %1_CANCELLO FOR %1 AFTER INSERT OR UPDATE AS BEGIN"
                        " IF (RDB$GET_CONTEXT('SYSTEM', 'CLIENT_PROCESS') CONTAINING 'divirave-host') THEN BEGIN"
                        " IN AUTONOMOUS TRANSACTION DO INSERT INTO ARRIVATI VALUES ('%1');"
                        " UPDATE CANCELLO SET PASSAGGI=PASSAGGI+1; END END")
                    .arg(tabella.first()));
    }
    std::unique_ptr<SessioneUtente> Chiudi()
    {
        auto cancello = ApriSessione();
        Esegui(*cancello, "UPDATE CANCELLO SET PASSAGGI=PASSAGGI+1");
        return cancello;
    }
    int Arrivati() { return Value("SELECT COUNT(*) FROM ARRIVATI").toInt(); }
};

// A user deletes imported orders whose number the record already holds,
// written after the session's snapshot or pending in another session: the
// deletions go through and the orders stay out.
TEST_P(OrdiniWebRegistroInUsoTest, IlRegistroNonFermaMaiLaCancellazioneDiUnUtente)
{
    for (int numero = 1; numero <= 4; ++numero)
        Ordine(numero, 2);
    Importa();
    ASSERT_EQ(Importati(), QStringList({"1", "2", "3", "4"}));
    // Two ERP orders for each of the web numbers 1 and 2.
    ExecuteOn(companyArchivio, "UPDATE ORDC SET RIFNUMWEB=RIFNUMWEB-2 WHERE RIFNUMWEB IN (3, 4)");

    // Number 1: the record's row committed after the session's snapshot.
    const QList<QStringList> uno = Rows("SELECT ID FROM ORDC WHERE RIFNUMWEB=1 ORDER BY ID");
    ASSERT_EQ(uno.size(), 2);
    const auto vecchia = ApriSessione();
    const auto altra = ApriSessione();
    Cancella(*altra, uno[0][0]);
    altra->transazione->Commit();
    EXPECT_NO_THROW(Cancella(*vecchia, uno[1][0]));
    vecchia->transazione->Commit();

    // Number 2: deleted at once by two sessions.
    const QList<QStringList> due = Rows("SELECT ID FROM ORDC WHERE RIFNUMWEB=2 ORDER BY ID");
    ASSERT_EQ(due.size(), 2);
    const auto prima = ApriSessione();
    const auto seconda = ApriSessione();
    Cancella(*prima, due[0][0]);
    EXPECT_NO_THROW(Cancella(*seconda, due[1][0]));
    prima->transazione->Commit();
    seconda->transazione->Commit();

    EXPECT_EQ(Value("SELECT COUNT(*) FROM RIGHEORDC"), "0");
    EXPECT_EQ(Value("SELECT LIST(RIFNUMWEB) FROM (SELECT RIFNUMWEB FROM ORDINIWEBIMPORTATI ORDER BY RIFNUMWEB)"), "1,2,3,4");
    Importa();
    EXPECT_EQ(Importati(), QStringList());
}

// Whatever transaction a user's program makes, deleting the second ERP order
// of one web number while another session's deletion of the first is
// pending goes through; the order stays out whether that other session
// commits or rolls back.
TEST_P(OrdiniWebRegistroInUsoTest, NessunaTransazioneFaFallireSulRegistroLaCancellazioneDiUnUtente)
{
    const char* const transazioni[] = {"READ COMMITTED NO RECORD_VERSION NO WAIT",
        "READ COMMITTED NO RECORD_VERSION WAIT LOCK TIMEOUT 3", "READ COMMITTED RECORD_VERSION NO WAIT", "SNAPSHOT NO WAIT",
        "SNAPSHOT WAIT LOCK TIMEOUT 3"};
    const int casi = int(std::size(transazioni));
    for (int numero = 1; numero <= 2 * casi; ++numero)
        Ordine(numero, 2);
    Importa();
    ASSERT_EQ(Importati().size(), 2 * casi);

    QStringList rimasti;
    for (int caso = 0; caso < casi; ++caso) {
        SCOPED_TRACE(transazioni[caso]);
        const int numero = 2 * caso + 1;
        ExecuteOn(companyArchivio, QString("UPDATE ORDC SET RIFNUMWEB=%1 WHERE RIFNUMWEB=%2").arg(numero).arg(numero + 1));
        const QList<QStringList> testate = Rows(QString("SELECT ID FROM ORDC WHERE RIFNUMWEB=%1 ORDER BY ID").arg(numero));
        ASSERT_EQ(testate.size(), 2);
        const auto prima = ApriSessione();
        Cancella(*prima, testate[0][0]);
        const HeadlessRun utente = Sql(transazioni[caso], SqlCancella(testate[1][0]));
        EXPECT_EQ(utente.exitCode, 0) << qPrintable(utente.out + utente.err);
        if (caso % 2 == 0) {
            prima->transazione->Commit();
        } else {
            prima->transazione->Rollback();
            rimasti << QString::number(numero);
        }
    }
    EXPECT_EQ(Importati(), rimasti);
    Importa();
    EXPECT_EQ(Importati(), rimasti);
}

// A table-stability transaction that finds the record's table held by
// another (a pending deletion of a daily-takings document of the same web
// number) cannot look for the row: its deletion fails rather than commit
// without it, and goes through once the other has ended.
TEST_P(OrdiniWebRegistroInUsoTest, UnaCancellazioneATabellaStabileNonPerdeIlRegistro)
{
    Ordine(1, 2);
    Importa();
    ASSERT_EQ(Importati(), QStringList({"1"}));
    ExecuteOn(companyArchivio, "INSERT INTO CORRISP (ID, LINEA, TIPODOCUMENTO, RIFNUMWEB) VALUES (1, 'A', 'CO', 1)");
    const auto altra = ApriSessione();
    Esegui(*altra, "DELETE FROM CORRISP WHERE ID=1");
    HeadlessRun utente = Sql("SNAPSHOT TABLE STABILITY NO WAIT", SqlCancella(HeaderOf(1)));
    EXPECT_NE(utente.exitCode, 0) << qPrintable(utente.out + utente.err);
    EXPECT_EQ(Importati(), QStringList({"1"}));

    altra->transazione->Commit();
    utente = Sql("SNAPSHOT TABLE STABILITY NO WAIT", SqlCancella(HeaderOf(1)));
    EXPECT_EQ(utente.exitCode, 0) << qPrintable(utente.out + utente.err);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDINIWEBIMPORTATI WHERE TABELLA='ORDC' AND RIFNUMWEB=1"), "1");
    Importa();
    EXPECT_EQ(Importati(), QStringList());
}

// What a user does to an imported ERP order while the import is between its
// write of a re-stamped order's new date and its commit, the import then
// killed: the user's deletion or change of document type stands for good,
// whatever the user's transaction waits.
TEST_P(OrdiniWebRegistroInUsoTest, UnOrdineCancellatoMentreLImportazioneMuoreNonTorna)
{
    struct Azione {
        const char* nome;
        const char* transazione;
        QString (*sql)(const QString& id);
        const char* testate; // ERP orders of the number afterwards
    };
    const Azione azioni[] = {
        {"deletion, no wait", "NO WAIT", &SqlCancella, "0"},
        {"deletion, lock timeout", "WAIT LOCK TIMEOUT 3", &SqlCancella, "0"},
        {"deletion, read committed", "READ COMMITTED NO RECORD_VERSION NO WAIT", &SqlCancella, "0"},
        {"document type changed", "NO WAIT",
            [](const QString& id) { return QString("UPDATE ORDC SET TIPODOCUMENTO='OX' WHERE ID=%1;").arg(id); }, "1"},
    };
    const int casi = int(std::size(azioni));
    for (int numero = 1; numero <= casi; ++numero)
        Ordine(numero, 2);
    Importa();
    ASSERT_EQ(Importati().size(), casi);
    Cancello();

    for (int caso = 0; caso < casi; ++caso) {
        const Azione& azione = azioni[caso];
        SCOPED_TRACE(azione.nome);
        const int numero = caso + 1;
        const QString testata = HeaderOf(numero);
        Ritimbra(numero);
        auto cancello = Chiudi();
        const int arrivati = Arrivati();
        QProcess importazione;
        StartHeadless(importazione, programFolder + "divirave-host", {"ImportOrdiniWebE", "1"});
        if (HasFatalFailure())
            return;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return Arrivati() > arrivati || importazione.state() == QProcess::NotRunning; }, 60000));
        ASSERT_EQ(importazione.state(), QProcess::Running) << importazione.readAllStandardError().toStdString();

        const HeadlessRun utente = Sql(azione.transazione, azione.sql(testata));
        EXPECT_EQ(utente.exitCode, 0) << qPrintable(utente.out + utente.err);
        importazione.kill();
        importazione.waitForFinished();
        EXPECT_TRUE(TestFirebirdServer::WaitAlone(companyArchivio, 60000));
        cancello->transazione->Rollback();

        // The re-stamped orders wait for the operator.
        Importa(3);
        EXPECT_EQ(Value(QString("SELECT COUNT(*) FROM ORDC WHERE RIFNUMWEB=%1").arg(numero)), azione.testate);
        EXPECT_EQ(Value(QString("SELECT COUNT(*) FROM ORDINIWEBIMPORTATI WHERE RIFNUMWEB=%1 AND TIPODOCUMENTO='OC'")
                            .arg(numero)),
            "1");
    }
}

// A re-stamped order whose ERP order a user is deleting: the date's change
// is logged once, by the run that sees it, and not again once the deletion is
// committed; every run it waits in names it.
TEST_P(OrdiniWebRegistroInUsoTest, LaDataCambiataDiUnOrdineCheUnUtenteCancellaSiDiceUnaVolta)
{
    Ordine(1, 2);
    Ordine(2, 2);
    Importa();
    ASSERT_EQ(Importati(), QStringList({"1", "2"}));
    Ritimbra(1);
    const auto utente = ApriSessione();
    Cancella(*utente, HeaderOf(1));

    Ordine(3, 1);
    HeadlessRun run = Importa(3);
    EXPECT_EQ(Importati(), QStringList({"1", "2", "3"}));
    EXPECT_TRUE(run.err.contains("Ordini web con un numero già importato e un'altra data, non importati: 1 (1 importato"))
        << qPrintable(run.err);

    utente->transazione->Commit();
    run = Importa(3);
    EXPECT_EQ(Importati(), QStringList({"2", "3"}));
    EXPECT_TRUE(run.err.contains("Ordini web con un numero già importato e un'altra data, non importati: 1 (1 importato"))
        << qPrintable(run.err);
    const QStringList log = Log();
    EXPECT_EQ(log.filter(Voce(1)).size(), 1) << qPrintable(log.join('\n'));
    EXPECT_EQ(log.filter(Voce(1) + "numero dell´ordine web già importato con un´altra data").size(), 1)
        << qPrintable(log.join('\n'));
}

INSTANTIATE_TEST_SUITE_P(Lettori, OrdiniWebRegistroInUsoTest, ::testing::Values(Lettori[0]),
    [](const auto& info) { return std::string(info.param.nome); });


// An older company database on files that embedded engines share, as a small
// installation has them, whose upgrade step is killed (SIGKILL) once its
// engine has written a chosen number of times: the imports after it refuse,
// saying what to run, and import nothing; the step run again completes, and
// the import then works.
class OrdiniWebAggiornamentoInterrottoTest : public OrdiniWebUnaVoltaTest {
protected:
    QProcessEnvironment ambiente;

    void SetUp() override
    {
        OrdiniWebUnaVoltaTest::SetUp();
        const QString motore = SharedEngineFolder("firebird-superclassic-aggiornamento");
        ambiente.insert("FIREBIRD", motore);
        ambiente.insert("FIREBIRD_LOCK", motore + "/lock");
    }

    // Runs the host program on the shared files; killed once it has written
    // `uccidiA` times (0: let it end). The run's exit code, -1 when killed.
    HeadlessRun Esegui(const QStringList& argomenti, int uccidiA = 0)
    {
        return RunHeadlessKilledAt(programFolder + "divirave-host", argomenti, uccidiA, ambiente);
    }
};

TEST_P(OrdiniWebAggiornamentoInterrottoTest, UnAggiornamentoInterrottoLasciaSoloUnRifiutoChiaro)
{
    SenzaRegistro([this](const QString& ddl) { CompanyExec(ddl); });
    for (int numero = 1; numero <= 3; ++numero)
        Ordine(numero, 2);
    int uccisi = 0;
    for (const int scritture : {12, 30, 60, 90, 120, 200, 250}) {
        SCOPED_TRACE(scritture);
        const HeadlessRun aggiornamento = Esegui({"upgradedb", companyPath}, scritture);
        if (aggiornamento.exitCode != -1) {
            // It ended before that write: done, nothing more to kill.
            EXPECT_EQ(aggiornamento.exitCode, 0) << qPrintable(aggiornamento.err);
            break;
        }
        ++uccisi;
        const HeadlessRun importazione = Esegui({"ImportOrdiniWebE", "1"});
        if (Value("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME='CORRISP_ORDINIWEB'") == "1") {
            EXPECT_EQ(importazione.exitCode, 0) << qPrintable(importazione.err);
            break;
        }
        EXPECT_EQ(importazione.exitCode, 1) << qPrintable(importazione.err);
        EXPECT_TRUE(importazione.err.contains(RegistroMancante)) << qPrintable(importazione.err);
        EXPECT_EQ(Importati(), QStringList());
        EXPECT_EQ(Log().filter("saltata la connessione"), QStringList());
    }
    EXPECT_GT(uccisi, 0);
    const HeadlessRun aggiornamento = Esegui({"upgradedb", companyPath});
    EXPECT_EQ(aggiornamento.exitCode, 0) << qPrintable(aggiornamento.out + aggiornamento.err);
    EXPECT_EQ(Esegui({"ImportOrdiniWebE", "1"}).exitCode, 0);
    EXPECT_EQ(Importati(), QStringList({"1", "2", "3"}));
}

INSTANTIATE_TEST_SUITE_P(Lettori, OrdiniWebAggiornamentoInterrottoTest, ::testing::Values(Lettori[0]),
    [](const auto& info) { return std::string(info.param.nome); });

} // namespace
