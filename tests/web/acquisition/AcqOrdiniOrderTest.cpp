#include <QRegularExpression>
#include <gtest/gtest.h>
#include <type_traits>

#include "web/acquisition/AcqOrdiniOrderFixture.h"

namespace {

class AcqOrdiniOrderTest : public AcqOrderFixture {
protected:
    TInfoCliente rossi{"C001", 22, 5};

    // The rows a converter builds for a session, on a transaction that is
    // rolled back afterwards.
    template <typename Convertitore>
    TInfoRigaOrdCList Convert(int session, TInfoCliente cliente)
    {
        Refresh();
        Transaction tr(&hub->IBDatabase1);
        tr.SetParameterSet(132);
        TInfoOrdC ordine{1, QDate(2026, 3, 10), cliente.CODICE};
        TInfoRigaOrdCList list;
        try {
            Convertitore converter;
            converter.Inizializza(*docF);
            converter.Transazione = &tr;
            converter.InfoOrdine = &ordine;
            converter.Cliente = &cliente;
            if constexpr (std::is_same_v<Convertitore, TConvertitoreRigheOrderStd>)
                converter.ConfiguraEsplosione();
            converter.ConvertiRighe(session, list);
        } catch (...) {
            if (tr.Active())
                tr.Rollback();
            throw;
        }
        if (tr.Active())
            tr.Rollback();
        return list;
    }

    // Only these settings of the explosion, each "1".
    void ExplosionSettings(const QStringList& keys)
    {
        CompanyExec("DELETE FROM TABX");
        for (const QString& key : keys)
            Setting(key, "1");
        Refresh();
    }

