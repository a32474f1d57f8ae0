/*
 * Checks how new headers are stored for delivery notes, invoices and orders: where the identifier
 * and the number come from, which columns are written, and what remains after a failure. A
 * parameterised test calls methods of one signature through member pointers, and the plain tests
 * cover given numbers, late numbering, picking lists and errors. Rows and generators are prepared
 * before the call, which then commits on the session's main transaction. A change written from
 * outside after that is seen by the session only once its main transaction has been committed.
 */
#include <QDate>
#include <QFile>
#include <vector>

#include "documents/DocumentiFixture.h"
#include "platform/format/Formats.h"
#include "support/ScriptedDialogs.h"

namespace {

// Seeded documents and new headers share this date, so the seeded number is the one the new header
// continues.
const QDate testataData(2026, 4, 20);

using InserisciFn = bool (TDataModuleDocF::*)(QString&, const QString&, const QDate&, const QString&);
using InserisciNumFn = bool (TDataModuleDocF::*)(QString&, const QString&, const QDate&, const QString&, const QString&);

// Table, generator and method must belong together: the test sets the generator, seeds the table,
// calls the method and reads the new row back from the same table.
struct CasoTestata {
    const char* nome;
    const char* tabella;
    const char* generatore;
    InserisciFn inserisci;
    const char* colonneZero;  // flag columns written '0'
    // Must be an empty text rather than a null pointer, because the test looks at its first
    // character to decide whether to check the column.
    const char* dataMerce;    // column written NULL, empty for none
    bool serdoc;
    bool generaleNote;        // GENERARENOTEESENZIONE written '0'
};

void PrintTo(const CasoTestata& caso, std::ostream* out)
{
    *out << caso.nome;
}

// The two DatiTrasporto methods write to the same tables and draw from the same generators as the
// plain delivery note methods, and are held to the same columns.
const std::vector<CasoTestata> casiTestata = {
    {"DDT", "DDT", "IDDDTCOUNTER", &TDataModuleDocF::InserisciDDT, "FATTURATO,STAMPATO,SCARICATO", "DATAPARTENZAMERCE", true, true},
    {"DDTCar", "DDTCAR", "IDDDTCARCOUNTER", &TDataModuleDocF::InserisciDDTCar, "FATTURATO,STAMPATO,SCARICATO", "DATAARRIVOMERCE", true, true},
    {"Fattura", "FATTURE", "IDFATTURECOUNTER", &TDataModuleDocF::InserisciFattura, "PAGATO,STAMPATO,REGISTRATO,SCARICATO,ACC",
        "DATAPARTENZAMERCE", false, false},
    {"FatturaCar", "FATTURECAR", "IDFATTURECARCOUNTER", &TDataModuleDocF::InserisciFatturaCar,
        "PAGATO,STAMPATO,REGISTRATO,SCARICATO,ACC", "DATAARRIVOMERCE", false, false},
    {"OrdF", "ORDF", "IDORDFCOUNTER", &TDataModuleDocF::InserisciOrdF, "FATTURATO,STAMPATO,SCARICATO", "", true, false},
    {"DDTDatiTrasporto", "DDT", "IDDDTCOUNTER", &TDataModuleDocF::InserisciDDTDatiTrasporto, "FATTURATO,STAMPATO,SCARICATO",
        "DATAPARTENZAMERCE", true, true},
    {"DDTCarDatiTrasporto", "DDTCAR", "IDDDTCARCOUNTER", &TDataModuleDocF::InserisciDDTCarDatiTrasporto,
        "FATTURATO,STAMPATO,SCARICATO", "DATAARRIVOMERCE", true, true},
};

class TestateTest : public DocumentiTest, public ::testing::WithParamInterface<CasoTestata> {
protected:
    QVariant Colonna(const CasoTestata& caso, const QString& colonna, const QString& id)
    {
        // SQL cannot bind table or column names as parameters, so they are joined into the text;
        // only the identifier is bound.
        return Leggi("SELECT " + colonna + " FROM " + caso.tabella + " WHERE ID=:I", {id.toInt()});
    }
};

// Each header gets its identifier from its generator and the next number of
// its line, with the columns the insert writes, and is committed at once
// together with what the caller left pending.
TEST_P(TestateTest, ScriveLeColonneEPrendeIlNumero)
{
    const CasoTestata& caso = GetParam();
    // The next value drawn is 42, which the new header must receive as its identifier.
    Exec(QString("SET GENERATOR %1 TO 41").arg(caso.generatore));
    Linea("L1", 4, "/A");
    // The number to continue: 0007/A is followed by 0008/A, with the four digits and the tail
    // kept.
    Scrivi(QString("INSERT INTO %1 (ID, LINEA, DATADOCUMENTO, NDOCUMENTO) VALUES (1, 'L1', :D, '0007/A')").arg(caso.tabella), {testataData});
    // This insert stays uncommitted on the session's main transaction. Z1 can be read at the end
    // only because the header's commit takes it along, so a caller cannot roll back its own
    // earlier work after inserting a header.
    Query pendente(&hub->IBDatabase1, &hub->IBTransaction1);
    pendente.SetSQL("INSERT INTO ZONE (CODICE, DESCRIZIONE) VALUES ('Z1', 'Nord')");
    pendente.ExecQuery();

    QString id;
    // The inner parentheses are required, since a call binds more tightly than the member pointer
    // operator. The first argument receives the new identifier.
    ASSERT_TRUE((Doc().*caso.inserisci)(id, "L1", testataData, "TD"));
    EXPECT_EQ(id, "42");
    EXPECT_EQ(Colonna(caso, "NDOCUMENTO", id).toString(), "0008/A");
    EXPECT_EQ(Colonna(caso, "LINEA", id).toString(), "L1");
    EXPECT_EQ(Colonna(caso, "DATADOCUMENTO", id).toDate(), testataData);
    EXPECT_EQ(Colonna(caso, "TIPODOCUMENTO", id).toString(), "TD");
    // The operator is the session's user, not something the caller passes.
    EXPECT_EQ(Colonna(caso, "OPERATORE", id).toInt(), 7);
    for (const QString& flag : QString(caso.colonneZero).split(','))
        EXPECT_EQ(Colonna(caso, flag, id).toInt(), 0) << flag.toStdString();
    if (*caso.dataMerce) {
        EXPECT_TRUE(Colonna(caso, caso.dataMerce, id).isNull());
    }
    if (caso.serdoc) {
        // The line name followed by the identifier padded to five digits: L1 and 42 give L1 plus
        // 00042.
        EXPECT_EQ(Colonna(caso, "SERDOC", id).toString(), "L100042");
    }
    if (caso.generaleNote) {
        EXPECT_EQ(Colonna(caso, "GENERARENOTEESENZIONE", id).toInt(), 0);
    }
    EXPECT_EQ(Leggi("SELECT DESCRIZIONE FROM ZONE WHERE CODICE='Z1'").toString(), "Nord");

    // An empty type is NULL, an empty line an empty text.
    ASSERT_TRUE((Doc().*caso.inserisci)(id, "", testataData, ""));
    // The second call draws the next value and overwrites the 42 still held in the string.
    EXPECT_EQ(id, "43");
    EXPECT_TRUE(Colonna(caso, "TIPODOCUMENTO", id).isNull());
    EXPECT_EQ(Colonna(caso, "LINEA", id), QVariant(QString("")));
}

INSTANTIATE_TEST_SUITE_P(Tabella, TestateTest, ::testing::ValuesIn(casiTestata),
    [](const auto& info) { return std::string(info.param.nome); });

using TestateNumeroDatoTest = DocumentiTest;

TEST_F(TestateNumeroDatoTest, IlNumeroDatoEScrittoTaleQuale)
{
    // In these methods the second argument is the number and the fourth the line, while the
    // self-numbering ones take the line second. Both are strings, so swapping them compiles
    // without complaint.
    const struct {
        const char* tabella;
        InserisciNumFn inserisci;
    } casi[] = {
        {"DDT", &TDataModuleDocF::InserisciDDTNum},
        {"DDTCAR", &TDataModuleDocF::InserisciDDTCarNum},
        {"FATTURECAR", &TDataModuleDocF::InserisciFatturaCarNum},
    };
    for (const auto& caso : casi) {
        QString id;
        ASSERT_TRUE((Doc().*caso.inserisci)(id, "F-2026/77", testataData, "L1", "")) << caso.tabella;
        EXPECT_EQ(Leggi(QString("SELECT NDOCUMENTO FROM %1 WHERE ID=:I").arg(caso.tabella), {id.toInt()}).toString(), "F-2026/77");
        EXPECT_EQ(Leggi(QString("SELECT LINEA FROM %1 WHERE ID=:I").arg(caso.tabella), {id.toInt()}).toString(), "L1");
    }
}

TEST_F(TestateNumeroDatoTest, NumDocDDTUnoLasciaIlNumeroNullo)
{
    Linea("L1", 4);
    Scrivi("INSERT INTO TABX (CODICE, NOME, TESTO, UTENTE) VALUES (GEN_ID(CODICETABXCOUNTER, 1), 'NumDocDDT', '1', 7)");
    QString id;
    ASSERT_TRUE(Doc().InserisciDDT(id, "L1", testataData, ""));
    // The call still succeeds and stores the header; only its number is left open.
    EXPECT_TRUE(Leggi("SELECT NDOCUMENTO FROM DDT WHERE ID=:I", {id.toInt()}).isNull());
    // Another user's setting does not count.
    Scrivi("UPDATE TABX SET UTENTE=8 WHERE NOME='NumDocDDT'");
    hub->IBTransaction1.Commit(); // a fresh snapshot sees the change
    ASSERT_TRUE(Doc().InserisciDDT(id, "L1", testataData, ""));
    // The header without a number does not count in the sequence, so the first numbered one gets
    // 0001 and not 0002.
    EXPECT_EQ(Leggi("SELECT NDOCUMENTO FROM DDT WHERE ID=:I", {id.toInt()}).toString(), "0001");
}

// The picking list is first numbered as a delivery note (here from the
// line's generator), then renumbered from NDOCUMENTODDTCOUNTER, even for a
// user whose delivery notes are numbered later.
TEST_F(TestateNumeroDatoTest, ListaDiPrelievoPrendeIlSuoNumero)
{
    Exec("CREATE GENERATOR NDOCUMENTODDTCOUNTER");
    Exec("SET GENERATOR NDOCUMENTODDTCOUNTER TO 76");
    Exec("CREATE GENERATOR NUMDDTL1");
    Exec("SET GENERATOR NUMDDTL1 TO 10");
    // With its numerator enabled, the line draws from the named generator instead of continuing
    // the highest stored number.
    Scrivi("INSERT INTO LINEE (NOME, NCIFRENUMDOC, ABILITANUMERATORE, NOMENUMERATORE) VALUES ('L1', 4, '1', 'NUMDDTL1')");
    // PORTO is filled here so that the check for NULL below can show that the new header takes
    // nothing over from the line's earlier document.
    Scrivi("INSERT INTO DDT (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, PORTO, CAUSALETRASPORTO) VALUES (1000, 'L1', :D, '0012/B', 'X', 'Y')",
        {testataData});
    QString id;
    ASSERT_TRUE(Doc().InserisciDDTListaPrel(id, "L1", testataData, ""));
    EXPECT_EQ(Leggi("SELECT NDOCUMENTO FROM DDT WHERE ID=:I", {id.toInt()}).toString(), "0077/B"); // the tail of the top number 0012/B
    // GEN_ID with step 0 reads the value without advancing it. The 11 shows that the delivery note
    // number was really drawn, and is used up although the header ends with another one.
    EXPECT_EQ(Leggi("SELECT GEN_ID(NUMDDTL1, 0) FROM RDB$DATABASE").toInt(), 11);
    EXPECT_TRUE(Leggi("SELECT PORTO FROM DDT WHERE ID=:I", {id.toInt()}).isNull());

    Scrivi("INSERT INTO TABX (CODICE, NOME, TESTO, UTENTE) VALUES (GEN_ID(CODICETABXCOUNTER, 1), 'NumDocDDT', '1', 7)");
    hub->IBTransaction1.Commit();
    ASSERT_TRUE(Doc().InserisciDDTListaPrel(id, "L1", testataData, ""));
    // The setting leaves the first numbering open but has no effect on the second, which goes from
    // 77 to 78.
    EXPECT_EQ(Leggi("SELECT NDOCUMENTO FROM DDT WHERE ID=:I", {id.toInt()}).toString(), "0078/B");
}

// The header is committed before the update: when the update fails, the
// header stays (without the update), the update alone is undone, and the
// result is false with the error box.
TEST_F(TestateNumeroDatoTest, AggiornamentoFallitoLasciaLaTestata)
{
    Linea("L1", 4);
    Exec("CREATE EXCEPTION TRASPORTO_RIFIUTATO 'rifiutato'");
    // The triggers reject updates only, so the insert goes through and just the second step fails.
    for (const char* tabella : {"DDT", "DDTCAR"})
        Exec(QString("CREATE TRIGGER %1_NO_TRASPORTO FOR %1 BEFORE UPDATE AS BEGIN EXCEPTION TRASPORTO_RIFIUTATO; END").arg(tabella));
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Errore interno: impossibile inserire un nuovo record", MessageKind::Error);
    dialogs.ExpectMessage("Errore interno: impossibile inserire un nuovo record", MessageKind::Error);
    dialogs.ExpectMessage("Errore interno: impossibile inserire un nuovo record", MessageKind::Error);
    QString id;
    EXPECT_FALSE(Doc().InserisciDDTDatiTrasporto(id, "L1", testataData, ""));
    // A false result does not mean that no row exists: the identifier is valid and the header
    // keeps its number. Calling again after such a failure would add a second header.
    EXPECT_EQ(Leggi("SELECT NDOCUMENTO FROM DDT WHERE ID=:I", {id.toInt()}).toString(), "0001");
    EXPECT_FALSE(Doc().InserisciDDTCarDatiTrasporto(id, "L1", testataData, ""));
    EXPECT_EQ(Leggi("SELECT NDOCUMENTO FROM DDTCAR WHERE ID=:I", {id.toInt()}).toString(), "0001");
    // Only the picking list draws from this generator, so it is created just before that call.
    Exec("CREATE GENERATOR NDOCUMENTODDTCOUNTER");
    EXPECT_FALSE(Doc().InserisciDDTListaPrel(id, "L1", testataData, ""));
    // The renumbering was undone, so the header keeps the delivery note number from its insert,
    // one after the 0001 of the first call.
    EXPECT_EQ(Leggi("SELECT NDOCUMENTO FROM DDT WHERE ID=:I", {id.toInt()}).toString(), "0002");
    EXPECT_EQ(Leggi("SELECT COUNT(*) FROM DDT").toInt(), 2);
}

// A failing insert: the error box (the invoice's with the database's text,
// the delivery note's after saving the statement), false, no row; the drawn
// identifier is lost.
TEST_F(TestateNumeroDatoTest, InserimentoFallito)
{
    Exec("CREATE EXCEPTION TESTATA_RIFIUTATA 'testata rifiutata'");
    // DDTCAR gets no trigger, so the last insert of the test can succeed.
    for (const char* tabella : {"DDT", "FATTURE", "ORDF"})
        Exec(QString("CREATE TRIGGER %1_NO FOR %1 BEFORE INSERT AS BEGIN EXCEPTION TESTATA_RIFIUTATA; END").arg(tabella));
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Errore interno: impossibile inserire un nuovo record", MessageKind::Error);
    // This entry names the database's own text; the standard sentence in front of it is checked
    // separately on the second dialog shown.
    dialogs.ExpectMessage("testata rifiutata", MessageKind::Error);
    dialogs.ExpectMessage("Errore interno: impossibile inserire un nuovo record", MessageKind::Error);
    QString id;
    EXPECT_FALSE(Doc().InserisciDDT(id, "L1", testataData, ""));
    // The identifier is filled in although no row was stored, so callers must go by the result and
    // not by the string.
    EXPECT_EQ(id, "1");
    QFile errore("Errore.sql");
    ASSERT_TRUE(errore.open(QIODevice::ReadOnly));
    EXPECT_TRUE(errore.readAll().startsWith("INSERT INTO DDT("));
    EXPECT_FALSE(Doc().InserisciFattura(id, "L1", testataData, ""));
    EXPECT_TRUE(dialogs.Shown().at(1).text.startsWith("Errore interno: impossibile inserire un nuovo record\r\n"));
    EXPECT_FALSE(Doc().InserisciOrdF(id, "L1", testataData, ""));
    EXPECT_EQ(Leggi("SELECT COUNT(*) FROM DDT").toInt() + Leggi("SELECT COUNT(*) FROM FATTURE").toInt()
            + Leggi("SELECT COUNT(*) FROM ORDF").toInt(),
        0);
    QString dopo;
    // An insert that works after three failures shows that they left the session's transaction
    // usable.
    ASSERT_TRUE(Doc().InserisciDDTCar(dopo, "L1", testataData, ""));
}

// A number the line cannot continue reaches the caller: an invoice has
// already drawn its identifier, a delivery note has not.
TEST_F(TestateNumeroDatoTest, ErroreDiNumerazioneRaggiungeIlChiamante)
{
    Linea("L1", 4);
    // ABCD has no digits to count up from, so working out the next number raises a conversion
    // error, which passes through the insert method without an error box.
    Scrivi("INSERT INTO FATTURE (ID, LINEA, DATADOCUMENTO, NDOCUMENTO) VALUES (1000, 'L1', :D, 'ABCD')", {testataData});
    Scrivi("INSERT INTO DDT (ID, LINEA, DATADOCUMENTO, NDOCUMENTO) VALUES (1000, 'L1', :D, 'ABCD')", {testataData});
    QString id;
    EXPECT_THROW(Doc().InserisciFattura(id, "L1", testataData, ""), ConvertError);
    EXPECT_EQ(id, "1");
    EXPECT_THROW(Doc().InserisciDDT(id, "L1", testataData, ""), ConvertError);
    // Still 0, read with step 0: the delivery note works out its number before drawing an
    // identifier, so the failure costs none. The invoice does it the other way round and has used
    // up 1.
    EXPECT_EQ(Leggi("SELECT GEN_ID(IDDDTCOUNTER, 0) FROM RDB$DATABASE").toInt(), 0);
}

} // namespace
