#include <gtest/gtest.h>

#include "documents/MagazzinoFixture.h"
#include "documents/core/DecodificaArticolo.h"

namespace {

// The documents module's side of the decode: its private read transaction
// and the query bound to it. Warehouse 0 has openings 1 and 2 (the current).
class DecodificaArticoloTest : public MagazzinoTest {
protected:
    void SetUp() override
    {
        MagazzinoTest::SetUp();
        Exec("INSERT INTO APERTUREMAG (MAGAZZINO, IDAPERTURA, DATAAPERTURA) VALUES (0, 1, '2024-01-01')");
        Exec("INSERT INTO APERTUREMAG (MAGAZZINO, IDAPERTURA, DATAAPERTURA) VALUES (0, 2, '2025-01-01')");
        Exec("INSERT INTO ANAMAG (ID, CODICE, ESTENSIONE, CODICE2, DESCRIZIONE1, DESCRIZIONE2, UDM, CODIVA, NOTE,"
             " PREZZOLISTINOFORNITORE, SCONTO1, SCONTO2, SCONTO3, PREZZOACQUISTONETTO, PREZZOVENDITA, STATUS, TIPOARTICOLO)"
             " VALUES (1, 'A1', NULL, '8001', 'Vite', 'M6', 'PZ', 22, 'Zincata', 1.5, 10, 5, 2, 1.25, 3.9, 0, 'N')");
        Exec("INSERT INTO ANAMAG (ID, CODICE, ESTENSIONE, CODICE2, DESCRIZIONE1, PREZZOVENDITA) VALUES (2, 'A1', 'XL', '8002', 'Vite XL', 4.5)");
        Exec("INSERT INTO ANAMAG (ID, CODICE, DESCRIZIONE1) VALUES (3, 'SENZA', 'Senza giacenza')");
        Exec("INSERT INTO ANAMAG (ID, CODICE, CODICE2, DESCRIZIONE1, STATUS) VALUES (4, 'BLOC', '8004', 'Fuori produzione', 1)");
        Exec("INSERT INTO ANAMAG (ID, CODICE, CODICE2, DESCRIZIONE1) VALUES (5, 'A''1\\', 'O''K\\', 'Con apice')");
        Giacenza(1, 0, 2, "'A1'", "NULL", 7);
        Giacenza(2, 0, 1, "'A1'", "NULL", 99);  // an earlier opening
        Giacenza(3, 5, 2, "'A1'", "NULL", 55);  // another warehouse
        Giacenza(4, 0, 2, "'A1'", "'XL'", 3);
        Giacenza(5, 0, 2, "'BLOC'", "NULL", 1);
        Giacenza(6, 0, 2, "'A''1\\'", "NULL", 4);
        lettura = std::make_unique<Transaction>(&hub->IBDatabase1);
        lettura->SetParams({"isc_tpb_concurrency", "isc_tpb_nowait"});
        lettura->StartTransaction();
        query = std::make_unique<Query>(&hub->IBDatabase1, lettura.get());
    }

    void TearDown() override
    {
        query.reset();
        lettura.reset();
        mag.reset();
        MagazzinoTest::TearDown();
    }

    void Giacenza(int id, int magazzino, int apertura, const QString& codice, const QString& estensione, double quantita)
    {
        Exec(QString("INSERT INTO PROGMAG (ID, MAGAZZINO, IDAPERTURA, CODICE, ESTENSIONE, QUANTITAPRESENTE) VALUES (%1, %2, %3, %4, %5, %6)")
                 .arg(id).arg(magazzino).arg(apertura).arg(codice, estensione).arg(quantita));
    }

    struct Esito {
        bool trovato;
        TArticolo articolo;
        QString messaggio;
    };

