/*
 * Fills a test database with customers, invoices and delivery notes, calls the VAT exemption
 * checks of the document object and compares return codes, messages and totals. EsenzioneTest
 * writes the setting, lines and document types that decide which amounts count and with which
 * sign, and its helpers add the documents a test needs. Two table-driven suites run the exemption
 * check and the stamp duty check once per case; plain tests cover running totals, the text summary
 * and uncommitted rows. SuperoPlafondTest adds documents under several declarations to the same
 * fixture, so its totals show which ones are left out.
 */
#include <QDialog>
#include <QLabel>
#include <vector>

#include "documents/DocumentiFixture.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"

namespace {

// The exempt VAT code is 8; line FT counts towards the plafond, line FX
// does not. Type NC of line FT is a credit note; type FT of line FX is one
// too, so that a row counted with another line's type would show.
class EsenzioneTest : public DocumentiTest {
protected:
    // The base SetUp has to run first, since the statements after it write to the database it
    // prepares. Both document types of line FT and the one of line FX must stay: the tests take
    // the sign of an amount from the pair of line and type, never from the type alone.
    void SetUp() override
    {
        DocumentiTest::SetUp();
        TabellaSeManca("RIGHE", "CODICEFATTURA INTEGER NOT NULL, NRIGA INTEGER NOT NULL, CODIVA INTEGER, IMPORTO DECIMAL(15,2)");
        Impostazione("CodiceIVAEsenzione", "8");
        Scrivi("INSERT INTO LINEE (NOME, CONCORREPLAFONDLETTESIVA) VALUES ('FT', 1)");
        Scrivi("INSERT INTO LINEE (NOME, CONCORREPLAFONDLETTESIVA) VALUES ('FX', 0)");
        Scrivi("INSERT INTO TIPIDOC (TIPODOCUMENTO, LINEA, FATTURANOTACREDITO) VALUES ('FT', 'FT', 'F')");
        Scrivi("INSERT INTO TIPIDOC (TIPODOCUMENTO, LINEA, FATTURANOTACREDITO) VALUES ('NC', 'FT', 'N')");
        Scrivi("INSERT INTO TIPIDOC (TIPODOCUMENTO, LINEA, FATTURANOTACREDITO) VALUES ('FT', 'FX', 'N')");
    }

    // Writes a customer with the yearly or per-declaration ceiling in plafond. An empty QVariant
    // stands for a missing end date, protocol or protocol date, and tests rely on that to tell "no
    // end date" from "already ended".
    void Cliente(const QString& codice, double plafond, const QVariant& fineEsenzione, const QVariant& protocollo = {},
        const QVariant& dataProtocollo = {})
    {
        Scrivi("INSERT INTO CLIENTI (CODICE, PLAFOND, DATAFINEESENZIONE, PROTOCOLLOESAGENZIAENTRATE, DATAPROTESAGENZIAENTRATE) "
               "VALUES (:C, :P, :F, :N, :D)",
            {codice, plafond, fineEsenzione, protocollo, dataProtocollo});
    }

    // An invoice with one exempt row and, when given, one taxed row.
    void Fattura(int id, const QString& cliente, const QDate& data, const QString& linea, const QString& tipo, double esente,
        double imponibile = 0, const QVariant& protocollo = {}, const QVariant& dataProtocollo = {})
    {
        Scrivi("INSERT INTO FATTURE (ID, CODICECLIENTE, DATADOCUMENTO, LINEA, TIPODOCUMENTO, PROTOCOLLOESAGENZIAENTRATE, "
               "DATAPROTESAGENZIAENTRATE) VALUES (:I, :C, :D, :L, :T, :N, :P)",
            {id, cliente, data, linea, tipo, protocollo, dataProtocollo});
        // A zero amount writes no row at all, so an invoice with esente 0 is one without exempt
        // rows, which is what the "NonEsente" cases need.
        if (esente != 0)
            Scrivi("INSERT INTO RIGHE (CODICEFATTURA, NRIGA, CODIVA, IMPORTO) VALUES (:F, 1, 8, :I)", {id, esente});
        if (imponibile != 0)
            Scrivi("INSERT INTO RIGHE (CODICEFATTURA, NRIGA, CODIVA, IMPORTO) VALUES (:F, 2, 22, :I)", {id, imponibile});
    }

