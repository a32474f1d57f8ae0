#pragma once

#include <QVariant>
#include <memory>

#include "documents/DataModuleDocF.h"
#include "documents/MagazzinoFixture.h"
#include "session/RUDIVEvediro.h"

// The documents module of user 7 on a fresh company database, created on
// first use so that a test can store its settings first.
class DocumentiTest : public MagazzinoTest {
protected:
    void TearDown() override
    {
        doc.reset();
        MagazzinoTest::TearDown();
    }

    TDataModuleDocF& Doc()
    {
        if (!doc)
            doc = std::make_unique<TDataModuleDocF>(hub);
        return *doc;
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

    // Tables of other document kinds that the test only needs in outline,
    // when the schema does not hold them yet.
    void TabellaSeManca(const QString& tabella, const QString& colonne)
    {
        Transaction own(db.get());
        if (!EsisteTabella(tabella, *db, own))
            Exec("CREATE TABLE " + tabella + " (" + colonne + ")");
    }

    void Linea(const QString& nome, const QVariant& cifre, const QString& suffisso = {}, int dataPiuRecente = 0)
    {
        Scrivi("INSERT INTO LINEE (NOME, NCIFRENUMDOC, ESTENSIONENUMERAZIONE, INCREMENTONUMDOCDATAPIUREC) VALUES (:N, :C, :S, :D)",
            {nome, cifre, suffisso.isEmpty() ? QVariant() : QVariant(suffisso), dataPiuRecente});
    }

    std::unique_ptr<TDataModuleDocF> doc;
};
