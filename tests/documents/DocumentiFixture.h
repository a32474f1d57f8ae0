#pragma once

#include <QVariant>
#include <memory>

#include "documents/core/DataModuleDocF.h"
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
