// The journal-entry form over a journal of 500,000 entries (1,000,000
// lines), as a user meets it: time from creating the form to its first grid
// page on screen; from a move to the next entry to its view decoded (header,
// causal, subject, both line grids, squaring); from asking for the entry in
// the middle of the list, the last and the first to its view decoded (the
// engine: reading the list from the top to the entry). Beside each, the engine's own
// time for the same statements. Runs offscreen; each figure is the best of
// three rounds (target: first page under 300 ms, within 1.5x of the engine).
// The form's figures include building and painting its widgets, which the
// engine does not do: the last lines give the list's and the view's
// statements alone.
//
// Run from the build folder (Release): bench/bench_partita_form [entries]

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "BenchSupport.h"
#include "accounting/journal/PartitaEdit1.h"
#include "accounting/journal/PartitaForm.h"
#include "dataservices/DataModuleContabF.h"
#include "framework/RIVAvod.h"
#include "platform/data/QueryDataSet.h"
#include "platform/db/Query.h"
#include "platform/db/SqlScript.h"
#include "platform/db/Transaction.h"
#include "platform/format/Formats.h"
#include "platform/sys/ProgramFolder.h"
#include "buildfolders/BuildFolders.h"

namespace {

constexpr int Rounds = 3;
const QString Source = SourceFolder();

void MakeCompany(const QString& path, int entries)
{
    Database db;
    db.SetDatabaseName(path);
    db.SetCreateForcedWrites(false);
    db.SetParams({"PAGE_SIZE 8192"});
    db.CreateDatabase();
    RunSqlScriptFolder(db, Source + "/schema/company");
    Transaction tr(&db);
    Query sql(&db, &tr);
    sql.SetParamCheck(false);
    for (const char* fixed : {"INSERT INTO PCONTI (CODICE, TIPO, DESCRIZIONE) VALUES ('06001000001', 3, 'Costi')",
             "INSERT INTO PCONTI (CODICE, TIPO, DESCRIZIONE) VALUES ('04001000001', 3, 'Fornitori')",
             "INSERT INTO PCONTI (CODICE, TIPO, DESCRIZIONE) VALUES ('02001000001', 3, 'IVA acquisti')",
             "INSERT INTO CODIVA (CODICE, ALIQUOTA, DESCRIZIONERIDOTTA) VALUES (22, 22, 'IVA 22%')",
             "INSERT INTO FORNITO (CODICE, RAGSOC) VALUES ('F1', 'Studio Rossi')",
             "INSERT INTO PAGAMENT (CODICE, DESCRIZIONE) VALUES (5, 'Rimessa diretta')",
             "INSERT INTO CAUSALI (CODICE, DESCRIZIONE, TIPOREGISTROIVA, NREGISTROIVA, NUMEROPROTOCOLLO, DATADOCUMENTO,"
             " NUMERODOCUMENTO, FORNITORE, CODICEPAGAMENTO, IMPONIBILE) VALUES (1, 'Fattura acquisto', 'A', 1, 1, 1, 1, 1, 1, 1)",
             "INSERT INTO CAUSALI (CODICE, DESCRIZIONE, TIPOREGISTROIVA) VALUES (2, 'Giroconto', '0')"}) {
        sql.SetSQL(fixed);
        sql.ExecQuery();
    }
    // Entries of 2 lines: purchase invoices (an account line and a VAT
    // line) and giros (two account lines), over four years.
    sql.SetSQL(QStringList {"EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN",
        "  WHILE (I <= " + QString::number(entries) + ") DO BEGIN",
        "    INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, ESERCIZIO, CAUSALE, TIPOREGISTROIVA,",
        "      NREGISTROIVA, NPROTOCOLLO, CODICEFORNITORE, NDOCUMENTO, DATADOCUMENTO, IMPORTO, IMPONIBILE, PAGAMENTO)",
        "    VALUES (:I, DATEADD(MOD(:I, 1460) DAY TO DATE '2023-01-01'), :I / 1460 + 1, 'C', 2 - MOD(:I, 2),",
        "      IIF(MOD(:I, 2) = 1, 'A', NULL), IIF(MOD(:I, 2) = 1, 1, NULL), IIF(MOD(:I, 2) = 1, :I, NULL),",
        "      IIF(MOD(:I, 2) = 1, 'F1', NULL), :I, DATEADD(MOD(:I, 1460) DAY TO DATE '2023-01-01'), 122, 100, 5);",
        "    INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE)",
        "    VALUES (:I, 1, '04001000001', 'A', 122);",
        "    IF (MOD(:I, 2) = 1) THEN",
        "      INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, CODICEIVA, IMPONIBILE, IMPOSTA)",
        "      VALUES (:I, 2, '02001000001', 'D', 22, 100, 22);",
        "    ELSE",
        "      INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE)",
        "      VALUES (:I, 2, '06001000001', 'D', 122);",
        "    I = I + 1;", "  END", "END"});
    sql.ExecQuery();
    tr.Commit();
}

void Settle(QWidget& form)
{
    QApplication::processEvents();
    form.repaint();
}

double Ms(const QElapsedTimer& clock)
{
    return clock.nsecsElapsed() / 1e6;
}

// The engine's own time: the statements the form and its view run, on one
// connection and transaction, rows fetched and nothing shown.
struct Motore {
    Database& db;
    Transaction tr {&db};

