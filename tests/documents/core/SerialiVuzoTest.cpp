/*
 * Checks how a scanned garment serial is split into classification keys, article code, extension
 * and description, and how it then becomes a document row. SerialiVuzoTest fills the
 * classification tables of levels 1 to 5 and mostly calls the decoders on Doc() directly;
 * LetturaSerialiTest adds a master article and drives the whole read through Leggi. The
 * CompSeriali setting names the layout and is stored before decoding; where it is absent the
 * classic layout applies. Rows land in the inherited righe data set, and ultimoSeriale is carried
 * from one read to the next within a test.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "RigheFixture.h"
#include "platform/db/DbError.h"
#include "support/ScriptedDialogs.h"

namespace {

// Classification rows: (level, code, DESCRIZIONE, DESCRIZIONE1, DESCRIZIONE2, parent code).
struct ClasseFixture {
    int livello;
    // Row key that a row of the next level names in padre. It does not occur in the serial itself.
    int codice;
    // Key the decoders return. Standard3 also looks for this text in the serial, while Standard2
    // looks for descrizione1, so ABC there gives back XY.
    const char* descrizione;
    const char* descrizione1;
    // Source of the description under Standard2; Standard3 takes descrizione1 of levels 3 and 4
    // instead.
    const char* descrizione2;
    int padre; // 0: none
};

// Serials of the customisation on the "Standard3" layout unless a test says
// otherwise: AB24GIAC0042-BLU is men's wear (AB), spring 2024 (24), a jacket
// (GIAC) of wool (0042), blue (BLU); season 25 has a jacket of its own.
class SerialiVuzoTest : public RigheTest {
protected:
    void SetUp() override
    {
        RigheTest::SetUp();
        Impostazione("ModelloPersonalizzazioni", "ZODO2012");
        // GIAC and 0042 each occur twice at their level, once under each season, so the same
        // characters of a serial lead to different texts as soon as the levels are chained to
        // their parents.
        Classi({{1, 1, "AB", "Abbigliamento", "Uomo", 0}, {2, 10, "24", "Primavera 2024", "PE24", 1},
            {2, 11, "25", "Primavera 2025", "PE25", 1}, {3, 100, "GIAC", "Giacca", "Giacche", 10},
            {3, 101, "GIAC", "Giaccone", "Giacconi", 11}, {4, 1000, "0042", "in lana", "Lana", 100},
            {4, 1001, "0042", "in lana cotta", "Lana cotta", 101}, {5, 5, "BLU", "Blu", "", 0}});
    }

    // Adds to the rows already stored, so a test can extend the classes of SetUp. The level picks
    // the table (3 goes to CLASSIFICAZIONE3), and a padre of 0 is bound as NULL rather than as the
    // number 0.
    void Classi(std::initializer_list<ClasseFixture> classi)
    {
        for (const auto& c : classi)
            Scrivi(QString("INSERT INTO CLASSIFICAZIONE%1 (CODICE, DESCRIZIONE, DESCRIZIONE1, DESCRIZIONE2, CODICECOLLEGAMENTO)"
                           " VALUES (:C, :D, :D1, :D2, :P)")
                       .arg(c.livello),
                {c.codice, c.descrizione, c.descrizione1, c.descrizione2, c.padre ? QVariant(c.padre) : QVariant()});
    }

    struct Lettura {
        bool nuovaRiga;
        bool accodamento;
        bool rigaFatta;
    };

    Lettura Leggi(const QString& seriale)
    {
        // The flags start at the opposite of what a completed read leaves, so the tests can tell a
        // flag that was written from one that was left alone.
        Lettura esito{false, true, false};
        esito.nuovaRiga = Doc().BarcodeCodiceArtSeriale(seriale, "C", "", "15/03/2025", ultimoSeriale, false, righe,
            esito.accodamento, esito.rigaFatta, editCodice);
        return esito;
    }

    QString ultimoSeriale;
};

TEST_F(SerialiVuzoTest, CodiceEdEstensioneSecondoLaLunghezza)
{
    // Standard3 needs 12 characters for a code (2 + 2 + 4 + 4) and 16 for an extension, which
    // follows the hyphen. With 15 characters the code is still found but BL is not taken as a
    // shorter extension; with 11 both are empty.
    Impostazione("CompSeriali", "Standard3");
    const struct {
        const char* seriale;
        const char* codice;
        const char* estensione;
    } casi[] = {
        {"AB24GIAC0042-BLU", "AB24GIAC0042", "BLU"},
        {"AB24GIAC0042-BL", "AB24GIAC0042", ""},
        {"AB24GIAC004", "", ""},
    };
    for (const auto& caso : casi) {
        EXPECT_EQ(Doc().DecodificaCodiceArticolo(caso.seriale), caso.codice) << caso.seriale;
        EXPECT_EQ(Doc().DecodificaEstensioneCodiceArticoloVUZO(caso.seriale), caso.estensione) << caso.seriale;
    }
    // Without a code the read adds no row at all.
    EXPECT_FALSE(Leggi("AB24GIAC004").nuovaRiga);
    EXPECT_EQ(righe.RecordCount(), 0);
}

// Each layout puts the keys elsewhere; Standard6 decodes nothing.
TEST_F(SerialiVuzoTest, LivelliEDescrizioneDiOgniLayout)
{
    // The XY and Z1 rows carry the serial's text in DESCRIZIONE1, so Standard2 can be seen
    // matching that column and returning DESCRIZIONE. The other rows supply keys of the widths
    // that Standard4 and Standard5 cut.
    Classi({{1, 2, "XY", "ABC", "Uomo", 0}, {2, 12, "Z1", "24", "PE24", 0}, {3, 102, "GIA", "GIA", "Giacca", 0},
        {4, 1002, "4", "4", "di lana", 0}, {3, 103, "GIB", "Giacca", "", 0}, {4, 1003, "00420", "in lana", "", 0},
        {3, 104, "GIACC", "Giaccone", "", 0}, {4, 1004, "0042000", "imbottito", "", 0}});
    // Key widths by layout, levels 1 to 5: Standard2 3-2-3-1-3, Standard3 2-2-4-4-3, Standard4
    // 2-2-3-5-3, Standard5 2-2-5-7-3. Standard3 and Standard4 have a hyphen before the last key,
    // which belongs to neither code nor extension.
    const struct {
        const char* layout;
        const char* seriale;
        const char* livelli[5];
        const char* codice;
        const char* descrizione;
    } casi[] = {
        {"Standard2", "ABC24GIA4BLU", {"XY", "Z1", "GIA", "4", "BLU"}, "ABC24GIA4", "Uomo PE24 Giacca di lana"},
        // Nine characters: a code but no extension, so no description.
        {"Standard2", "ABC24GIA4", {"XY", "Z1", "GIA", "4", ""}, "ABC24GIA4", ""},
        {"Standard3", "AB24GIAC0042-BLU", {"AB", "24", "GIAC", "0042", "BLU"}, "AB24GIAC0042", "Giacca in lana"},
        {"Standard4", "AB24GIB00420-BLU", {"AB", "24", "GIB", "00420", "BLU"}, "AB24GIB00420", "Giacca in lana"},
        {"Standard5", "AB24GIACC0042000BLU", {"AB", "24", "GIACC", "0042000", "BLU"}, "AB24GIACC0042000", "Giaccone imbottito"},
        {"Standard6", "AB24GIAC0042-BLU", {"", "", "", "", ""}, "", ""},
    };
    for (const auto& caso : casi) {
        NuovaChiamata();
        // The previous pass left its own CompSeriali row in TABX; it goes first so that one layout
        // is in force at a time.
        Scrivi("DELETE FROM TABX WHERE NOME='CompSeriali'");
        Impostazione("CompSeriali", caso.layout);
        TDataModuleDocF& doc = Doc();
        const QString s = caso.seriale;
        EXPECT_EQ(doc.DecodificaClassificazione1(s), caso.livelli[0]) << caso.layout;
        EXPECT_EQ(doc.DecodificaClassificazione2(s), caso.livelli[1]) << caso.layout;
        EXPECT_EQ(doc.DecodificaClassificazione3(s, {}), caso.livelli[2]) << caso.layout;
        EXPECT_EQ(doc.DecodificaClassificazione4(s, {}, {}), caso.livelli[3]) << caso.layout;
        EXPECT_EQ(doc.DecodificaClassificazione5(s), caso.livelli[4]) << caso.layout;
        EXPECT_EQ(doc.DecodificaCodiceArticolo(s), caso.codice) << caso.layout;
        EXPECT_EQ(doc.DecodificaDescrizione(s), caso.descrizione) << caso.layout << " " << caso.seriale;
    }
}

// Chained levels take the child of the right parent: season 25 has its own jacket.
TEST_F(SerialiVuzoTest, LivelliCollegatiAlPadre)
{
    Impostazione("CompSeriali", "Standard3");
    Impostazione("CollegaClass1", "1");
    Impostazione("CollegaClass2", "1");
    Impostazione("CollegaClass3", "1");
    // The chain runs from AB (1) to 24 (10), GIAC (100) and 0042 (1000). With season 25 the same
    // keys lead through 11 and 101 to 1001, hence the other text.
    EXPECT_EQ(Doc().DecodificaDescrizione("AB24GIAC0042-BLU"), "Giacca in lana");
    EXPECT_EQ(Doc().DecodificaDescrizione("AB25GIAC0042-BLU"), "Giaccone in lana cotta");
    EXPECT_EQ(Doc().DecodificaClassificazione4("AB25GIAC0042-BLU", {}, {}), "0042");
    // A season that is no child of AB breaks the chain.
    EXPECT_EQ(Doc().DecodificaDescrizione("AB26GIAC0042-BLU"), "");
    EXPECT_EQ(Doc().DecodificaClassificazione3("AB26GIAC0042-BLU", {}), "");
}

TEST_F(SerialiVuzoTest, StagioniVecchie)
{
    // Positions count from 1, so they are indexes 17 and 2 of the string. Both characters decide
    // together: with 0 at position 18, a 0 at position 3 gives 1E, a 2 gives 2I and a 5 gives no
    // season.
    const struct {
        char posizione18;
        char posizione3;
        const char* chiave;
    } casi[] = {{'5', '9', "2E"}, {'2', '0', "1I"}, {'0', '0', "1E"}, {'0', '2', "2I"}, {'1', '2', "2I"}, {'6', '7', "2I"},
        {'1', '0', ""}, {'0', '5', ""}, {'9', '2', ""}};
    for (const auto& caso : casi) {
        QString seriale = "AB30GIAC0042-BLU-X";
        seriale[2] = QLatin1Char(caso.posizione3);
        seriale[17] = QLatin1Char(caso.posizione18);
        EXPECT_EQ(Doc().RiconoscimentoStagioniVecchieVuzo(seriale), caso.chiave) << caso.posizione18 << caso.posizione3;
    }
    // A serial too short to have a position 18 gives an empty key instead of reading past its end.
    EXPECT_EQ(Doc().RiconoscimentoStagioniVecchieVuzo("AB30"), "");
}

// Classic layout: position 4 "0" and position 18 "5" name the old season
// 2E, looked up without parent even with level 2 chained to level 1.
TEST_F(SerialiVuzoTest, LayoutClassico)
{
    Impostazione("CollegaClass1", "1");
    // Parent 99 matches no level-1 row, so 2E can be found only by a look-up that ignores the
    // parent. The jacket and its material hang from 20 and 120, which is how the description below
    // differs from the plain Giacca of season 24.
    Classi({{2, 20, "2E", "E2019 autunno", "", 99}, {3, 120, "GIAC", "Giacca da caccia foderata in flanella a quadri", "", 20},
        {4, 1020, "0042", "con cappuccio staccabile", "", 120}});
    const QString seriale = "AB30GIAC0042-BLU-5";
    // The classic code is built from texts as well as keys: three letters of Abbigliamento, four
    // of E2019 autunno, then GIAC and 0042. The second code is the same without the level-1
    // letters.
    EXPECT_EQ(Doc().DecodificaCodiceArticolo(seriale), "AbbE201GIAC0042");
    EXPECT_EQ(Doc().DecodificaCodiceArticolo2VUZO(seriale), "E201GIAC0042");
    EXPECT_EQ(Doc().DecodificaClassificazione2(seriale), "2E");
    EXPECT_EQ(Doc().DecodificaClassificazione3(seriale, "2E"), "GIAC");
    EXPECT_EQ(Doc().DecodificaClassificazione4(seriale, "GIAC", "2E"), "0042");
    // The season key passed in matters even though GIAC exists: an unknown season gives no level-3
    // key.
    EXPECT_EQ(Doc().DecodificaClassificazione3(seriale, "9Z"), "");
    EXPECT_EQ(Doc().DecodificaClassificazione5(seriale), "BLU");
    // 46 + 1 + 24 characters, cut to 50.
    EXPECT_EQ(Doc().DecodificaDescrizione(seriale), "Giacca da caccia foderata in flanella a quadri con");
    // Season 24 is chained to AB; an unknown season keeps only the level-1 part.
    EXPECT_EQ(Doc().DecodificaCodiceArticolo("AB24GIAC0042-BLU"), "AbbPrimGIAC0042");
    EXPECT_EQ(Doc().DecodificaCodiceArticolo("AB77GIAC0042-BLU"), "Abb");
    // An unknown level 1 empties the whole code, although 24, GIAC and 0042 are all known.
    EXPECT_EQ(Doc().DecodificaCodiceArticolo("ZZ24GIAC0042-BLU"), "");
}

TEST_F(SerialiVuzoTest, SenzaPersonalizzazioneAvvisaERestituisceIlSeriale)
{
    Scrivi("DELETE FROM TABX WHERE NOME='ModelloPersonalizzazioni'");
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Attenzione: personalizzazione DecodificaCodiceArticolo non trovata", MessageKind::Warning);
    EXPECT_EQ(Doc().DecodificaDescrizione("AB24GIAC0042-BLU"), "AB24GIAC0042-BLU");
    // The warning is queued again because the read raises it as well. The description falls back
    // to the serial itself, but the read adds no row.
    dialogs.ExpectMessage("Attenzione: personalizzazione DecodificaCodiceArticolo non trovata", MessageKind::Warning);
    EXPECT_FALSE(Leggi("AB24GIAC0042-BLU").nuovaRiga);
    EXPECT_EQ(righe.RecordCount(), 0);
}

// Holds one article in the master table, AB24GIAC0042 with extension BLU. Serials ending in BLU
// therefore find it, while those ending in ROS must create theirs; counts of ANAMAG start from 1.
class LetturaSerialiTest : public SerialiVuzoTest {
protected:
    void SetUp() override
    {
        SerialiVuzoTest::SetUp();
        Impostazione("CompSeriali", "Standard3");
        Exec("INSERT INTO ANAMAG (ID, CODICE, ESTENSIONE, DESCRIZIONE1, UDM, CODIVA, PREZZOVENDITA)"
             " VALUES (900, 'AB24GIAC0042', 'BLU', 'Giacca blu', 'PZ', 22, 120)");
    }

    QVariant Anagrafica(const QString& colonna, const QString& estensione)
    {
        // The qualified name is needed because the one-argument Leggi of SerialiVuzoTest hides the
        // inherited query helper. The column name is joined into the text since a parameter can
        // stand only for a value.
        return RigheTest::Leggi("SELECT " + colonna + " FROM ANAMAG WHERE CODICE='AB24GIAC0042' AND ESTENSIONE=:E", {estensione});
    }
};

TEST_F(LetturaSerialiTest, StessoSerialeDueVolteAumentaLaQuantita)
{
    Lettura prima = Leggi("AB24GIAC0042-BLU");
    EXPECT_TRUE(prima.nuovaRiga);
    EXPECT_TRUE(prima.rigaFatta);
    EXPECT_FALSE(prima.accodamento);
    EXPECT_EQ(righe.GetState(), EditableDataSet::State::Browse);
    EXPECT_TRUE(righe.ReadOnly("NRIGA"));
    EXPECT_EQ(Campo("NRIGA").toInt(), 1);
    EXPECT_EQ(Campo("CODICEARTICOLO").toString(), "AB24GIAC0042");
    EXPECT_EQ(Campo("ESTENSIONECODICE").toString(), "BLU");
    EXPECT_EQ(Campo("SERIALE").toString(), "AB24GIAC0042-BLU");
    EXPECT_EQ(Campo("DESCRIZIONE").toString(), "Giacca blu");
    EXPECT_DOUBLE_EQ(Campo("IMPORTO").toDouble(), 120);

    // The repeated serial raises the quantity of the existing row, so no new row is reported.
    EXPECT_FALSE(Leggi("AB24GIAC0042-BLU").nuovaRiga);
    EXPECT_EQ(righe.RecordCount(), 1);
    EXPECT_EQ(Campo("QUANTITAINCIFRE").toInt(), 2);

    // Another label of the same article is a row of its own.
    EXPECT_TRUE(Leggi("AB24GIAC0042-BLU7").nuovaRiga);
    EXPECT_EQ(righe.RecordCount(), 2);
    // The longer label opens row 2 with a quantity of 1 instead of raising row 1 to 3: the full
    // serial decides, not the article.
    EXPECT_EQ(Campo("NRIGA").toInt(), 2);
    EXPECT_EQ(Campo("QUANTITAINCIFRE").toInt(), 1);
    EXPECT_EQ(ultimoSeriale, "AB24GIAC0042-BLU7");
}

// A serial of an article not yet in the master table creates it from its
// classes; the row names it even after the missing-article warning.
TEST_F(LetturaSerialiTest, ArticoloNuovoCreatoDalleClassi)
{
    Impostazione("ControlloTestoDoc1", "1");
    // The doubled apostrophe is SQL quoting for d'agnello. The text must survive being written
    // again when the article is created.
    Exec("UPDATE CLASSIFICAZIONE4 SET DESCRIZIONE1='d''agnello' WHERE CODICE=1000");
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Articolo inesistente", MessageKind::Warning);
    EXPECT_TRUE(Leggi("AB24GIAC0042-ROS").nuovaRiga);
    EXPECT_EQ(Anagrafica("DESCRIZIONE1", "ROS").toString(), "Giacca d'agnello");
    // Four letters of Primavera 2024, then the keys of levels 3 and 4, with no level-1 part.
    EXPECT_EQ(Anagrafica("CODICE2", "ROS").toString(), "PrimGIAC0042");
    EXPECT_EQ(Anagrafica("CODICE3", "ROS").toString().size(), 5);
    for (const auto& [colonna, valore] : {std::pair{"CLASSIFICAZIONE1", "AB"}, std::pair{"CLASSIFICAZIONE2", "24"},
             std::pair{"CLASSIFICAZIONE3", "GIAC"}, std::pair{"CLASSIFICAZIONE4", "0042"}})
        EXPECT_EQ(Anagrafica(colonna, "ROS").toString(), valore) << colonna;
    // ROS is no level-5 class, as only BLU is stored there. This does not stop the creation: the
    // extension is kept and the class column stays null.
    EXPECT_TRUE(Anagrafica("CLASSIFICAZIONE5", "ROS").isNull());
    EXPECT_EQ(Anagrafica("DATACREAZIONE", "ROS").toDate(), QDate::currentDate());
    EXPECT_EQ(righe.RecordCount(), 1);
    EXPECT_EQ(Campo("CODICEARTICOLO").toString(), "AB24GIAC0042");
    EXPECT_EQ(Campo("ESTENSIONECODICE").toString(), "ROS");
    EXPECT_EQ(Campo("DESCRIZIONE").toString(), "Giacca d'agnello");
}

TEST_F(LetturaSerialiTest, ClasseMancanteNonCreaLArticolo)
{
    // The serials break the look-up at level 3, level 4 and level 1 in turn. Unlike a missing
    // colour, each of these gaps prevents the article.
    const struct {
        const char* seriale;
    } casi[] = {{"AB24XXXX0042-ROS"}, {"AB24GIAC9999-ROS"}, {"ZZ24GIAC0042-ROS"}};
    for (const auto& caso : casi) {
        const Lettura esito = Leggi(caso.seriale);
        EXPECT_FALSE(esito.nuovaRiga) << caso.seriale;
        EXPECT_TRUE(esito.rigaFatta);
        EXPECT_FALSE(esito.accodamento);
        EXPECT_EQ(righe.GetState(), EditableDataSet::State::Browse);
    }
    EXPECT_EQ(Doc().DecodificaDescrizione("AB24XXXX0042-ROS"), "");
    EXPECT_EQ(righe.RecordCount(), 0);
    EXPECT_EQ(RigheTest::Leggi("SELECT COUNT(*) FROM ANAMAG").toInt(), 1);
}

// The master table refuses the new article: the warning, the statement kept,
// the row dropped and nothing stored.
TEST_F(LetturaSerialiTest, CreazioneRifiutataAnnullaLaRiga)
{
    Exec("CREATE EXCEPTION ANAMAG_BLOCCATA 'bloccata'");
    // The trigger is created after the fixture's own article is stored, so reading BLU still works
    // and only the creation of ROS is refused.
    Exec("CREATE TRIGGER ANAMAG_BLOCCATA FOR ANAMAG BEFORE INSERT AS BEGIN EXCEPTION ANAMAG_BLOCCATA; END");
    ASSERT_TRUE(Leggi("AB24GIAC0042-BLU").nuovaRiga);
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Errore nella codifica dell'articolo nell'anagrafica di magazzino", MessageKind::Warning);
    const Lettura esito = Leggi("AB24GIAC0042-ROS");
    EXPECT_FALSE(esito.nuovaRiga);
    EXPECT_TRUE(esito.rigaFatta);
    EXPECT_TRUE(QFile::exists(Path("Errore.sql")));
    EXPECT_EQ(righe.RecordCount(), 1);
    EXPECT_EQ(righe.GetState(), EditableDataSet::State::Browse);
    EXPECT_TRUE(righe.ReadOnly("NRIGA"));
    // Committing the main transaction shows that no half-made article was left pending in it.
    hub->IBTransaction1.Commit();
    EXPECT_EQ(RigheTest::Leggi("SELECT COUNT(*) FROM ANAMAG").toInt(), 1);
}

// A database error of the look-ups reaches the caller with the row dropped
// and the rows as the form left them.
TEST_F(LetturaSerialiTest, ErroreDelDatabaseLasciaLeRigheInOrdine)
{
    Exec("DROP TABLE CLASSIFICAZIONE4");
    bool accodamento = true;
    bool rigaFatta = false;
    // Called directly and not through Leggi, which returns its flags by value and would lose them
    // when the exception passes through.
    EXPECT_THROW(Doc().BarcodeCodiceArtSerialeVUZO("AB24GIAC0042-ROS", "C", "", "15/03/2025", ultimoSeriale, false, righe,
                     accodamento, rigaFatta, editCodice),
        DbError);
    EXPECT_FALSE(accodamento);
    EXPECT_EQ(righe.GetState(), EditableDataSet::State::Browse);
    EXPECT_TRUE(righe.ReadOnly("NRIGA"));
    EXPECT_EQ(righe.RecordCount(), 0);
}

} // namespace
