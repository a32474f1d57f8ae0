/*
 * Checks how the next document number of a line is worked out from the line's settings in LINEE
 * and the documents already stored. A table of cases feeds one parameterised test, which writes
 * the line and its documents, then calls the numbering method named by the case. The single tests
 * after it cover what one call cannot show: runs of numbers, the index read, pending rows,
 * generators and refused names. All of them share the fixture's database, and a document must be
 * written before the call that is meant to count it.
 */
#include <QDate>
#include <functional>
#include <vector>

#include <gmock/gmock.h>

#include "documents/DocumentiFixture.h"
#include "platform/db/DbError.h"
#include "platform/format/Formats.h"

namespace {

using NumeroFn = QString (TDataModuleDocF::*)(const QString&, const QDate&);

// A document stored on line W1 before the call. An invalid QDate is stored as a NULL date, which
// DataPiuRecenteSenzaDate relies on.
struct Esistente {
    const char* numero; // nullptr: no number
    QDate data;
};

struct CasoNumerazione {
    const char* nome;
    const char* tabella;
    // Pointer to member, so that one test body can drive the numbering of every table in the list.
    NumeroFn numeroDocumento;
    // ORDC, CORRISP and FATTURE raise a smaller value to four digits, while DDT and DDTCAR take it
    // as it is: 2 gives "0008" on ORDC but "08" on DDTCAR, and 0 gives an unpadded "1/D" on DDT.
    QVariant cifre;       // null QVariant: NULL in LINEE; "nessuna": no LINEE row
    // When empty, the tail of the previous number carries over, as "0041/B" leads to "0042/B".
    // When set, just the numbers ending in it count: with "/24", "0006/24" leads to "0007/24"
    // although "0624" is also stored.
    const char* suffisso;
    // With 1 the count goes on from the latest date stored instead of the year of the requested
    // date. In DataPiuRecente the two numbers of 1 March 2024 are compared, "0005" wins and "0006"
    // follows; "0009" of 2023 is higher but older.
    int dataPiuRecente;
    // Written in this order with ids from 1. The order is deliberately not always numeric, since
    // the value decides: "9999", "10000", "9998" must lead to "10001".
    std::vector<Esistente> esistenti;
    QDate data;
    // Never longer than 12 characters, the width of NDOCUMENTO; the tail is what gets cut, not the
    // count.
    const char* atteso;
};

// GoogleTest finds this through the type's namespace and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const CasoNumerazione& caso, std::ostream* out)
{
    *out << caso.nome;
}

// Fixed, so that the expected numbers do not depend on the clock: 31 December 2025 must fall in
// the year before it.
const QDate oggi(2026, 6, 15);

// A number is a count followed by a tail, cut to 12 characters. Six digits and "-2024/XYZ" make
// 15, so the first number is "000001-2024/". A digit suffix has to be taken off before counting:
// "000124" with suffix "24" is count 1, and the next is "000224". The cut applies there too: ten
// digits and "2024" keep just "20", so "000000000120" is also count 1. Equal counts are settled by
// the higher text: among "0012", "00012" and "0012/B" the last wins and gives "0013/B". Counts may
// exceed 32 bits, as "12525252524" does.
const std::vector<CasoNumerazione> casiNumerazione = {
    {"SeguitoSemplice", "ORDC", &TDataModuleDocF::NumeroDocumentoOrdC, 4, "", 0, {{"0041", oggi}, {"0040", oggi}}, oggi, "0042"},
    {"CodaDelPrecedente", "ORDC", &TDataModuleDocF::NumeroDocumentoOrdC, 4, "", 0, {{"0041/B", oggi}}, oggi, "0042/B"},
    {"SuffissoDellaLinea", "ORDC", &TDataModuleDocF::NumeroDocumentoOrdC, 4, "/A", 0, {{"0099/A", oggi}}, oggi, "0100/A"},
    {"PrimoConSuffisso", "CORRISP", &TDataModuleDocF::NumeroDocumentoCorrisp, 4, "/A", 0, {}, oggi, "0001/A"},
    {"TagliatoADodici", "ORDC", &TDataModuleDocF::NumeroDocumentoOrdC, 6, "-2024/XYZ", 0, {{"000007-2024/", oggi}}, oggi, "000008-2024/"},
    {"PrimoTagliatoADodici", "ORDC", &TDataModuleDocF::NumeroDocumentoOrdC, 6, "-2024/XYZ", 0, {}, oggi, "000001-2024/"},
    {"LineaSenzaRiga", "ORDC", &TDataModuleDocF::NumeroDocumentoOrdC, "nessuna", "", 0, {}, oggi, "0001"},
    {"CifreNulleSonoQuattro", "ORDC", &TDataModuleDocF::NumeroDocumentoOrdC, QVariant(), "", 0, {{"0007", oggi}}, oggi, "0008"},
    {"OrdiniAlmenoQuattroCifre", "ORDC", &TDataModuleDocF::NumeroDocumentoOrdC, 2, "", 0, {{"0007", oggi}}, oggi, "0008"},
    {"CorrispettiviAlmenoQuattro", "CORRISP", &TDataModuleDocF::NumeroDocumentoCorrisp, 2, "", 0, {}, oggi, "0001"},
    {"FattureAlmenoQuattro", "FATTURE", &TDataModuleDocF::NumeroDocumentoFatture, 0, "", 0, {}, oggi, "0001"},
    {"CaricoDueCifre", "DDTCAR", &TDataModuleDocF::NumeroDocumentoDDTCar, 2, "", 0, {{"07", oggi}}, oggi, "08"},
    {"CaricoZeroCifre", "DDTCAR", &TDataModuleDocF::NumeroDocumentoDDTCar, 0, "/C", 0, {{"07", oggi}}, oggi, "1/C"},
    {"DDTZeroCifre", "DDT", &TDataModuleDocF::NumeroDocumentoDDT, 0, "/D", 0, {}, oggi, "1/D"},
    {"DDTSenzaNumeroIgnorati", "DDT", &TDataModuleDocF::NumeroDocumentoDDT, 4, "", 0, {{"0003", oggi}, {nullptr, oggi}}, oggi, "0004"},
    {"AcquistiRipartonoDaUno", "FATTURECAR", &TDataModuleDocF::NumeroDocumentoFattureCar, 4, "/F", 0, {{"AB/1", oggi}}, oggi, "0001/F"},
    {"AnnoPrecedenteNonConta", "ORDC", &TDataModuleDocF::NumeroDocumentoOrdC, 4, "", 0, {{"0041", QDate(2025, 12, 31)}}, oggi, "0001"},
    {"DataPiuRecente", "ORDC", &TDataModuleDocF::NumeroDocumentoOrdC, 4, "", 1,
        {{"0009", QDate(2023, 5, 5)}, {"0005", QDate(2024, 3, 1)}, {"0004", QDate(2024, 3, 1)}}, oggi, "0006"},
    {"DataPiuRecenteSenzaDate", "ORDC", &TDataModuleDocF::NumeroDocumentoOrdC, 4, "", 1, {{"0003", QDate()}}, oggi, "0004"},
    {"DopoNovemilanovecentonovantanove", "ORDC", &TDataModuleDocF::NumeroDocumentoOrdC, 4, "", 0, {{"9999", oggi}}, oggi, "10000"},
    {"DopoDiecimilaNonRipete", "ORDC", &TDataModuleDocF::NumeroDocumentoOrdC, 4, "", 0,
        {{"9999", oggi}, {"10000", oggi}, {"9998", oggi}}, oggi, "10001"},
    {"DopoDiecimilaConCoda", "ORDC", &TDataModuleDocF::NumeroDocumentoOrdC, 4, "", 0,
        {{"9999/B", oggi}, {"10000/B", oggi}}, oggi, "10001/B"},
    {"ZeriInizialiContanoIlValore", "ORDC", &TDataModuleDocF::NumeroDocumentoOrdC, 4, "", 0, {{"1000", oggi}, {"09999", oggi}}, oggi, "10000"},
    {"ParitaAlTestoPiuAlto", "ORDC", &TDataModuleDocF::NumeroDocumentoOrdC, 4, "", 0,
        {{"0012", oggi}, {"00012", oggi}, {"0012/B", oggi}}, oggi, "0013/B"},
    {"CifrePrimaDelTesto", "CORRISP", &TDataModuleDocF::NumeroDocumentoCorrisp, 4, "", 0, {{"ZZZ", oggi}, {"0003", oggi}}, oggi, "0004"},
    {"DDTDopoDiecimila", "DDT", &TDataModuleDocF::NumeroDocumentoDDT, 4, "", 0, {{"9999", oggi}, {"10000", oggi}}, oggi, "10001"},
    // A suffix starting with a digit is not part of the count.
    {"SuffissoNumerico", "ORDC", &TDataModuleDocF::NumeroDocumentoOrdC, 4, "24", 0, {{"000124", oggi}}, oggi, "000224"},
    {"SuffissoNumericoDopoNovemila", "ORDC", &TDataModuleDocF::NumeroDocumentoOrdC, 4, "24", 0, {{"999924", oggi}}, oggi, "1000024"},
    {"SuffissoNumericoOltreDiecimila", "ORDC", &TDataModuleDocF::NumeroDocumentoOrdC, 4, "24", 0,
        {{"999924", oggi}, {"1000024", oggi}}, oggi, "1000124"},
    {"SuffissoBarraNumero", "ORDC", &TDataModuleDocF::NumeroDocumentoOrdC, 4, "/24", 0, {{"0124/24", oggi}}, oggi, "0125/24"},
    {"SuffissoLetteraCifra", "CORRISP", &TDataModuleDocF::NumeroDocumentoCorrisp, 4, "A1", 0, {{"0009A1", oggi}}, oggi, "0010A1"},
    {"SuffissoNumericoTagliatoADodici", "ORDC", &TDataModuleDocF::NumeroDocumentoOrdC, 10, "2024", 0, {{"000000000120", oggi}}, oggi,
        "000000000220"},
    {"PrimoSuffissoNumericoTagliato", "ORDC", &TDataModuleDocF::NumeroDocumentoOrdC, 10, "2024", 0, {}, oggi, "000000000120"},
    {"CaricoSuffissoNumerico", "DDTCAR", &TDataModuleDocF::NumeroDocumentoDDTCar, 2, "24", 0, {{"0124", oggi}}, oggi, "0224"},
    {"SenzaSuffissoOltreTrentaduebit", "ORDC", &TDataModuleDocF::NumeroDocumentoOrdC, 4, "", 0, {{"12525252524", oggi}}, oggi,
        "12525252525"},
    // A suffix changed within the year counts on from the numbers of the new
    // suffix only.
    {"CambioSuffissoInCorsoDAnno", "ORDC", &TDataModuleDocF::NumeroDocumentoOrdC, 4, "/24", 0,
        {{"0624", oggi}, {"0623/23", oggi}, {"0006/24", oggi}, {"0005/24", oggi}}, oggi, "0007/24"},
    {"PrimoDelNuovoSuffisso", "FATTURE", &TDataModuleDocF::NumeroDocumentoFatture, 4, "/24", 0, {{"0624/23", oggi}, {"0625", oggi}}, oggi,
        "0001/24"},
    {"CambioSuffissoNumerico", "ORDC", &TDataModuleDocF::NumeroDocumentoOrdC, 4, "24", 0, {{"0624", oggi}, {"000324", oggi}}, oggi,
        "000424"},
    {"CambioSuffissoTagliato", "ORDC", &TDataModuleDocF::NumeroDocumentoOrdC, 6, "-2024/XYZ", 0,
        {{"000009-2023/", oggi}, {"000003-2024/", oggi}}, oggi, "000004-2024/"},
    {"CambioSuffissoDDT", "DDT", &TDataModuleDocF::NumeroDocumentoDDT, 4, "/B", 0, {{"0624/A", oggi}, {"0002/B", oggi}, {nullptr, oggi}},
        oggi, "0003/B"},
    {"CambioSuffissoDataPiuRecente", "CORRISP", &TDataModuleDocF::NumeroDocumentoCorrisp, 4, "/B", 1,
        {{"0624", QDate(2026, 3, 1)}, {"0002/B", QDate(2026, 3, 1)}}, oggi, "0003/B"},
    {"CambioSuffissoAcquisti", "FATTURECAR", &TDataModuleDocF::NumeroDocumentoFattureCar, 4, "/F", 0, {{"0624/E", oggi}, {"0009/F", oggi}},
        oggi, "0010/F"},
    {"CodaOltreTrentaduebit", "ORDC", &TDataModuleDocF::NumeroDocumentoOrdC, 4, "", 0, {{"9999999999/B", oggi}}, oggi, "10000000000/"},
};

// Also the base of the TEST_F tests further down, through an alias that gives them a suite name of
// their own. Those run without a parameter, so neither SetUp nor the helpers here may call
// GetParam.
class NumerazioneTest : public DocumentiTest, public ::testing::WithParamInterface<CasoNumerazione> {
protected:
    // Adds the tables the base set-up may not have made, with just the columns numbering needs.
    // ORDC and CORRISP are not in the list although the cases write to them, so they must exist
    // once the base set-up is done.
    void SetUp() override
    {
        DocumentiTest::SetUp();
        for (const char* tabella : {"DDT", "DDTCAR", "FATTURE", "FATTURECAR"})
            TabellaSeManca(tabella, "ID INTEGER, LINEA VARCHAR(8), DATADOCUMENTO DATE, NDOCUMENTO VARCHAR(12)");
    }

