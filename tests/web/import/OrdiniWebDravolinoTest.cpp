#include "web/LettoriNegozioFixture.h"

#include <algorithm>

#include "support/RiassuntoAvvisi.h"
#include "support/ScriptedDialogs.h"

namespace {

class DravolinoImportTest : public LettoreNegozioTest {
protected:
    ShopDatabase shop {"dravolino", {"dravolino.sql"}};

    void SetUp() override
    {
        LettoreNegozioTest::SetUp();
        WebSettings("7", shop, {{"DRAVOFASCIA", "3"}});
        CompanyExec("INSERT INTO ANAMAG (ID, CODICE, DESCRIZIONE1, CODIVA, UDM) VALUES (1, 'FILTRO-OLIO', 'Filtro olio', 22, 'PZ')");
        CompanyExec("INSERT INTO ANAMAG (ID, CODICE, DESCRIZIONE1, CODIVA, UDM) VALUES (2, 'PASTIGLIE', 'Pastiglie freno', 4, 'KIT')");
    }

    // A confirmed order `number` of session `session`; `delivery` "1" sends
    // it to the billing address.
    void Order(const QString& session, int number, const QString& total, const QString& payment, const QString& insured,
        const QString& delivery, const QString& note = {})
    {
        shop.RunScript(QString("INSERT INTO ordini (IdSessione, NumeroOrdine, STATUS, DataOraOrdine, DataOraInizioOrdine, Note,"
                               " Totale, MetodoPag, SpedAssicurata) VALUES ('%1', %2, 'CONFERMATO', NOW() - INTERVAL 1 HOUR,"
                               " NOW() - INTERVAL 2 HOUR, '%3', %4, '%5', '%6');\n"
                               "INSERT INTO ordiniDati (IdSessione, RagSocFatt, Cognome, Nome, IndirizzoFatt, NFatt, CAPFatt,"
                               " CittaFatt, ProvFatt, PIVAFatt, CFFatt, NoteFatt, IdUtente, Telefono, UsaDatiFattSped,"
                               " IndirizzoSped, NSped, CAPSped, CittaSped, ProvSped, NoteSped) VALUES ('%1', '', 'D''Amico',"
                               " 'Paolo', '%7', '12', '00100', 'Roma', 'Roma', 'it12345678901', 'dmcpla70a01h501x',"
                               " 'Fattura via PEC', 'paolo@damico.it', '06 123456', '%8', 'Via Appia 99', '3', '00179',"
                               " 'Roma', 'RM', 'Citofono Amico');")
                           .arg(session)
                           .arg(number)
                           .arg(QString(note).replace("'", "''"), total, payment, insured,
                               "Via della Conciliazione dei Pellegrini di San Pietro in Vaticano e Borgo", delivery));
    }
    void Line(const QString& session, const QString& article, int quantity, const QString& discounted, const QString& list,
        const QString& available = "5")
    {
        shop.RunScript(QString("INSERT INTO stoinscar (IdSessione, Status, CodiceProdotto, Quantita, Sconto, PrezzoScontato,"
                               " PrezzoListino, Disp) VALUES ('%1', 1, '%2', %3, 10, %4, %5, %6);")
                           .arg(session, article)
                           .arg(quantity)
                           .arg(discounted, list, available));
    }
    QString HeaderOf(int number) { return Value(QString("SELECT ID FROM ORDC WHERE RIFNUMWEB=%1").arg(number)); }
};

TEST_F(DravolinoImportTest, OrdersGetBillingAndShippingCustomersNetPricesAndTheShippingRule)
{
    // Delivered elsewhere, cash on delivery, goods for 49.99: shipping 10.
    Order("s1", 501, "49.99", "contrassegno", "0", "0", "Urgente, è per l'officina");
    Line("s1", "FILTRO-OLIO", 2, "12.2", "24.4");
    Line("s1", "PASTIGLIE", 1, "25.59", "30");
    // To the billing address, by card, insured, goods for 50: 5.
    Order("s2", 502, "50", "cartaCredito", "1", "1");
    Line("s2", "SCONOSCIUTO", 1, "50", "50", "NULL");
    // Not confirmed: left alone.
    shop.RunScript("INSERT INTO ordini (IdSessione, NumeroOrdine, STATUS, DataOraOrdine) VALUES ('s3', 503, 'APERTO', NOW());");

    ScriptedDialogs dialogs;
    const QString result = Import();
    EXPECT_EQ(result, HeaderOf(501) + ";" + HeaderOf(502));

    const QString street = "Via della Conciliazione dei Pellegrini di San Pietro in Vaticano e Borgo, 12";
    EXPECT_EQ(Rows("SELECT CODICE, INTESTATARIOFATTURA, RAGSOC, INDIRIZZO, CAP, CITTA, PROVINCIA, EMAIL, TELEFONO1, TIPOPREZZO,"
                   " NOTE, PI, CF FROM CLIENTI ORDER BY CODICE"),
        QList<QStringList>({
            {"0001", "<null>", "D´AMICO PAOLO", street.left(63), "00100", "Roma", "Ro", "paolo@damico.it", "06 123456", "3",
                "Fattura via PEC", "<null>", "DMCPLA70A01H501X"},
            {"0001_1", "0001", "D´AMICO PAOLO", "Via Appia 99, 3", "00179", "Roma", "RM", "<null>", "06 123456", "3",
                "Citofono Amico", "<null>", "DMCPLA70A01H501X"},
            {"0002", "<null>", "D´AMICO PAOLO", street.left(63), "00100", "Roma", "Ro", "paolo@damico.it", "06 123456", "3",
                "Fattura via PEC", "<null>", "DMCPLA70A01H501X"},
        }));
    // "it12345678901" has 13 characters: a foreign VAT number.
    EXPECT_EQ(Value("SELECT LIST(PIESTERA) FROM CLIENTI"), "IT12345678901,IT12345678901,IT12345678901");
    EXPECT_EQ(Rows("SELECT RIFNUMWEB, CODICECLIENTE, CODICEINTESTATARIOFATT, RAGSOCDEST, INDIRIZZODEST, PROVINCIADEST, NOTE,"
                   " TOTALEIMPONIBILE, CODICEPAGAMENTO, SPESETRASPORTO FROM ORDC ORDER BY RIFNUMWEB"),
        QList<QStringList>({
            {"501", "0001_1", "0001", "D´AMICO PAOLO", "Via Appia 99, 3", "RM", "Urgente, è per l´officina", "49,99", "1", "10"},
            {"502", "0002", "0002", "D´AMICO PAOLO", street.left(63), "Ro", "<null>", "50", "2", "5"},
        }));
    EXPECT_EQ(Rows("SELECT O.RIFNUMWEB, R.NRIGA, R.CODICEARTICOLO, R.DESCRIZIONE, R.UDM, R.QUANTITAINCIFRE, R.SCONTO,"
                   " R.PREZZOUNITARIO, R.IMPORTO, R.CODIVA, R.QDISPCREAZ FROM RIGHEORDC R JOIN ORDC O ON O.ID=R.CODICEDOCUMENTO"
                   " ORDER BY O.RIFNUMWEB, R.NRIGA"),
        QList<QStringList>({
            {"501", "1", "FILTRO-OLIO", "Filtro olio", "PZ", "2", "10", "20", "20", "22", "5"},
            {"501", "2", "PASTIGLIE", "Pastiglie freno", "KIT", "1", "10", "24,59", "20,98", "4", "5"},
            {"502", "1", "SCONOSCIUTO", "<null>", "<null>", "1", "10", "40,984", "40,98", "21", "<null>"},
        }));
    // The next run starts past the highest web number imported.
    EXPECT_EQ(Import(), "");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC"), "2");
}

// A returned article (a row of negative quantity) is imported as the portal
// gives it and told, as every reader's notices are: in the log and in the
// run's closing message, each order by its number. Counted by kind, as a
// console shows thousands of them, the message keeps its closing sentence
// as it is, no kind of notice.
TEST_F(DravolinoImportTest, ReturnedArticlesAreToldInTheClosingMessageAndCountedByKind)
{
    for (const auto& [session, number] : {std::pair {"s1", 501}, std::pair {"s2", 502}}) {
        Order(session, number, "20", "contrassegno", "0", "1");
        Line(session, "FILTRO-OLIO", 2, "12.2", "24.4");
        Line(session, "PASTIGLIE", -1, "12.2", "24.4");
    }
    const QString closing = QString::fromUtf8(
        "Ordini web importati con avvisi: 2.\rordine web 501: riga 2: quantità negativa (-1)\r"
        "ordine web 502: riga 2: quantità negativa (-1)\rIl dettaglio è nel registro errori (LOGERRORI).");
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage(closing, MessageKind::Warning);
    const QString result = Import();
    EXPECT_EQ(result, HeaderOf(501) + ";" + HeaderOf(502));
    EXPECT_EQ(Rows("SELECT R.QUANTITAINCIFRE FROM RIGHEORDC R JOIN ORDC O ON O.ID=R.CODICEDOCUMENTO ORDER BY O.RIFNUMWEB,"
                   " R.NRIGA"),
        QList<QStringList>({{"2"}, {"-1"}, {"2"}, {"-1"}}));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM LOGERRORI WHERE OPERAZIONE CONTAINING 'quantità negativa'"), "2");
    ASSERT_EQ(dialogs.Shown().size(), 1);
    EXPECT_EQ(RiassuntoAvvisi(dialogs.Shown().first().text),
        QStringList({"Ordini web importati con avvisi: 2.",
            QString::fromUtf8("2x like: ordine web 501: riga 2: quantità negativa (-1)"),
            QString::fromUtf8("Il dettaglio è nel registro errori (LOGERRORI).")}));
}

// The header takes the delivery customer as the company database stored it,
// with what its own defaults and triggers added.
TEST_F(DravolinoImportTest, TheHeaderTakesTheDeliveryCustomerAsStored)
{
    CompanyExec("CREATE TRIGGER CLIENTI_NAZIONE FOR CLIENTI BEFORE INSERT AS BEGIN "
                "NEW.NAZIONE = COALESCE(NEW.NAZIONE, 'ITALIA'); NEW.AGENTE = COALESCE(NEW.AGENTE, 7); END");
    Order("s1", 501, "80", "contrassegno", "0", "0");
    Line("s1", "FILTRO-OLIO", 2, "40", "40");
    ScriptedDialogs dialogs;
    const QString result = Import();
    EXPECT_EQ(result, HeaderOf(501) + ";" + HeaderOf(501));
    EXPECT_EQ(Rows("SELECT CODICECLIENTE, RAGSOCDEST, NAZIONEDEST, AGENTE FROM ORDC"),
        QList<QStringList>({{"0001_1", "D´AMICO PAOLO", "ITALIA", "7"}}));
}

// A company name longer than the customer's column is cut, the cut noted on
// the order; orders that fail are logged and reported, and taken again by the
// next run though a later order was imported. The result names the first and
// last headers of the orders kept: a failed order's header is gone.
TEST_F(DravolinoImportTest, LongNamesAreCutAndFailedOrdersAreTakenAgain)
{
    for (int number : {501, 502, 503, 504}) {
        const QString session = QString("s%1").arg(number);
        Order(session, number, "20", "contrassegno", "0", "1");
        Line(session, number % 2 == 0 ? "ROTTO" : "FILTRO-OLIO", 1, "12.2", "24.4");
    }
    shop.RunScript("UPDATE ordiniDati SET RagSocFatt = REPEAT('R', 70) WHERE IdSessione='s501';");
    CompanyExec("ALTER TABLE RIGHEORDC ADD CONSTRAINT RIGHE_NON_ROTTE CHECK (CODICEARTICOLO <> 'ROTTO')");

    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Ordini web non importati: 2 (502, 504).", MessageKind::Warning);
    const QString result = Import();
    EXPECT_EQ(result, HeaderOf(501) + ";" + HeaderOf(503));
    EXPECT_EQ(Value("SELECT RAGSOC FROM CLIENTI WHERE CODICE=(SELECT CODICECLIENTE FROM ORDC WHERE RIFNUMWEB=501)"), QString(64, 'R'));
    const QString note = Value("SELECT NOTE FROM ORDC WHERE RIFNUMWEB=501");
    EXPECT_TRUE(note.contains("testo tagliato alla lunghezza del campo: RAGSOC")) << note.toStdString();
    const auto logged = Rows("SELECT OPERAZIONE FROM LOGERRORI ORDER BY ID");
    ASSERT_EQ(logged.size(), 2);
    EXPECT_TRUE(logged[0][0].startsWith("Importazione ordini web (portale ricambi), ordine web 502: non importato: "))
        << logged[0][0].toStdString();
    EXPECT_TRUE(logged[1][0].contains("RIGHE_NON_ROTTE")) << logged[1][0].toStdString();

    shop.RunScript("UPDATE stoinscar SET CodiceProdotto='PASTIGLIE' WHERE CodiceProdotto='ROTTO';");
    const QString mended = Import();
    EXPECT_EQ(mended, HeaderOf(502) + ";" + HeaderOf(504));
    EXPECT_EQ(Value("SELECT COUNT(DISTINCT RIFNUMWEB) FROM ORDC"), "4");
    EXPECT_EQ(Import(), "");
}

// The notices of an order stand or fall with it: an order that fails after
// one leaves its failure in the log and in the record of failures, and not
// its notice. Imported by the next run, it has its notice once.
TEST_F(DravolinoImportTest, TheNoticesOfAFailedOrderFallWithItAndItsFailureStays)
{
    Order("s601", 601, "20", "contrassegno", "0", "1");
    Line("s601", "FILTRO-OLIO", -1, "12.2", "24.4");
    Line("s601", "ROTTO", 1, "12.2", "24.4");
    CompanyExec("ALTER TABLE RIGHEORDC ADD CONSTRAINT RIGHE_NON_ROTTE CHECK (CODICEARTICOLO <> 'ROTTO')");
    const QString prefix = "Importazione ordini web (portale ricambi), ordine web 601: ";

    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Ordini web non importati: 1 (601).", MessageKind::Warning);
    EXPECT_EQ(Import(), "");
    const auto failed = Rows("SELECT OPERAZIONE FROM LOGERRORI ORDER BY ID");
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed[0][0].startsWith(prefix + "non importato: ")) << failed[0][0].toStdString();
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDINIWEBFALLITI WHERE RIFNUMWEB=601"), "1");

