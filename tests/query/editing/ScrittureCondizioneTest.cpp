/*
 * Checks the functions that write condition texts and those that edit a query definition, without
 * a database. The text writers are compared with exact strings, down to spaces and letter case.
 * The definition tests build rows in memory, change them through the functions and compare the
 * numbering, kinds and conditions that result. A row's kind is held in Mostra: 0 and 1 are a
 * hidden and a shown field, while other values mark rows such as table headings and links.
 */
#include <gtest/gtest.h>

#include "query/editing/ScrittureCondizione.h"

namespace {

// Field type codes of the engine.
constexpr int Intero = 3;
constexpr int Virgola = 6;
constexpr int Decimale = 8;
constexpr int Data = 9;
constexpr int Ora = 10;
constexpr int DataOra = 11;
constexpr int Testo = 1;

// One row of the table-driven test: caso is printed when the two texts differ.
struct CasoTesto {
    const char* caso;
    QString ottenuto;
    QString atteso;
};

TEST(ScrittureCondizione, EveryWriterGivesItsExactText)
{
    // Each bound given becomes its own bracketed comparison, and two bounds are joined by AND
    // without spaces. Integer and float values stay bare, while texts, dates, times and also the
    // decimal code 8 are quoted. With both bounds empty the result is an empty text, not a pair of
    // brackets.
    const CasoTesto casi[] = {
        {"range of an integer, final only", TestoRange("IMPORTO", Intero, "", "100"), "(IMPORTO<=100)"},
        {"range of an integer, initial only", TestoRange("IMPORTO", Intero, "5", ""), "(IMPORTO>=5)"},
        {"range of a float, both", TestoRange("IMPORTO", Virgola, "1", "9"), "(IMPORTO>=1)AND(IMPORTO<=9)"},
        {"range of a text", TestoRange("RAGSOC", Testo, "A", "M"), "(RAGSOC>='A')AND(RAGSOC<='M')"},
        {"range of a date", TestoRange("DATA", Data, "01/01/2024", "31/01/2024"),
            "(DATA>='01/01/2024')AND(DATA<='31/01/2024')"},
        {"range of a date-time, final only", TestoRange("DATAORA", DataOra, "", "02/02/2024"), "(DATAORA<='02/02/2024')"},
        {"range of a time, typed as text", TestoRange("ORA", Ora, "08:00", ""), "(ORA>='08:00')"},
        {"range of a decimal, quoted as text", TestoRange("PREZZO", Decimale, "1", ""), "(PREZZO>='1')"},
        {"range without values", TestoRange("IMPORTO", Intero, "", ""), ""},
        {"value of a date", TestoValore("DATA", Data, "01/02/2024"), "(DATA='01/02/2024')"},
        {"value of an integer", TestoValore("ID", Intero, "7"), "(ID=7)"},
        {"value of a text", TestoValore("A.RAGSOC", Testo, "Rossi"), "(A.RAGSOC='Rossi')"},
        {"formula with answer name", TestoFormula("A+B", "X"), "(CALC (A+B) AS X)"},
        {"formula without answer name", TestoFormula("A+B", ""), "(CALC (A+B))"},
        {"year", TestoEstrazione("DATA", true, "Anno"), "(EXTRACT (YEAR from DATA)) AS Anno"},
        {"month", TestoEstrazione("DATA", false, "MESE"), "(EXTRACT (MONTH from DATA)) AS MESE"},
        {"sum with the grouping", TestoSommaRaggruppamento("IMPORTO", "Tot"), "(Calc (Sum(IMPORTO)) as Tot)"},
        {"COUNT", TestoConteggio(true, "CODICE", "TOT"), "(CALC (COUNT(CODICE)) AS TOT)"},
        {"SUM", TestoConteggio(false, "IMPORTO", "VALORE"), "(CALC (SUM(IMPORTO)) AS VALORE)"},
        {"editor text", EliminaInvio2("(A=1)\r\nAND\n(B=2)"), "(A=1)AND(B=2)"},
    };
    // EXPECT rather than ASSERT lets the loop go on, so one run reports all the differing texts.
    for (const CasoTesto& caso : casi)
        EXPECT_EQ(caso.ottenuto, caso.atteso) << caso.caso;
}

TEST(ScrittureCondizione, BracketsOpenThenClose)
{
    // The function is applied to its own result, as repeated presses would do: "" becomes "(",
    // then "()". The editor is asked for just when a bracket has been opened.
    EsitoParentesi esito = MettiParentesi("");
    EXPECT_EQ(esito.Condizione, "(");
    EXPECT_TRUE(esito.ApriEditor);
    esito = MettiParentesi(esito.Condizione);
    EXPECT_EQ(esito.Condizione, "()");
    EXPECT_FALSE(esito.ApriEditor);
    // Closing brackets are not balanced against the opening ones: a text that is already complete
    // gets one more.
    EXPECT_EQ(MettiParentesi(esito.Condizione).Condizione, "())");
    // A text without a bracket gets the opening one in front, so what was typed is kept inside it.
    esito = MettiParentesi("ID=1");
    EXPECT_EQ(esito.Condizione, "(ID=1");
    EXPECT_TRUE(esito.ApriEditor);
}

TEST(ScrittureCondizione, DateEntryOnlyForDatesAndDateTimes)
{
    // A time belongs to the date class, yet it is not entered as a date. The two functions must
    // therefore not be used in place of each other.
    EXPECT_TRUE(InserimentoComeData(Data));
    EXPECT_TRUE(InserimentoComeData(DataOra));
    EXPECT_FALSE(InserimentoComeData(Ora));
    EXPECT_EQ(ClasseDelCampo(Ora), ClasseCampo::Data);
    EXPECT_EQ(ClasseDelCampo(2), ClasseCampo::Numerico);
    EXPECT_EQ(ClasseDelCampo(25), ClasseCampo::Altro);
}

// Builds rows numbered from 1 with empty conditions, from pairs of name and kind.
DefinizioneQuery Definizione(std::initializer_list<std::pair<const char*, int>> righe)
{
    DefinizioneQuery definizione;
    for (const auto& [nome, mostra] : righe)
        definizione.push_back({int(definizione.size()) + 1, nome, mostra, {}});
    return definizione;
}

TEST(ScrittureCondizione, SelectionChangesFieldRowsOnly)
{
    DefinizioneQuery definizione = Definizione({{"ID", 1}, {"CODCLI", 0}, {"CLIENTI = A", 9}, {"A.CODICE", 8}, {"A.RAGSOC", 6}});
    // A field row is toggled and true returned: ID goes from 1 to 0, CODCLI from 0 to 1. The
    // heading of kind 9 gives false and keeps its kind, as the final comparison shows.
    EXPECT_TRUE(SelezionaRiga(definizione[0]));
    EXPECT_TRUE(SelezionaRiga(definizione[1]));
    EXPECT_FALSE(SelezionaRiga(definizione[2]));
    EXPECT_EQ(definizione[0].Mostra, 0);
    EXPECT_EQ(definizione[1].Mostra, 1);
    SelezionaTutto(definizione);
    EXPECT_EQ(definizione[0].Mostra, 1);
    DeselezionaTutto(definizione);
    // The kinds 9, 8 and 6 must come through both bulk changes untouched, or the definition would
    // lose its table, link and special field rows.
    std::vector<int> tipi;
    for (const RigaQuery& riga : definizione)
        tipi.push_back(riga.Mostra);
    EXPECT_EQ(tipi, (std::vector<int>{0, 0, 9, 8, 6}));
}

TEST(ScrittureCondizione, ALinkedTableTakesTheNextAlias)
{
    DefinizioneQuery definizione = Definizione({{"ID", 1}, {"CODCLI", 1}});
    // Each call appends a heading row, one row of kind 8 for each link and then the shown fields.
    // A link row is named after the new table's field and holds the other side in its condition,
    // so CODCLI and CODICE give "A.CODICE" with "CODCLI".
    AggiungiTabellaCollegata(definizione, "CLIENTI", {}, ModoJoin::Left, {{"CODCLI", "CODICE"}}, {"RAGSOC", "CITTA"});
    AggiungiTabellaCollegata(definizione, "CLIENTI", {}, ModoJoin::RightConBuchi, {{"CODCLI", "CODICE"}, {"ID", "ID"}}, {"CAP"});
    // A link may start from a table added earlier, here B.CAP, and not just from the main table.
    AggiungiTabellaCollegata(definizione, "QT_DUE", {}, ModoJoin::LeftCondizioniPrima, {{"B.CAP", "CODICE"}}, {"NOME"});
    QStringList righe;
    for (const RigaQuery& riga : definizione)
        righe << QStringLiteral("%1|%2|%3|%4").arg(riga.Numero).arg(riga.Nome).arg(riga.Mostra).arg(riga.Condizione);
    // The join mode is kept in the heading: kind 9 for both left joins, told apart by the
    // condition "P", and kind 3 for the right join. Numbering runs on through all the tables, from
    // 1 to 13.
    EXPECT_EQ(righe, QStringList({"1|ID|1|", "2|CODCLI|1|", "3|CLIENTI = A|9|", "4|A.CODICE|8|CODCLI", "5|A.RAGSOC|1|",
                         "6|A.CITTA|1|", "7|CLIENTI = B|3|", "8|B.CODICE|8|CODCLI", "9|B.ID|8|ID", "10|B.CAP|1|",
                         "11|QT_DUE = C|9|P", "12|C.CODICE|8|B.CAP", "13|C.NOME|1|"}));
    // Only a plain left join counts as already there.
    EXPECT_TRUE(TabellaGiaPresente(definizione, "CLIENTI", {}));
    EXPECT_FALSE(TabellaGiaPresente(definizione, "QT_DUE", {}));
}

TEST(ScrittureCondizione, AnAliasIsNeverGivenTwice)
{
    // After a main-table row the count would start again from "A".
    DefinizioneQuery definizione = Definizione({{"ID", 1}, {"CLIENTI = A", 9}, {"A.CODICE", 8}, {"A.RAGSOC", 1}, {"CODCLI", 0}});
    // The last row has no alias, but A is taken further up, so B is the next one free.
    EXPECT_EQ(AliasSuccessivo(definizione), "B.");
    EXPECT_EQ(AliasSuccessivo(Definizione({{"ID", 1}})), "A.");
    // After "Z" the next character, which the engine refuses at the run.
    EXPECT_EQ(AliasSuccessivo(Definizione({{"Z.NOME", 1}})), "[.");
}

TEST(ScrittureCondizione, ATableWhoseAliasStartsAConditionStays)
{
    DefinizioneQuery definizione = Definizione({{"ID", 1}, {"CODCLI", 1}});
    AggiungiTabellaCollegata(definizione, "CLIENTI", {}, ModoJoin::Left, {{"CODCLI", "CODICE"}}, {"RAGSOC", "CAP"});
    // This link starts from A.CAP, which makes table B depend on alias A.
    AggiungiTabellaCollegata(definizione, "QT_DUE", {}, ModoJoin::Left, {{"A.CAP", "CODICE"}}, {"NOME"});
    // Both headings are listed although A is in use, so a caller has to ask AliasUsato() as well
    // before removing a table.
    EXPECT_EQ(TestateRimovibili(definizione), QStringList({"CLIENTI = A", "QT_DUE = B"}));
    EXPECT_EQ(AliasTestata(definizione, "CLIENTI = A"), "A");
    EXPECT_TRUE(AliasUsato(definizione, "A"));
    EXPECT_FALSE(AliasUsato(definizione, "B"));

    // Removing B takes its heading, link and field rows together, and with them the last condition
    // that used A. Now CLIENTI can go too, which leaves the two main-table rows.
    EliminaTabellaCollegata(definizione, "QT_DUE = B");
    QStringList righe;
    for (const RigaQuery& riga : definizione)
        righe << QStringLiteral("%1|%2").arg(riga.Numero).arg(riga.Nome);
    EXPECT_EQ(righe, QStringList({"1|ID", "2|CODCLI", "3|CLIENTI = A", "4|A.CODICE", "5|A.RAGSOC", "6|A.CAP"}));
    EXPECT_FALSE(AliasUsato(definizione, "A"));
    EliminaTabellaCollegata(definizione, "CLIENTI = A");
    EXPECT_EQ(definizione.size(), 2u);
}

} // namespace