    // The table name is joined into the SQL because an identifier cannot be a parameter; the
    // values are bound. An invalid date or a null number becomes NULL.
    void Documento(const QString& tabella, int id, const QString& linea, const char* numero, const QDate& data)
    {
        Scrivi("INSERT INTO " + tabella + " (ID, LINEA, DATADOCUMENTO, NDOCUMENTO) VALUES (:I, :L, :D, :N)",
            {id, linea, data.isValid() ? QVariant(data) : QVariant(), numero ? QVariant(QString(numero)) : QVariant()});
    }
};

TEST_P(NumerazioneTest, NumeroSuccessivo)
{
    const CasoNumerazione& caso = GetParam();
    // Without a row in LINEE the line still gets a number: LineaSenzaRiga expects four digits and
    // no suffix.
    if (caso.cifre != QVariant("nessuna"))
        Linea("W1", caso.cifre, caso.suffisso, caso.dataPiuRecente);
    // Runs on through the W2 document, so that no id repeats within the table.
    int id = 1;
    for (const Esistente& riga : caso.esistenti)
        Documento(caso.tabella, id++, "W1", riga.numero, riga.data);
    // Another line's documents never count.
    Documento(caso.tabella, id++, "W2", "0500", caso.data);
    // The inner parentheses are required, because a call binds tighter than the .* operator.
    EXPECT_EQ((Doc().*caso.numeroDocumento)("W1", caso.data), caso.atteso);
}

// The case name becomes part of the test name, so each must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Tabella, NumerazioneTest, ::testing::ValuesIn(casiNumerazione),
    [](const auto& info) { return std::string(info.param.nome); });

