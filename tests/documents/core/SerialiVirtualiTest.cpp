#include "documents/DocumentiFixture.h"
#include "session/RUDIVEvediro.h"

namespace {

class SerialiVirtualiTest : public DocumentiTest {
protected:
    // The next progressive is 42.
    void ProgressivoA41() { Exec("SET GENERATOR SERIALIVIRTUALI TO 41"); }

    // A database made before the company schema had the generator.
    void SenzaGeneratore()
    {
        Exec("DROP GENERATOR SERIALIVIRTUALI");
        Transaction own(db.get());
        ASSERT_FALSE(EsisteGeneratore("SERIALIVIRTUALI", *db, own));
    }
};

TEST_F(SerialiVirtualiTest, FormatoBagCompletaIlCodiceConX)
{
    Impostazione("TipoBarcode", "BAG");
    ProgressivoA41();
    EXPECT_EQ(Doc().GeneraSerialeVirtuale("ABC", "", "L1"), "B0XXABCXXXXXXXXX0000042");
    EXPECT_EQ(Doc().GeneraSerialeVirtuale("ABCDEFGHIJKL", "", "L1"), "B0XXABCDEFGHIJKLXX0000043");
}

struct CasoSeriale {
    const char* nome;
    const char* persNum;  // PersNumSerieBarcode
    const char* atteso;
};

void PrintTo(const CasoSeriale& caso, std::ostream* out)
{
    *out << caso.nome;
}

class SerialiClassificazioniTest : public SerialiVirtualiTest, public ::testing::WithParamInterface<CasoSeriale> { };

// Classes at 1-12, "0" at 13, the extension at 14-16 and the progressive at
// 17-23, whose first digit may tell the kind of line.
TEST_P(SerialiClassificazioniTest, ComponeLeClassiEIlProgressivo)
{
    const CasoSeriale& caso = GetParam();
    Impostazione("PersNumSerieBarcode", caso.persNum);
    Exec("INSERT INTO TABX (CODICE, NOME, MEMO) VALUES (GEN_ID(CODICETABXCOUNTER, 1), 'LineeRiassPersNumSerieBarcode', 'RIA1;RIA2')");
    Exec("INSERT INTO TABX (CODICE, NOME, MEMO) VALUES (GEN_ID(CODICETABXCOUNTER, 1), 'LineeLanciPersNumSerieBarcode', 'LAN1')");
    Exec("INSERT INTO ANAMAG (ID, CODICE, ESTENSIONE, CLASSIFICAZIONE1, CLASSIFICAZIONE2, CLASSIFICAZIONE3, CLASSIFICAZIONE4) "
         "VALUES (1, 'ART', 'XYZ', 'AB', 'CD', 'EFGH', 'IJKL')");
    ProgressivoA41();
    for (const char* linea : {"RIA2", "LAN1", "ALTRA"}) {
        QString atteso = QString("ABCDEFGHIJKL0XYZ") + caso.atteso;
        if (QString(caso.persNum) == "1" && QString(linea) == "LAN1")
            atteso[16] = '1';
        EXPECT_EQ(Doc().GeneraSerialeVirtuale("ART", "XYZ", linea), atteso) << linea;
        Exec("SET GENERATOR SERIALIVIRTUALI TO 41");
    }
}

INSTANTIATE_TEST_SUITE_P(Casi, SerialiClassificazioniTest,
    ::testing::Values(CasoSeriale{"PerLinea", "1", "0000042"}, CasoSeriale{"SenzaPersonalizzazione", "0", "0000042"}),
    [](const auto& info) { return std::string(info.param.nome); });

// The progressive drawn for an article that is not found is lost.
TEST_F(SerialiVirtualiTest, ArticoloSconosciutoDaSerialeVuoto)
{
    EXPECT_EQ(Doc().GeneraSerialeVirtuale("NESSUNO", "XYZ", "L1"), "");
    EXPECT_EQ(Leggi("SELECT GEN_ID(SERIALIVIRTUALI, 0) FROM RDB$DATABASE").toInt(), 1);
}

// An article without extension has none stored: its serial ends "0" + the
// progressive, with no extension between.
TEST_F(SerialiVirtualiTest, ArticoloSenzaEstensione)
{
    Exec("INSERT INTO ANAMAG (ID, CODICE, ESTENSIONE, CLASSIFICAZIONE1, CLASSIFICAZIONE2, CLASSIFICAZIONE3, CLASSIFICAZIONE4) "
         "VALUES (1, 'ART', NULL, 'AB', 'CD', 'EFGH', 'IJKL')");
    ProgressivoA41();
    EXPECT_EQ(Doc().GeneraSerialeVirtuale("ART", "", "L1"), "ABCDEFGHIJKL00000042");
}

// A document without a line is in neither list of lines, though any text
// "contains" the empty one.
TEST_F(SerialiVirtualiTest, LineaVuotaInNessunaLista)
{
    Impostazione("PersNumSerieBarcode", "1");
    Exec("INSERT INTO TABX (CODICE, NOME, MEMO) VALUES (GEN_ID(CODICETABXCOUNTER, 1), 'LineeLanciPersNumSerieBarcode', 'LAN1')");
    Exec("INSERT INTO ANAMAG (ID, CODICE, ESTENSIONE, CLASSIFICAZIONE1, CLASSIFICAZIONE2, CLASSIFICAZIONE3, CLASSIFICAZIONE4) "
         "VALUES (1, 'ART', 'XYZ', 'AB', 'CD', 'EFGH', 'IJKL')");
    ProgressivoA41();
    Exec("SET GENERATOR SERIALIVIRTUALI TO 5000041");
    EXPECT_EQ(Doc().GeneraSerialeVirtuale("ART", "XYZ", ""), "ABCDEFGHIJKL0XYZ5000042");
}

// Another session, whose work began before the generator existed, draws
// from the generator the first session made: every call gives a serial,
// none fails on a second creation.
TEST_F(SerialiVirtualiTest, GeneratoreCreatoDaUnAltraSessione)
{
    SenzaGeneratore();
    Impostazione("TipoBarcode", "BAG");
    auto altroHub = std::make_shared<TTabXForm>(3);
    altroHub->SetUserPerNum(8);
    altroHub->IBDatabase1.SetDatabaseName(dbPath);
    altroHub->IBDatabase1.Open();
    auto altro = std::make_unique<TDataModuleDocF>(altroHub); // its main transaction is under way
    ASSERT_TRUE(altroHub->IBTransaction1.Active());

    const QString primo = Doc().GeneraSerialeVirtuale("ABC", "", "L1");
    EXPECT_EQ(primo, "B0XXABCXXXXXXXXX0000001");
    QStringList seriali{primo};
    for (int i = 0; i < 3; ++i) {
        QString seriale;
        EXPECT_NO_THROW(seriale = altro->GeneraSerialeVirtuale("ABC", "", "L1"));
        seriali << seriale;
    }
    EXPECT_EQ(seriali, (QStringList{primo, "B0XXABCXXXXXXXXX0000002", "B0XXABCXXXXXXXXX0000003", "B0XXABCXXXXXXXXX0000004"}));
    altro.reset();
}

// The generator an older database lacks is made in a transaction of its
// own: the session's pending work stays pending, and its undoing takes
// nothing of the generator or of the values drawn.
TEST_F(SerialiVirtualiTest, GeneratoreMancanteCreatoFuoriDalLavoroInCorso)
{
    SenzaGeneratore();
    Impostazione("TipoBarcode", "BAG");
    Doc();
    Query pendente(&hub->IBDatabase1, &hub->IBTransaction1);
    pendente.SetSQL("INSERT INTO ANAMAG (ID, CODICE) VALUES (5, 'PENDENTE')");
    pendente.ExecQuery();

    EXPECT_EQ(Doc().GeneraSerialeVirtuale("ABC", "", "L1"), "B0XXABCXXXXXXXXX0000001");
    EXPECT_EQ(Leggi("SELECT COUNT(*) FROM ANAMAG WHERE CODICE='PENDENTE'").toInt(), 0);
    EXPECT_EQ(Leggi("SELECT COUNT(*) FROM TABX").toInt(), 1); // the setting alone: the turn left nothing
    hub->IBTransaction1.Rollback();
    EXPECT_EQ(Doc().GeneraSerialeVirtuale("ABC", "", "L1"), "B0XXABCXXXXXXXXX0000002");
    EXPECT_EQ(Leggi("SELECT GEN_ID(SERIALIVIRTUALI, 0) FROM RDB$DATABASE").toInt(), 2);
}

using TotaleFn = double (TDataModuleDocF::*)(const QString&);

struct CasoTotale {
    const char* nome;
    const char* testata;
    const char* righe;
    TotaleFn totale;
};

void PrintTo(const CasoTotale& caso, std::ostream* out)
{
    *out << caso.nome;
}

class TotaleDaPagareTest : public DocumentiTest, public ::testing::WithParamInterface<CasoTotale> {
protected:
    void SetUp() override
    {
        DocumentiTest::SetUp();
        Exec("INSERT INTO CODIVA (CODICE, ALIQUOTA) VALUES (22, 22)");
        Exec("INSERT INTO CODIVA (CODICE, ALIQUOTA) VALUES (10, 10)");
    }

