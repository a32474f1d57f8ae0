/*
 * Checks the warehouse data module against a test database: what its constructor makes of the TABX
 * settings and the APERTUREMAG openings, and how it then checks the current warehouse, follows its
 * latest opening and stores single settings. The constructor reads the settings, so a test writes
 * its rows first and builds the module afterwards. What the module wrote is read back in a
 * separate transaction, which sees committed rows only. The second fixture opens whole sessions
 * one after the other, to show that a warehouse choice outlives the module that made it.
 */
#include <QVariant>
#include <algorithm>
#include <gtest/gtest.h>

#include "documents/MagazzinoFixture.h"
#include "platform/format/Formats.h"
#include "support/ScriptedDialogs.h"

namespace {

class DataModuleMagFTest : public MagazzinoTest {
protected:
    // Settings rows replaced from outside: the session's main transaction
    // starts again to see them, as a new session would.
    void NuoveImpostazioni(std::initializer_list<std::pair<const char*, const char*>> righe)
    {
        // The whole table is emptied, so a setting left out of righe falls back to its default and
        // no round of a loop inherits a value from the round before.
        Exec("DELETE FROM TABX");
        for (const auto& [nome, testo] : righe)
            Impostazione(nome, testo);
        if (hub->IBTransaction1.Active())
            hub->IBTransaction1.Commit();
    }

    // A statement of the session itself, on its main transaction.
    void InSessione(const QString& sql)
    {
        // CommitRetaining makes the change visible to others while the transaction stays open for
        // the module that shares it.
        Query query(&hub->IBDatabase1, &hub->IBTransaction1);
        query.SetSQL(sql);
        query.ExecQuery();
        hub->IBTransaction1.CommitRetaining();
    }