using NumerazioneGuastiTest = NumerazioneTest;

// The only number stored has no leading digits, so there is nothing to count on from. The
// conversion error must reach the caller rather than numbering quietly starting again at 1. Next
// to a numeric one, such text is passed over, as CifrePrimaDelTesto shows.
TEST_F(NumerazioneGuastiTest, NumeroNonNumericoRaggiungeIlChiamante)
{
    Linea("W1", 4);
    Documento("ORDC", 1, "W1", "ABCD", oggi);
    EXPECT_THROW(Doc().NumeroDocumentoOrdC("W1", oggi), ConvertError);
}

// The top of a year is one step down the table's numbering index, however many
// orders the year already holds.
TEST_F(NumerazioneGuastiTest, OrdiniECorrispettiviLeggonoIlLoroIndice)
{
    Linea("W1", 4);
    EXPECT_EQ(Doc().NumeroDocumentoOrdC("W1", oggi), "0001");
    // Both methods work through QueryAux3, so each plan has to be checked before the next call
    // replaces it. ORDER in a Firebird plan means the rows are read in index order, without a
    // sort.
    EXPECT_THAT(Doc().QueryAux3.Plan().toStdString(), ::testing::HasSubstr("ORDER ORDC_NUMERAZIONE"));
    EXPECT_EQ(Doc().NumeroDocumentoCorrisp("W1", oggi), "0001");
    EXPECT_THAT(Doc().QueryAux3.Plan().toStdString(), ::testing::HasSubstr("ORDER CORRISP_NUMERAZIONE"));
    // A line with a suffix reads down the same index to its suffix's top.
    Linea("W2", 4, "/24");
    EXPECT_EQ(Doc().NumeroDocumentoOrdC("W2", oggi), "0001/24");
    EXPECT_THAT(Doc().QueryAux3.Plan().toStdString(), ::testing::HasSubstr("ORDER ORDC_NUMERAZIONE"));
}

