// Cost of the database layer over the bare client: the same insert loop
// through Query and directly on the Firebird OO API, in one transaction and
// with a commit (retaining) after every row.

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstring>
#include <firebird/Interface.h>
#include <ibase.h>

#include "platform/db/Database.h"
#include "platform/db/FbClient.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace {

constexpr int Rows = 100000;

// Each benchmark iteration builds its own instance, so every run starts with an empty table.
// Members are destroyed in reverse order: db goes before folder, so the directory is removed only
// once the Database object is gone.
struct BenchDatabase {
    QTemporaryDir folder;
    Database db;
    BenchDatabase()
    {
        db.SetDatabaseName(folder.filePath("bench.fdb"));
        db.SetCreateForcedWrites(false);
        db.Params() << "PAGE_SIZE 4096";
        db.CreateDatabase();
        Transaction ddl(&db);
        Query q(&db, &ddl);
        q.SetSQL("CREATE TABLE RIGHE (ID INTEGER NOT NULL, DESCRIZIONE VARCHAR(60), IMPORTO NUMERIC(15,2))");
        q.ExecQuery();
        // Firebird lets other transactions use a new table only after the DDL is committed, and
        // the insert loops run in transactions of their own.
        ddl.Commit();
    }
};

void LayerInsert(benchmark::State& state)
{
    const bool retaining = state.range(0) != 0;
    for (auto _ : state) {
        // Creating the database and setting up the statement stay outside the measured time.
        state.PauseTiming();
        BenchDatabase bench;
        Transaction tr(&bench.db);
        Query q(&bench.db, &tr);
        q.SetSQL("INSERT INTO RIGHE (ID, DESCRIZIONE, IMPORTO) VALUES (:ID, :DESCRIZIONE, :IMPORTO)");
        state.ResumeTiming();
        for (int i = 0; i < Rows; ++i) {
            q.ParamByName("ID").SetInteger(i);
            q.ParamByName("DESCRIZIONE").SetString(QStringLiteral("Articolo di prova"));
            q.ParamByName("IMPORTO").SetFloat(i * 0.5);
            q.ExecQuery();
            if (retaining)
                tr.CommitRetaining();
        }
        tr.Commit();
    }
    // Counts rows rather than passes, so the report gives rows per second: one iteration is 100000
    // items.
    state.SetItemsProcessed(state.iterations() * Rows);
}

// The same loop written on the client API with a fixed message.
void DirectInsert(benchmark::State& state)
{
    using namespace Firebird;
    const bool retaining = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        BenchDatabase bench;
        // Turns an error status into a C++ exception, which is why no call below checks a result.
        ThrowStatusWrapper st(fb::Master()->getStatus());
        IAttachment* att = bench.db.Handle();
        ITransaction* tra = att->startTransaction(&st, 0, nullptr);
        const char* sql = "INSERT INTO RIGHE (ID, DESCRIZIONE, IMPORTO) VALUES (?, ?, ?)";
        IStatement* stmt = att->prepare(&st, tra, 0, sql, 3, IStatement::PREPARE_PREFETCH_METADATA);
        IMetadataBuilder* builder = fb::Master()->getMetadataBuilder(&st, 3);
        // The added 1 sets the type's nullable bit, so the field has a null indicator in the
        // message.
        builder->setType(&st, 0, SQL_LONG + 1);
        builder->setLength(&st, 0, 4);
        builder->setType(&st, 1, SQL_VARYING + 1);
        // Bytes of text only: the two-byte count in front of a VARYING value is not included.
        builder->setLength(&st, 1, 60);
        builder->setCharSet(&st, 1, fb::CharsetUtf8);
        builder->setType(&st, 2, SQL_DOUBLE + 1);
        builder->setLength(&st, 2, 8);
        IMessageMetadata* meta = builder->getMetadata(&st);
        builder->release();
        std::vector<unsigned char> buffer(meta->getMessageLength(&st));
        // The offsets come from the built metadata because alignment may leave gaps between
        // fields.
        const unsigned offId = meta->getOffset(&st, 0), offText = meta->getOffset(&st, 1), offAmount = meta->getOffset(&st, 2);
        // Zero marks a field as not null. The insert loop overwrites only the values, so setting
        // this once serves every row.
        for (unsigned f = 0; f < 3; ++f)
            *reinterpret_cast<short*>(&buffer[meta->getNullOffset(&st, f)]) = 0;
        static const char text[] = "Articolo di prova";
        state.ResumeTiming();
        for (int i = 0; i < Rows; ++i) {
            const double amount = i * 0.5;
            // Leaves out the terminating zero: the array has 18 bytes, the stored text 17.
            const unsigned short size = sizeof text - 1;
            std::memcpy(&buffer[offId], &i, 4);
            std::memcpy(&buffer[offText], &size, 2);
            // A VARYING value is a two-byte length followed by its characters, hence the offset of
            // 2.
            std::memcpy(&buffer[offText + 2], text, size);
            std::memcpy(&buffer[offAmount], &amount, 8);
            stmt->execute(&st, tra, meta, buffer.data(), nullptr, nullptr);
            if (retaining)
                tra->commitRetaining(&st);
        }
        tra->commit(&st);
        // A successful commit or free also releases its interface, so tra and stmt get no
        // release() call, unlike meta.
        stmt->free(&st);
        meta->release();
        st.dispose();
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}

} // namespace

// Arg 0 commits once at the end, Arg 1 after every row. One iteration is enough, as it already
// inserts all the rows.
BENCHMARK(LayerInsert)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(DirectInsert)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
