// The RiBa bank-receipt file of many instalments: the records alone (no
// database), the memo of the export dialog showing them, the export dialog
// building the file from an editing session, and writing the file with the
// payment-request marks; beside the engine's time for one plain SELECT of
// the same rows joined to their customers and the file's bytes written. Each time is the best of three
// runs; the memory figure is the growth of the process's peak resident size
// over the build and write of one file.
//
// Run from the build folder (Release): bench/bench_riba [instalments]

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QSaveFile>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "BenchSupport.h"
#include "dataservices/DataModuleViduRozF.h"
#include "duedates/bank/ExpRiba.h"
#include "duedates/bank/FileRiba.h"
#include "platform/db/Query.h"
#include "platform/db/SqlScript.h"
#include "platform/db/Transaction.h"
#include "platform/format/Formats.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MemoRighe.h"
#include "session/TabXForm.h"
#include "buildfolders/BuildFolders.h"

namespace {

constexpr int Runs = 3;
constexpr int Sessione = 1;
// Initialised before main starts, so SourceFolder runs when there is no QApplication yet.
const QString Source = SourceFolder();

// Creates the company database with 500 customers, one editing session of instalments and the bank
// that main looks up, all rows in one transaction.
void MakeCompany(const QString& path, int instalments)
{
    Database db;
    db.SetDatabaseName(path);
    db.SetCreateForcedWrites(false);
    db.SetParams({ "PAGE_SIZE 8192" });
    db.CreateDatabase();
    RunSqlScriptFolder(db, Source + "/schema/company");
    Transaction tr(&db);
    Query q(&db, &tr);
    q.SetSQL("INSERT INTO CLIENTI (CODICE, RAGSOC, PI, INDIRIZZO, CAP, CITTA, PROVINCIA)"
             " VALUES (:C, :R, '01234567897', 'Via Niccolò Tommaseo 12', '35100', 'Padova', 'PD')");
    for (int i = 0; i < 500; ++i) {
        q.ParamByName("C").SetString(QString("C%1").arg(i, 4, 10, QChar('0')));
        q.ParamByName("R").SetString(QString("Società Però € %1").arg(i));
        q.ExecQuery();
    }
    // :C stands for both NRIGA and CODICEINTERNO and is set once by name. The literal session 1
    // must stay equal to Sessione, or the dialog would load another session than the one filled
    // here.
    q.SetSQL("INSERT INTO EDITASCA (CODICESESSIONE, NRIGA, CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, NUMERORATA,"
             " CODICEPERSONA, DATASCADENZA, IMPORTORATA, CODICEBANCAABI, CODICESPORTELLOCAB, NCONTOCORRENTE,"
             " DESCRIZIONEBANCA, NOTE) VALUES (1, :C, :C, :DD, :N, 1, :P, :DS, :I, '03069', '12345', '000000001234',"
             " 'Intesa Sanpaolo', 'rata con\r\nnota')");
    // Codes run from 1 to `instalments`, the same range main puts in `codici`.
    for (int i = 1; i <= instalments; ++i) {
        q.ParamByName("C").SetInteger(i);
        q.ParamByName("DD").SetDate(QDate(2026, 1, 1).addDays(i % 365));
        q.ParamByName("N").SetString(QString::number(i));
        // The remainder picks C0000 to C0499, exactly the customers inserted above, so the join in
        // main finds a name for every instalment.
        q.ParamByName("P").SetString(QString("C%1").arg(i % 500, 4, 10, QChar('0')));
        // Scatters the due dates over a year out of step with the codes: i = 1 falls 254 days
        // after 1 February 2026, i = 2 only 143 days after.
        q.ParamByName("DS").SetDate(QDate(2026, 2, 1).addDays((i * 7919) % 365));
        // Amounts go from 100.25 to 1099.25; a quarter has an exact binary form, so they carry no
        // rounding error.
        q.ParamByName("I").SetFloat(100 + i % 1000 + 0.25);
        q.ExecQuery();
    }
    // Code 3 is the one main passes to DecodificaBanca.
    q.SetSQL("INSERT INTO BANCHE (CODICE, DESCRIZIONE, CODICEBANCAABI, CODICESPORTELLOCAB, CODICECIN,"
             " NSNUMCONTOCORRENTE, NSBANCA) VALUES (3, 'Banca Uno', '05428', '11101', 'X', '000012345678', 1)");
    q.ExecQuery();
    tr.Commit();
}

template <typename F>
double Best(F&& f)
{
    // Larger than any real run, so the first measurement always replaces it.
    double best = 1e9;
    for (int r = 0; r < Runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        f();
        // Whatever f builds is also destroyed within f, so the time includes both.
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    return best;
}

// Peak resident size in KiB (VmHWM); ResetPeak starts a new peak from the
// current size.
long PeakKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The line reads like "VmHWM:   51234 kB": six characters skip the label, and atol passes
        // over the blanks and stops at the unit.
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    // No such line in the status file.
    return -1;
}

void ResetPeak()
{
    // Writing 5 to clear_refs makes Linux lower the peak to the present resident size. The unnamed
    // stream is closed at the end of the statement, so the reset has reached the kernel before the
    // next PeakKiB.
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Answers the end-of-export notice without a window.
class Silenzio final : public DialogService {
public:
    void ShowMessage(MessageKind, const QString&, const QString&) override { }
    // Agrees to any question, so an export that asks for confirmation goes on unattended.
    bool Confirm(const QString&, const QString&) override { return true; }
    int Question(const QString&, const QStringList&, const QString&) override { return 0; }
    bool InputQuery(const QString&, const QString&, QString&) override { return false; }
    // The dialog is not run; its present result is handed back, which for a fresh QDialog is 0,
    // the same as Rejected.
    int ExecModal(QDialog& dialog) override { return dialog.result(); }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ApplyModuleFormats();
    const int instalments = argc > 1 ? std::atoi(argv[1]) : 10000;
    QTemporaryDir work;
    QDir().mkpath(work.filePath("lock"));
    // Gives Firebird a lock folder of this run's own. It has to be in the environment before
    // MakeCompany makes the first use of the database engine.
    qputenv("FIREBIRD_LOCK", work.filePath("lock").toLocal8Bit());
    const QString program = work.path() + "/prog/";
    SetProgramFolder(program);
    const QString company = work.filePath("company.fdb");
    MakeCompany(company, instalments);
    MakeBenchUser(program, company);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Seven records for each instalment plus one at the head and one at the foot of the file:
    // 10000 instalments make 70002.
    std::printf("RiBa file of %d instalments (%d records)\n", instalments, instalments * 7 + 2);

    auto hub = std::make_shared<TTabXForm>(0);
    hub->SetUserPerNum(1);
    // The creditor's data must be in the hub before DaTabX reads the parameters from it further
    // down.
    for (const auto& [nome, valore] : { std::pair { "FTE_RagSocCedente", "Acme Forniture S.p.A." },
             { "FTE_IndirizzoCedente", "Via Roma 1" }, { "FTE_CapCedente", "35100" }, { "FTE_CittaCedente", "Padova" },
             { "FTE_ProvinciaCedente", "PD" }, { "FTE_PICedente", "01234567890" },
             { "RIBA_CodiceSIACliente", "A1B2C" } })
        hub->SettaValoreTabX(nome, valore, false);
    hub->SettaValoreTabX("PercorsoExportRIBA", work.path(), false);
    TDataModuleViduRozF modulo(hub);
    TBanca banca;
    // Fills `banca` from the BANCHE row that MakeCompany wrote; all the files below are built for
    // this bank.
    modulo.DecodificaBanca(3, banca);
    ArrayOfInteger codici;
    for (int i = 1; i <= instalments; ++i)
        codici.append(i);
    Silenzio silenzio;
    ScopedDialogService servizio(silenzio);

    // Runs on the hub's own connection and reads the customer's name from every row, so the rows
    // are really fetched and not just selected.
    const double nuda = Best([&] {
        Transaction tr(&hub->IBDatabase1);
        Query q(&hub->IBDatabase1, &tr);
        q.SetSQL("SELECT A.*, B.RAGSOC, B.INDIRIZZO, B.CAP, B.CITTA, B.PROVINCIA, B.PI FROM EDITASCA A"
                 " LEFT JOIN CLIENTI B ON A.CODICEPERSONA=B.CODICE WHERE A.CODICESESSIONE=1");
        q.Open();
        int righe = 0;
        // The comparison adds 1 for each row with a customer name; a total other than
        // `instalments` is printed below, as the floor would then stand for different data.
        for (; !q.Eof(); q.Next())
            righe += q.FieldByName("RAGSOC").AsString().size() > 0;
        tr.Commit();
        if (righe != instalments)
            std::printf("read %d rows\n", righe);
    });

    // One instalment filled by hand and added over and over, so the time of the records has no
    // database reading in it.
    TRataRiba rata;
    rata.IMPORTORATA = 1234.5;
    rata.DATASCADENZA = QDate(2027, 1, 31);
    rata.DATADOCUMENTO = QDate(2026, 12, 1);
    rata.NUMERODOCUMENTO = "F/12";
    rata.CODICEBANCAABI = "3069";
    rata.CODICESPORTELLOCAB = "12345";
    rata.NCONTOCORRENTE = "000000001234";
    rata.DESCRIZIONEBANCA = "Intesa Sanpaolo";
    rata.NOTE = "rata con\r\nnota €";
    rata.RAGSOC = "Società Però € 1";
    rata.INDIRIZZO = "Via Niccolò Tommaseo 12";
    rata.CAP = "35100";
    rata.CITTA = "Padova";
    rata.PROVINCIA = "PD";
    rata.ID_FISC = "01234567897";
    const TParametriRiba parametri = TParametriRiba::DaTabX(*hub);
    const double record = Best([&] {
        // A new file object for each run; a shared one would go on collecting records from run to
        // run.
        TFileRiba file(parametri, banca);
        for (int i = 0; i < instalments; ++i)
            file.AggiungiRata(rata);
        file.Chiudi();
    });

    // The lines are built once outside the clock, so the memo's time is that of creating the
    // dialog and handing it the text.
    QStringList righe;
    {
        TFileRiba file(parametri, banca);
        for (int i = 0; i < instalments; ++i)
            file.AggiungiRata(rata);
        file.Chiudi();
        righe = file.Righe();
    }
    const double memo = Best([&] {
        TExpRibaForm form(nullptr, modulo);
        form.MemoExpRiba->SetRighe(righe);
    });
    // The file's bytes written, the other half of the floor.
    const QString soloFile = work.filePath("SOLOFILE.TXT");
    // QSaveFile writes to a temporary file and puts it in place on commit, so each run can replace
    // the file of the one before. Turning the lines into bytes is timed as well.
    const double fileNudo = Best([&] {
        QSaveFile uscita(soloFile);
        uscita.open(QIODevice::WriteOnly);
        uscita.write(ContenutoFileRiba(righe));
        uscita.commit();
    });

    const double costruzione = Best([&] {
        TExpRibaForm form(nullptr, modulo);
        form.CaricaScadenze(QString::number(Sessione), banca, codici);
    });

    const QString percorso = work.filePath("RIBA.TXT");
    // The whole job: a new dialog, the loading, and the export with the payment-request mark
    // ticked.
    const double scrittura = Best([&] {
        TExpRibaForm form(nullptr, modulo);
        form.CaricaScadenze(QString::number(Sessione), banca, codici);
        form.EditFileDestinazione->setText(percorso);
        form.CheckEmessaRichiestaPagamento->setChecked(true);
        // Every run starts with no file at the destination, so none of them meets the output of an
        // earlier one.
        QFile::remove(percorso);
        form.ButtonEsportaClick();
    });

    // The dialog's Esporta alone: the file written and the instalments marked.
    double esporta = 1e9;
    // Best would time its whole body. This loop starts the clock after CaricaScadenze, so only the
    // button's work counts.
    for (int r = 0; r < Runs; ++r) {
        TExpRibaForm form(nullptr, modulo);
        form.CaricaScadenze(QString::number(Sessione), banca, codici);
        form.EditFileDestinazione->setText(percorso);
        form.CheckEmessaRichiestaPagamento->setChecked(true);
        QFile::remove(percorso);
        QElapsedTimer timer;
        timer.start();
        form.ButtonEsportaClick();
        esporta = std::min(esporta, timer.nsecsElapsed() / 1e9);
    }

    // Earlier measurements have already raised the peak. After the reset `prima` is about the
    // present size, and picco - prima is what one build and write adds to it.
    ResetPeak();
    const long prima = PeakKiB();
    {
        TExpRibaForm form(nullptr, modulo);
        form.CaricaScadenze(QString::number(Sessione), banca, codici);
        form.EditFileDestinazione->setText(percorso);
        form.CheckEmessaRichiestaPagamento->setChecked(true);
        QFile::remove(percorso);
        form.ButtonEsportaClick();
    }
    // Read after the dialog is gone, which does not matter to a peak: freeing memory does not
    // lower it.
    const long picco = PeakKiB();

    std::printf("%-58s %8.3f s\n", "one SELECT of the rows with their customers (engine floor)", nuda);
    std::printf("%-58s %8.3f s\n", "records alone, no database", record);
    std::printf("%-58s %8.3f s\n", "the file's lines shown in the dialog's memo alone", memo);
    std::printf("%-58s %8.3f s\n", "the file's bytes written alone", fileNudo);
    // The second ratio sets the same time against reading the rows and writing the bytes together,
    // the least that such an export has to do.
    std::printf("%-58s %8.3f s  (%.2fx the SELECT, %.2fx the SELECT and the write)\n",
        "export dialog: read and build the file (CaricaScadenze)", costruzione, costruzione / nuda,
        costruzione / (nuda + fileNudo));
    std::printf("%-58s %8.3f s  (%.2fx the SELECT, %.2fx the SELECT and the write)\n",
        "build, write the file and mark the instalments", scrittura, scrittura / nuda, scrittura / (nuda + fileNudo));
    std::printf("%-58s %8.3f s\n", "of which Esporta (file written, instalments marked)", esporta);
    std::printf("%-58s %8ld KiB (peak %ld KiB)\n", "peak resident growth over build and write", picco - prima, picco);
    std::printf("file size %lld bytes\n", static_cast<long long>(QFileInfo(percorso).size()));
    return 0;
}