    QString ErrorOf(int session)
    {
        try {
            Convert<TConvertitoreRigheOrderStd>(session, rossi);
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
        return "no error";
    }
};

TEST(AcqOrdiniOrderNote, NotesBecomeLinesOfAtMostFiftyCharacters)
{
    const QString words = "Maglia in lana merino lavorata a mano da artigiani della valle, lavaggio a secco consigliato, "
                          "non stirare, non usare candeggina su questo capo";
    const QStringList lines = TAcqOrdiniOrderRigheAdapter::RigheNota(words, false);
    EXPECT_GT(lines.size(), 2);
    for (const QString& line : lines) {
        // Broken after a blank: a line may end with the blank it was broken at.
        EXPECT_LE(QString(line).chopped(line.endsWith(' ') ? 1 : 0).size(), 50) << line.toStdString();
    }
    EXPECT_EQ(lines.join("").simplified(), words);

    const struct {
        QString note;
        bool onlyTag;
        QStringList lines;
    } cases[] = {
        {QString(120, 'x'), false, {QString(120, 'x')}},
        {"riga uno\r\nriga due\n\nfine", false, {"riga uno", "riga due", "", "fine"}},
        {"prima <descragg>Contiene due panni</DESCRAGG> dopo", true, {"Contiene due panni"}},
        {"solo chiusura</DESCRAGG>", true, {}},
        {"</DESCRAGG>rovesciati<DESCRAGG>", true, {}},
        {"", false, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TAcqOrdiniOrderRigheAdapter::RigheNota(c.note, c.onlyTag), c.lines) << c.note.toStdString();

    // A passage between quotes is not broken, even past the width.
    const QString quoted = QString(40, 'a') + " \"" + QString(20, 'b') + " " + QString(10, 'c') + "\" fine";
    EXPECT_EQ(TAcqOrdiniOrderRigheAdapter::RigheNota(quoted, false).first(), QString(40, 'a') + " ");
}

TEST_F(AcqOrdiniOrderTest, StandardRowsCopyThePortalRowsInTheirOrderWithThePortalPrices)
{
    Session(100, "'C001'");
    Row(2, 100, "VECCHIO", "", 1, 3);
    Row(1, 100, "MAGLIA", "S", 2, 12.5);
    Row(3, 100, "MAGLIA", "M", 4, 12.5, "NULL", 0);
    Row(4, 100, "NONCE", "", 1, 8);
    EXPECT_EQ(Describe(Convert<TConvertitoreRigheOrderStd>(100, rossi)),
        QStringList({"MAGLIA|S|Maglia|2|12.5|22|25|||", "VECCHIO||Fuori produzione|1|3|22|3|||", "NONCE|||1|8|22|8|||"}));

    // One code for every extension: no extension, and each portal row once.
    Setting("UtilizzoEstCod", "1");
    EXPECT_EQ(Describe(Convert<TConvertitoreRigheOrderStd>(100, rossi)),
        QStringList({"MAGLIA||Maglia|2|12.5|22|25|||", "VECCHIO||Fuori produzione|1|3|22|3|||", "NONCE|||1|8|22|8|||"}));
}

TEST_F(AcqOrdiniOrderTest, PriceRulesFillOnlyWhatTheRowDoesNotHave)
{
    Setting("AcqOrderArtSingoliPrezziSconti", "1");
    Setting("DocAbilitaFasce", "1");
    CompanyExec("INSERT INTO CONDIZIONIPREZZO (ID, FASCIA, CODICEARTICOLO, ESTCODICE, PREZZO, SCONTO1) VALUES (1, '0', 'MAGLIA', 'S', 10, 5)");
    Session(100, "'C001'");
    Row(1, 100, "MAGLIA", "S", 2, 99);
    Row(2, 100, "VECCHIO", "", 1, 3);
    // The portal price gives way to the rules; a blocked article keeps 0.
    const TInfoRigaOrdCList rows = Convert<TConvertitoreRigheOrderStd>(100, rossi);
    EXPECT_EQ(Describe(rows), QStringList({"MAGLIA|S|Maglia|2|10|22|19|||", "VECCHIO||Fuori produzione|1|0|22|0|||"}));
    EXPECT_EQ(rows.Righe(0).SCONTO, 5);
    EXPECT_EQ(rows.Righe(0).UDM, "PZ");
    EXPECT_EQ(rows.Righe(0).AGENTE, 5);          // the customer's agent
    EXPECT_EQ(rows.Righe(0).PERCPROVVIGIONE, 4); // that agent's base commission

    // A customer without usual VAT code: the article's; without agent no commission.
    const TInfoRigaOrdCList verdi = Convert<TConvertitoreRigheOrderStd>(100, {"C002", 0, 0});
    EXPECT_EQ(verdi.Righe(0).CODIVA, 10);
    EXPECT_EQ(verdi.Righe(0).AGENTE, 0);
    EXPECT_EQ(verdi.Righe(0).PERCPROVVIGIONE, 0);

    // What a row already holds stays.
    Refresh();
    Transaction tr(&hub->IBDatabase1);
    TConvertitoreRigheOrderStd adapter;
    adapter.Inizializza(*docF);
    adapter.Transazione = &tr;
    TInfoOrdC ordine{1, QDate(2026, 3, 10), "C001"};
    adapter.InfoOrdine = &ordine;
    adapter.Cliente = &rossi;
    TInfoRigaOrdC row;
    row.QUANTITAINCIFRE = 2;
    row.PREZZOUNITARIO = 7;
    row.SCONTO = 1;
    row.CODIVA = 4;
    row.PERCPROVVIGIONE = 2;
    row.AGENTE = 9;
    row.UDM = "KG";
    EXPECT_TRUE(adapter.CompletaPrezziRiga(*adapter.CercaArticolo("MAGLIA", "S"), row));
    EXPECT_EQ(QStringList({QString::number(row.PREZZOUNITARIO), QString::number(row.SCONTO), QString::number(row.SCONTO2),
                  QString::number(row.CODIVA), QString::number(row.PERCPROVVIGIONE), QString::number(row.AGENTE), row.UDM}),
        QStringList({"7", "1", "0", "4", "2", "9", "KG"}));
    TInfoRigaOrdC untouched;
    EXPECT_FALSE(adapter.CompletaPrezziRiga(*adapter.CercaArticolo("VECCHIO", ""), untouched));
    EXPECT_EQ(untouched.CODIVA, 0);
    EXPECT_THROW(adapter.CercaArticolo("MAGLIA", "XL"), EAcquisizioneOrder);
    tr.Rollback();
}

TEST_F(AcqOrdiniOrderTest, ProductsWithABillOfMaterialsAreExplodedWithPrices)
{
    ExplosionSettings({"AbilitaTagSpecialiDistinte", "AbilitaPersPulsantiRipDist", "AbilitaPulsanteRipDist3",
        "AbilitaRiportoNoteArtOrdC", "AbilitaTagRiportoNoteArt"});
    Setting("DescrStdArticoliComposti", "Composto");
    Session(100, "'C001'");
    Row(1, 100, "KIT", "", 2, 99);
    Row(2, 100, "MAGLIA", "S", 1, 12.5);
    // The product's text row and notes; 3.5 units a product make 7; a
    // component without a price of its own takes the bill's; the blocked
    // spray gives no row.
    EXPECT_EQ(Describe(Convert<TConvertitoreRigheOrderStd>(100, rossi)),
        QStringList({"||Composto KIT|0|0|0|0|||", "||Contiene due panni|0|0|0|0|||<DESC. AGG.>", "PANNO||Panno microfibra|7|2|22|14|||",
            "SECCHIO||Secchio|2|6.5|22|13|||", "MAGLIA|S|Maglia|1|12.5|22|12.5|||"}));

    // Only type "K" products when so configured.
    CompanyExec("UPDATE ANAMAG SET TIPOARTICOLO='P' WHERE CODICE='KIT'");
    Setting("CasiEsplDistArt", "1");
    EXPECT_EQ(Describe(Convert<TConvertitoreRigheOrderStd>(100, rossi)).first(), "KIT||Kit pulizia|2|99|22|198|||");
}

TEST_F(AcqOrdiniOrderTest, OnlyTheExplosionWithPricesCanBeConfigured)
{
    Session(100, "'C001'");
    Row(1, 100, "KIT", "", 1, 9);
    const QString base[] = {"AbilitaTagSpecialiDistinte", "AbilitaPersPulsantiRipDist"};
    const struct {
        QStringList keys;
        QString error;
    } cases[] = {
        {{base[0], base[1]}, "non è stata configurata un'opzione predefinita di esplosione (che deve essere unica)"},
        {{base[0], "AbilitaPulsanteRipDist3"}, "non è stata configurata un'opzione predefinita"},
        {{base[0], base[1], "AbilitaPulsanteRipDist3", "AbilitaPulsanteRipDist5"}, "è necessario impostare una sola opzione"},
        {{base[0], base[1], "AbilitaPulsanteRipDist2", "AbilitaPulsanteRipDist3"}, "\"Esplodi senza prezzi\" configurata nelle personalizzazioni non è implementata"},
        {{base[0], base[1], "AbilitaPulsanteRipDist6"}, "\"Prodotto senza esplosione\" configurata"},
        {{base[0], "DisabilitaDistinteOrdini"}, "no error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys.join(",").toStdString());
        ExplosionSettings(c.keys);
        EXPECT_TRUE(ErrorOf(100).contains(c.error)) << ErrorOf(100).toStdString();
    }
}

TEST_F(AcqOrdiniOrderTest, SizesFillWholeBoxesAndTheRestIsLoose)
{
    Session(200, "'C001'");
    Row(1, 200, "MAGLIA", "S", 5, 12.5, "1");
    Row(2, 200, "MAGLIA", "M", 4, 12.5, "1");
    // "No box" written both ways is one group.
    Row(3, 200, "PANNO", "", 3, 2);
    Row(4, 200, "PANNO", "", 1, 2, "0");
    const int before = Value("SELECT GEN_ID(IDSERIALICOUNTER, 0) FROM RDB$DATABASE").toInt();

    const int id = AcquisisciOrdineOrder(*docF, 200, "OC");
    ASSERT_GT(id, 0);
    const auto rows = Rows(QString("SELECT CODICEARTICOLO, ESTENSIONECODICE, QUANTITAINCIFRE, IMPORTO, CODICECARTONE, SERIALECARTONE "
                                   "FROM RIGHEORDC WHERE CODICEDOCUMENTO=%1 AND CODICEARTICOLO='MAGLIA' ORDER BY NRIGA").arg(id));
    const QString first = "MAGLIAB22" + QString::number(before + 1).rightJustified(7, '0');
    const QString second = "MAGLIAB22" + QString::number(before + 2).rightJustified(7, '0');
    EXPECT_EQ(rows, QList<QStringList>({{"MAGLIA", "M", "2", "25", "MAGLIAB22", first},
                        {"MAGLIA", "S", "2", "25", "MAGLIAB22", first}, {"MAGLIA", "M", "2", "25", "MAGLIAB22", second},
                        {"MAGLIA", "S", "2", "25", "MAGLIAB22", second}, {"MAGLIA", "S", "1", "12,5", "<null>", "<null>"}}));
    EXPECT_EQ(Rows(QString("SELECT QUANTITAINCIFRE FROM RIGHEORDC WHERE CODICEDOCUMENTO=%1 AND CODICEARTICOLO='PANNO' "
                           "ORDER BY QUANTITAINCIFRE").arg(id)),
        QList<QStringList>({{"1"}, {"3"}}));
    // The box article is created once, for later sessions too.
    EXPECT_EQ(Rows("SELECT ESTENSIONE, TIPOARTICOLO, DESCRIZIONE1, STATUS FROM ANAMAG WHERE CODICE='MAGLIAB22'"),
        QList<QStringList>({{"A", "B", "Maglia", "0"}}));
    CompanyExec("UPDATE PS_ORDINI SET RIF_ID_ACQ=NULL");
    ASSERT_GT(AcquisisciOrdineOrder(*docF, 200, "OC"), id);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ANAMAG WHERE CODICE='MAGLIAB22'"), "1");
}

TEST_F(AcqOrdiniOrderTest, BoxChecksOfTheSizes)
{
    const struct {
        const char* name;
        QList<QPair<QString, int>> sizes;
        QStringList rows; // size:quantity:boxed
    } cases[] = {
        {"exactly one box", {{"S", 2}, {"M", 2}}, {"M:2:1", "S:2:1"}},
        {"one size short", {{"S", 1}, {"M", 4}}, {"M:4:0", "S:1:0"}},
        {"different counts", {{"S", 4}, {"M", 2}}, {"M:2:1", "S:2:1", "S:2:0"}},
        {"a size the box lacks", {{"S", 2}, {"M", 2}, {"L", 1}}, {"M:2:1", "S:2:1", "L:1:0"}},
    };
    int session = 300;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session(++session, "'C001'");
        int n = session * 10;
        for (const auto& [size, quantity] : c.sizes)
            Row(++n, session, "MAGLIA", size, quantity, 10, "1");
        const int id = AcquisisciOrdineOrder(*docF, session, "OC");
        QStringList got;
        for (const QStringList& r : Rows(QString("SELECT ESTENSIONECODICE, CAST(QUANTITAINCIFRE AS INTEGER), "
                                                 "IIF(SERIALECARTONE IS NULL, 0, 1) FROM RIGHEORDC WHERE CODICEDOCUMENTO=%1 "
                                                 "ORDER BY NRIGA").arg(id)))
            got << r.join(':');
        EXPECT_EQ(got, c.rows);
    }

    // A box type listing a size with no units cannot be divided into.
    CompanyExec("INSERT INTO TIPICARTONEDIST VALUES (1, 'L', 0)");
    Session(400, "'C001'");
    Row(4001, 400, "MAGLIA", "L", 3, 10, "1");
    Row(4002, 400, "MAGLIA", "S", 2, 10, "1");
    Row(4003, 400, "MAGLIA", "M", 2, 10, "1");
    EXPECT_THROW(AcquisisciOrdineOrder(*docF, 400, "OC"), EAcquisizioneOrder);
    EXPECT_EQ(Value("SELECT RIF_ID_ACQ FROM PS_ORDINI WHERE IDSESSIONE=400"), "<null>");
}

TEST_F(AcqOrdiniOrderTest, AcquisitionWritesHeaderRowsTotalAndReference)
{
    Session(300, "'C001'", "'Consegna all''alba'");
    Row(1, 300, "MAGLIA", "S", 2, 12.5);
    Row(2, 300, "MAGLIA", "M", 1, 12.5);
    Row(3, 300, "VECCHIO", "", 5, 3, "NULL", 0);
    const int id = AcquisisciOrdineOrder(*docF, 300, "OC");
    ASSERT_GT(id, 0);
    EXPECT_EQ(Rows(QString("SELECT LINEA, TIPODOCUMENTO, CODICECLIENTE, AGENTE, RIFIDWEB, RIFNUMWEB, RIFDATAWEB, NOTE, "
                           "CODICEPAGAMENTO, DATACONSEGNA, TOTALEIMPONIBILE, DATADOCUMENTO FROM ORDC WHERE ID=%1").arg(id)),
        QList<QStringList>({{"OC", "ORD", "C001", "5", "300", "77", "04/03/2026 10:20:30", "Consegna all´alba", "3", "15/05/2026",
            "37,5", QDate::currentDate().toString("dd/MM/yyyy")}}));
    EXPECT_EQ(Rows(QString("SELECT NRIGA, ESTENSIONECODICE, QUANTITAINCIFRE, IMPORTO, CODIVA FROM RIGHEORDC WHERE "
                           "CODICEDOCUMENTO=%1 ORDER BY NRIGA").arg(id)),
        QList<QStringList>({{"1", "S", "2", "25", "22"}, {"2", "M", "1", "12,5", "22"}}));
    EXPECT_EQ(Rows("SELECT RIF_ID_ACQ, RIF_LINEA_ACQ, STATUS FROM PS_ORDINI WHERE IDSESSIONE=300"),
        QList<QStringList>({{QString::number(id), "OC", "CONFERMATO"}}));

    // The invoice holder's payment only when the settings say so; a session
    // without rows gives a header with no total.
    Session(301, "'C003'");
    const int without = AcquisisciOrdineOrder(*docF, 301, "OC");
    Setting("TipoAssCliForDoc", "SOVRASTANTE");
    CompanyExec("UPDATE PS_ORDINI SET RIF_ID_ACQ=NULL WHERE IDSESSIONE=301");
    const int holder = AcquisisciOrdineOrder(*docF, 301, "OC");
    EXPECT_EQ(Rows(QString("SELECT CODICEPAGAMENTO, CODICEINTESTATARIOFATT, TOTALEIMPONIBILE FROM ORDC WHERE ID IN (%1,%2) ORDER BY ID")
                       .arg(without)
                       .arg(holder)),
        QList<QStringList>({{"<null>", "C002", "<null>"}, {"7", "C002", "<null>"}}));
}

TEST_F(AcqOrdiniOrderTest, AFailureAnywhereLeavesNothing)
{
    Session(300, "'C001'");
    Row(1, 300, "MAGLIA", "S", 2, 10, "1");
    Row(2, 300, "MAGLIA", "M", 2, 10, "1");
    // The last step fails: header, rows, box article and reference all go.
    CompanyExec("CREATE EXCEPTION E_GUASTO 'guasto del disco'");
    CompanyExec("CREATE TRIGGER PS_ORDINI_GUASTO FOR PS_ORDINI BEFORE UPDATE AS BEGIN "
                "IF (EXISTS(SELECT 1 FROM TABX WHERE NOME='GUASTO')) THEN EXCEPTION E_GUASTO; END");
    Setting("GUASTO", "1");
    try {
        AcquisisciOrdineOrder(*docF, 300, "OC");
        ADD_FAILURE() << "no error";
    } catch (const EAcquisizioneOrder& error) {
        EXPECT_TRUE(error.Message().startsWith("Aggiornamento testata ORDER fallito:\r")) << error.what();
        EXPECT_TRUE(error.Message().contains("guasto del disco")) << error.what();
    }
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC"), "0");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM RIGHEORDC"), "0");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ANAMAG WHERE CODICE='MAGLIAB22'"), "0");
    EXPECT_EQ(Value("SELECT RIF_ID_ACQ FROM PS_ORDINI"), "<null>");

