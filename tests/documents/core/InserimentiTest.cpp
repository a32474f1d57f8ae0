/*
 * Runs header inserts, row amounts, settings and sound playback through the document module. The
 * insert tests write ORDC and CORRISP headers with Doc() and read them back with Leggi, which sees
 * only committed rows, so a value read back also proves the commit. InserisciOrdC and
 * InserisciCorrisp commit by themselves and report failure with a message, while InsertOrdC leaves
 * the commit to its caller. Generators are set before an insert wherever a test needs to know the
 * identifier in advance.
 */
#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QAudioDevice>
#include <QMediaDevices>
#include <stdexcept>

#include "documents/DocumentiFixture.h"
#include "documents/warehouse/DataModuleMagF.h"
#include "support/ScriptedDialogs.h"

namespace {

const QDate inserimentoData(2026, 3, 9);

using InserimentiTest = DocumentiTest;

TEST_F(InserimentiTest, OrdineCommittatoConIdentificativoDelGeneratore)
{
    // The generator is advanced before use, so 6 here makes the next order 7 and the one after it
    // 8.
    Exec("SET GENERATOR IDORDCCOUNTER TO 6");
    Linea("W1", 4);
    // Work the caller left pending on the main transaction is committed with the order.
    Query pendente(&hub->IBDatabase1, &hub->IBTransaction1);
    pendente.SetSQL("INSERT INTO ZONE (CODICE, DESCRIZIONE) VALUES ('Z1', 'Nord')");
    pendente.ExecQuery();

    QString id;
    ASSERT_TRUE(Doc().InserisciOrdC(id, "W1", inserimentoData, ""));
    EXPECT_EQ(id, "7");
    // SERDOC is the line followed by the identifier padded to five digits: "W1" and "00007".
    EXPECT_EQ(Leggi("SELECT SERDOC FROM ORDC WHERE ID=7").toString(), "W100007");
    EXPECT_EQ(Leggi("SELECT NDOCUMENTO FROM ORDC WHERE ID=7").toString(), "0001");
    EXPECT_EQ(Leggi("SELECT LINEA FROM ORDC WHERE ID=7").toString(), "W1");
    EXPECT_EQ(Leggi("SELECT DATADOCUMENTO FROM ORDC WHERE ID=7").toDate(), inserimentoData);
    // This 7 is the fixture's operator and only happens to equal the order's identifier; the
    // CORRISP header with ID 42 has operator 7 as well.
    EXPECT_EQ(Leggi("SELECT OPERATORE FROM ORDC WHERE ID=7").toInt(), 7);
    EXPECT_EQ(Leggi("SELECT FATTURATO + STAMPATO + SCARICATO FROM ORDC WHERE ID=7").toInt(), 0);
    // An empty type is stored as NULL, unlike an empty line, which is stored as empty text.
    EXPECT_TRUE(Leggi("SELECT TIPODOCUMENTO FROM ORDC WHERE ID=7").isNull());
    EXPECT_EQ(Leggi("SELECT DESCRIZIONE FROM ZONE WHERE CODICE='Z1'").toString(), "Nord");

    ASSERT_TRUE(Doc().InserisciOrdC(id, "W1", inserimentoData, "OW"));
    EXPECT_EQ(id, "8");
    EXPECT_EQ(Leggi("SELECT NDOCUMENTO FROM ORDC WHERE ID=8").toString(), "0002");
    EXPECT_EQ(Leggi("SELECT TIPODOCUMENTO FROM ORDC WHERE ID=8").toString(), "OW");
}

TEST_F(InserimentiTest, SerdocConIdentificativoLungo)
{
    Exec("SET GENERATOR IDORDCCOUNTER TO 123455");
    QString id;
    ASSERT_TRUE(Doc().InserisciOrdC(id, "W1", inserimentoData, ""));
    // Five digits are a minimum width: 123456 is written whole, not cut.
    EXPECT_EQ(Leggi("SELECT SERDOC FROM ORDC WHERE ID=123456").toString(), "W1123456");
}

TEST_F(InserimentiTest, LineaVuotaScrittaComeTestoVuoto)
{
    QString id;
    ASSERT_TRUE(Doc().InserisciOrdC(id, "", inserimentoData, ""));
    EXPECT_EQ(Leggi("SELECT LINEA FROM ORDC WHERE ID=:I", {id.toInt()}), QVariant(QString("")));
}

TEST_F(InserimentiTest, NumeriDalleSoleRigheCommittate)
{
    Linea("W1", 4);
    int primo = 0, secondo = 0;
    // InsertOrdC works inside the transaction it is given and hands back the new identifier in its
    // last argument, without committing.
    Doc().InsertOrdC(hub->IBTransaction1, "W1", inserimentoData, "", primo);
    Doc().InsertOrdC(hub->IBTransaction1, "W1", inserimentoData, "", secondo);
    // Nothing is committed yet: the second order does not see the first.
    EXPECT_TRUE(Leggi("SELECT COUNT(*) FROM ORDC").toInt() == 0);
    // Committing makes both orders visible together. Both carry 0001, because each took its number
    // while no committed order existed; the next number asked for is 0002.
    hub->IBTransaction1.CommitRetaining();
    EXPECT_EQ(Leggi("SELECT NDOCUMENTO FROM ORDC WHERE ID=:I", {primo}).toString(), "0001");
    EXPECT_EQ(Leggi("SELECT NDOCUMENTO FROM ORDC WHERE ID=:I", {secondo}).toString(), "0001");
    EXPECT_EQ(Doc().NumeroDocumentoOrdC("W1", inserimentoData), "0002");
}

TEST_F(InserimentiTest, OrdineFallitoMostraErroreENonScrive)
{
    Linea("W1", 4);
    // ABCD stands where a four-digit number is expected, so no following number can be had from it
    // and the insert has to fail. The row is committed, hence the count of 1 at the end.
    Scrivi("INSERT INTO ORDC (ID, LINEA, DATADOCUMENTO, NDOCUMENTO) VALUES (1000, 'W1', :D, 'ABCD')", {inserimentoData});
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Errore interno: impossibile inserire un nuovo record", MessageKind::Error);
    QString id;
    EXPECT_FALSE(Doc().InserisciOrdC(id, "W1", inserimentoData, ""));
    EXPECT_EQ(Leggi("SELECT COUNT(*) FROM ORDC").toInt(), 1);
}

TEST_F(InserimentiTest, CodiciDaOrdiniWebSonoDati)
{
    // Apostrophes, backslashes and SQL fragments are stored as typed; a text
    // longer than its column is refused by the database, never run.
    const QString linea = "W'\\;--";
    Linea(linea, 4);
    QString id;
    ASSERT_TRUE(Doc().InserisciOrdC(id, linea, inserimentoData, "T'\\"));
    EXPECT_EQ(Leggi("SELECT LINEA FROM ORDC WHERE ID=:I", {id.toInt()}).toString(), linea);
    EXPECT_EQ(Leggi("SELECT TIPODOCUMENTO FROM ORDC WHERE ID=:I", {id.toInt()}).toString(), "T'\\");
    // The type is nine characters long and fits its column, so it is stored whole. The identifier
    // variable is reused, now for a CORRISP row.
    ASSERT_TRUE(Doc().InserisciCorrisp(id, linea, inserimentoData, "');DELETE"));
    EXPECT_EQ(Leggi("SELECT TIPODOCUMENTO FROM CORRISP WHERE ID=:I", {id.toInt()}).toString(), "');DELETE");

    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Errore interno: impossibile inserire un nuovo record", MessageKind::Error);
    // Only the length is at fault here, as single apostrophes were accepted above. The count of 1
    // is the order inserted earlier in this test.
    EXPECT_FALSE(Doc().InserisciOrdC(id, "W1", inserimentoData, QString(5000, '\'')));
    EXPECT_EQ(Leggi("SELECT COUNT(*) FROM ORDC").toInt(), 1);
}

TEST_F(InserimentiTest, CorrispettivoCommittatoConIdentificativoDelGeneratore)
{
    // CORRISP has a generator of its own, so its identifiers run 42, 43, 44 independently of the
    // orders.
    Exec("SET GENERATOR IDCORRISPCOUNTER TO 41");
    // The third argument is a suffix that follows the four digits. Counting goes on underneath it:
    // 0001/C is followed by 0002/C.
    Linea("C1", 4, "/C");
    QString id;
    ASSERT_TRUE(Doc().InserisciCorrisp(id, "C1", inserimentoData, ""));
    EXPECT_EQ(id, "42");
    EXPECT_EQ(Leggi("SELECT NDOCUMENTO FROM CORRISP WHERE ID=42").toString(), "0001/C");
    EXPECT_EQ(Leggi("SELECT OPERATORE FROM CORRISP WHERE ID=42").toInt(), 7);
    EXPECT_EQ(Leggi("SELECT GENERARENOTEESENZIONE FROM CORRISP WHERE ID=42").toInt(), 0);
    EXPECT_TRUE(Leggi("SELECT TIPODOCUMENTO FROM CORRISP WHERE ID=42").isNull());
    EXPECT_TRUE(Leggi("SELECT DATAPARTENZAMERCE FROM CORRISP WHERE ID=42").isNull());
    ASSERT_TRUE(Doc().InserisciCorrisp(id, "C1", inserimentoData, "CW"));
    EXPECT_EQ(Leggi("SELECT NDOCUMENTO FROM CORRISP WHERE ID=43").toString(), "0002/C");
    // The next header without a type has none, whatever the one before had.
    ASSERT_TRUE(Doc().InserisciCorrisp(id, "C1", inserimentoData, ""));
    EXPECT_TRUE(Leggi("SELECT TIPODOCUMENTO FROM CORRISP WHERE ID=44").isNull());
}

TEST_F(InserimentiTest, CorrispettivoFallitoMostraErrore)
{
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Errore interno: impossibile inserire un nuovo record", MessageKind::Error);
    QString id;
    // Seventeen characters do not fit the type column, so the database refuses the row and nothing
    // is left behind.
    EXPECT_FALSE(Doc().InserisciCorrisp(id, "C1", inserimentoData, "TIPO TROPPO LUNGO"));
    EXPECT_EQ(Leggi("SELECT COUNT(*) FROM CORRISP").toInt(), 0);
}

// Discounts are percentages applied one after the other, each to what the previous one left: 10 x
// 3 = 30, less 10 % is 27, less 5 % is 25.65. The inputs are long double because 1.005 as a plain
// double already lies just below the half and could round down.
struct CasoImporto {
    long double prezzo, quantita, sconto1, sconto2, sconto3;
    int decimali;
    double atteso;
};

TEST_F(InserimentiTest, ImportoRigaConScontiACascata)
{
    // A 100 % discount gives 0 whatever follows it. In the seventh case 139.93 x 0.875 x 0.97 x
    // 0.98 is about 116.39, which zero decimals turn into 116. The last case needs a long double
    // with a wider range than double: each factor is finite, their product is not, and the amount
    // is then 0.
    const CasoImporto casi[] = {
        {10, 3, 10, 5, 0, 2, 25.65},      // 10 and 5 make 14.5 %
        {10, 3, 0, 0, 0, 2, 30},
        {1.005L, 1, 0, 0, 0, 2, 1.01},    // half away from zero
        {-1.005L, 1, 0, 0, 0, 2, -1.01},
        {7.77L, 3, 100, 20, 30, 2, 0},
        {2.3456L, 1, 0, 0, 0, 3, 2.346},
        {19.99L, 7, 12.5, 3, 2, 0, 116},  // 139.93 less 16.8225 %
        {1e4000L, 1e4000L, 0, 0, 0, 2, 0}, // no finite gross
    };
    for (const CasoImporto& caso : casi) {
        // The amount methods take no precision argument; they round to the decimals set on the
        // shared warehouse module, so this must come before the calls.
        Doc().Mag().Decimali = caso.decimali;
        const double importo = double(Doc().ImportoRigaOrdC(caso.prezzo, caso.quantita, caso.sconto1, caso.sconto2, caso.sconto3));
        EXPECT_DOUBLE_EQ(importo, caso.atteso) << double(caso.prezzo) << " x " << double(caso.quantita);
        // The three document kinds must agree exactly, so these compare with plain equality
        // instead of the few units of tolerance EXPECT_DOUBLE_EQ allows.
        EXPECT_EQ(importo, double(Doc().ImportoRigaCorrisp(caso.prezzo, caso.quantita, caso.sconto1, caso.sconto2, caso.sconto3)));
        EXPECT_EQ(importo, double(Doc().ImportoRigaDDT(caso.prezzo, caso.quantita, caso.sconto1, caso.sconto2, caso.sconto3)));
    }
}

TEST_F(InserimentiTest, CostruzioneLeggeImpostazioniDellaPersonalizzazione)
{
    // Settings are written before the test first calls Doc(), since the module reads them while it
    // is being built.
    Impostazione("ModelloPersonalizzazioni", "ZODO2012");
    Impostazione("AbilitaSegnEcc", "1");
    Impostazione("AbilitaTagSpecialiDistinte", "0");
    Impostazione("DescrStdArticoliComposti", "Kit");
    EXPECT_EQ(Doc().ModelloPersonalizzazioni, "ZODO2012");
    EXPECT_TRUE(Doc().AbilitaSegnEcc);
    EXPECT_FALSE(Doc().AbilitaTagSpecialiDistinte);
    EXPECT_EQ(Doc().DescrStdArticoliComposti, "Kit");
    EXPECT_EQ(Doc().CodiceProgetto, 202);
    EXPECT_TRUE(Doc().Transazione2.Active());
}

TEST_F(InserimentiTest, SuonoSenzaDispositivoNonAttende)
{
    // Half a second of silence, 8 kHz, 8 bits, mono.
    QByteArray wave("RIFF\x24\x0f\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00\x40\x1f\x00\x00"
                    "\x01\x00\x08\x00" "data\xa0\x0f\x00\x00", 44);
    // Unsigned 8-bit samples rest at 0x80, not at zero, and 4000 of them at 8000 a second last
    // half a second. The header literal is split before "data" because the \x00 escape would
    // otherwise swallow the hexadecimal letters "da", and its length is passed explicitly because
    // it contains zero bytes.
    wave.append(4000, '\x80');
    QFile file(Path("fine.wav"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(wave);
    // Closing flushes the buffered bytes, so the player finds the whole file.
    file.close();
    QFile other(Path("testo.wav"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("RIFF\x10\x00\x00\x00WAVEdata\x04\x00\x00\x00" "abcd");
    other.close();

    // A machine without an audio output plays nothing and does not wait; one
    // with an output plays the half second through.
    const bool output = !QMediaDevices::audioOutputs().isEmpty();
    QElapsedTimer timer;
    timer.start();
    // The result tells whether the sound was played. The 400 ms floor below leaves some slack
    // under the nominal 500.
    EXPECT_EQ(Doc().StockAudioPlayer.PlayAndWait(Path("fine.wav"), 3000), output);
    // Without an output it must not sit out the 3 s limit (a loaded machine
    // may still take a while to get there).
    if (output)
        EXPECT_GE(timer.elapsed(), 400);
    else
        EXPECT_LT(timer.elapsed(), 2500);

    // A missing file or one that is not a wave is an error on every machine.
    const struct {
        const char* file;
        const char* message;
    } failures[] = {
        {"manca.wav", "Impossibile aprire il file audio \""},
        {"testo.wav", "non è un file WAVE riproducibile"},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.file);
        try {
            Doc().StockAudioPlayer.PlayAndWait(Path(failure.file), 3000);
            // Reached only when no exception was thrown. The failure is not fatal, so the
            // remaining file is still tried.
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            // The message holds accented letters and is decoded as UTF-8 before the comparison. It
            // must also name the full path of the file.
            const QString text = QString::fromUtf8(error.what());
            EXPECT_TRUE(text.contains(failure.message) && text.contains(Path(failure.file))) << error.what();
        }
    }
}

} // namespace
