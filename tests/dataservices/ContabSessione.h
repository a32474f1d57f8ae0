#pragma once

// A session of user 1 with the accounting data module on the test's company
// database, shared by the journal tests.

#include <gtest/gtest.h>
#include <memory>

#include "dataservices/DataModuleContabF.h"
#include "support/TestDatabases.h"

class ContabSessioneTest : public SessionFolderTest {
protected:
    void SetUp() override
    {
        SessionFolderTest::SetUp();
        hub = NuovoHub();
        module = std::make_unique<TDataModuleContabF>(hub);
    }
    void TearDown() override
    {
        module.reset();
        hub.reset();
        SessionFolderTest::TearDown();
    }

    static std::shared_ptr<TTabXForm> NuovoHub()
    {
        auto session = std::make_shared<TTabXForm>(0);
        session->SetUserPerNum(1);
        return session;
    }

    // Rows of a select on the company file, seen from a connection of its own.
    QList<QStringList> Righe(const QString& sql) { return RowsOn(companyPath, sql); }

    std::shared_ptr<TTabXForm> hub;
    std::unique_ptr<TDataModuleContabF> module;
};