    double PrimaPagina(int righe)
    {
        QElapsedTimer clock;
        clock.start();
        Query lista(&db, &tr);
        lista.SetSQL(QStringList {"SELECT", "  *", "FROM", "  PNOTA", "WHERE", "  CODICEINTERNO IS NOT NULL"});
        lista.Open();
        for (int i = 0; i < righe && !lista.Eof(); ++i)
            lista.Next();
        return Ms(clock);
    }
    double FinoA(int codice)
    {
        QElapsedTimer clock;
        clock.start();
        Query lista(&db, &tr);
        lista.SetSQL(QStringList {"SELECT", "  *", "FROM", "  PNOTA", "WHERE", "  CODICEINTERNO IS NOT NULL"});
        lista.Open();
        while (!lista.Eof() && lista.FieldByName("CODICEINTERNO").AsInteger() != codice)
            lista.Next();
        return Ms(clock) + Vista(codice);
    }
    // The view of one entry: causal, subject, payment, both line grids and
    // the lines the squaring totals.
    double Vista(int codice)
    {
        QElapsedTimer clock;
        clock.start();
        const QStringList letture[] = {{"SELECT * FROM CAUSALI WHERE CODICE=:C"},
            {"SELECT RAGSOC, ESISTERITENUTAACC FROM FORNITO WHERE CODICE='F1' AND :C > 0"},
            {"SELECT DESCRIZIONE FROM PAGAMENT WHERE CODICE=5 AND :C > 0"},
            {"SELECT A.CONTO, A.DAREAVERE, (CASE WHEN B.CODICE IS NULL THEN 'CONTO NON RICONOSCIUTO' ELSE B.DESCRIZIONE END) "
             "AS DESCRIZIONE_CONTO, A.IMPORTOTOTALE, A.DESCRIZIONESUPPLEMENTARE FROM PNOTAMOV A LEFT JOIN PCONTI B ON "
             "A.CONTO=B.CODICE WHERE A.CODICEREGISTRAZIONE=:C AND COALESCE(A.CODICEIVA,0)=0 ORDER BY A.NRIGA"},
            {"SELECT A.CODICEIVA, B.DESCRIZIONERIDOTTA, B.ALIQUOTA, A.CONTO, A.DAREAVERE, A.IMPONIBILE, A.IMPOSTA FROM PNOTAMOV "
             "A LEFT JOIN CODIVA B ON A.CODICEIVA=B.CODICE WHERE A.CODICEREGISTRAZIONE=:C AND COALESCE(A.CODICEIVA,0)>0 ORDER BY A.NRIGA"},
            {"SELECT A.*, B.DESCRIZIONE, C.DESCRIZIONERIDOTTA, C.ALIQUOTA FROM PNOTAMOV A LEFT JOIN PCONTI B ON A.CONTO=B.CODICE "
             "LEFT JOIN CODIVA C ON A.CODICEIVA=C.CODICE WHERE A.CODICEREGISTRAZIONE=:C ORDER BY A.NRIGA"}};
        for (const QStringList& testo : letture) {
            Query query(&db, &tr);
            query.SetSQL(testo);
            query.ParamByName("C").SetInteger(testo.first().startsWith("SELECT * FROM CAUSALI") ? 2 - codice % 2 : codice);
            query.Open();
            while (!query.Eof())
                query.Next();
        }
        return Ms(clock);
    }
};

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ApplyModuleFormats();
    const int entries = argc > 1 ? std::atoi(argv[1]) : 500000;
    QTemporaryDir work;
    QDir().mkpath(work.filePath("lock"));
    qputenv("FIREBIRD_LOCK", work.filePath("lock").toLocal8Bit());
    const QString program = work.path() + "/prog/";
    SetProgramFolder(program);
    const QString company = work.filePath("company.fdb");
    QElapsedTimer build;
    build.start();
    MakeCompany(company, entries);
    MakeBenchUser(program, company);
    std::printf("journal of %d entries, %d lines (built in %.1f s)\n", entries, 2 * entries, build.nsecsElapsed() / 1e9);

