#include "documents/core/DataModuleDocF.h"
#include "support/TestDatabases.h"

namespace {

using CostruzioneDocumentiTest = SessionFolderTest;

TEST_F(CostruzioneDocumentiTest, UltimeLineeConIlTipoDiCiascuna)
{
    auto hub = std::make_shared<TTabXForm>(0);
    hub->SetUserPerNum(1);
    hub->Inserisci("SFT", "Archivio", {}, hub->CaricaParametro("Archivio"), {}, {}, {}, {}, "1");
    hub->ConnettiDatabase1("Archivio");
    hub->ScriviParametroDizivev("ACME", "UltimaLineaFT", "F1");
    hub->ScriviParametroDizivev("ACME", "UltimaLineaFTCar", "F2");
    hub->ScriviParametroDizivev("ACME", "UltimaLineaORDC", "W1");
    hub->ScriviParametroDizivev("ACME", "UltimaLineaCorrisp", "NORIGA");
    Query linee(&hub->IBDatabase1, &hub->IBTransaction1);
    for (const char* sql : {"INSERT INTO LINEE (NOME, TIPODOCDEF) VALUES ('F1', 'FT')",
             "INSERT INTO LINEE (NOME, TIPODOCDEF) VALUES ('F2', 'FTC')",
             "INSERT INTO LINEE (NOME, TIPODOCDEF) VALUES ('W1', 'OW')"}) {
        linee.SetSQL(sql);
        linee.ExecQuery();
    }
    hub->IBTransaction1.CommitRetaining();

    TDataModuleDocF doc(hub);
    EXPECT_EQ(doc.LineaFT, "F1");
    EXPECT_EQ(doc.TipoDocFT, "FT");
    EXPECT_EQ(doc.LineaFTCar, "F2");
    EXPECT_EQ(doc.TipoDocFTCar, "FTC");
    EXPECT_EQ(doc.LineaORDC, "W1");
    EXPECT_EQ(doc.TipoDocORDC, "OW");
    EXPECT_EQ(doc.LineaCorrisp, "NORIGA");
    EXPECT_EQ(doc.TipoDocCorrisp, "");
    EXPECT_EQ(doc.LineaDDT, "");
    EXPECT_EQ(doc.TipoDocDDT, "");
}

} // namespace