// The module lives long; each number still counts every document committed
// before it, and none still pending in the session's work.
TEST_F(NumerazioneGuastiTest, OgniNumeroContaIlCommittatoEdEsclusoIlPendente)
{
    Linea("W1", 4);
    // Called before anything is stored, so that the later call would give "0001" again if the
    // module kept reading from the same old snapshot.
    EXPECT_EQ(Doc().NumeroDocumentoOrdC("W1", oggi), "0001");
    Documento("ORDC", 1, "W1", "0007", oggi);
    // Runs on the session's own transaction and is left uncommitted, unlike the row written just
    // above.
    Query pendente(&hub->IBDatabase1, &hub->IBTransaction1);
    pendente.SetSQL("INSERT INTO ORDC (ID, LINEA, DATADOCUMENTO, NDOCUMENTO) VALUES (2, 'W1', :D, '0050')");
    pendente.ParamByName("D").SetDate(oggi);
    pendente.ExecQuery();
    // Counting the pending "0050" would give "0051" here.
    EXPECT_EQ(Doc().NumeroDocumentoOrdC("W1", oggi), "0008");
    hub->IBTransaction1.Rollback();
}

// Each number counts on from the one before, however many documents the line
// with a digit suffix already has.
TEST_F(NumerazioneGuastiTest, DocumentiDiFilaSuUnaLineaConSuffissoNumerico)
{
    Linea("W1", 4, "24");
    for (int i = 1; i <= 12; ++i) {
        const QString numero = Doc().NumeroDocumentoOrdC("W1", oggi);
        // The count is padded first and the suffix added after it, so the tenth number is
        // "001024". ASSERT stops at the first mismatch, since each later number builds on the
        // stored one.
        ASSERT_EQ(numero, QString("%1").arg(i, 4, 10, QChar('0')) + "24");
        Documento("ORDC", i, "W1", numero.toUtf8().constData(), oggi);
    }
}