    // A fatturato of 1 marks a note as already invoiced, which keeps it out of the totals.
    void DDT(int id, const QString& cliente, double esente, int fatturato, const QVariant& protocollo,
        const QVariant& dataProtocollo)
    {
        Scrivi("INSERT INTO DDT (ID, CODICECLIENTE, FATTURATO, PROTOCOLLOESAGENZIAENTRATE, DATAPROTESAGENZIAENTRATE) "
               "VALUES (:I, :C, :F, :N, :D)",
            {id, cliente, fatturato, protocollo, dataProtocollo});
        Scrivi("INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, CODIVA, IMPORTO) VALUES (:I, 1, 8, :E)", {id, esente});
        // The taxed row is there to be ignored. With a plafond of 500, adding 999 for a single
        // note would push every total over the limit, so a sum that forgot to filter on the VAT
        // code would fail at once.
        Scrivi("INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, CODIVA, IMPORTO) VALUES (:I, 2, 22, 999)", {id});
    }
};

// ---- whether the exemption should or may be applied to an invoice

struct FatturaCaso {
    QDate data;
    const char* linea;
    const char* tipo;
    double esente;
    double imponibile;
};

// One run of the exemption check. A risultato of 0 means nothing to report and goes with an empty
// message; 1 means the invoice and the customer's exemption do not agree, in either direction; 2
// means the declaration is ignored because of its protocol date.
struct CasoEsenzione {
    const char* nome;
    QVariant fineEsenzione;
    QVariant dataProtocollo; // of the customer's declaration
    std::vector<FatturaCaso> precedenti;
    FatturaCaso fattura; // the invoice checked
    int risultato;
    const char* messaggio;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// the type. Failures then show the case name instead of the raw bytes of the struct.
void PrintTo(const CasoEsenzione& caso, std::ostream* out)
{
    *out << caso.nome;
}

// A null QVariant, written to the database as NULL. It has to be defined above the table, because
// objects of one source file are initialised from top to bottom and the cases copy it.
const QVariant nessunaData;
const QDate fineGiugno(2024, 6, 30);

// The plafond is 1000 in each case. An exempt 200 after 900 makes 1100 and is reported; a credit
// note of 150 in between brings it to 950, which passes. For a taxed invoice, 1000 used leaves
// nothing and gives 0, while 999.99 leaves one cent and gives 1. Dates sit on their limits: the
// end date itself still allows the exemption, a protocol dated on the invoice's own day gives 2
// and one from the day before gives 1. A missing end date never expires.
const std::vector<CasoEsenzione> casiEsenzione = {
    {"EsenteDopoLaFine", fineGiugno, nessunaData, {}, {QDate(2024, 7, 1), "FT", "FT", 100, 0}, 1,
        "L'esenzione IVA non è più applicabile dopo il 30/06/2024 (data fine esenzione)"},
    {"EsenteAllaFine", fineGiugno, nessunaData, {}, {fineGiugno, "FT", "FT", 100, 0}, 0, ""},
    {"EsentePlafondSuperato", fineGiugno, nessunaData, {{QDate(2024, 2, 1), "FT", "FT", 900, 0}},
        {QDate(2024, 3, 1), "FT", "FT", 200, 50}, 1, "Il plafond disponibile non consente l'applicazione dell'esenzione IVA"},
    {"NoteDiCreditoRiduconoIlPlafondUsato", fineGiugno, nessunaData,
        {{QDate(2024, 2, 1), "FT", "FT", 900, 0}, {QDate(2024, 2, 2), "FT", "NC", 150, 0}},
        {QDate(2024, 3, 1), "FT", "FT", 200, 0}, 0, ""},
    {"AnnoPrecedenteNonConta", fineGiugno, nessunaData, {{QDate(2023, 12, 31), "FT", "FT", 900, 0}},
        {QDate(2024, 1, 2), "FT", "FT", 200, 0}, 0, ""},
    {"NonEsentePlafondEsaurito", fineGiugno, nessunaData, {{QDate(2024, 2, 1), "FT", "FT", 1000, 0}},
        {QDate(2024, 3, 1), "FT", "FT", 0, 100}, 0, ""},
    {"NonEsenteResiduoDiUnCentesimo", fineGiugno, nessunaData, {{QDate(2024, 2, 1), "FT", "FT", 999.99, 0}},
        {QDate(2024, 3, 1), "FT", "FT", 0, 100}, 1, "Al cliente andrebbe applicata l'esenzione IVA"},
    {"NonEsenteProtocolloDelGiorno", fineGiugno, QDate(2024, 3, 1), {{QDate(2024, 2, 1), "FT", "FT", 999.99, 0}},
        {QDate(2024, 3, 1), "FT", "FT", 0, 100}, 2,
        "Rilevata presenza lettera di esenzione con data successiva alla fattura corrente.\r\n"
        "La procedura proseguirà normalmente ignorando tale esenzione"},
    {"NonEsenteProtocolloPrecedente", fineGiugno, QDate(2024, 2, 29), {}, {QDate(2024, 3, 1), "FT", "FT", 0, 100}, 1,
        "Al cliente andrebbe applicata l'esenzione IVA"},
    {"NonEsenteDopoLaFine", fineGiugno, nessunaData, {}, {QDate(2024, 7, 1), "FT", "FT", 0, 100}, 0, ""},
    {"NonEsenteSenzaFine", nessunaData, nessunaData, {}, {QDate(2024, 7, 1), "FT", "FT", 0, 100}, 1,
        "Al cliente andrebbe applicata l'esenzione IVA"},
    {"LineaCheNonConcorre", fineGiugno, nessunaData, {}, {QDate(2024, 7, 1), "FX", "FT", 100, 0}, 0, ""},
    {"NotaDiCredito", fineGiugno, nessunaData, {}, {QDate(2024, 7, 1), "FT", "NC", 100, 0}, 0, ""},
};

class CheckEsenzioneTest : public EsenzioneTest, public ::testing::WithParamInterface<CasoEsenzione> { };

// The earlier invoices get ids from 1 and the checked one gets 100, so a case can hold up to 99
// earlier ones. The checked invoice is already stored when the check runs and must count once: in
// NoteDiCreditoRiduconoIlPlafondUsato, 750 + 200 fits in 1000 but 750 + 200 + 200 would not.
TEST_P(CheckEsenzioneTest, RisultatoEMessaggio)
{
    const CasoEsenzione& caso = GetParam();
    Cliente("C1", 1000, caso.fineEsenzione, {}, caso.dataProtocollo);
    int id = 1;
    for (const FatturaCaso& f : caso.precedenti)
        Fattura(id++, "C1", f.data, f.linea, f.tipo, f.esente, f.imponibile);
    Fattura(100, "C1", caso.fattura.data, caso.fattura.linea, caso.fattura.tipo, caso.fattura.esente, caso.fattura.imponibile);
    // Starts with text in it, so that the cases expecting an empty message prove that the check
    // clears what the caller passed in.
    QString messaggio = "da cancellare";
    EXPECT_EQ(Doc().CheckEsenzioneIVA("100", messaggio), caso.risultato);
    EXPECT_EQ(messaggio, QString(caso.messaggio));
}

// The case name becomes part of the test name, so it may hold only letters, digits and underscores
// and must be unique within its table.
INSTANTIATE_TEST_SUITE_P(Casi, CheckEsenzioneTest, ::testing::ValuesIn(casiEsenzione),
    [](const auto& info) { return std::string(info.param.nome); });

// Without the setting no row can be recognised as exempt, so each method must fall back to its
// neutral answer. The data would give other results if the setting were there: the invoice is
// dated after the end of the exemption, and 100 + 5000 is far above the plafond of 1000.
TEST_F(EsenzioneTest, SenzaCodiceEsenteNulla)
{
    Scrivi("DELETE FROM TABX WHERE NOME='CodiceIVAEsenzione'");
    Cliente("C1", 1000, fineGiugno, "P1", QDate(2024, 1, 10));
    Fattura(1, "C1", QDate(2024, 7, 1), "FT", "FT", 100, 0, "P1", QDate(2024, 1, 10));
    DDT(2, "C1", 5000, 0, "P1", QDate(2024, 1, 10));
    QString messaggio;
    EXPECT_EQ(Doc().CheckEsenzioneIVA("1", messaggio), 0);
    EXPECT_TRUE(messaggio.isEmpty());
    Impostazione("MinimoPerBollo", "1");
    EXPECT_TRUE(Doc().CheckBolloEsenzioneIVA("1"));
    EXPECT_EQ(Doc().TotalePlafondCumulato("C1", QDate(2024, 12, 31)), 0);
    // Starts at -1 to show that the method writes 0 even when it returns false.
    double totale = -1;
    EXPECT_FALSE(Doc().TotalePlafondLettEsFT("C1", "P1", QDate(2024, 1, 10), totale));
    EXPECT_EQ(totale, 0);
    EXPECT_FALSE(Doc().TotalePlafondLettEsDDT("C1", "P1", QDate(2024, 1, 10), totale));
    EXPECT_EQ(Doc().CheckSuperoPlafondFT("1", true), 0);
    EXPECT_EQ(Doc().CheckSuperoPlafondDDT("2", true), 0);
}

// An id that is not a number gets the same neutral answer as an id with no invoice: 0 from the
// exemption and plafond checks, true from the stamp duty check.
TEST_F(EsenzioneTest, FatturaInesistenteOIdNonNumerico)
{
    QString messaggio;
    EXPECT_EQ(Doc().CheckEsenzioneIVA("999", messaggio), 0);
    EXPECT_EQ(Doc().CheckEsenzioneIVA("1 OR 1=1", messaggio), 0);
    Impostazione("MinimoPerBollo", "1");
    EXPECT_TRUE(Doc().CheckBolloEsenzioneIVA("999"));
    EXPECT_EQ(Doc().CheckSuperoPlafondFT("999", true), 0);
    EXPECT_EQ(Doc().CheckSuperoPlafondDDT("x", true), 0);
}

TEST_F(EsenzioneTest, PlafondCumulatoFinoAllaData)
{
    Cliente("C1", 1000, nessunaData);
    Fattura(1, "C1", QDate(2024, 1, 15), "FT", "FT", 300, 40);
    Fattura(2, "C1", QDate(2024, 2, 15), "FT", "NC", 50);
    Fattura(3, "C1", QDate(2024, 3, 15), "FT", "FT", 200);
    Fattura(4, "C1", QDate(2024, 2, 20), "FX", "FT", 700); // a line that does not count
    Fattura(5, "C2", QDate(2024, 2, 20), "FT", "FT", 700); // another customer
    Fattura(6, "C1", QDate(2023, 2, 20), "FT", "FT", 700); // another year
    // The given day is included: 300 less the credit note of 50, dated that very day, makes 250.
    // By the end of the year the 200 of March brings it to 450, and the day before the first
    // invoice gives 0. The taxed 40 of invoice 1 is in none of these.
    EXPECT_DOUBLE_EQ(Doc().TotalePlafondCumulato("C1", QDate(2024, 2, 15)), 250);
    EXPECT_DOUBLE_EQ(Doc().TotalePlafondCumulato("C1", QDate(2024, 12, 31)), 450);
    EXPECT_DOUBLE_EQ(Doc().TotalePlafondCumulato("C1", QDate(2024, 1, 14)), 0);
}

// ---- stamp duty on exempt amounts

struct CasoBollo {
    const char* nome;
    const char* minimo; // MinimoPerBollo as stored, nullptr: none
    double esente;
    const char* bollo;
    bool atteso;
};

void PrintTo(const CasoBollo& caso, std::ostream* out)
{
    *out << caso.nome;
}

// The result is false only when the exempt amount is above the minimum and BOLLO does not hold
// exactly "Bollo", capital included. The minimum is stored with a decimal comma. An amount of
// 77.48 is one cent above 77,47 and still passes, because the comparison is made on rounded
// values; 77.60 does not pass. A minimum that is missing or not a number switches the check off.
const std::vector<CasoBollo> casiBollo = {
    {"SopraIlMinimoSenzaBollo", "77,47", 77.60, "", false},
    {"SopraIlMinimoConBollo", "77,47", 77.60, "Bollo", true},
    {"BolloScrittoAltrimenti", "77,47", 77.60, "bollo", false},
    {"ArrotondatoNonSupera", "77,47", 77.48, "", true},
    {"SottoIlMinimo", "77,47", 20, "", true},
    {"MinimoAssente", nullptr, 500, "", true},
    {"MinimoNonNumerico", "tanto", 500, "", true},
};

class CheckBolloTest : public EsenzioneTest, public ::testing::WithParamInterface<CasoBollo> { };

TEST_P(CheckBolloTest, BolloDovuto)
{
    const CasoBollo& caso = GetParam();
    if (caso.minimo)
        Impostazione("MinimoPerBollo", caso.minimo);
    // The invoice has no customer, line or type, as the stamp duty check gets by without them.
    Scrivi("INSERT INTO FATTURE (ID, BOLLO) VALUES (1, :B)", {QString(caso.bollo)});
    Scrivi("INSERT INTO RIGHE (CODICEFATTURA, NRIGA, CODIVA, IMPORTO) VALUES (1, 1, 8, :I)", {caso.esente});
    // This taxed row alone is above the minimum, so SottoIlMinimo, with 20 exempt, would fail if
    // it were counted.
    Scrivi("INSERT INTO RIGHE (CODICEFATTURA, NRIGA, CODIVA, IMPORTO) VALUES (1, 2, 22, 1000)");
    EXPECT_EQ(Doc().CheckBolloEsenzioneIVA("1"), caso.atteso);
}

INSTANTIATE_TEST_SUITE_P(Casi, CheckBolloTest, ::testing::ValuesIn(casiBollo),
    [](const auto& info) { return std::string(info.param.nome); });

// The check reads on the main transaction: rows the caller has not committed count.
TEST_F(EsenzioneTest, BolloVedeLeRigheNonConfermate)
{
    Impostazione("MinimoPerBollo", "77,47");
    Scrivi("INSERT INTO FATTURE (ID) VALUES (1)");
    EXPECT_TRUE(Doc().CheckBolloEsenzioneIVA("1"));
    // Bound to the hub's main transaction, unlike the rows written through Scrivi. The first check
    // found no exempt amount; this pending 100 is above 77,47 and must turn the answer to false
    // before any commit.
    Query riga(&hub->IBDatabase1, &hub->IBTransaction1);
    riga.SetSQL("INSERT INTO RIGHE (CODICEFATTURA, NRIGA, CODIVA, IMPORTO) VALUES (1, 1, 8, 100)");
    riga.ExecQuery();
    EXPECT_FALSE(Doc().CheckBolloEsenzioneIVA("1"));
    hub->IBTransaction1.Rollback();
}

// ---- summary of the customer's declaration

TEST_F(EsenzioneTest, RiepilogoDatiEsenzione)
{
    // Dates in these literals are month/day/year, so '01/10/2024' is 10 January and comes out as
    // 10/01/2024. C1 has both references and the protocol wins over the customer's own letter
    // number.
    Scrivi("INSERT INTO CLIENTI (CODICE, PLAFOND, DATAFINEESENZIONE, PROTOCOLLOESAGENZIAENTRATE, DATAPROTESAGENZIAENTRATE, "
           "NUMPROTLETTESIVA, DATALETTESIVA) VALUES ('C1', 12345.6, '12/31/2024', '24011012345', '01/10/2024', '7', '01/05/2024')");
    Scrivi("INSERT INTO CLIENTI (CODICE, PLAFOND, NUMPROTLETTESIVA, DATALETTESIVA) VALUES ('C2', 500, '7/A', '01/05/2024')");
    Scrivi("INSERT INTO CLIENTI (CODICE, PLAFOND, PROTOCOLLOESAGENZIAENTRATE, NUMPROTLETTESIVA) VALUES ('C3', 0, 'P9', '3')");
    // C4 has a letter number without a date, and the summary then leaves the reference empty. Its
    // plafond is NULL and prints as 0,00.
    Scrivi("INSERT INTO CLIENTI (CODICE, NUMPROTLETTESIVA) VALUES ('C4', '3')");
    Fattura(1, "C1", QDate(2024, 2, 1), "FT", "FT", 1500.5);
    Fattura(2, "C1", QDate(2024, 4, 1), "FT", "FT", 100);

    const struct {
        const char* cliente;
        QString atteso;
    } casi[] = {
        {"C1", "Rif. lettera cli.: Protocollo Agenzia Entrate \"24011012345\" del 10/01/2024\rFine esenzione: 31/12/2024\r"
               "Plafond: 12.345,60\rPlafond utilizzato con fatture finora emesse nell'anno corrente: 1.500,50\r"},
        {"C2", "Rif. lettera cli.: N° \"7/A\" del 05/01/2024\rFine esenzione: \rPlafond: 500,00\r"
               "Plafond utilizzato con fatture finora emesse nell'anno corrente: 0,00\r"},
        {"C3", "Rif. lettera cli.: Protocollo Agenzia Entrate \"P9\"\rFine esenzione: \rPlafond: 0,00\r"
               "Plafond utilizzato con fatture finora emesse nell'anno corrente: 0,00\r"},
        {"C4", "Rif. lettera cli.: \rFine esenzione: \rPlafond: 0,00\r"
               "Plafond utilizzato con fatture finora emesse nell'anno corrente: 0,00\r"},
    };
    for (const auto& caso : casi) {
        QString testo;
        // As of 1 March only the 1500.5 of February counts for C1; the 100 of April is left out.
        Doc().ComponiRiepilogoDatiEs(caso.cliente, testo, QDate(2024, 3, 1));
        EXPECT_EQ(testo, caso.atteso) << caso.cliente;
    }
}

// ---- the plafond of one declaration: invoices and delivery notes not yet invoiced

class SuperoPlafondTest : public EsenzioneTest {
protected:
    // Under P1 of 10 January the invoices make 300 - 50 = 250 and the open delivery note 150, so
    // 400 of the 500 is used. Each of the other documents differs in a single respect and carries
    // 900, enough to break the sums if it slipped in. The base SetUp comes first, as it provides
    // the invoice rows table and the document types.
    void SetUp() override
    {
        EsenzioneTest::SetUp();
        Cliente("C2", 500, nessunaData);
        const QDate data(2024, 1, 10);
        Fattura(1, "C2", QDate(2024, 2, 1), "FT", "FT", 300, 80, "P1", data);
        Fattura(2, "C2", QDate(2025, 2, 1), "FT", "NC", 50, 0, "P1", data); // every year of the declaration
        Fattura(3, "C2", QDate(2024, 2, 1), "FT", "FT", 900, 0, "P2", data); // another declaration
        Fattura(4, "C2", QDate(2024, 2, 1), "FT", "FT", 900, 0, "P1", QDate(2024, 1, 11)); // another date of it
        Fattura(5, "C3", QDate(2024, 2, 1), "FT", "FT", 900, 0, "P1", data); // another customer
        DDT(10, "C2", 150, 0, "P1", data);
        DDT(11, "C2", 900, 1, "P1", data); // invoiced already
        DDT(12, "C2", 900, 0, "P2", data);
    }
    const QDate dataProtocollo{2024, 1, 10};
};

// Invoice 1 is of type FT, which line FX has too as a credit note: each row
// counts once, with the sign of its own line's type.
TEST_F(SuperoPlafondTest, TotaliDellaDichiarazione)
{
    double totale = 0;
    ASSERT_TRUE(Doc().TotalePlafondLettEsFT("C2", "P1", dataProtocollo, totale));
    EXPECT_DOUBLE_EQ(totale, 250);
    ASSERT_TRUE(Doc().TotalePlafondLettEsDDT("C2", "P1", dataProtocollo, totale));
    EXPECT_DOUBLE_EQ(totale, 150);
    // No document carries P9, so the answer is false and the total left by the call before is
    // reset to 0.
    EXPECT_FALSE(Doc().TotalePlafondLettEsFT("C2", "P9", dataProtocollo, totale));
    EXPECT_EQ(totale, 0);
    EXPECT_FALSE(Doc().TotalePlafondLettEsFT("", "P1", dataProtocollo, totale));
    EXPECT_FALSE(Doc().TotalePlafondLettEsDDT("C2", "", dataProtocollo, totale));
    // A declaration without a date matches documents without one.
    Fattura(6, "C2", QDate(2024, 2, 1), "FT", "FT", 70, 0, "P1");
    // Only invoice 6 has P1 with no date, hence 70 rather than 320: a null date is matched as a
    // value of its own and does not mean "any date".
    ASSERT_TRUE(Doc().TotalePlafondLettEsFT("C2", "P1", QDate(), totale));
    EXPECT_DOUBLE_EQ(totale, 70);
}

// The result is 1 when the check ran and the plafond holds, -1 when it is exceeded and 0 when
// there was nothing to check. Here 400 is within 500, so no dialog may appear even though warnings
// are turned on.
TEST_F(SuperoPlafondTest, EntroIlPlafond)
{
    ScriptedDialogs dialogs;
    EXPECT_EQ(Doc().CheckSuperoPlafondFT("1", true), 1);
    EXPECT_EQ(Doc().CheckSuperoPlafondDDT("10", true), 1);
    EXPECT_TRUE(dialogs.Shown().isEmpty());
}

TEST_F(SuperoPlafondTest, SuperatoConAvviso)
{
    DDT(13, "C2", 100.25, 0, "P1", dataProtocollo); // 250 + 250.25 > 500
    // With false the method only reports -1. These calls run before any dialog handler is set up,
    // so they must not open one.
    EXPECT_EQ(Doc().CheckSuperoPlafondFT("1", false), -1);
    EXPECT_EQ(Doc().CheckSuperoPlafondDDT("13", false), -1);

    ScriptedDialogs dialogs;
    QString testo;
    // Starts as true so that the later EXPECT_FALSE also fails if the handler never ran.
    bool grassetto = true;
    Qt::Alignment allineamento;
    dialogs.HandleModal([&](QDialog& avviso) {
        auto* label = avviso.findChild<QLabel*>("LabelAvviso");
        testo = label->text();
        grassetto = label->font().bold();
        allineamento = label->alignment();
        SaveScreenshot(avviso, "SegnalazZuvuvo2FormPlafond");
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(Doc().CheckSuperoPlafondFT("1", true), -1);
    EXPECT_EQ(testo, "Attenzione: PLAFOND SUPERATO\n\nRif. lettera cli.: Protocollo Agenzia Entrate: \"P1\" del 10/01/2024\n"
                     "Plafond: 500,00\nPlafond utilizzato con fatture: 250,00\n"
                     "Plafond utilizzato con DDT (non fatturati): 250,25\n");
    EXPECT_FALSE(grassetto);
    EXPECT_TRUE(allineamento & Qt::AlignLeft);
}

// Without delivery notes pending under the declaration the check does not run.
TEST_F(SuperoPlafondTest, SenzaDDTNonVerificato)
{
    Scrivi("UPDATE DDT SET FATTURATO=1 WHERE ID=10");
    // The invoices now make 5000 - 50 = 4950 against a plafond of 500, so the 0 below can only
    // come from the check not running.
    Scrivi("UPDATE RIGHE SET IMPORTO=5000 WHERE CODICEFATTURA=1 AND NRIGA=1");
    EXPECT_EQ(Doc().CheckSuperoPlafondFT("1", true), 0);
}

TEST_F(SuperoPlafondTest, SenzaProtocolloOPlafondNonVerificato)
{
    // Invoice 7 has no protocol, so its 5000 belongs to no declaration. The second half takes an
    // invoice that does have one and sets the plafond to 0, which means no limit to check, not a
    // limit already passed.
    Fattura(7, "C2", QDate(2024, 2, 1), "FT", "FT", 5000);
    EXPECT_EQ(Doc().CheckSuperoPlafondFT("7", true), 0);
    Scrivi("UPDATE CLIENTI SET PLAFOND=0 WHERE CODICE='C2'");
    EXPECT_EQ(Doc().CheckSuperoPlafondFT("1", true), 0);
}

} // namespace
