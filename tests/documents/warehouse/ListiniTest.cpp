#include "MovimentiFixture.h"
#include "platform/format/Formats.h"
#include "support/ScriptedDialogs.h"

namespace {

class ListiniTest : public MovimentiTest {
protected:
    const QDate oggi = QDate::currentDate();

    // The session's snapshot sees the rows the test has just written.
    void Fresco()
    {
        if (hub->IBTransaction1.Active())
            hub->IBTransaction1.Commit();
    }

    void Periodo(const QString& codice, const QString& estensione, double prezzo, const QDate& inizio, const QDate& fine = {},
        const QString& listino = "STO")
    {
        Scrivi("INSERT INTO LISTSCDTNET (IDLISTSC, CODICEARTICOLO, ESTCODICE, PREZZO, DATAINIZIOVALIDITA, DATAFINEVALIDITA,"
               " QUANTITASCAGLIONE) VALUES (:L, :C, :E, :P, :I, :F, 0)",
            {listino, codice, estensione, prezzo, inizio, fine.isValid() ? QVariant(fine) : QVariant()});
        Fresco();
    }

    void Articolo(const QString& codice, const QString& estensione, double costo, double vendita = 0, double ricarico = 0)
    {
        Scrivi("INSERT INTO ANAMAG (ID, CODICE, ESTENSIONE, NETTOPIUONERI, PREZZOVENDITA, PERCRICARICOVENDITA)"
               " VALUES (GEN_ID(IDANAMAGCOUNTER, 1), :C, :E, :N, :V, :R)",
            {codice, estensione.isEmpty() ? QVariant() : QVariant(estensione), costo, vendita, ricarico});
        Fresco();
    }

    double Prezzo(const QString& colonna, const QString& codice, const QString& estensione = {})
    {
        return Leggi("SELECT " + colonna + " FROM ANAMAG WHERE CODICE=:C AND COALESCE(ESTENSIONE,'')=:E", {codice, estensione})
            .toDouble();
    }

    // Every period of an article in the list: start, end (empty when open), price.
    QList<QStringList> Periodi(const QString& codice, const QString& estensione = "0", const QString& listino = "STO")
    {
        return RowsOn(dbPath, "SELECT DATAINIZIOVALIDITA, DATAFINEVALIDITA, PREZZO, QUANTITASCAGLIONE FROM LISTSCDTNET WHERE IDLISTSC='"
                + listino + "' AND CODICEARTICOLO='" + codice + "' AND ESTCODICE='" + estensione + "' ORDER BY DATAINIZIOVALIDITA");
    }

