/*
 * Checks the SQL that ComponiSQLInterrogazione builds from a search profile, first as text and
 * then by running it on a test database. The text tests compare whole line lists and parameter
 * maps, so a moved line, a lost AND or a value pasted into the SQL makes them fail. The database
 * test hands the composed statement to ConteggioInterrogazione for counting and to a Query for
 * reading rows in order.
 */
#include <QDate>
#include <gtest/gtest.h>

#include "duedates/ScadenzeFixture.h"
#include "duedates/session/IntScadSQL.h"
#include "platform/db/Query.h"

namespace {

// A map plays the part of the profile row: a column missing from it comes back as an invalid
// QVariant, which is how these tests express NULL.
TTestoSQL Componi(const QVariantMap& profilo, unsigned char tipo, bool storico = false)
{
    TTestoSQL sql;
    ComponiSQLInterrogazione([&](const QString& colonna) { return profilo.value(colonna); }, tipo, storico, sql);
    return sql;
}

// The fixed IS NOT NULL condition gives WHERE a first term, so each filter can be appended as an
// AND line plus a condition, and a profile without filters still yields valid SQL.
const QStringList testaClienti { "SELECT", "  AA.*", "FROM", "  SCADCLI AA", "  LEFT JOIN CLIENTI BB ON",
    "  AA.CODICEPERSONA=BB.CODICE", "WHERE", "  AA.CODICEINTERNO IS NOT NULL" };

struct CasoComposizione {
    const char* nome;
    QVariantMap profilo;
    unsigned char tipo;
    QStringList righe; // after the head of the side
    QVariantMap parametri;
};

TEST(ComponiSQLInterrogazioneTest, LinesOfEveryFilter)
{
    const QDate d1(2026, 3, 1), d2(2026, 3, 31), d3(2026, 1, 1), d4(2026, 2, 28);
    // SELEZIONE1 picks the kind: missing gives TIPODOC 0, 1 gives TIPODOC 1, and 2 adds no
    // condition. SELEZIONE picks the state: 1, 2 and 3 test one flag each for 0, while 4 or a
    // missing value adds nothing. COALESCE makes a NULL flag count as 0. The apostrophe in C'01
    // has to turn up in the parameters and not in the lines.
    const CasoComposizione casi[] = {
        { "nothing set: invoices only, by due date", {}, ScadenzeClienti,
            { "  AND", "  COALESCE(AA.TIPODOC,0)=0", "ORDER BY", "  AA.DATASCADENZA" }, {} },
        { "both kinds, all states", { { "SELEZIONE1", 2 }, { "SELEZIONE", 4 }, { "ORDINAMENTO", 0 } }, ScadenzeClienti,
            { "ORDER BY", "  AA.DATASCADENZA" }, {} },
        { "every filter",
            { { "DATASCADENZAINIZIALE", d1 }, { "DATASCADENZAFINALE", d2 }, { "DATADOCUMENTOINIZIALE", d3 },
                { "DATADOCUMENTOFINALE", d4 }, { "CODICECLIFOR", "C'01" }, { "CODICEBANCA", 3 },
                { "CODICEPAGAMENTO", 4 }, { "CODICETIPOPAGAMENTO", 5 }, { "CODICENSBANCA", 6 }, { "SELEZIONE1", 1 },
                { "SELEZIONE", 1 }, { "ORDINAMENTO", 2 } },
            ScadenzeClienti,
            { "  AND", "  AA.DATASCADENZA>=:DATASCADENZAINIZIALE", "  AND", "  AA.DATASCADENZA<=:DATASCADENZAFINALE",
                "  AND", "  AA.DATADOCUMENTO>=:DATADOCUMENTOINIZIALE", "  AND",
                "  AA.DATADOCUMENTO<=:DATADOCUMENTOFINALE", "  AND", "  AA.CODICEPERSONA=:CODICECLIFOR", "  AND",
                "  AA.CODICEBANCAAPPOGGIO=:CODICEBANCA", "  AND", "  AA.CODICEPAGAMENTO=:CODICEPAGAMENTO", "  AND",
                "  AA.TIPOPAGAMENTO=:CODICETIPOPAGAMENTO", "  AND", "  AA.CODICENSBANCA=:CODICENSBANCA", "  AND",
                "  COALESCE(AA.TIPODOC,0)=1", "  AND", "  COALESCE(AA.EMESSARICHIESTAPAGAMENTO,0)=0", "ORDER BY",
                "  BB.RAGSOC" },
            { { "DATASCADENZAINIZIALE", d1 }, { "DATASCADENZAFINALE", d2 }, { "DATADOCUMENTOINIZIALE", d3 },
                { "DATADOCUMENTOFINALE", d4 }, { "CODICECLIFOR", "C'01" }, { "CODICEBANCA", 3 },
                { "CODICEPAGAMENTO", 4 }, { "CODICETIPOPAGAMENTO", 5 }, { "CODICENSBANCA", 6 } } },
        { "not paid, by document number", { { "SELEZIONE1", 2 }, { "SELEZIONE", 2 }, { "ORDINAMENTO", 3 } },
            ScadenzeClienti, { "  AND", "  COALESCE(AA.PAGATO,0)=0", "ORDER BY", "  AA.NUMERODOCUMENTO" }, {} },
        { "not posted", { { "SELEZIONE1", 2 }, { "SELEZIONE", 3 } }, ScadenzeClienti,
            { "  AND", "  COALESCE(AA.CONTABILIZZATO,0)=0", "ORDER BY", "  AA.DATASCADENZA" }, {} },
    };
    for (const CasoComposizione& caso : casi) {
        SCOPED_TRACE(caso.nome);
        const TTestoSQL sql = Componi(caso.profilo, caso.tipo);
        EXPECT_EQ(sql.Righe, testaClienti + caso.righe);
        EXPECT_EQ(sql.Parametri, caso.parametri);
    }

    const TTestoSQL fornitori = Componi({ { "SELEZIONE1", 2 } }, ScadenzeFornitori);
    EXPECT_EQ(fornitori.Righe,
        QStringList({ "SELECT", "  AA.*", "FROM", "  SCADFOR AA", "  LEFT JOIN FORNITO BB ON",
            "  AA.CODICEPERSONA=BB.CODICE", "WHERE", "  AA.CODICEINTERNO IS NOT NULL", "ORDER BY",
            "  AA.DATASCADENZA" }));
}

TEST(ComponiSQLInterrogazioneTest, HistoryIgnoresTheFilters)
{
    // CODICECLIFOR and SELEZIONE1 would each add a condition to a live search; here ID alone
    // survives, bound under the name CODICETESTATA.
    const QVariantMap profilo { { "ID", 12 }, { "CODICECLIFOR", "C01" }, { "SELEZIONE1", 1 } };
    for (const auto& [tipo, tabella] : { std::pair { ScadenzeClienti, "  STOSCACLIR" }, { ScadenzeFornitori, "  STOSCAFORR" } }) {
        const TTestoSQL sql = Componi(profilo, tipo, true);
        EXPECT_EQ(sql.Righe,
            QStringList({ "SELECT", "  *", "FROM", tabella, "WHERE", "  CODICETESTATA=:CODICETESTATA", "ORDER BY",
                "  NRIGA" }));
        EXPECT_EQ(sql.Parametri, QVariantMap({ { "CODICETESTATA", 12 } }));
    }
}

class ConteggioTest : public ScadenzeTest { };

TEST_F(ConteggioTest, BoundValuesSelectAndCount)
{
    CompanyExec("INSERT INTO CLIENTI (CODICE, RAGSOC) VALUES ('C''01', 'Zeta')");
    CompanyExec("INSERT INTO CLIENTI (CODICE, RAGSOC) VALUES ('C02', 'Alfa')");
    Rata(1, "1", "2026-03-10", "C'01");
    Rata(2, "2", "2026-03-05", "C02");
    Rata(3, "3", "2026-04-01", "C02");
    Rata(4, "4", "2026-03-20", "NESSUNO");
    CompanyExec("UPDATE SCADCLI SET TIPODOC=1 WHERE CODICEINTERNO=3");
    CompanyExec("UPDATE SCADCLI SET RAGGRUPPATO=1, CODICEINTRAGGRUPP=9 WHERE CODICEINTERNO=2");
    // Rows 2 and 4 now both carry a CODICEINTRAGGRUPP, but only row 2 is flagged RAGGRUPPATO.
    CompanyExec("UPDATE SCADCLI SET CODICEINTRAGGRUPP=-2 WHERE CODICEINTERNO=4");

    const auto conta = [&](const QVariantMap& profilo, bool soloNonRaggruppate = false) {
        return ConteggioInterrogazione(hub->IBDatabase1, Componi(profilo, ScadenzeClienti), soloNonRaggruppate);
    };
    EXPECT_EQ(conta({ { "SELEZIONE1", 2 }, { "SELEZIONE", 4 } }), 4);
    EXPECT_EQ(conta({}), 3); // SELEZIONE1 NULL: invoices only
    // One row drops out of four. A filter that merely wanted CODICEINTRAGGRUPP to be NULL would
    // lose rows 2 and 4 and give 2.
    EXPECT_EQ(conta({ { "SELEZIONE1", 2 } }, true), 3);
    EXPECT_EQ(conta({ { "SELEZIONE1", 2 }, { "CODICECLIFOR", "C'01" } }), 1);
    // Row 4 falls due on 20 March itself and still counts, so the upper bound is inclusive; row 2
    // (5 March) and row 3 (1 April) fall outside.
    EXPECT_EQ(conta({ { "SELEZIONE1", 2 }, { "DATASCADENZAINIZIALE", QDate(2026, 3, 6) },
                  { "DATASCADENZAFINALE", QDate(2026, 3, 20) } }),
        2);

    // By name: the instalment of a missing customer is still there (left join).
    Query query(&hub->IBDatabase1, &hub->IBTransaction1);
    const TTestoSQL sql = Componi({ { "SELEZIONE1", 2 }, { "ORDINAMENTO", 2 } }, ScadenzeClienti);
    query.SetSQL(sql.Righe);
    sql.Lega(query);
    query.Open();
    QStringList ordine;
    for (; !query.Eof(); query.Next())
        ordine << query.FieldByName("NUMERODOCUMENTO").AsString();
    // This has to be an ASSERT, because first() and last() may not be called on an empty list.
    ASSERT_EQ(ordine.size(), 4);
    EXPECT_EQ(ordine.first(), "4") << ordine.join(",").toStdString(); // no name sorts first
    // Rows 2 and 3 share the name Alfa, so their mutual order is open and just the two ends are
    // checked.
    EXPECT_EQ(ordine.last(), "1") << ordine.join(",").toStdString();
}

} // namespace