    shop.RunScript("UPDATE stoinscar SET CodiceProdotto='PASTIGLIE' WHERE CodiceProdotto='ROTTO';");
    dialogs.ExpectMessage(QString::fromUtf8("Ordini web importati con avvisi: 1.\rordine web 601: riga 1: quantità negativa (-1)\r"),
        MessageKind::Warning);
    const QString mended = Import();
    EXPECT_EQ(mended, HeaderOf(601) + ";" + HeaderOf(601));
    const auto logged = Rows("SELECT OPERAZIONE FROM LOGERRORI ORDER BY ID");
    ASSERT_GE(logged.size(), 2);
    EXPECT_EQ(logged[0], failed[0]);
    EXPECT_EQ(std::count(logged.cbegin(), logged.cend(), QStringList {prefix + QString::fromUtf8("riga 1: quantità negativa (-1)")}),
        1);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDINIWEBFALLITI"), "0");
    // The line that closes the failure too is the order's: a run killed
    // after its commit cannot leave the failure open in the log.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM LOGERRORI WHERE OPERAZIONE CONTAINING 'il fallimento è chiuso'"), "1");
    EXPECT_EQ(Rows(LineeDelLogFuoriDalloroOrdine), QList<QStringList>());
}

TEST_F(DravolinoImportTest, APriceBandThatIsNotANumberStopsTheImport)
{
    Setting("DRAVOFASCIA", "1); DELETE FROM CLIENTI; --");
    Order("s1", 701, "10", "", "0", "1");
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("la fascia prezzi nelle impostazioni Web deve essere un numero", MessageKind::Error);
    EXPECT_EQ(Import(), "");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC"), "0");
}

} // namespace