    auto hub = std::make_shared<TTabXForm>(0);
    hub->SetUserPerNum(1);
    auto modulo = std::make_shared<TDataModuleContabF>(hub);
    const int mezzo = entries / 2;
    double apertura = 1e9, passo = 1e9, salto = 1e9, pittura = 1e9, lista = 1e9, decodifica = 1e9;
    double motorePagina = 1e9, motorePasso = 1e9, motoreSalto = 1e9, motoreVista = 1e9;
    double ultima = 1e9, prima = 1e9, motoreUltima = 1e9, motorePrima = 1e9;
    for (int round = 0; round < Rounds; ++round) {
        {
            Motore motore {hub->IBDatabase1};
            motorePagina = std::min(motorePagina, motore.PrimaPagina(QueryDataSet::ChunkRows));
            motorePasso = std::min(motorePasso, motore.Vista(2));
            motoreVista = std::min(motoreVista, motore.Vista(3));
            motoreSalto = std::min(motoreSalto, motore.FinoA(mezzo));
            motoreUltima = std::min(motoreUltima, motore.FinoA(entries));
            motorePrima = std::min(motorePrima, motore.FinoA(1));
        }
        QElapsedTimer clock;
        clock.start();
        TPartitaForm form(nullptr, modulo);
        form.show();
        Settle(form);
        const double a = Ms(clock);
        apertura = std::min(apertura, a);
        const int righePagina = form.GridPNota->model()->rowCount();

        // The list alone: its statement reopened, the first chunk read.
        clock.restart();
        form.QueryPNota.Close();
        form.QueryPNota.Open();
        lista = std::min(lista, Ms(clock));
        Settle(form);

        TPartitaEdit1Frame& vista = *form.FramePartitaEdit1_1;
        vista.CompletaDecodifiche();
        // The view's statements alone: the row moved, its decodings run.
        clock.restart();
        form.Posiziona(3);
        vista.CompletaDecodifiche();
        decodifica = std::min(decodifica, Ms(clock));
        Settle(form);
        form.Posiziona(1);
        vista.CompletaDecodifiche();
        Settle(form);

        clock.restart();
        form.GridPNota->setFocus();
        form.GridPNota->setCurrentIndex(form.GridPNota->model()->index(1, 0));
        vista.CompletaDecodifiche();
        Settle(form);
        const double p = Ms(clock);
        passo = std::min(passo, p);

        // What of it is painting the form, which the engine does not do.
        clock.restart();
        Settle(form);
        pittura = std::min(pittura, Ms(clock));

        clock.restart();
        const bool trovata = form.Posiziona(mezzo);
        vista.CompletaDecodifiche();
        Settle(form);
        const double m = Ms(clock);
        salto = std::min(salto, m);
        const auto mostra = [&](int codice, double& migliore) {
            clock.restart();
            const bool ok = form.Posiziona(codice);
            vista.CompletaDecodifiche();
            Settle(form);
            migliore = std::min(migliore, Ms(clock));
            return ok && form.ChiaveCorrente().toInt() == codice;
        };
        const bool estremi = mostra(entries, ultima) && mostra(1, prima);
        std::printf("round %d: first page %.1f ms (%d rows); next entry shown %.1f ms (%d + %d lines); "
                    "entry %d shown %.1f ms (%s)\n",
            round + 1, a, righePagina, p, vista.QueryMovimenti1.RowsKnown(), vista.QueryMovimenti2.RowsKnown(), mezzo, m,
            trovata && form.Posiziona(mezzo) && form.ChiaveCorrente().toInt() == mezzo && estremi ? "ok" : "FAILED");
    }
    std::printf("%-40s %9s %9s %7s\n", "best of three", "form", "engine", "ratio");
    std::printf("%-40s %9.1f %9.1f %7.2f\n", "open, first page shown (ms)", apertura, motorePagina, apertura / motorePagina);
    std::printf("%-40s %9.1f %9.1f %7.2f\n", "next entry and its lines shown (ms)", passo, motorePasso, passo / motorePasso);
    std::printf("%-40s %9.1f %9.1f %7.2f\n", "entry in the middle and its lines (ms)", salto, motoreSalto, salto / motoreSalto);
    std::printf("%-40s %9.1f %9.1f %7.2f\n", "last entry and its lines (ms)", ultima, motoreUltima, ultima / motoreUltima);
    std::printf("%-40s %9.1f %9.1f %7.2f\n", "first entry again and its lines (ms)", prima, motorePrima, prima / motorePrima);
    std::printf("%-40s %9.1f\n", "of each, painting the form (ms)", pittura);
    std::printf("%-40s %9.1f %9.1f %7.2f\n", "list reopened, first chunk (ms)", lista, motorePagina, lista / motorePagina);
    std::printf("%-40s %9.1f %9.1f %7.2f\n", "view of an entry decoded (ms)", decodifica, motoreVista, decodifica / motoreVista);
    return 0;
}
