// Posting of paid instalments: the posting dialog writes one journal entry
// (header + 3 lines: cash, customer, collection charge) per paid instalment
// of an editing session and marks the instalment in the entry's commit.
// Beside it, in the same run and on fresh copies of the same database:
// the journal writer alone writing the same entries (no checks, no marks),
// and the floor: the same header and line inserts and the same mark as bare
// prepared statements with the numbers known, one commit per entry.
// Forced writes off and on; each figure is the best of the runs; "x floor"
// is the posting's time over the floor's.
//
// Run from the build folder (Release): bench/bench_contpag [instalments] [runs]

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "BenchSupport.h"
#include "dataservices/DataModuleContabF.h"
#include "dataservices/DataModuleViduRozF.h"
#include "dataservices/ScriviDBRegistrazione.h"
#include "duedates/posting/ContPag.h"
#include "duedates/session/IntScadSQL.h"
#include "platform/db/Query.h"
#include "platform/db/SqlScript.h"
#include "platform/db/Transaction.h"
#include "platform/format/Formats.h"
#include "platform/sys/ProgramFolder.h"
#include "session/TabXForm.h"
#include "buildfolders/BuildFolders.h"

namespace {

const QString Source = SourceFolder();
constexpr int Clienti = 200;

// Instalment numbers wrap onto the 200 customers by remainder: 5 and 205 both give "C0005".
// ContoCliente wraps the same way, so a customer's code and ledger account stay paired for any
// instalment.
QString Cliente(int i)
{
    return QString("C%1").arg(i % Clienti, 4, 10, QChar('0'));
}

// The four padded digits complete an account of eleven characters: 205 gives "04001000005", the
// account that MakeCompany stores for customer "C0005".
QString ContoCliente(int i)
{
    return QString("0400100%1").arg(i % Clienti, 4, 10, QChar('0'));
}

// Amounts vary from row to row but depend on the number alone, so the stored instalment and the
// entry built by Entry agree to the cent: 100 gives 100 + 3 + 0.09 = 103.09.
double Importo(int i)
{
    return 100 + (i % 97) + (i % 13) / 100.0;
}

// Builds the model database that FreshCopy duplicates before each timed run. Instalments are
// numbered from 1 without gaps, which TimeFloor relies on when it marks them by loop counter.
void MakeCompany(const QString& path, bool forced, int instalments)
{
    Database db;
    db.SetDatabaseName(path);
    // Forced writes have to be chosen before CreateDatabase. The setting is stored in the database
    // file itself, so the copies made from the model carry it too.
    db.SetCreateForcedWrites(forced);
    db.SetParams({ "PAGE_SIZE 8192" });
    db.CreateDatabase();
    RunSqlScriptFolder(db, Source + "/schema/company");
    Transaction tr(&db);
    Query q(&db, &tr);
    // The fixed rows hang together: payment causal 1 points to accounting causal 10 and to a
    // charge of 2.5 on account 06001000009. TimePosting types that 1 into the dialog, and Entry
    // repeats the same accounts and charge by hand, so a change here needs one there.
    for (const char* riga : { "INSERT INTO PCONTI (CODICE, DESCRIZIONE) VALUES ('01001000001', 'Cassa')",
             "INSERT INTO PCONTI (CODICE, DESCRIZIONE) VALUES ('06001000009', 'Spese incasso')",
             "INSERT INTO CAUSALI (CODICE, DESCRIZIONE, CLIENTE, CONTO1, DA1) VALUES (10, 'Incasso', 1, '01001000001', 'D')",
             "INSERT INTO CAUPAGC (ID, CAUSALECONTABILE, SPESEAGGIUNTIVEDA, CONTOSPESEAGGIUNTIVE, IMPORTOSPESEAGGIUNTIVE, "
             "RIPDATANUM, RIPDATANUMDESC) VALUES (1, 10, 'D', '06001000009', 2.5, 1, 1)" }) {
        q.SetSQL(riga);
        q.ExecQuery();
    }
    // Running from 0 to 199 covers every remainder Cliente can produce, so no instalment refers to
    // a customer or account that was not inserted.
    for (int c = 0; c < Clienti; ++c) {
        q.SetSQL("INSERT INTO PCONTI (CODICE, DESCRIZIONE) VALUES (:C, 'Cliente')");
        q.ParamByName("C").SetString(ContoCliente(c));
        q.ExecQuery();
        q.SetSQL("INSERT INTO CLIENTI (CODICE, RAGSOC, CONTO) VALUES (:C, 'Cliente', :K)");
        q.ParamByName("C").SetString(Cliente(c));
        q.ParamByName("K").SetString(ContoCliente(c));
        q.ExecQuery();
    }
    // One parameter fills both the row number and the internal code. The rows are inserted as
    // paid, in session 1, the session that the dialog is opened on and that the floor's update
    // names.
    q.SetSQL("INSERT INTO EDITASCA (CODICESESSIONE, NRIGA, CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO,"
             " NUMERORATA, CODICEPERSONA, DATASCADENZA, IMPORTORATA, PAGATO) VALUES (1, :C, :C, :DD, :N, 'A', 1, :P, :DS,"
             " :I, 1)");
    for (int i = 1; i <= instalments; ++i) {
        q.ParamByName("C").SetInteger(i);
        q.ParamByName("DD").SetDate(QDate(2026, 1, 1).addDays(i % 60));
        q.ParamByName("N").SetString(QString::number(i));
        q.ParamByName("P").SetString(Cliente(i));
        q.ParamByName("DS").SetDate(QDate(2026, 3, 1).addDays(i % 90));
        q.ParamByName("I").SetFloat(Importo(i));
        q.ExecQuery();
    }
    tr.Commit();
}

std::shared_ptr<TTabXForm> NuovoHub()
{
    auto hub = std::make_shared<TTabXForm>(0);
    hub->SetUserPerNum(1);
    return hub;
}

// The dialog's run: preview, causal, posting. Returns the posting's seconds.
double TimePosting(int instalments, double& anteprima)
{
    auto hub = NuovoHub();
    TDataModuleViduRozF modulo(hub);
    TContPagForm dialogo(nullptr, ScadenzeClienti, "1", modulo, hub);
    QElapsedTimer timer;
    timer.start();
    // A preview with a different number of rows would make the rate per entry meaningless, so the
    // run stops instead of printing it.
    if (!dialogo.CaricaAnteprima() || int(dialogo.Anteprima().size()) != instalments)
        std::abort();
    anteprima = timer.nsecsElapsed() / 1e9;
    // The causal is entered after the preview's time is taken and before the clock restarts, so it
    // counts in neither figure.
    dialogo.EditCausalePag->setText("1");
    timer.restart();
    dialogo.ButtonContabilizzaClick();
    const double secondi = timer.nsecsElapsed() / 1e9;
    // The time is returned only if the dialog reports the posting as done; otherwise an early
    // refusal would look like a very fast run.
    if (!dialogo.ContabilizzazioneEffettuata())
        std::abort();
    return secondi;
}

// Builds in memory the entry for one instalment, from the same formulas MakeCompany uses for its
// rows. Writer and floor both take their values from here, inside their timed loops, so its small
// cost weighs on both.
TRegistrazione Entry(int i)
{
    TRegistrazione registrazione;
    TPNota& pnota = registrazione.PNota;
    pnota.DataRegistrazione = QDate(2026, 3, 1).addDays(i % 90);
    pnota.Esercizio = "C";
    pnota.Causale = "10";
    pnota.NDocumento = QString::number(i);
    pnota.DataDocumento = QDate(2026, 1, 1).addDays(i % 60);
    pnota.DescrizioneSupplementare = "FT N° " + pnota.NDocumento + " del " + pnota.DataDocumento.toString("dd/MM/yyyy");
    pnota.CodiceCliente = Cliente(i);
    pnota.Importo = Importo(i);
    TPNotaMov cassa { "01001000001", {}, "D", 0, {}, {}, 0, 0, Importo(i), {} };
    // The customer is credited with the amount plus the charge, which balances the two debit
    // lines. For instalment 1: cash 101.01 and charge 2.50 against 103.51.
    TPNotaMov cliente { ContoCliente(i), {}, "A", 0, {}, {}, 0, 0, Importo(i) + 2.5, {} };
    TPNotaMov spese { "06001000009", {}, "D", 0, {}, {}, 0, 0, 2.5, {} };
    registrazione.Movimenti = { cassa, cliente, spese };
    return registrazione;
}

// The session, data module and writer are built before the clock starts, so only building and
// writing the entries is measured.
double TimeWriter(int instalments)
{
    auto hub = NuovoHub();
    TDataModuleContabF modulo(hub);
    TScriviDBRegistrazione scrittore(hub->IBTransaction1, modulo);
    QElapsedTimer timer;
    timer.start();
    for (int i = 1; i <= instalments; ++i) {
        TRegistrazione registrazione = Entry(i);
        scrittore.Scrivi(registrazione);
    }
    return timer.nsecsElapsed() / 1e9;
}

double TimeFloor(const QString& path, int instalments)
{
    Database db;
    db.SetDatabaseName(path);
    db.Open();
    Transaction tr(&db);
    // Snapshot isolation without waiting: a lock conflict would raise an error at once instead of
    // stretching the measured time.
    tr.SetParams({ "isc_tpb_concurrency", "isc_tpb_nowait" });
    Query header(&db, &tr);
    header.SetSQL("INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, ESERCIZIO, CAUSALE,"
                  " DESCRIZIONESUPPLEMENTARE, NDOCUMENTO, DATADOCUMENTO, CODICECLIENTE, IMPORTO, NOTE)"
                  " VALUES (:C, :D, :N, 'C', '10', :DESCR, :NDOC, :DDOC, :CLI, :I, :DESCR)");
    // The three statements are prepared once, ahead of the clock, so the loop pays only for
    // binding, execution and commit.
    header.Prepare();
    Query line(&db, &tr);
    line.SetSQL("INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPONIBILE, IMPOSTA, IMPORTOTOTALE)"
                " VALUES (:C, :R, :K, :DA, 0, 0, :I)");
    line.Prepare();
    Query mark(&db, &tr);
    mark.SetSQL("UPDATE EDITASCA SET CONTABILIZZATO=1, ID_CONTABILIZZATO=:C WHERE CODICESESSIONE=1 AND CODICEINTERNO=:S"
                " AND COALESCE(CONTABILIZZATO,0)=0");
    mark.Prepare();
    QElapsedTimer timer;
    timer.start();
    for (int i = 1; i <= instalments; ++i) {
        const TRegistrazione registrazione = Entry(i);
        const TPNota& p = registrazione.PNota;
        // The loop counter serves as both the entry's number and the instalment's code, so no
        // query is needed to find either.
        mark.ParamByName("C").SetInteger(i);
        mark.ParamByName("S").SetInteger(i);
        mark.ExecQuery();
        header.ParamByName("C").SetInteger(i);
        header.ParamByName("D").SetDate(p.DataRegistrazione);
        // Registration dates repeat every 90 instalments, and this number rises by one each time,
        // so the pair stays unique: 5 and 95 both fall on 6 March, with numbers 1 and 2.
        header.ParamByName("N").SetInteger(i / 90 + 1);
        header.ParamByName("DESCR").SetString(p.DescrizioneSupplementare);
        header.ParamByName("NDOC").SetString(p.NDocumento);
        header.ParamByName("DDOC").SetDate(p.DataDocumento);
        header.ParamByName("CLI").SetString(p.CodiceCliente);
        header.ParamByName("I").SetFloat(p.Importo);
        header.ExecQuery();
        for (int r = 0; r < registrazione.Movimenti.size(); ++r) {
            const TPNotaMov& m = registrazione.Movimenti[r];
            line.ParamByName("C").SetInteger(i);
            line.ParamByName("R").SetInteger(r + 1);
            line.ParamByName("K").SetString(m.Conto);
            line.ParamByName("DA").SetString(m.DareAvere);
            line.ParamByName("I").SetFloat(m.ImportoTotale);
            line.ExecQuery();
        }
        // Makes the mark, header and lines of this entry durable together, yet keeps the
        // transaction context open so that the next entry can go on with the same prepared
        // statements.
        tr.CommitRetaining();
    }
    const double secondi = timer.nsecsElapsed() / 1e9;
    tr.Commit();
    return secondi;
}

// The old file must go first because QFile::copy does not overwrite an existing one. Each run thus
// starts with no entries posted and no instalments marked.
void FreshCopy(const QString& from, const QString& to)
{
    QFile::remove(to);
    QFile::copy(from, to);
    QFile(to).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ApplyModuleFormats();
    const int instalments = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 2;
    QTemporaryDir work;
    QDir().mkpath(work.filePath("lock"));
    // The engine reads this variable when it starts up, so it must be set, and the folder made,
    // before the first database is opened.
    qputenv("FIREBIRD_LOCK", work.filePath("lock").toLocal8Bit());
    const QString program = work.path() + "/prog/";
    SetProgramFolder(program);
    // The user's data names this one path, so every copy must be put here for the posting and the
    // writer to find it.
    const QString run = program + "run.fdb";
    MakeBenchUser(program, run);

    std::printf("posting of %d paid instalments, one entry of 1 header + 3 lines each, best of %d runs\n", instalments, runs);
    std::printf("%-7s %10s %12s %12s %12s %12s\n", "forced", "preview s", "posting e/s", "writer e/s", "floor e/s",
        "x floor");
    for (const bool forced : { false, true }) {
        const QString model = work.filePath(QString("model-%1.fdb").arg(forced));
        MakeCompany(model, forced, instalments);
        // Times are in seconds; the huge starting values give way to the first run's, and std::min
        // then keeps the fastest.
        double posting = 1e9, writer = 1e9, floor = 1e9, anteprima = 1e9;
        for (int r = 0; r < runs; ++r) {
            double a = 0;
            FreshCopy(model, run);
            posting = std::min(posting, TimePosting(instalments, a));
            anteprima = std::min(anteprima, a);
            FreshCopy(model, run);
            writer = std::min(writer, TimeWriter(instalments));
            FreshCopy(model, run);
            floor = std::min(floor, TimeFloor(run, instalments));
        }
        // Rates are entries per second, while the last column divides times: 10000 entries in 20 s
        // against a floor of 8 s print as 500, 1250 and 2.50.
        std::printf("%-7s %10.2f %12.0f %12.0f %12.0f %12.2f\n", forced ? "on" : "off", anteprima, instalments / posting,
            instalments / writer, instalments / floor, posting / floor);
        std::fflush(stdout);
    }
    return 0;
}
