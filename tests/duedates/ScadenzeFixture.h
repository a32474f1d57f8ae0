#pragma once

#include <memory>

#include "dataservices/DataModuleViduRozF.h"
#include "support/TestDatabases.h"

// A session of user 1 ("mario", company "ACME") on a company database with
// a due-date data module, as the due-date form works.
class ScadenzeTest : public SessionFolderTest {
protected:
    void SetUp() override
    {
        SessionFolderTest::SetUp();
        hub = NuovoHub();
        modulo = std::make_unique<TDataModuleViduRozF>(hub);
    }
    void TearDown() override
    {
        modulo.reset();
        hub.reset();
        SessionFolderTest::TearDown();
    }

    static std::shared_ptr<TTabXForm> NuovoHub()
    {
        auto sessione = std::make_shared<TTabXForm>(0);
        sessione->SetUserPerNum(1);
        return sessione;
    }

    // One customer instalment: internal code, document number, due date
    // (yyyy-mm-dd), customer.
    void Rata(int codice, const QString& numero, const QString& scadenza, const QString& cliente,
        const QString& altro = {})
    {
        CompanyExec(QString("INSERT INTO SCADCLI (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO, "
                            "NUMERORATA, CODICEPERSONA, DATASCADENZA, IMPORTORATA, PAGATO, RIEMISSIONE%5) "
                            "VALUES (%1, '2026-01-10', '%2', 'A', 1, '%4', '%3', %1.5, 0, 7%6)")
                        .arg(codice)
                        .arg(numero, scadenza, QString(cliente).replace("'", "''"), altro.isEmpty() ? "" : ", NOTE", altro.isEmpty() ? "" : ", '" + altro + "'"));
    }

    std::shared_ptr<TTabXForm> hub;
    std::unique_ptr<TDataModuleViduRozF> modulo;
};
