#pragma once

// A company with ORDER-portal sessions to acquire: a line, customers, an
// agent, articles with sizes, notes and a bill of materials, a box type.

#include <QString>
#include <gtest/gtest.h>
#include <memory>

#include "documents/core/DataModuleDocF.h"
#include "session/TabXForm.h"
#include "support/TestDatabases.h"
#include "web/acquisition/AcqOrdiniOrder.h"
#include "web/ExportWorkers.h"

class AcqOrderFixture : public SessionFolderTest {
protected:
    std::shared_ptr<TTabXForm> hub;
    std::unique_ptr<TDataModuleDocF> docF;

    void SetUp() override
    {
        SessionFolderTest::SetUp();
        for (const char* sql : {
                 "INSERT INTO LINEE (NOME, TIPO, TIPODOCDEF, NCIFRENUMDOC) VALUES ('OC', 'ORDC', 'ORD', 5)",
                 "INSERT INTO AGENTI (CODICE, DESCRIZIONE, PROVVIGIONE) VALUES (5, 'Bianchi', 4)",
                 "INSERT INTO CLIENTI (CODICE, RAGSOC, CODIVAABITUALE, AGENTE, CODICEPAGAMENTO) VALUES ('C001', 'Rossi', 22, 5, 3)",
                 "INSERT INTO CLIENTI (CODICE, RAGSOC, CODICEPAGAMENTO) VALUES ('C002', 'Verdi', 7)",
                 "INSERT INTO CLIENTI (CODICE, RAGSOC, INTESTATARIOFATTURA) VALUES ('C003', 'Neri', 'C002')",
                 "INSERT INTO PS_FINESTRESTAGIONI VALUES ('PE26', 1, 2, '2026-05-15')",
                 "INSERT INTO ANAMAG (ID, CODICE, ESTENSIONE, DESCRIZIONE1, UDM, CODIVA, NOTE) VALUES "
                 "(1, 'MAGLIA', 'S', 'Maglia', 'PZ', 10, 'Lana merino')",
                 "INSERT INTO ANAMAG (ID, CODICE, ESTENSIONE, DESCRIZIONE1, UDM, CODIVA) VALUES (2, 'MAGLIA', 'M', 'Maglia', 'PZ', 10)",
                 "INSERT INTO ANAMAG (ID, CODICE, ESTENSIONE, DESCRIZIONE1, UDM, CODIVA, STATUS) VALUES "
                 "(3, 'VECCHIO', NULL, 'Fuori produzione', 'PZ', 4, 1)",
                 "INSERT INTO ANAMAG (ID, CODICE, ESTENSIONE, DESCRIZIONE1, TIPOARTICOLO, NOTE) VALUES "
                 "(4, 'KIT', NULL, 'Kit pulizia', 'K', 'x<descragg>Contiene due panni</DESCRAGG>y')",
                 "INSERT INTO ANAMAG (ID, CODICE, ESTENSIONE, DESCRIZIONE1, UDM, CODIVA) VALUES (5, 'PANNO', NULL, 'Panno', 'PZ', 10)",
                 "INSERT INTO ANAMAG (ID, CODICE, ESTENSIONE, DESCRIZIONE1, UDM, CODIVA, STATUS) VALUES "
                 "(6, 'SPRAY', NULL, 'Spray', 'PZ', 10, 1)",
                 "INSERT INTO ANAMAG (ID, CODICE, ESTENSIONE, DESCRIZIONE1, UDM, CODIVA) VALUES (7, 'SECCHIO', NULL, 'Secchio', 'PZ', 10)",
                 "INSERT INTO DISTINT VALUES ('KIT', '0', 'PANNO', '', 'Panno microfibra', 3.5, 2)",
                 "INSERT INTO DISTINT VALUES ('KIT', '0', 'SPRAY', '', 'Spray', 1, 4)",
                 "INSERT INTO DISTINT VALUES ('KIT', '0', 'SECCHIO', '', 'Secchio', 1, 6.5)",
                 "INSERT INTO TIPICARTONI VALUES (1, 'B22')",
                 "SET GENERATOR IDANAMAGCOUNTER TO 100",
                 "INSERT INTO TIPICARTONEDIST VALUES (1, 'S', 2)",
                 "INSERT INTO TIPICARTONEDIST VALUES (1, 'M', 2)",
             })
            CompanyExec(sql);
        hub = CreaSessioneUtente(1, {{"Archivio", "Archivio"}, {"BinDir", "Directory bin"}});
        docF = std::make_unique<TDataModuleDocF>(hub);
    }

    void TearDown() override
    {
        docF.reset();
        hub.reset();
        SessionFolderTest::TearDown();
    }

    // The hub's snapshot ends, so that what the test wrote is seen.
    void Refresh()
    {
        if (hub && hub->IBTransaction1.Active())
            hub->IBTransaction1.Commit();
    }

    void Setting(const QString& name, const QString& value)
    {
        CompanyExec("INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (GEN_ID(CODICETABXCOUNTER, 1), '" + name + "', '" + value + "')");
        Refresh();
    }

    void Session(int id, const QString& destination, const QString& note = "NULL")
    {
        CompanyExec(QStringLiteral("INSERT INTO PS_ORDINI (IDSESSIONE, IDUTENTE, CODCLI, CODDEST, DATAORAORDINE, NOTEORDINE, "
                                   "NUMEROORDINE, STATUS, AGENTECOMP, STAGIONE, NRSCAGLIONE, NRFINESTRA) VALUES "
                                   "(%1, 'web1', %2, %2, '2026-03-04 10:20:30', %3, 77, 'CONFERMATO', '5', 'PE26', 1, 2)")
                        .arg(id)
                        .arg(destination, note));
    }

    // One portal row; box "NULL" for none.
    void Row(int id, int session, const QString& article, const QString& size, int quantity, double price,
        const QString& box = "NULL", int status = 1)
    {
        CompanyExec(QStringLiteral("INSERT INTO PS_STOINSCAR (IDINSERIMENTO, IDSESSIONE, CODICEARTICOLO, ESTENSIONEARTICOLO, "
                                   "QUANTITA, PREZZOUNITARIO, STATUS, TIPOBOX) VALUES (%1, %2, '%3', %4, %5, %6, %7, %8)")
                        .arg(id)
                        .arg(session)
                        .arg(article, size.isEmpty() ? QString("NULL") : "'" + size + "'")
                        .arg(quantity)
                        .arg(price)
                        .arg(status)
                        .arg(box));
    }

    QList<QStringList> Rows(const QString& sql)
    {
        Refresh();
        return RowsOn(companyPath, sql);
    }
    QString Value(const QString& sql) { return Rows(sql).value(0).value(0); }
};

// Rows of a list as "code|ext|description|qty|price|vat|amount|box|serial|note".
inline QStringList Describe(const TInfoRigaOrdCList& list)
{
    QStringList out;
    for (int i = 0; i < list.Count(); ++i) {
        const TInfoRigaOrdC& r = list.Righe(i);
        out << QStringList{r.CODICEARTICOLO, r.ESTENSIONECODICE, r.DESCRIZIONE, QString::number(r.QUANTITAINCIFRE),
            QString::number(r.PREZZOUNITARIO), QString::number(r.CODIVA), QString::number(r.IMPORTO), r.CODICECARTONE,
            r.SERIALECARTONE, r.NOTE}
                   .join('|');
    }
    return out;
}
