/*
 * Checks the text helpers around electronic invoices and two operations on stored documents.
 * Wrapping, file names and schema errors are tested without a database; the other tests use the
 * document fixture, one to read the number and date of a foreign invoice from a row's text, one to
 * change the operator of a DDT. Output arguments start with stale values, so a helper that leaves
 * them untouched fails its test.
 */
#include "documents/DocumentiFixture.h"
#include "documents/SchemaFatturaPA.h"
#include "documents/einvoice/DocumentiFTE.h"
#include "support/ScriptedDialogs.h"

namespace {

TEST(DividiTestoTest, RigheAlleParoleEAgliACapo)
{
    // "alfa beta" is exactly 9 characters and still fits a width of 9. A word longer than the
    // width is cut: 12 letters at width 5 give 5, 5 and 2. A CR LF at the end adds an empty last
    // line, while an empty text gives no lines at all.
    const struct {
        const char* testo;
        int larghezza;
        QStringList righe;
    } casi[] = {
        {"", 10, {}},
        {"alfa beta gamma", 10, {"alfa beta", "gamma"}},
        {"alfa beta gamma", 9, {"alfa beta", "gamma"}},
        {"abcdefghijkl", 5, {"abcde", "fghij", "kl"}},
        {"alfa beta gamma\r\n", 9, {"alfa beta", "gamma", ""}},
        {"prima\r\n\r\nterza", 20, {"prima", "", "terza"}},
        {"prima\n\nseconda", 20, {"primaseconda"}}, // a lone LF is no break
        {"prima\rseconda", 20, {"prima", "seconda"}},
        {"uno  due", 20, {"uno  due"}},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.testo);
        // The list must be replaced and not appended to, so this entry has to be gone afterwards.
        QStringList righe{"da togliere"};
        TDocumentiFTE::DividiTesto(caso.testo, caso.larghezza, righe);
        EXPECT_EQ(righe, caso.righe);
    }
}

// Notes longer than any fixed buffer: every word arrives, in order, in lines
// no longer than the width.
TEST(DividiTestoTest, TestiLunghiERigheLarghe)
{
    QStringList parole;
    for (int i = 0; i < 8000; ++i)
        parole << QString("parola%1").arg(i);
    const QString testo = parole.join(' ');
    // The words come to about 87,000 characters with their spaces; the check keeps the test
    // meaningful if the loop is ever shortened.
    ASSERT_GT(testo.size(), 32768);
    for (const int larghezza : {1000, 5000}) {
        SCOPED_TRACE(larghezza);
        QStringList righe;
        TDocumentiFTE::DividiTesto(testo, larghezza, righe);
        for (const QString& riga : righe)
            EXPECT_LE(riga.size(), larghezza);
        // No word is longer than the width, so each break takes the place of one space, and
        // joining with a space restores the text exactly.
        EXPECT_EQ(righe.join(' '), testo);
    }
}

TEST(NormalizzaPerNomeFileTest, SoloLettereECifreASCII)
{
    QString risultato = "vecchio";
    TDataModuleDocF::NormalizzaPerNomeFile("Fattura n. 12/2021 \u00e8", risultato);
    // Each character that is not an ASCII letter or digit becomes one underscore, and runs are not
    // merged: ". " gives two, and so does the space with the accented letter.
    EXPECT_EQ(risultato, "Fattura_n__12_2021__");
    TDataModuleDocF::NormalizzaPerNomeFile("", risultato);
    EXPECT_EQ(risultato, "");
}

TEST(SchemaFatturaPATest, FileNonValidoRiconosciuto)
{
    // The root element alone, with no content, is well-formed XML but must still be reported; the
    // second text is not XML at all and is reported too.
    EXPECT_FALSE(ErroriSchemaFatturaPA("<p:FatturaElettronica versione=\"FPR12\" "
                                       "xmlns:p=\"http://ivaservizi.agenziaentrate.gov.it/docs/xsd/fatture/v1.2\"/>")
                     .isEmpty());
    EXPECT_FALSE(ErroriSchemaFatturaPA("non XML").isEmpty());
}

class RiferimentiFTTest : public DocumentiTest { };

TEST_F(RiferimentiFTTest, FatturaEsteraCollegataDaRigaDiTesto)
{
    // The tag and DEL match in any letter case, and the year may have two digits: 5/3/21 is 5
    // March 2021. A missing or impossible date keeps the number already found; a missing number
    // leaves the date null even when a good one follows.
    const struct {
        const char* descrizione;
        bool esito;
        const char* numero;
        QDate data;
        const char* errore;
    } casi[] = {
        {"Rif. ft.nr. 123 del 05/03/2021", true, "123", QDate(2021, 3, 5), ""},
        {"Rif. FT.NR. 12/A DEL 5/3/21", true, "12/A", QDate(2021, 3, 5), ""},
        {"FT.NR.   77b   DEL   01/02/2022 saldo", true, "77b", QDate(2022, 2, 1), ""},
        {"FT.NR. 123", false, "123", QDate(), "Data non trovata"},
        {"FT.NR. 123 DEL 31/02/2021", false, "123", QDate(),
            "Data \"31/02/2021\" non valida (deve essere espressa nel formato GG/MM/AAAA)"},
        {"FT.NR.  DEL 05/03/2021", false, "", QDate(), "Numero non trovato"},
        // A "DEL" inside a word before the tag is not the date's keyword.
        {"MODELLO X FT.NR. 9 DEL 05/03/2021", true, "9", QDate(2021, 3, 5), ""},
        {"Nessun riferimento", false, "", QDate(), "Riga testo con tag non trovata"},
    };
    int id = 0;
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.descrizione);
        // Each case gets an invoice of its own, so rows of earlier cases are not found.
        ++id;
        // The first row has no tag, so the search has to go on to the second.
        Scrivi("INSERT INTO RIGHE (CODICEFATTURA, NRIGA, DESCRIZIONE) VALUES (:F, 1, 'Merce varia')", {id});
        Scrivi("INSERT INTO RIGHE (CODICEFATTURA, NRIGA, DESCRIZIONE) VALUES (:F, 2, :D)", {id, caso.descrizione});
        // All three outputs are overwritten in every case: a failure leaves a null date, and a
        // success empties errore.
        QDate data(2000, 1, 1);
        QString numero = "x", errore = "x";
        EXPECT_EQ(TDocumentiFTE(Doc()).RiconosciDatiFTEsteraColl(id, data, numero, errore), caso.esito);
        EXPECT_EQ(numero, caso.numero);
        EXPECT_EQ(data, caso.data);
        EXPECT_EQ(errore, caso.errore);
    }
}

TEST_F(RiferimentiFTTest, OperatoreDelDDT)
{
    Scrivi("INSERT INTO DDT (ID, OPERATORE) VALUES (5, 1)");
    EXPECT_TRUE(Doc().ModificaOperatoreDDT("5", "7"));
    EXPECT_EQ(Leggi("SELECT OPERATORE FROM DDT WHERE ID=5").toInt(), 7); // committed
    EXPECT_TRUE(Doc().ModificaOperatoreDDT("6", "7"));                     // no such DDT: nothing to write

    ScriptedDialogs dialogs;
    // The expected message is registered before the call that raises it: the failure reaches the
    // user as an error dialog and the caller as false, not as an exception.
    dialogs.ExpectMessage("Fallita assegnazione utente autenticato:\r", MessageKind::Error);
    EXPECT_FALSE(Doc().ModificaOperatoreDDT("5", "7 WHERE 1=1"));
    EXPECT_EQ(Leggi("SELECT OPERATORE FROM DDT WHERE ID=5").toInt(), 7);
}

} // namespace
