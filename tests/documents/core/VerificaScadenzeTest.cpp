/*
 * Asks four tables of due dates whether any exist for a given document, with one list of questions
 * for all of them. Small lambdas give the four methods a common signature, so a single
 * parameterised test can fill a table, put the questions and compare the answers. Customer and
 * supplier tables differ in one point, whether the person counts, and each question therefore
 * carries two expected answers.
 */
#include <functional>
#include <vector>

#include "documents/DocumentiFixture.h"
#include "platform/format/Formats.h"

namespace {

using Verifica = std::function<bool(TDataModuleDocF&, const QString& data, const QString& numero, const QString& linea,
    const QString& fornitore)>;

struct TabellaScadenze {
    const char* nome;
    // Selects which of the two expected answers applies to this table.
    bool perFornitore;
    Verifica verifica;
};

// The customer methods take no person, so their lambdas drop the last argument; the supplier ones
// pass it on.
const std::vector<TabellaScadenze> tabelleScadenze = {
    {"SCADCLI", false,
        [](TDataModuleDocF& d, const QString& data, const QString& n, const QString& l, const QString&) {
            return d.VerificaEsistenzaScadCli(data, n, l);
        }},
    {"SCADFOR", true,
        [](TDataModuleDocF& d, const QString& data, const QString& n, const QString& l, const QString& f) {
            return d.VerificaEsistenzaScadFor(data, n, l, f);
        }},
    {"SCADCLIO", false,
        [](TDataModuleDocF& d, const QString& data, const QString& n, const QString& l, const QString&) {
            return d.VerificaEsistenzaScadOrdCli(data, n, l);
        }},
    {"SCADFORO", true,
        [](TDataModuleDocF& d, const QString& data, const QString& n, const QString& l, const QString& f) {
            return d.VerificaEsistenzaScadOrdFor(data, n, l, f);
        }},
};

void PrintTo(const TabellaScadenze& tabella, std::ostream* out)
{
    *out << tabella.nome;
}

struct DomandaScadenze {
    const char* data;
    const char* numero;
    const char* linea;
    const char* soggetto;
    bool cliente;   // the answer of the customer tables
    bool fornitore; // the answer of the supplier tables
};

// Due dates of document 15 of line FT and of document 16 stored without a
// line, both of 5 March 2024, of person P1.
const std::vector<DomandaScadenze> domandeScadenze = {
    {"05/03/2024", "15", "FT", "P1", true, true},
    {"05/03/2024", "15", "FX", "P1", false, false},
    {"05/03/2024", "16", "FX", "P1", true, true}, // 'NO LINEA' counts for any line
    {"05/03/2024", "16", "", "P1", true, true},
    {"06/03/2024", "15", "FT", "P1", false, false},
    {"05/03/2024", "17", "FT", "P1", false, false},
    {"05/03/2024", "15", "FT", "P2", true, false}, // only the supplier's own due dates count
    {"05/03/2024", "15' OR '1'='1", "FT", "P1", false, false},
};

// Adds nothing but the parameter; each table gets its own run and fills only itself.
class VerificaScadenzeTest : public DocumentiTest, public ::testing::WithParamInterface<TabellaScadenze> { };

TEST_P(VerificaScadenzeTest, ScadenzeDelDocumento)
{
    const TabellaScadenze& tabella = GetParam();
    const QString insert = QString("INSERT INTO %1 (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO, "
                                   "CODICEPERSONA) VALUES (:C, :D, :N, :L, 'P1')")
                               .arg(tabella.nome);
    Scrivi(insert, {1, QDate(2024, 3, 5), "15", "FT"});
    // The literal text NO LINEA marks a document without a line. It is found when asking for FX as
    // well as for an empty line.
    Scrivi(insert, {2, QDate(2024, 3, 5), "16", "NO LINEA"});
    // Dates are passed as day/month/year text, so 05/03/2024 matches the stored 5 March. For
    // person P2 the customer tables still answer true, the supplier tables false.
    for (const DomandaScadenze& d : domandeScadenze)
        EXPECT_EQ(tabella.verifica(Doc(), d.data, d.numero, d.linea, d.soggetto), tabella.perFornitore ? d.fornitore : d.cliente)
            << d.data << " " << d.numero << " " << d.linea << " " << d.soggetto;
    // A date that does not exist raises an error instead of answering false, so callers must be
    // ready for the exception.
    EXPECT_THROW(tabella.verifica(Doc(), "31/02/2024", "15", "FT", "P1"), ConvertError);
}

INSTANTIATE_TEST_SUITE_P(Tabelle, VerificaScadenzeTest, ::testing::ValuesIn(tabelleScadenze),
    [](const auto& info) { return std::string(info.param.nome); });

} // namespace