    void Ordine(int id, double trasporto, double imballo)
    {
        Scrivi(QString("INSERT INTO %1 (ID, SPESETRASPORTO, SPESEIMBALLO) VALUES (:I, :T, :S)").arg(GetParam().testata),
            {id, trasporto, imballo});
    }

    void Riga(int id, int riga, int codIva, double importo)
    {
        Scrivi(QString("INSERT INTO %1 (CODICEDOCUMENTO, NRIGA, CODIVA, IMPORTO) VALUES (:D, :R, :C, :I)").arg(GetParam().righe),
            {id, riga, codIva, importo});
    }
};

// Goods with their VAT, then the charges taxed at the highest rate.
TEST_P(TotaleDaPagareTest, MerceIvataPiuSpeseAllAliquotaMassima)
{
    Ordine(1, 10, 0);
    Riga(1, 1, 22, 60);
    Riga(1, 2, 22, 40);
    Riga(1, 3, 10, 50);
    Ordine(2, 10, 5);
    EXPECT_DOUBLE_EQ((Doc().*GetParam().totale)("1"), 189.2); // 122 + 55 + 10 + 2.2
    EXPECT_DOUBLE_EQ((Doc().*GetParam().totale)("2"), 15); // no rows: charges untaxed
    EXPECT_DOUBLE_EQ((Doc().*GetParam().totale)("2' OR '1'='1"), 0);
}

INSTANTIATE_TEST_SUITE_P(Ordini, TotaleDaPagareTest,
    ::testing::Values(CasoTotale{"Clienti", "ORDC", "RIGHEORDC", &TDataModuleDocF::CalcolaTotaleDaPagareOrdC},
        CasoTotale{"Fornitori", "ORDF", "RIGHEORDF", &TDataModuleDocF::CalcolaTotaleDaPagareOrdF}),
    [](const auto& info) { return std::string(info.param.nome); });

} // namespace
