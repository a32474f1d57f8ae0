/*
 * Checks three separate jobs of the document data module: filling tags into texts, telling whether
 * the user has excluded lines of a given type, and assigning, removing or correcting transport
 * charges. The first two are tested with literal cases and a few inserted rows. The charge check
 * runs from a table of cases, and its fixture writes the settings, terms and carriers before each
 * one. Dialog answers have to be scripted before the call, since the questions come up while it
 * runs.
 */
#include <vector>

#include "documents/DocumentiFixture.h"
#include "session/Utilita.h"
#include "support/ScriptedDialogs.h"

namespace {

using TagDocumentiTest = DocumentiTest;

TEST_F(TagDocumentiTest, TagSostituitiInOrdine)
{
    // The pairs are applied one after another over the whole text, in a single pass. In the third
    // case "<B> e <A>" becomes "x e <A>" and then "x e <B>", and the new <B> stays because its
    // pair has already been used. Matching is case sensitive.
    const struct {
        const char* testo;
        TDataModuleDocF::TArrayTagMail tag;
        const char* atteso;
    } casi[] = {
        {"Gentile <NOME>, <NOME>", {{"<NOME>", "Rossi"}}, "Gentile Rossi, Rossi"},
        {"<A> e <B>", {{"<A>", "<B>"}, {"<B>", "x"}}, "x e x"}, // a later pair acts on an earlier one's value
        {"<B> e <A>", {{"<B>", "x"}, {"<A>", "<B>"}}, "x e <B>"},
        {"<nome>", {{"<NOME>", "Rossi"}}, "<nome>"},
        {"", {{"<NOME>", "Rossi"}}, ""},
    };
    for (const auto& caso : casi) {
        // Starts filled, so the empty text also proves that the call overwrites the result instead
        // of leaving or extending it.
        QString risultato = "da cancellare";
        Doc().InterpretaTag(caso.testo, caso.tag, risultato);
        EXPECT_EQ(risultato, QString(caso.atteso)) << caso.testo;
    }
}

TEST_F(TagDocumentiTest, TagDellInvioDocumento)
{
    QString risultato;
    Doc().InterpretaTagInvioDoc("Invio DDT n. <NUMERODOC> del <DATADOC>", "01/02/2024", "15", risultato);
    EXPECT_EQ(risultato, "Invio DDT n. 15 del 01/02/2024");

    try {
        Doc().InterpretaTagInvioDoc("Invio DDT n. <NUMERODOC> del <DATADOC> a <CLIENTE>", "01/02/2024", "15", risultato);
        FAIL() << "an unknown tag must be refused";
    } catch (const EAvviso& errore) {
        EXPECT_EQ(errore.Message(), "Rilevata presenza di caratteri non validi (\"<\", \">\")");
    }
    // The refusal comes after the replacement: the known tags are already filled in and the
    // caller's string has changed although the call threw.
    EXPECT_EQ(risultato, "Invio DDT n. 15 del 01/02/2024 a <CLIENTE>");
    // A single ">" is enough to be refused, even where the text holds no tag at all.
    EXPECT_THROW(Doc().InterpretaTagInvioDoc("a > b", "", "", risultato), EAvviso);
}

TEST_F(TagDocumentiTest, LineeEscluseDellUtente)
{
    Scrivi("INSERT INTO LINEE (NOME, TIPO) VALUES ('F1', 'FT')");
    Scrivi("INSERT INTO LINEE (NOME, TIPO) VALUES ('F2', 'FT')");
    Scrivi("INSERT INTO LINEE (NOME, TIPO) VALUES ('D1', 'DDT')");
    // The answers are those of user 7. One excluded line out of two is enough for FT, while D1 is
    // excluded for user 8 only, so DDT gives false.
    Scrivi("INSERT INTO LINEEUTENTIESCLUSI (CODICEUTENTE, LINEA) VALUES (7, 'F1')");
    Scrivi("INSERT INTO LINEEUTENTIESCLUSI (CODICEUTENTE, LINEA) VALUES (8, 'D1')");
    EXPECT_TRUE(Doc().EsclusioneLinee("FT"));
    EXPECT_FALSE(Doc().EsclusioneLinee("DDT"));
    // The quotes belong to the type searched for, which no line has. Joined into the statement as
    // text, the same words would make the condition true for every row.
    EXPECT_FALSE(Doc().EsclusioneLinee("FT' OR '1'='1"));
}

// ---- transport charges: terms 3 charge the customer; carrier 1 charges 12.50

struct DomandaSpese {
    const char* parte;
    bool si;
};

// One call of the check: what goes in, the dialogs it must show in order, and what comes out. The
// charge is passed by reference, so it has a value before and a value after.
struct CasoSpese {
    const char* nome;
    const char* vettore;
    const char* porto;
    const char* trasporto;
    double spese;
    std::vector<DomandaSpese> domande;
    const char* informazione; // nullptr: none
    // The expected return value, true when the amount was changed. Refusing every question gives
    // false and leaves the charge as it was.
    bool cambiate;
    double speseDopo;
};

// GoogleTest finds this overload by the argument's type and prints the case name in failures
// instead of raw bytes.
void PrintTo(const CasoSpese& caso, std::ostream* out)
{
    *out << caso.nome;
}

// The three removal questions come in this order, each only when its condition is not met.
// Accepting one sets the charge to 0 and ends the check; refusing one moves on to the next.
const char* const domandaPorto = "Assegnate spese trasporto ma il porto non è \"Addebito in fattura\" - Procedo alla rimozione spese?";
const char* const domandaCura = "Assegnate spese trasporto ma il trasporto non è a cura del vettore - Procedo alla rimozione spese?";
const char* const domandaVettore = "Assegnate spese trasporto ma il vettore non è specificato - Procedo alla rimozione spese?";
const char* const domandaCorrezione =
    "Le spese trasporto assegnate sono 15,00 ma per il trasportatore corrente è previsto 12,50 - Provvedo alla correzione?";

const std::vector<CasoSpese> casiSpese = {
    {"AssentiAggiornate", "1", "3", "VETTORE", 0, {}, "Attenzione: aggiorno spese trasporto euro 12,50", true, 12.5},
    {"AssentiQuasiZero", "1", "3", "VETTORE", 0.005, {}, "Attenzione: aggiorno spese trasporto euro 12,50", true, 12.5},
    {"AssentiAltroPorto", "1", "1", "VETTORE", 0, {}, nullptr, false, 0},
    {"AssentiVettoreSenzaSpese", "2", "3", "VETTORE", 0, {}, nullptr, false, 0},
    {"AssentiVettoreSenzaRiga", "9", "3", "VETTORE", 0, {}, nullptr, false, 0},
    {"AssentiSenzaVettore", "", "3", "VETTORE", 0, {}, nullptr, false, 0},
    {"AltroPortoRimosse", "1", "1", "VETTORE", 15, {{domandaPorto, true}}, nullptr, true, 0},
    {"NonACuraDelVettoreRimosse", "1", "3", "MITTENTE", 15, {{domandaCura, true}}, nullptr, true, 0},
    {"NonACuraDelVettorePoiCorrette", "1", "3", "MITTENTE", 15, {{domandaCura, false}, {domandaCorrezione, true}}, nullptr,
        true, 12.5},
    {"SenzaVettoreRimosse", "", "3", "VETTORE", 15, {{domandaVettore, true}}, nullptr, true, 0},
    {"SenzaVettoreTenute", "", "3", "VETTORE", 15, {{domandaVettore, false}}, nullptr, false, 15},
    {"TuttoRifiutato", "", "1", "DESTINATARIO", 15, {{domandaPorto, false}, {domandaCura, false}, {domandaVettore, false}},
        nullptr, false, 15},
    {"CorrezioneRifiutata", "1", "3", "VETTORE", 15, {{domandaCorrezione, false}}, nullptr, false, 15},
    {"UgualiAlVettore", "1", "3", "VETTORE", 12.5, {}, nullptr, false, 12.5},
    {"VettoreSenzaSpeseAzzera", "2", "3", "VETTORE", 15,
        {{"Le spese trasporto assegnate sono 15,00 ma per il trasportatore corrente è previsto 0,00 - Provvedo alla correzione?",
            true}},
        nullptr, true, 0},
};

// Serves both the parameterised test and the plain ones below; the plain ones must not call
// GetParam, which has a value only inside TEST_P.
class SpeseTrasportoTest : public DocumentiTest, public ::testing::WithParamInterface<CasoSpese> {
protected:
    void SetUp() override
    {
        DocumentiTest::SetUp();
        Impostazione("AssCostiTraspAuto", "1");
        Impostazione("PortoCostiTraspAuto", "3");
        Scrivi("INSERT INTO PORTO (CODICE, DESCRIZIONE) VALUES (1, 'Franco')");
        Scrivi("INSERT INTO PORTO (CODICE, DESCRIZIONE) VALUES (3, 'Addebito in fattura')");
        Scrivi("INSERT INTO VETTORI (CODICE, IMPORTOSPESE) VALUES (1, 12.5)");
        // Carrier 2 has a row without an amount, and carrier 9 of the cases has no row. Neither
        // fills in a missing charge, but against an existing 15 carrier 2 counts as 0,00.
        Scrivi("INSERT INTO VETTORI (CODICE, IMPORTOSPESE) VALUES (2, NULL)");
    }
};

TEST_P(SpeseTrasportoTest, ControlloSpese)
{
    const CasoSpese& caso = GetParam();
    ScriptedDialogs dialogs;
    for (const DomandaSpese& domanda : caso.domande)
        dialogs.AnswerConfirm(domanda.si, domanda.parte);
    if (caso.informazione)
        dialogs.ExpectMessage(caso.informazione, MessageKind::Information);
    double spese = caso.spese;
    EXPECT_EQ(Doc().CheckSpeseTrasporto({}, caso.vettore, caso.porto, caso.trasporto, spese), caso.cambiate);
    EXPECT_DOUBLE_EQ(spese, caso.speseDopo);
    // Counting the dialogs also catches a scripted question that was never asked: the case refused
    // and then corrected needs exactly 2.
    EXPECT_EQ(dialogs.Shown().size(), qsizetype(caso.domande.size() + (caso.informazione ? 1 : 0)));
}

// The case names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Casi, SpeseTrasportoTest, ::testing::ValuesIn(casiSpese),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(SpeseTrasportoTest, SenzaAssegnazioneAutomaticaNulla)
{
    Scrivi("UPDATE TABX SET TESTO='0' WHERE NOME='AssCostiTraspAuto'");
    double spese = 0;
    EXPECT_FALSE(Doc().CheckSpeseTrasporto({}, "1", "3", "VETTORE", spese));
    Scrivi("UPDATE TABX SET TESTO='1' WHERE NOME='AssCostiTraspAuto'");
    Scrivi("UPDATE TABX SET TESTO='' WHERE NOME='PortoCostiTraspAuto'");
    // Without this commit the second call would still read the old '0' and return false for the
    // wrong reason, leaving the empty terms setting untested.
    hub->IBTransaction1.Commit();
    EXPECT_FALSE(Doc().CheckSpeseTrasporto({}, "1", "3", "VETTORE", spese));
    EXPECT_EQ(spese, 0);
}

// Terms without a row are named by their code; a carrier code that is no number is refused.
TEST_F(SpeseTrasportoTest, CodiciSenzaRigaONonNumerici)
{
    Scrivi("UPDATE TABX SET TESTO='5' WHERE NOME='PortoCostiTraspAuto'");
    ScriptedDialogs dialogs;
    // The document's terms are 3 while the setting now asks for 5, so the charge of 15 is
    // questioned and, once accepted, removed.
    dialogs.AnswerConfirm(true, "Assegnate spese trasporto ma il porto non è \"5\" - Procedo alla rimozione spese?");
    double spese = 15;
    EXPECT_TRUE(Doc().CheckSpeseTrasporto({}, "1", "3", "VETTORE", spese));
    EXPECT_EQ(spese, 0);

    Scrivi("UPDATE TABX SET TESTO='3' WHERE NOME='PortoCostiTraspAuto'");
    hub->IBTransaction1.Commit(); // the settings are read on the main transaction: a new one sees the change
    spese = 0;
    // With no charge yet, the check goes on to look up the carrier's amount, and there the code
    // must be a number. The amount is untouched when the exception leaves.
    EXPECT_THROW(Doc().CheckSpeseTrasporto({}, "1 OR 1=1", "3", "VETTORE", spese), EAvviso);
    EXPECT_EQ(spese, 0);
}

} // namespace