    static QString D(const QDate& data) { return DateToStr(data); }
};

TEST_F(ListiniTest, PeriodiAggiuntiChiusiModificatiEliminati)
{
    // Added: stored with "0" for no extension, step 0, price with a decimal comma.
    ASSERT_TRUE(Mag().SettaPrezzoInListSc("ART1", "", "STO", "12,5", "01/03/2026", "31/03/2026"));
    ASSERT_TRUE(Mag().SettaPrezzoInListSc("ART1", "", "STO", "14", "01/04/2026", ""));
    hub->IBTransaction1.CommitRetaining();
    EXPECT_EQ(Periodi("ART1").size(), 2);
    EXPECT_DOUBLE_EQ(Mag().PrezzoDaListSc("ART1", "", "STO", QDate(2026, 3, 15)), 12.5);
    EXPECT_DOUBLE_EQ(Mag().PrezzoDaListSc("ART1", "", "STO", QDate(2027, 1, 1)), 14);
    EXPECT_DOUBLE_EQ(Mag().PrezzoDaListSc("ART1", "", "STO", QDate(2026, 2, 1)), 0);

    // The end proposed for a new period: the day before the next start.
    QString fine;
    Mag().ProponiDataFineValiditaListSc("ART1", "", "STO", QDate(2026, 2, 1), fine);
    EXPECT_EQ(fine, "28/02/2026");
    Mag().ProponiDataFineValiditaListSc("ART1", "", "STO", QDate(2026, 5, 1), fine);
    EXPECT_EQ(fine, "");
    QString inizio;
    Mag().VerificaDataInizioValiditaListSc("ART1", "", "STO", QDate(2026, 3, 20), inizio);
    EXPECT_EQ(inizio, "01/03/2026");

    // Overlapping periods: the later start wins the price, and closing at a
    // date closes every period valid then.
    ASSERT_TRUE(Mag().SettaPrezzoInListSc("ART1", "", "STO", "13", "15/03/2026", "20/04/2026"));
    EXPECT_DOUBLE_EQ(Mag().PrezzoDaListSc("ART1", "", "STO", QDate(2026, 3, 20)), 13);
    ASSERT_TRUE(Mag().SettaDataFineValiditaListSc("ART1", "", "STO", QDate(2026, 3, 20), QDate(2026, 3, 19)));
    EXPECT_DOUBLE_EQ(Mag().PrezzoDaListSc("ART1", "", "STO", QDate(2026, 3, 20)), 0);
    EXPECT_DOUBLE_EQ(Mag().PrezzoDaListSc("ART1", "", "STO", QDate(2026, 4, 10)), 14);

    // Modified, then deleted by a price of "0".
    ASSERT_TRUE(Mag().ModificaPrezzoInListSc("ART1", "", "STO", "15,25", QDate(2026, 4, 1)));
    EXPECT_DOUBLE_EQ(Mag().PrezzoDaListSc("ART1", "", "STO", QDate(2026, 4, 10)), 15.25);
    ASSERT_TRUE(Mag().ModificaPrezzoInListSc("ART1", "", "STO", "0", QDate(2026, 3, 15)));
    hub->IBTransaction1.CommitRetaining();
    EXPECT_EQ(Periodi("ART1"), (QList<QStringList>{{"01/03/2026", "19/03/2026", "12,5", "0"}, {"01/04/2026", "<null>", "15,25", "0"}}));

    // An apostrophe in a code is a code like any other.
    ASSERT_TRUE(Mag().SettaPrezzoInListSc("L'ART", "X", "STO", "1", "01/01/2026", ""));
    EXPECT_DOUBLE_EQ(Mag().PrezzoDaListSc("L'ART", "X", "STO", QDate(2026, 1, 2)), 1);

    // A date that is not one raises before anything is written; a price that
    // is not a number fails the write and is kept in "Errore.sql".
    EXPECT_THROW(Mag().SettaPrezzoInListSc("ART2", "", "STO", "1", "31/02/2026", ""), ConvertError);
    EXPECT_FALSE(Mag().SettaPrezzoInListSc("ART2", "", "STO", "dodici", "01/01/2026", ""));
    EXPECT_TRUE(QFile::exists("Errore.sql"));
    // A second period with the same start is refused by the key.
    EXPECT_FALSE(Mag().SettaPrezzoInListSc("ART1", "", "STO", "9", "01/03/2026", ""));
}

TEST_F(ListiniTest, SincronizzazioneVendita)
{
    // No period valid today: one is added up to the day before the next.
    Articolo("ART1", "", 80, 90);
    Periodo("ART1", "0", 20, oggi.addDays(10));
    ASSERT_TRUE(Mag().SincStoricoVendita("ART1", "", "12,5", "STO", true));
    EXPECT_EQ(Periodi("ART1").first(), (QStringList{D(oggi), D(oggi.addDays(9)), "12,5", "0"}));
    EXPECT_DOUBLE_EQ(Prezzo("PREZZOVENDITA", "ART1"), 90);

    // A period valid today with 10 and a given price of 12: the article follows the list.
    Articolo("ART2", "", 8, 12);
    Periodo("ART2", "0", 10, oggi.addDays(-5));
    ASSERT_TRUE(Mag().SincStoricoVendita("ART2", "", "12", "STO", true));
    EXPECT_EQ(Periodi("ART2").size(), 1);
    EXPECT_DOUBLE_EQ(Prezzo("PREZZOVENDITA", "ART2"), 10);
    EXPECT_DOUBLE_EQ(Prezzo("PERCRICARICOVENDITA", "ART2"), 25);

    // Nothing valid today and no price: nothing written.
    EXPECT_TRUE(Mag().SincStoricoVendita("ART3", "", "0", "STO", true));
    EXPECT_TRUE(Mag().SincStoricoVendita("ART3", "", "", "STO", true));
    EXPECT_TRUE(Periodi("ART3").isEmpty());
    EXPECT_THROW(Mag().SincStoricoVendita("ART3", "", "dodici", "STO", true), ConvertError);
}

TEST_F(ListiniTest, RiassegnaPrezzoVendita)
{
    Articolo("ART1", "", 80, 90);
    Articolo("ART1", "B", 50, 60);
    Articolo("ART0", "", 0, 5);
    ASSERT_TRUE(Mag().RiassegnaPrezzoVendita("ART1", "", "100"));
    ASSERT_TRUE(Mag().RiassegnaPrezzoVendita("ART0", "", "7,5"));
    hub->IBTransaction1.CommitRetaining();
    EXPECT_DOUBLE_EQ(Prezzo("PREZZOVENDITA", "ART1"), 100);
    EXPECT_DOUBLE_EQ(Prezzo("PERCRICARICOVENDITA", "ART1"), 25);
    EXPECT_DOUBLE_EQ(Prezzo("PREZZOVENDITA", "ART1", "B"), 60); // the extension's row is not touched
    EXPECT_DOUBLE_EQ(Prezzo("PREZZOVENDITA", "ART0"), 7.5);
    EXPECT_DOUBLE_EQ(Prezzo("PERCRICARICOVENDITA", "ART0"), 0);
}

TEST_F(ListiniTest, RiassegnaPrezzoListinoFornitore)
{
    const auto articolo = [&](const QString& codice, double netto, double costo) {
        Scrivi("INSERT INTO ANAMAG (ID, CODICE, SCONTO1, SCONTO2, SCONTO3, PERCONERI, PREZZOACQUISTONETTO, NETTOPIUONERI,"
               " PERCRICARICOVENDITA, PREZZOVENDITA) VALUES (GEN_ID(IDANAMAGCOUNTER, 1), :C, 10, 0, 5, 2, :N, :K, 25, 1)",
            {codice, netto, costo});
        Fresco();
    };
    // Markup kept: list 100, discounts 10, 0, 5, charges 2.
    articolo("MARK", 0, 0);
    ASSERT_TRUE(Mag().RiassegnaPrezzoListinoForn("MARK", "", "100"));
    hub->IBTransaction1.CommitRetaining();
    EXPECT_DOUBLE_EQ(Prezzo("PREZZOLISTINOFORNITORE", "MARK"), 100);
    EXPECT_DOUBLE_EQ(Prezzo("PREZZOACQUISTONETTO", "MARK"), 85.5);
    EXPECT_DOUBLE_EQ(Prezzo("NETTOPIUONERI", "MARK"), 87.21);
    EXPECT_NEAR(Prezzo("PREZZOVENDITA", "MARK"), 109.0125, 0.001);
    EXPECT_DOUBLE_EQ(Prezzo("PERCRICARICOVENDITA", "MARK"), 25);

    // A list price that is not a number: the chain keeps the net price, and
    // the cost follows it with the charges.
    articolo("NET", 40, 41);
    ASSERT_TRUE(Mag().RiassegnaPrezzoListinoForn("NET", "", "nulla"));
    hub->IBTransaction1.CommitRetaining();
    EXPECT_DOUBLE_EQ(Prezzo("PREZZOLISTINOFORNITORE", "NET"), 0);
    EXPECT_DOUBLE_EQ(Prezzo("PREZZOACQUISTONETTO", "NET"), 40);
    EXPECT_NEAR(Prezzo("NETTOPIUONERI", "NET"), 40.8, 0.0001);
    EXPECT_NEAR(Prezzo("PREZZOVENDITA", "NET"), 51, 0.001);

    // The base band discounts the list price by 30: sale 70, markup from the cost.
    Impostazione("IDFasciaScoBase", "BASE");
    articolo("BAND", 0, 0);
    Scrivi("INSERT INTO CONDIZIONIPREZZO (ID, FASCIA, CODICEARTICOLO, ESTCODICE, PREZZO, SCONTO1, SCONTO2, SCONTO3)"
           " VALUES (1, 'BASE', 'BAND', '0', 100, 30, 0, 0)");
    Fresco();
    ASSERT_TRUE(Mag().RiassegnaPrezzoListinoForn("BAND", "", "100"));
    hub->IBTransaction1.CommitRetaining();
    EXPECT_DOUBLE_EQ(Prezzo("PREZZOVENDITA", "BAND"), 70);
    EXPECT_NEAR(Prezzo("PERCRICARICOVENDITA", "BAND"), (70 - 87.21) * 100 / 87.21, 0.01);
    // A band that has no price for the article: cost and stored markup.
    ASSERT_TRUE(Mag().RiassegnaPrezzoListinoForn("MARK", "", "100"));
    EXPECT_NEAR(Prezzo("PREZZOVENDITA", "MARK"), 109.0125, 0.001);
}

TEST_F(ListiniTest, StoricoVenditaSenzaPeriodoOggi)
{
    ScriptedDialogs dialoghi;
    // Nothing valid today: a period from today, open, committed; no question.
    Articolo("ART1", "", 8, 9);
    ASSERT_TRUE(Mag().AggiornaStoricoPrezziVendita("ART1", "", "STO", "11", true));
    EXPECT_EQ(Periodi("ART1"), (QList<QStringList>{{D(oggi), "<null>", "11", "0"}}));

    // A period valid since last month: closed yesterday, a new one from today
    // up to the day before the next period.
    Periodo("ART2", "0", 10, oggi.addMonths(-1));
    Periodo("ART2", "0", 30, oggi.addDays(20));
    ASSERT_TRUE(Mag().AggiornaStoricoPrezziVendita("ART2", "", "STO", "12", true));
    const auto periodi = Periodi("ART2");
    ASSERT_EQ(periodi.size(), 3);
    EXPECT_EQ(periodi[0][1], D(oggi.addDays(-1)));
    EXPECT_EQ(periodi[1], (QStringList{D(oggi), D(oggi.addDays(19)), "12", "0"}));
    EXPECT_TRUE(dialoghi.Shown().isEmpty());
}

TEST_F(ListiniTest, StoricoVenditaPeriodoDiOggi)
{
    Articolo("ART1", "", 8, 99);
    Periodo("ART1", "0", 10, oggi);
    const QString domanda = "Nel listino è già presente il prezzo vendita 10 con data inizio validità " + D(oggi)
        + ". Confermi cambio prezzo?";
    {
        // No: the list keeps its price and the article takes it back.
        ScriptedDialogs dialoghi;
        dialoghi.AnswerConfirm(false, domanda);
        ASSERT_TRUE(Mag().AggiornaStoricoPrezziVendita("ART1", "", "STO", "12", true));
        EXPECT_EQ(Periodi("ART1").first()[2], "10");
        EXPECT_DOUBLE_EQ(Prezzo("PREZZOVENDITA", "ART1"), 10);
    }
    {
        // Yes: today's period takes the new price.
        ScriptedDialogs dialoghi;
        dialoghi.AnswerConfirm(true, domanda);
        ASSERT_TRUE(Mag().AggiornaStoricoPrezziVendita("ART1", "", "STO", "12", true));
        EXPECT_EQ(Periodi("ART1"), (QList<QStringList>{{D(oggi), "<null>", "12", "0"}}));
    }
    // Without asking: the new price is not recorded; the article takes the list's.
    ScriptedDialogs dialoghi;
    ASSERT_TRUE(Mag().AggiornaStoricoPrezziVendita("ART1", "", "STO", "15", false));
    EXPECT_EQ(Periodi("ART1").first()[2], "12");
    EXPECT_DOUBLE_EQ(Prezzo("PREZZOVENDITA", "ART1"), 12);

    // Forced: today's period takes it with no question.
    ASSERT_TRUE(Mag().AggiornaStoricoPrezziVenditaForza("ART1", "", "STO", "16"));
    EXPECT_EQ(Periodi("ART1").first()[2], "16");
    // Assigned: the article gets the new price, the list keeps its own.
    ASSERT_TRUE(Mag().AssegnaStoricoPrezziVendita("ART1", "", "STO", "17"));
    EXPECT_EQ(Periodi("ART1").first()[2], "16");
    EXPECT_DOUBLE_EQ(Prezzo("PREZZOVENDITA", "ART1"), 17);
    EXPECT_TRUE(dialoghi.Shown().isEmpty());
}

TEST_F(ListiniTest, StoricoPubblico)
{
    ScriptedDialogs dialoghi;
    Periodo("ART1", "0", 10, oggi, {}, "PUB");
    ASSERT_TRUE(Mag().AggiornaStoricoPrezziPubblico("ART1", "", "PUB", "12", false));
    EXPECT_EQ(Periodi("ART1", "0", "PUB").first()[2], "10");
    ASSERT_TRUE(Mag().AggiornaStoricoPrezziPubblico("ART1", "", "PUB", "12", true));
    EXPECT_EQ(Periodi("ART1", "0", "PUB").first()[2], "12");

    // A price of "0" with nothing valid today: nothing written.
    EXPECT_TRUE(Mag().SincStoricoPubblico("ART2", "", "0", "PUB", true));
    EXPECT_TRUE(Periodi("ART2", "0", "PUB").isEmpty());
    EXPECT_TRUE(Mag().SincStoricoPubblico("ART2", "", "5", "PUB", true));
    EXPECT_EQ(Periodi("ART2", "0", "PUB"), (QList<QStringList>{{D(oggi), "<null>", "5", "0"}}));
    // Already a price today: left as it is.
    EXPECT_TRUE(Mag().SincStoricoPubblico("ART2", "", "7", "PUB", true));
    EXPECT_EQ(Periodi("ART2", "0", "PUB").first()[2], "5");
}

TEST_F(ListiniTest, ChiusuraFallitaNessunNuovoPeriodo)
{
    // A trigger refuses every change of the list's rows: the period in force
    // cannot be closed.
    Periodo("ART1", "0", 10, oggi.addDays(-3));
    Exec("CREATE EXCEPTION LISTINO_CHIUSO 'chiuso'");
    Exec("CREATE TRIGGER LISTSCDTNET_NOFINE FOR LISTSCDTNET BEFORE UPDATE AS BEGIN EXCEPTION LISTINO_CHIUSO; END");
    ScriptedDialogs dialoghi;
    dialoghi.ExpectMessage("Errore interno durante il settaggio della data fine validità per il prezzo vendita in vigore",
        MessageKind::Error);
    EXPECT_FALSE(Mag().AggiornaStoricoPrezziVendita("ART1", "", "STO", "12", true));
    hub->IBTransaction1.CommitRetaining();
    EXPECT_EQ(Periodi("ART1").size(), 1);
    EXPECT_EQ(dialoghi.Shown().size(), 1);
}

} // namespace