    // TESTO of the TABX rows of that name, in code order; "<null>" for NULL.
    QStringList RigheTabX(const QString& nome)
    {
        // A transaction of its own sees committed rows only, so a value returned from here proves
        // that the module's write was committed and not just pending in the session. The full list
        // is returned because its length matters too: comparing it with one element also shows
        // that no second row was added.
        Transaction own(db.get());
        Query query(db.get(), &own);
        query.SetSQL("SELECT TESTO FROM TABX WHERE NOME = :NOME ORDER BY CODICE");
        query.ParamByName("NOME").SetString(nome);
        QStringList righe;
        for (query.Open(); !query.Eof(); query.Next())
            righe << (query.Fields(0).IsNull() ? QStringLiteral("<null>") : query.Fields(0).AsString());
        return righe;
    }
};

TEST_F(DataModuleMagFTest, WithoutSettingsTakesTheDefaults)
{
    TDataModuleMagF mag(hub);
    EXPECT_EQ(mag.MagazzinoCorrente, "0");
    EXPECT_EQ(mag.IDAperturaCorrente, "0");
    EXPECT_EQ(mag.Decimali, 2);
    EXPECT_EQ(mag.DecimaliImportiTot, 2);
    EXPECT_EQ(mag.FormatoImporti, ",0.00");
    EXPECT_EQ(mag.FormatoDecimali, "0.##");
    EXPECT_EQ(mag.ModelloPersonalizzazioni, "BASE");
    EXPECT_EQ(mag.DataIniArrotondTestoDoc, "");
    EXPECT_FALSE(mag.SommaPrecarichi || mag.SottraiPrescarichi || mag.SommaOrdF || mag.SottraiOrdC || mag.SottraiDifettosi);
    EXPECT_EQ(mag.ImmaginiCollegateA, 0);
    EXPECT_FALSE(mag.TipoQtaVenditaQuantita);
    EXPECT_EQ(mag.CodiceProgetto, 200);
    EXPECT_TRUE(mag.Transazione2.Active());

    // Pins the order and the gaps of the table: 5 comes before 3 and 4, indexes 17 and 18 hold 0,
    // and 152 occurs twice. A position therefore cannot be worked out from a code, and a search by
    // value for 152 has two answers.
    const auto& s = TDataModuleMagF::Situazioni;
    EXPECT_EQ((std::vector<int>(s.begin(), s.begin() + 6)), (std::vector<int>{1, 2, 5, 3, 4, 6}));
    EXPECT_EQ(s[16], 18);
    EXPECT_EQ(s[17], 0);
    EXPECT_EQ(s[18], 0);
    EXPECT_EQ(s[19], 19);
    EXPECT_EQ(std::count(s.begin(), s.end(), 152), 2);
    EXPECT_EQ(s.back(), 200);
}

TEST_F(DataModuleMagFTest, SettingsShapeTheModule)
{
    Impostazione("Decimali", "3");
    Impostazione("DecimaliImportiTot", "4");
    Impostazione("DataIniArrotondTestoDoc", "01/02/2024");
    Impostazione("ModelloPersonalizzazioni", "ZODO2012");
    // The switches take numbers as well as words: "1" and "-2" come out true and "0" false, while
    // "TRUE" and "false" show that both capitals and small letters are read.
    Impostazione("SommaPrecarichi", "1");
    Impostazione("SommaOrdF", "TRUE");
    Impostazione("SottraiPrescarichi", "false");
    Impostazione("SottraiOrdC", "0");
    Impostazione("SottraiDifettosi", "-2");
    Impostazione("ImmaginiCollegateA", "CLASSIFICAZIONE1");
    Impostazione("TipoQtaVendita", "Quantita");
    TDataModuleMagF mag(hub);
    EXPECT_EQ(mag.Decimali, 3);
    EXPECT_EQ(mag.DecimaliImportiTot, 4);
    // Both masks follow Decimali, here 3, and not DecimaliImportiTot, here 4. Amounts get three
    // fixed places, the other mask three optional ones.
    EXPECT_EQ(mag.FormatoImporti, ",0.000");
    EXPECT_EQ(mag.FormatoDecimali, "0.###");
    EXPECT_EQ(mag.DataIniArrotondTestoDoc, "01/02/2024");
    EXPECT_EQ(mag.ModelloPersonalizzazioni, "ZODO2012");
    EXPECT_TRUE(mag.SommaPrecarichi);
    EXPECT_TRUE(mag.SommaOrdF);
    EXPECT_FALSE(mag.SottraiPrescarichi);
    EXPECT_FALSE(mag.SottraiOrdC);
    EXPECT_TRUE(mag.SottraiDifettosi);
    EXPECT_EQ(mag.ImmaginiCollegateA, 3);
    EXPECT_TRUE(mag.TipoQtaVenditaQuantita);
}

TEST_F(DataModuleMagFTest, ExactWordsOnlyForPicturesAndSaleQuantity)
{
    // A word that does not match exactly raises no error but gives the default. "classificazione1"
    // in small letters yields 0, where the capitals yield 3 in the test above, and the blank after
    // "Quantita " is enough to make the switch false.
    const struct {
        const char* immagini;
        int codice;
        const char* tipoQta;
        bool quantita;
    } casi[] = {
        {"classificazione1", 0, "quantita", false},
        {"CODICE2", 1, "Quantita ", false},
        {"CLASSIFICAZIONE6", 8, "", false},
        {"IMMAGINELIBERA", 9, "Quantita", true},
    };
    for (const auto& caso : casi) {
        NuoveImpostazioni({{"ImmaginiCollegateA", caso.immagini}, {"TipoQtaVendita", caso.tipoQta}});
        TDataModuleMagF mag(hub);
        EXPECT_EQ(mag.ImmaginiCollegateA, caso.codice) << caso.immagini;
        EXPECT_EQ(mag.TipoQtaVenditaQuantita, caso.quantita) << caso.tipoQta;
    }
}

TEST_F(DataModuleMagFTest, NoDecimalsGiveBareMasks)
{
    Impostazione("Decimali", "0");
    TDataModuleMagF mag(hub);
    // The decimal point stays in the mask even when no digit follows it.
    EXPECT_EQ(mag.FormatoImporti, ",0.");
    EXPECT_EQ(mag.FormatoDecimali, "0.");
}

TEST_F(DataModuleMagFTest, UnreadableSettingsReachTheCreator)
{
    // Each round leaves one bad row alone in the table, so the exception can only come from that
    // row: a fraction where a whole number is needed, a word in place of a number, and a word that
    // is no switch value. The constructor lets the error out instead of using the default.
    for (const auto& [nome, testo] : {std::pair{"Decimali", "2,5"}, {"DecimaliImportiTot", "due"}, {"SottraiOrdC", "si"}}) {
        NuoveImpostazioni({{nome, testo}});
        EXPECT_THROW(TDataModuleMagF mag(hub), ConvertError) << nome;
    }
}

TEST_F(DataModuleMagFTest, LatestOpeningOfTheWarehouseIsCurrent)
{
    // Opening 3 has the lower number but the later date, and it wins: the date decides, not
    // IDAPERTURA. The row of warehouse 1 is later still and must be passed over, because without
    // settings the current warehouse is "0".
    Exec("INSERT INTO APERTUREMAG (MAGAZZINO, IDAPERTURA, DATAAPERTURA) VALUES (0, 4, '2024-01-01')");
    Exec("INSERT INTO APERTUREMAG (MAGAZZINO, IDAPERTURA, DATAAPERTURA) VALUES (0, 3, '2025-01-01')");
    Exec("INSERT INTO APERTUREMAG (MAGAZZINO, IDAPERTURA, DATAAPERTURA) VALUES (1, 9, '2026-01-01')");
    TDataModuleMagF mag(hub);
    EXPECT_EQ(mag.IDAperturaCorrente, "3");
}

TEST_F(DataModuleMagFTest, VerificaMagazzinoCorrente)
{
    Exec("INSERT INTO MAGAZZINI (CODICE, DESCRIZIONE) VALUES (1, 'Sede')");
    TDataModuleMagF mag(hub);
    const QString manca = QString::fromUtf8("Attenzione: non è stato impostato un magazzino.\r\nAndare in Magazzino - Magazzino corrente");
    const QString nonValido = QString::fromUtf8("Attenzione: non è stato impostato un magazzino valido.\r\nAndare in Magazzino - Magazzino corrente");
    const struct {
        const char* codice;
        bool esito;
        QString messaggio;
    } casi[] = {
        {"", false, manca},
        {"9", false, nonValido},
        {"1' OR '1'='1", false, nonValido}, // a code that is no number names no warehouse
        {"1", true, "prima"},
    };
    for (const auto& caso : casi) {
        mag.MagazzinoCorrente = caso.codice;
        // The message starts with a known text because success must leave it alone: the case with
        // code "1" expects "prima" back unchanged.
        QString messaggio = "prima";
        EXPECT_EQ(mag.VerificaMagazzinoCorrente(messaggio), caso.esito) << caso.codice;
        EXPECT_EQ(messaggio, caso.messaggio) << caso.codice;
        // The description works the other way round from the message: it is overwritten on failure
        // too, so the "x" must turn into an empty text for a warehouse that is missing or unknown.
        QString descrizione = "x";
        mag.DescrizioneMagazzinoCorrente(descrizione);
        EXPECT_EQ(descrizione, caso.esito ? "Sede" : "") << caso.codice;
    }
}

TEST_F(DataModuleMagFTest, CheckUltimaAperturaWritesOnlyAChange)
{
    Exec("INSERT INTO APERTUREMAG (MAGAZZINO, IDAPERTURA, DATAAPERTURA) VALUES (2, 1, '2024-01-01')");
    Exec("INSERT INTO APERTUREMAG (MAGAZZINO, IDAPERTURA, DATAAPERTURA) VALUES (2, 5, '2025-06-01')");
    TDataModuleMagF mag(hub);

    // The module was built on warehouse "0", which has no opening, and so started from "0". After
    // the change the check finds opening 5, the later of the two dates, and stores it.
    mag.MagazzinoCorrente = "2";
    EXPECT_TRUE(mag.CheckUltimaApertura());
    EXPECT_EQ(mag.IDAperturaCorrente, "5");
    EXPECT_EQ(RigheTabX("IDAperturaCorrente"), QStringList{"5"});

    // The same latest opening again: nothing is written.
    InSessione("UPDATE TABX SET TESTO = 'segno' WHERE NOME = 'IDAperturaCorrente'");
    // The stored text is now "segno" while the module still holds "5". That the marker survives
    // shows that the latest opening is compared with the module's own value and not with the text
    // in TABX.
    EXPECT_TRUE(mag.CheckUltimaApertura());
    EXPECT_EQ(RigheTabX("IDAperturaCorrente"), QStringList{"segno"});

    // An opening committed meanwhile by someone else is seen.
    Exec("INSERT INTO APERTUREMAG (MAGAZZINO, IDAPERTURA, DATAAPERTURA) VALUES (2, 6, '2026-01-01')");
    EXPECT_TRUE(mag.CheckUltimaApertura());
    EXPECT_EQ(mag.IDAperturaCorrente, "6");

    // A warehouse without openings is not a failure: the call still returns true, and going from
    // "6" to "0" is a change, so it is written.
    mag.MagazzinoCorrente = "8";
    EXPECT_TRUE(mag.CheckUltimaApertura());
    EXPECT_EQ(mag.IDAperturaCorrente, "0");
    EXPECT_EQ(RigheTabX("IDAperturaCorrente"), QStringList{"0"});
}

TEST_F(DataModuleMagFTest, SettaValoreTabXStoresEmptyAsNullAndKeepsQuotesAsData)
{
    TDataModuleMagF mag(hub);
    EXPECT_TRUE(mag.SettaValoreTabX("Prova", "l'altro \\ 'x');--", false));
    // Each apostrophe is stored as an acute accent, while the backslash, the bracket, the
    // semicolon and the dashes stay as they are. Reading back gives this changed text, not the one
    // passed in.
    EXPECT_EQ(RigheTabX("Prova"), QStringList{QString::fromUtf8("l´altro \\ ´x´);--")});
    QString valore;
    mag.ValoreTabX("Prova", false, valore);
    EXPECT_EQ(valore, QString::fromUtf8("l´altro \\ ´x´);--"));

    // The row stays and only its TESTO becomes NULL; ValoreTabX then gives an empty text for it.
    EXPECT_TRUE(mag.SettaValoreTabX("Prova", "", false));
    EXPECT_EQ(RigheTabX("Prova"), QStringList{"<null>"});
    mag.ValoreTabX("Prova", false, valore);
    EXPECT_EQ(valore, "");

    // Per user: a row of its own, read back only for that user.
    EXPECT_TRUE(mag.SettaValoreTabX("Mio", "7a", true));
    mag.ValoreTabX("Mio", true, valore);
    EXPECT_EQ(valore, "7a");
    // valore still holds "7a" from the read before, so the empty result shows that ValoreTabX
    // clears its output when the user has no such row.
    hub->SetUserPerNum(8);
    mag.ValoreTabX("Mio", true, valore);
    EXPECT_EQ(valore, "");
}

// The warehouse choice is a user parameter of the user database.
class MagazzinoCorrenteTest : public SessionFolderTest {
protected:
    // Warehouses 2 and 3 share opening number 5 on purpose: moving between them changes the
    // warehouse but not the opening. Warehouse 4 gets no row and stands for the case without an
    // opening.
    void SetUp() override
    {
        SessionFolderTest::SetUp();
        Esegui("INSERT INTO APERTUREMAG (MAGAZZINO, IDAPERTURA, DATAAPERTURA) VALUES (2, 5, '2025-06-01')");
        Esegui("INSERT INTO APERTUREMAG (MAGAZZINO, IDAPERTURA, DATAAPERTURA) VALUES (3, 5, '2025-06-01')");
    }

