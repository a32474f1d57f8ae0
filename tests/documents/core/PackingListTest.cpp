/*
 * Checks the packages of a document's packing list: how their codes and progressives are formed,
 * how articles are totalled per package, and which packages a delete may remove. The tests create
 * packages through the document module for one fixed document, "15" of line "BO", write articles
 * straight into their table, then compare the module's answers with the stored columns. Ids come
 * from a database generator, while progressives count within the document.
 */
#include "documents/DocumentiFixture.h"
#include "support/ScriptedDialogs.h"

namespace {

class PackingListTest : public DocumentiTest {
protected:
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. On failure the
    // id comes back as the call left it.
    QString Collo(int totColli = 3, int copie = 0)
    {
        QString id;
        EXPECT_TRUE(Doc().AggiungiEtichettaPkList("15", "BO", "09/03/2026", "0012", totColli, copie, id));
        return id;
    }

    // Omitted dimensions and weight are stored as NULL and then leave no entry in the text of
    // CaricaInfoPackingList. A NULL extension is found there by asking for "".
    void Articolo(const QString& collo, const char* articolo, const QVariant& estensione, double quantita,
        const QVariant& dimensioni = {}, const QVariant& peso = {})
    {
        Scrivi("INSERT INTO PKLISTARTICOLI (IDCOLLO, ARTICOLO, ESTENSIONE, QUANTITA, DIMENSIONI, PESO) VALUES (:C, :A, :E, :Q, :D, :P)",
            {collo.toInt(), articolo, estensione, quantita, dimensioni, peso});
    }