// The suffix changed in the middle of the year: the new suffix counts from 1,
// and on from its own numbers, however high the old ones went.
TEST_F(NumerazioneGuastiTest, CambioDiSuffissoInCorsoDAnno)
{
    Linea("W1", 4);
    // Enough rows for the old numbers to stand far above the new ones: 624 against a count that
    // restarts at 1.
    for (int i = 1; i <= 624; ++i)
        Documento("ORDC", i, "W1", QString("%1").arg(i, 4, 10, QChar('0')).toUtf8().constData(), oggi);
    EXPECT_EQ(Doc().NumeroDocumentoOrdC("W1", oggi), "0625");
    // Changed after the module has already numbered this line once, so a suffix remembered from
    // that call would show up as "0626".
    Scrivi("UPDATE LINEE SET ESTENSIONENUMERAZIONE='/24' WHERE NOME='W1'");
    for (int i = 1; i <= 7; ++i) {
        const QString numero = Doc().NumeroDocumentoOrdC("W1", oggi);
        ASSERT_EQ(numero, QString("%1/24").arg(i, 4, 10, QChar('0')));
        // Ids go on from 625, after those of the first loop.
        Documento("ORDC", 624 + i, "W1", numero.toUtf8().constData(), oggi);
    }
}

// With ABILITANUMERATORE set to '1' the DDT number comes from the generator named in the line, not
// from stored documents: "0041/G" is ignored. A new generator stands at 0, so the first call gives
// 1. The second gives 2 although no document was stored in between, because each call uses up a
// value.
TEST_F(NumerazioneGuastiTest, GeneratoreDellaLineaDDT)
{
    Exec("CREATE GENERATOR NUMDDTW1");
    Scrivi("INSERT INTO LINEE (NOME, NCIFRENUMDOC, ESTENSIONENUMERAZIONE, ABILITANUMERATORE, NOMENUMERATORE, INCREMENTONUMDOCDATAPIUREC)"
           " VALUES ('W1', 4, '/G', '1', 'NUMDDTW1', 1)");
    Documento("DDT", 1, "W1", "0041/G", oggi);
    EXPECT_EQ(Doc().NumeroDocumentoDDT("W1", oggi), "0001/G");
    EXPECT_EQ(Doc().NumeroDocumentoDDT("W1", oggi), "0002/G");
}