    Esito Decodifica(const QString& codice, const QString& estensione = {})
    {
        Esito esito;
        esito.articolo.Codice = codice;
        esito.articolo.Estensione = estensione;
        esito.messaggio = "prima";
        esito.trovato = DecodificaArticolo(*query, Mag(), suona, esito.articolo, esito.messaggio);
        return esito;
    }

    TDataModuleMagF& Mag()
    {
        if (!mag)
            mag = std::make_unique<TDataModuleMagF>(hub);
        return *mag;
    }

    std::unique_ptr<Transaction> lettura;
    std::unique_ptr<Query> query;
    std::unique_ptr<TDataModuleMagF> mag;
    QStringList suoni;
    SuonaEAttendi suona = [this](const QString& file) { suoni << file; };
};

TEST_F(DecodificaArticoloTest, FillsTheRecordWithTheCurrentStock)
{
    const Esito esito = Decodifica("A1");
    ASSERT_TRUE(esito.trovato);
    EXPECT_EQ(esito.messaggio, "");
    const TArticolo& a = esito.articolo;
    EXPECT_EQ(a.Codice2, "8001");
    EXPECT_EQ(a.Descrizione1, "Vite");
    EXPECT_EQ(a.Descrizione2, "M6");
    EXPECT_EQ(a.Udm, "PZ");
    EXPECT_EQ(a.Note, "Zincata");
    EXPECT_EQ(a.CodIva, 22);
    EXPECT_DOUBLE_EQ(double(a.PrezzoListinoFornitore), 1.5);
    EXPECT_DOUBLE_EQ(double(a.Sconto1), 10);
    EXPECT_DOUBLE_EQ(double(a.Sconto2), 5);
    EXPECT_DOUBLE_EQ(double(a.Sconto3), 2);
    EXPECT_DOUBLE_EQ(double(a.PrezzoAcquistoNetto), 1.25);
    EXPECT_DOUBLE_EQ(double(a.PrezzoVendita), 3.9);
    EXPECT_FALSE(a.Bloccato);
    EXPECT_EQ(a.QuantitaPresente, 7);
}

TEST_F(DecodificaArticoloTest, StockOfTheArticleItsExtensionWarehouseAndOpening)
{
    const struct {
        const char* codice;
        const char* estensione;
        bool bloccato;
        double quantita;
    } casi[] = {
        {"A1", "", false, 7},
        {"A1", "XL", false, 3},
        {"SENZA", "", false, 0}, // no stock row: 0
        {"BLOC", "", true, 1},   // blocked, still decoded
        {"A'1\\", "", false, 4},
    };
    for (const auto& caso : casi) {
        const Esito esito = Decodifica(caso.codice, caso.estensione);
        EXPECT_TRUE(esito.trovato) << caso.codice;
        EXPECT_EQ(esito.articolo.Bloccato, caso.bloccato) << caso.codice;
        EXPECT_EQ(esito.articolo.QuantitaPresente, caso.quantita) << caso.codice << caso.estensione;
    }
}

TEST_F(DecodificaArticoloTest, OtherWarehouseGivesItsOwnStock)
{
    Exec("INSERT INTO APERTUREMAG (MAGAZZINO, IDAPERTURA, DATAAPERTURA) VALUES (5, 2, '2025-01-01')");
    Mag().MagazzinoCorrente = "5";
    ASSERT_TRUE(Mag().CheckUltimaApertura());
    EXPECT_EQ(Decodifica("A1").articolo.QuantitaPresente, 55);
    EXPECT_EQ(Decodifica("A1", "XL").articolo.QuantitaPresente, 0);
}

TEST_F(DecodificaArticoloTest, OnlyCommittedStockIsSeen)
{
    Mag();
    Query pendente(&hub->IBDatabase1, &hub->IBTransaction1);
    pendente.SetSQL("UPDATE PROGMAG SET QUANTITAPRESENTE = 70 WHERE ID = 1");
    pendente.ExecQuery();
    EXPECT_EQ(Decodifica("A1").articolo.QuantitaPresente, 7);
    hub->IBTransaction1.CommitRetaining();
    EXPECT_EQ(Decodifica("A1").articolo.QuantitaPresente, 70);
}

TEST_F(DecodificaArticoloTest, MissingArticleSpeaksOnlyWhenAskedTo)
{
    const struct {
        const char* controllo;
        const char* suono;
        const char* messaggio;
        QStringList suoni;
    } casi[] = {
        {nullptr, "errore.wav", "", {}},
        {"0", "errore.wav", "", {}},
        {"1", nullptr, "Articolo inesistente", {}},
        {"1", "errore.wav", "Articolo inesistente", {"errore.wav"}},
    };
    for (const auto& caso : casi) {
        Exec("DELETE FROM TABX");
        if (caso.controllo)
            Impostazione("ControlloTestoDoc1", caso.controllo);
        if (caso.suono)
            Impostazione("SUONOERROREDDTCAR", caso.suono);
        if (hub->IBTransaction1.Active())
            hub->IBTransaction1.Commit();
        suoni.clear();
        for (const auto& [codice, estensione] : {std::pair{"NONCE", ""}, {"A1", "XX"}, {"SENZA", "XL"}}) {
            const Esito esito = Decodifica(codice, estensione);
            EXPECT_FALSE(esito.trovato) << codice << estensione;
            EXPECT_EQ(esito.messaggio, caso.messaggio) << codice << estensione;
            EXPECT_EQ(esito.articolo.Descrizione1, "");
        }
        // One sound per missing article, the file of the setting.
        EXPECT_EQ(suoni, caso.suoni.isEmpty() ? QStringList{} : QStringList(3, caso.suoni.first()));
    }
}

TEST_F(DecodificaArticoloTest, CodesAreDataNeverSql)
{
    Impostazione("ControlloTestoDoc1", "1");
    const QString lungo(500, QChar('A'));
    for (const QString& codice : {QString("A1' OR '1'='1"), QString("A1\\"), QString("'; DELETE FROM ANAMAG; --"), lungo}) {
        const Esito esito = Decodifica(codice);
        EXPECT_FALSE(esito.trovato) << codice.left(30).toStdString();
        EXPECT_EQ(esito.messaggio, "Articolo inesistente");
    }
    EXPECT_FALSE(Decodifica("A1", lungo).trovato);
    EXPECT_TRUE(Decodifica("A1").trovato);
}

TEST_F(DecodificaArticoloTest, BySecondaryCode)
{
    Impostazione("ControlloTestoDoc1", "1");
    const struct {
        const char* codice2;
        bool trovato;
        const char* messaggio;
        const char* codice;
        const char* estensione;
        const char* descrizione;
    } casi[] = {
        {"8001", true, "", "A1", "", "Vite"},
        {"8002", true, "", "A1", "XL", "Vite XL"},
        {"O'K\\", true, "", "A'1\\", "", "Con apice"},
        {"8004", false, "Articolo bloccato", "", "", ""},
        {"9999", false, "Articolo inesistente", "", "", ""},
    };
    for (const auto& caso : casi) {
        TArticolo articolo;
        articolo.Codice = "prima";
        articolo.Estensione = "P";
        articolo.Codice2 = caso.codice2;
        articolo.Note = "invariata";
        QString messaggio = "prima";
        EXPECT_EQ(DecodificaArticoloCod2(*query, Mag(), articolo, messaggio), caso.trovato) << caso.codice2;
        EXPECT_EQ(messaggio, caso.messaggio) << caso.codice2;
        EXPECT_EQ(articolo.Codice, caso.codice) << caso.codice2;
        EXPECT_EQ(articolo.Estensione, caso.estensione) << caso.codice2;
        EXPECT_EQ(articolo.Descrizione1, caso.descrizione) << caso.codice2;
        EXPECT_EQ(articolo.Note, "invariata");
    }
}

} // namespace
