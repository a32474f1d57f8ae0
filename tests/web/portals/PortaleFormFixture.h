#pragma once

// A program folder with user 1 and a small company, and one of the order
// forms of the portal order form (FTP or FFW) opened on a session of it.

#include <gtest/gtest.h>

#include <memory>

#include "documents/core/DataModuleDocF.h"
#include "session/TabXForm.h"
#include "web/ExportWorkers.h"
#include "support/TestDatabases.h"
#include "web/portals/OrdiniPortaleForm.h"

template <class Form>
class PortaleFormTest : public SessionFolderTest {
protected:
    std::shared_ptr<TTabXForm> hub;
    std::unique_ptr<TDataModuleDocF> docF;
    std::unique_ptr<TOrdiniPortaleForm> portale;
    std::unique_ptr<Form> form;

    void TearDown() override
    {
        Close();
        SessionFolderTest::TearDown();
    }

    // The session, the portal order form and the order form opened on it
    // (the opening lists the orders).
    void Open()
    {
        Close();
        hub = CreaSessioneUtente(1, {{"Archivio", "Archivio"}, {"BinDir", "Directory bin"}});
        docF = std::make_unique<TDataModuleDocF>(hub);
        portale = std::make_unique<TOrdiniPortaleForm>(nullptr, *docF, nullptr);
        form = std::make_unique<Form>(*portale, hub);
    }

    void Close()
    {
        form.reset();
        portale.reset();
        docF.reset();
        hub.reset();
    }

    // What the company holds, after the session's own work is committed.
    QList<QStringList> Rows(const QString& sql)
    {
        if (hub)
            hub->IBTransaction1.CommitRetaining();
        return RowsOn(companyPath, sql);
    }
    QString Value(const QString& sql)
    {
        const auto rows = Rows(sql);
        return rows.isEmpty() ? QStringLiteral("<none>") : rows.first().first();
    }
};