// A name that is not an identifier and a well-formed name with no generator behind it both end in
// DbError, not in a fallback to counting documents.
TEST_F(NumerazioneGuastiTest, NomeDiGeneratoreNonValidoRifiutato)
{
    for (const char* nome : {"NUMDDT; DROP TABLE ORDC", "GENERATOREASSENTE"}) {
        // Leaves a single row for W1 in each round, holding the name under test.
        Scrivi("DELETE FROM LINEE");
        Scrivi("INSERT INTO LINEE (NOME, ABILITANUMERATORE, NOMENUMERATORE) VALUES ('W1', '1', :G)", {QString(nome)});
        EXPECT_THROW(Doc().NumeroDocumentoDDT("W1", oggi), DbError) << nome;
    }
    // COUNT returns a row even for an empty table, so a valid result means that ORDC still exists.
    EXPECT_TRUE(Leggi("SELECT COUNT(*) FROM ORDC").isValid());
}

// The count comes from the generator, 76 plus 1, and the tail from the last DDT of the line,
// "0012/B". The result has four digits although the line asks for two.
TEST_F(NumerazioneGuastiTest, ListaPrelievoDalGeneratoreConCodaPrecedente)
{
    Exec("CREATE GENERATOR NDOCUMENTODDTCOUNTER");
    Exec("SET GENERATOR NDOCUMENTODDTCOUNTER TO 76");
    Linea("W1", 2);
    Documento("DDT", 1, "W1", "0012/B", oggi);
    EXPECT_EQ(Doc().NumeroDocumentoLisPrel("W1", oggi), "0077/B");
}

TEST_F(NumerazioneGuastiTest, CodiciConApiciEBarreSonoDati)
{
    // Holds a quote and a backslash; the suffix below holds a quote as well. Both must come back
    // unchanged in the number.
    const QString linea = "W'\\1";
    Linea(linea, 4, "/'");
    Documento("ORDC", 1, linea, "0041/'", oggi);
    // A line named by just the first character of the other. Its "0100" would lead to "0101" if
    // the name were cut at the quote.
    Documento("ORDC", 2, "W", "0100", oggi);
    EXPECT_EQ(Doc().NumeroDocumentoOrdC(linea, oggi), "0042/'");
    // Read as a name it matches no line and no document, hence the first number with default
    // digits.
    EXPECT_EQ(Doc().NumeroDocumentoOrdC("'OR''='", oggi), "0001");
    // Longer than any line name: refused by the database as a value.
    EXPECT_THROW(Doc().NumeroDocumentoOrdC(QString(300, '\''), oggi), DbError);
}

} // namespace
