#pragma once

// A user of the company database as another program holds one: a connection
// of its own with a concurrency, no-wait transaction left open, so that its
// pending writes stand while the test runs the import beside it.

#include <QString>
#include <memory>

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

struct SessioneUtente {
    Database database;
    std::unique_ptr<Transaction> transazione;
};

inline std::unique_ptr<SessioneUtente> ApriSessioneUtente(const QString& archivio)
{
    auto sessione = std::make_unique<SessioneUtente>();
    sessione->database.SetDatabaseName(archivio);
    sessione->database.Open();
    sessione->transazione = std::make_unique<Transaction>(&sessione->database);
    sessione->transazione->SetParams({"isc_tpb_concurrency", "isc_tpb_nowait"});
    sessione->transazione->StartTransaction();
    return sessione;
}

inline void EseguiInSessione(SessioneUtente& sessione, const QString& sql)
{
    Query query(&sessione.database, sessione.transazione.get());
    query.SetSQL(sql);
    query.ExecQuery();
}