    // A null result means either a NULL column or no such row; the deletion checks rely on the
    // second by asking for ID.
    QVariant Colonna(const QString& colonna, const QString& id)
    {
        return Leggi("SELECT " + colonna + " FROM PKLISTCOLLI WHERE ID=:I", {id.toInt()});
    }
};

// The width falls back to 6 when empty or not a number, so "37" becomes "000037". With prefix "C"
// and width 4 it is "C0037". An id longer than the width is cut on the right: "12345" at width 3
// gives "123".
TEST_F(PackingListTest, CodiceDelColloDalleImpostazioni)
{
    const struct {
        const char* prefisso;
        const char* larghezza;
        const char* id;
        const char* codice;
    } casi[] = {{"", "", "4521", "004521"}, {"C", "4", "37", "C0037"}, {"", "x", "37", "000037"}, {"", "3", "12345", "123"}};
    for (const auto& caso : casi) {
        // Removes the settings of the previous case, so that each one starts from its own two
        // values.
        Exec("DELETE FROM TABX");
        Impostazione("PrefissoCollo", caso.prefisso);
        Impostazione("NCarRiempCollo", caso.larghezza);
        if (hub->IBTransaction1.Active())
            hub->IBTransaction1.Commit(); // the settings are read on the main transaction, a snapshot
        EXPECT_EQ(Doc().FormattaCodiceCollo(caso.id), caso.codice) << caso.id;
    }
}

// Progressives from 1; a cancelled package does not count.
TEST_F(PackingListTest, ProgressiviNelDocumento)
{
    // The next id is then 4521, which makes the codes below predictable.
    Exec("SET GENERATOR IDPKLISTCOLLICOUNTER TO 4520");
    const QString primo = Collo(3, 2);
    EXPECT_EQ(primo, "4521");
    EXPECT_EQ(Colonna("CODICE", primo).toString(), "004521");
    EXPECT_EQ(Colonna("PROGINCOLLIDOC", primo).toInt(), 1);
    EXPECT_EQ(Colonna("COPIEETICHETTA", primo).toInt(), 2);
    EXPECT_EQ(Colonna("DATADOC", primo).toDate(), QDate(2026, 3, 9));
    EXPECT_TRUE(Colonna("SERIALE2CARTONE", primo).isNull());
    const QString secondo = Collo();
    EXPECT_EQ(Colonna("PROGINCOLLIDOC", secondo).toInt(), 2);
    // No copies were asked for: 0 is stored as NULL, not as a zero.
    EXPECT_TRUE(Colonna("COPIEETICHETTA", secondo).isNull());
    Exec("UPDATE PKLISTCOLLI SET ANNULLATO=1 WHERE ID=" + secondo);
    QString terzo;
    ASSERT_TRUE(Doc().AggiungiEtichettaPkList2("15", "BO", "09/03/2026", "0012", "S2", "4", 3, 0, terzo));
    // The cancelled package gave up progressive 2, so the third one takes it. Ids are not reused:
    // this package is 4523, which is why its code is "004523" below.
    EXPECT_EQ(Colonna("PROGINCOLLIDOC", terzo).toInt(), 2);
    EXPECT_EQ(Colonna("SERIALE2CARTONE", terzo).toString(), "S2");
    EXPECT_EQ(Colonna("TIPOCARTONE", terzo).toInt(), 4);
    EXPECT_EQ(Doc().OttieniCodicePkListColli("15", "BO", 2), "004523");
    EXPECT_EQ(Doc().OttieniCodicePkListColli("15", "BO", 3), "");
    EXPECT_EQ(Doc().TotPkListColli("15", "BO"), 2);
    ASSERT_TRUE(Doc().AnnullaTotColliDocPkListColli("15", "BO"));
    EXPECT_EQ(Colonna("TOTCOLLIDOC", primo).toInt(), -1);
    EXPECT_EQ(Colonna("TOTCOLLIDOC", secondo).toInt(), 3); // cancelled: left alone

    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Errore interno durante l'aggiunta di un nuovo collo", MessageKind::Error);
    QString id;
    // The carton type has to be a number. Any other text makes the call fail with the scripted
    // message and adds no row.
    EXPECT_FALSE(Doc().AggiungiEtichettaPkList2("15", "BO", "09/03/2026", "0012", "", "4); DELETE FROM PKLISTCOLLI; --", 3, 0, id));
    // Counts the cancelled package too, which stays stored; TotPkListColli leaves it out and gave
    // 2.
    EXPECT_EQ(Leggi("SELECT COUNT(*) FROM PKLISTCOLLI").toInt(), 3);
}

TEST_F(PackingListTest, ColliLiberiEArticoli)
{
    // Created in this order, so a to d hold progressives 1 to 4.
    const QString a = Collo(), b = Collo(), c = Collo(), d = Collo();
    Articolo(b, "ART", "XL", 5, "30x40");
    Articolo(b, "ART", "XL", 2);
    Articolo(a, "VITE", {}, 1, {}, "2kg");
    // Counts packages, not article rows: three rows lie in two packages.
    EXPECT_EQ(Doc().TotColliPkListArticoli("15", "BO"), 2);
    EXPECT_EQ(Doc().VerificaColloPkListArticoli(b), 7);
    EXPECT_EQ(Doc().VerificaColloPkListArticoli(c), 0);
    // Each row gives the package's progressive and the quantity, followed by D= for dimensions and
    // P= for weight where present. Package b has progressive 2 and two rows, hence "2=5;D=30x40;"
    // and then "2=2;".
    EXPECT_EQ(Doc().CaricaInfoPackingList("15", "BO", "ART", "XL"), "2=5;D=30x40;2=2;");
    EXPECT_EQ(Doc().CaricaInfoPackingList("15", "BO", "VITE", ""), "1=1;P=2kg;");
    EXPECT_EQ(Doc().CaricaInfoPackingList("15", "BO", "NESSUNO", ""), "");

    // The last argument is how many free packages to remove at most, starting from the highest
    // progressive: d goes before c. Asking for 5 later removes just c, and asking again with none
    // left still succeeds.
    ASSERT_TRUE(Doc().EliminaEtichetteLiberePkList("15", "BO", 1));
    EXPECT_TRUE(Colonna("ID", d).isNull());
    EXPECT_FALSE(Colonna("ID", c).isNull());
    ASSERT_TRUE(Doc().EliminaEtichetteLiberePkList("15", "BO", 5));
    EXPECT_EQ(Doc().TotPkListColli("15", "BO"), 2); // the two holding articles
    EXPECT_TRUE(Doc().EliminaEtichetteLiberePkList("15", "BO", 2));
}

// The package and its articles go together: a refused package delete keeps the articles.
TEST_F(PackingListTest, EliminazioneRifiutataNonLasciaNulla)
{
    const QString collo = Collo();
    Articolo(collo, "ART", "XL", 5);
    Exec("CREATE EXCEPTION COLLO_BLOCCATO 'bloccato'");
    // Makes the database refuse the package row itself, while its articles can still be deleted.
    Exec("CREATE TRIGGER PKLISTCOLLI_BLOCCATO FOR PKLISTCOLLI BEFORE DELETE AS BEGIN EXCEPTION COLLO_BLOCCATO; END");
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Errore interno durante l'eliminazione del collo " + collo, MessageKind::Error);
    EXPECT_FALSE(Doc().EliminaEtichettaPkList(collo));
    // Would be 0 if the articles' deletion had been kept after the package was refused.
    EXPECT_EQ(Doc().VerificaColloPkListArticoli(collo), 5);
    EXPECT_EQ(Doc().TotPkListColli("15", "BO"), 1);
}

} // namespace