    // Each call makes a new session, like a new start of the program. The archive is entered under
    // the name that ConnettiDatabase1 is then given, and the user is the same each time, since the
    // choice is remembered per user.
    std::shared_ptr<TTabXForm> Sessione()
    {
        auto hub = std::make_shared<TTabXForm>(0);
        hub->SetUserPerNum(1);
        hub->Inserisci("SFT", "Archivio", {}, hub->CaricaParametro("Archivio"), {}, {}, {}, {}, "1");
        hub->ConnettiDatabase1("Archivio");
        return hub;
    }

    void Esegui(const QString& sql) { CompanyExec(sql); }

    QString ValoreScritto()
    {
        // A separate connection to the company file sees only what the session has committed.
        Database database;
        database.SetDatabaseName(companyPath);
        database.Open();
        Transaction own(&database);
        Query query(&database, &own);
        // The two aggregates always give exactly one row, so no end check is needed. "1:5" reads
        // as one stored row with text 5; a duplicate row would show as "2:".
        query.SetSQL("SELECT COUNT(*), MAX(TESTO) FROM TABX WHERE NOME = 'IDAperturaCorrente'");
        query.Open();
        return query.Fields(0).AsString() + ":" + query.Fields(1).AsString();
    }
};

TEST_F(MagazzinoCorrenteTest, SettaMagazzinoCorrenteRemembersTheChoiceAndItsOpening)
{
    {
        // The block ends this module and its session before the next one opens, so what the second
        // module finds must come from the database and not from memory.
        TDataModuleMagF mag(Sessione());
        EXPECT_EQ(mag.MagazzinoCorrente, "0");
        mag.SettaMagazzinoCorrente("2");
        EXPECT_EQ(mag.MagazzinoCorrente, "2");
        EXPECT_EQ(mag.IDAperturaCorrente, "5");
        EXPECT_EQ(ValoreScritto(), "1:5");

        // Same latest opening: nothing written.
        Query segno(&mag.Hub()->IBDatabase1, &mag.Hub()->IBTransaction1);
        segno.SetSQL("UPDATE TABX SET TESTO = 'segno' WHERE NOME = 'IDAperturaCorrente'");
        segno.ExecQuery();
        mag.Hub()->IBTransaction1.CommitRetaining();
        mag.SettaMagazzinoCorrente("3");
        EXPECT_EQ(mag.IDAperturaCorrente, "5");
        EXPECT_EQ(ValoreScritto(), "1:segno");

        // No opening: "0", written.
        mag.SettaMagazzinoCorrente("4");
        EXPECT_EQ(mag.IDAperturaCorrente, "0");
        EXPECT_EQ(ValoreScritto(), "1:0");

        // Leaves a choice other than the default "0", so the reopened module cannot match by
        // chance.
        mag.SettaMagazzinoCorrente("2");
    }
    TDataModuleMagF riaperto(Sessione());
    EXPECT_EQ(riaperto.MagazzinoCorrente, "2");
    EXPECT_EQ(riaperto.IDAperturaCorrente, "5");

    riaperto.SettaMagazzinoCorrente("");
    QString messaggio;
    EXPECT_FALSE(riaperto.VerificaMagazzinoCorrente(messaggio));
    // The full stop matters: the message for an unknown code goes on with "valido" at this place,
    // so this match accepts only the one for a warehouse not set.
    EXPECT_TRUE(messaggio.startsWith(QString::fromUtf8("Attenzione: non è stato impostato un magazzino.")));
}

} // namespace
