#pragma once

#include <QVariant>
#include <memory>

#include "documents/warehouse/DataModuleMagF.h"
#include "support/TestDatabases.h"

// A bare session hub of user 7 on the test's company database, as the
// documents module hands it to its warehouse module.
class MagazzinoTest : public CompanyDatabaseTest {
protected:
    void SetUp() override
    {
        CompanyDatabaseTest::SetUp();
        hub = std::make_shared<TTabXForm>(3);
        hub->SetUserPerNum(7);
        hub->IBDatabase1.SetDatabaseName(dbPath);
        hub->IBDatabase1.Open();
    }

    void TearDown() override
    {
        hub.reset();
        CompanyDatabaseTest::TearDown();
    }

    // A shared TABX row, committed.
    void Impostazione(const QString& nome, const QString& testo)
    {
        Transaction own(db.get());
        Query insert(db.get(), &own);
        insert.SetSQL("INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (GEN_ID(CODICETABXCOUNTER, 1), :NOME, :TESTO)");
        insert.ParamByName("NOME").SetString(nome);
        insert.ParamByName("TESTO").SetString(testo);
        insert.ExecQuery();
        own.Commit();
    }

    // A statement of the fixture's own rows with bound values, committed.
    void Scrivi(const QString& sql, const QVariantList& valori = {})
    {
        Transaction own(db.get());
        Query query(db.get(), &own);
        query.SetSQL(sql);
        for (int i = 0; i < valori.size(); ++i)
            query.Params(i).SetValue(valori[i]);
        query.ExecQuery();
        own.Commit();
    }

    // The first column of the first row, read in a fresh transaction: what is committed.
    QVariant Leggi(const QString& sql, const QVariantList& valori = {})
    {
        Transaction own(db.get());
        Query query(db.get(), &own);
        query.SetSQL(sql);
        for (int i = 0; i < valori.size(); ++i)
            query.Params(i).SetValue(valori[i]);
        query.Open();
        return query.Eof() ? QVariant() : query.Fields(0).Value();
    }

    std::shared_ptr<TTabXForm> hub;
};