    // Errors of the rows name their cause; nothing stays either.
    CompanyExec("DELETE FROM TABX WHERE NOME='GUASTO'");
    Session(301, "'NESSUNO'");
    Row(3, 301, "MAGLIA", "S", 1, 10);
    Session(302, "NULL");
    Row(4, 302, "MAGLIA", "S", 1, 10);
    Session(303, "'C001'");
    Row(5, 303, "SCONOSCIUTO", "", 1, 10);
    Setting("AcqOrderArtSingoliPrezziSconti", "1");
    const std::pair<int, QString> failures[] = {{301, "Cliente cod. NESSUNO (Ordine ID "}, {302, "senza codice cliente"},
        {303, "Non trovato articolo cod. \"SCONOSCIUTO\", est. \"\""}};
    for (const auto& [session, text] : failures) {
        try {
            AcquisisciOrdineOrder(*docF, session, "OC");
            ADD_FAILURE() << session;
        } catch (const EAcquisizioneOrder& error) {
            EXPECT_TRUE(error.Message().contains(text)) << error.what();
        }
    }
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC"), "0");

    // The line's numbering was released with the rollback: the first order
    // acquired takes the first number.
    const int id = AcquisisciOrdineOrder(*docF, 300, "OC");
    EXPECT_EQ(Value(QString("SELECT NDOCUMENTO FROM ORDC WHERE ID=%1").arg(id)), "00001");
}

TEST_F(AcqOrdiniOrderTest, ReacquisitionReplacesOnlyTheRows)
{
    Session(300, "'C001'");
    Row(1, 300, "MAGLIA", "S", 2, 12.5);
    Row(2, 300, "MAGLIA", "M", 1, 12.5);
    const int id = AcquisisciOrdineOrder(*docF, 300, "OC");
    const auto header = Rows(QString("SELECT ID, NDOCUMENTO, CODICECLIENTE, RIFIDWEB, DATACONSEGNA FROM ORDC WHERE ID=%1").arg(id));
    CompanyExec("DELETE FROM PS_STOINSCAR WHERE IDINSERIMENTO=2");
    Row(3, 300, "MAGLIA", "M", 3, 10);
    CompanyExec(QString("UPDATE ORDC SET NOTE='a mano' WHERE ID=%1").arg(id));

    RiacquisisciRigheOrder(*docF, 300, id);
    EXPECT_EQ(Rows(QString("SELECT ID, NDOCUMENTO, CODICECLIENTE, RIFIDWEB, DATACONSEGNA FROM ORDC WHERE ID=%1").arg(id)), header);
    EXPECT_EQ(Rows(QString("SELECT NOTE, TOTALEIMPONIBILE FROM ORDC WHERE ID=%1").arg(id)), QList<QStringList>({{"a mano", "55"}}));
    EXPECT_EQ(Rows(QString("SELECT NRIGA, ESTENSIONECODICE, QUANTITAINCIFRE FROM RIGHEORDC WHERE CODICEDOCUMENTO=%1 ORDER BY NRIGA")
                       .arg(id)),
        QList<QStringList>({{"1", "S", "2"}, {"2", "M", "3"}}));
    EXPECT_EQ(Value("SELECT RIF_ID_ACQ FROM PS_ORDINI WHERE IDSESSIONE=300"), QString::number(id));

    // An order that does not exist: the error, and the rows stay.
    try {
        RiacquisisciRigheOrder(*docF, 300, 999);
        ADD_FAILURE();
    } catch (const EAcquisizioneOrder& error) {
        EXPECT_EQ(error.Message(), "Ordine ID 999 non trovato");
    }
    EXPECT_EQ(Value(QString("SELECT COUNT(*) FROM RIGHEORDC WHERE CODICEDOCUMENTO=%1").arg(id)), "2");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC"), "1");
}

} // namespace
