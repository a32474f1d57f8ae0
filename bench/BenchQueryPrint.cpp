// Prints an answer of the query tool of 100,000 rows to PDF through its
// "Stampa" command, once in the advanced kind (the answer's own fields laid
// out by the project) and once in the standard kind (the text pages of
// TESTATT and RIGHET), each in a process of its own, and reports time and
// peak memory of each beside the figures of bench_grid_print in the same run.
//
//     bench_query_print [rows]          all three
//     bench_query_print rows kind       one kind (0 advanced, 1 standard)

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

#include "platform/data/TableDataSet.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/report/ReportPreview.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "query/engine/IBFquer.h"
#include "query/form/IBLquery.h"
#include "query/print/TitSt.h"

namespace {

// On Linux ru_maxrss is in KiB and is a high-water mark that never falls, so two kinds printed in
// one process would hide each other's peak.
long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Answers the print's dialogs: the settings with the kind, the preview by
// saving its pages as PDF.
class PrintAnswers final : public DialogService {
public:
    PrintAnswers(int kind, QString pdf) : kind_(kind), pdf_(std::move(pdf)) { }
    void ShowMessage(MessageKind, const QString& text, const QString&) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
    // Questions get the refusing answer: no, no choice, no input.
    bool Confirm(const QString&, const QString&) override { return false; }
    int Question(const QString&, const QStringList&, const QString&) override { return -1; }
    bool InputQuery(const QString&, const QString&, QString&) override { return false; }
    // No dialog is shown or waited for. The dialog's type decides the answer, and the work a user
    // would do is done here, inside the print command's own call.
    int ExecModal(QDialog& dialog) override
    {
        if (auto* settings = dynamic_cast<TTitStForm*>(&dialog)) {
            // The kind has to be set before OK, which ends the settings dialog with what it then
            // holds.
            settings->SetTipo(kind_);
            settings->OKBtnClick();
            return QDialog::Accepted;
        }
        if (auto* preview = dynamic_cast<report::ReportPreview*>(&dialog)) {
            saved_ = preview->SavePdf(pdf_);
            // The label is found by its object name and read through the generic text property, so
            // its widget class is not needed here.
            pages_ = preview->findChild<QObject*>("LabelPagina")->property("text").toString();
        }
        return QDialog::Accepted;
    }
    // Stays false if the print never reaches the preview, and the run then ends with exit code 1.
    bool saved_ = false;
    QString pages_;

private:
    int kind_;
    QString pdf_;
};

// Makes the database, runs the query and prints it once. The result serves as the process's exit
// code, 0 when the PDF was saved.
int PrintOneKind(int rows, int kind)
{
    QTemporaryDir folder;
    // Set before the form is built and cleared at the end, because the temporary folder goes away
    // with this function.
    SetProgramFolder(folder.path() + '/');
    Database db;
    db.SetDatabaseName(folder.filePath("query.fdb"));
    db.SetCreateForcedWrites(false);
    db.Params() << "PAGE_SIZE 8192";
    db.CreateDatabase();
    {
        // The block ends this transaction and its statement before the ones used by the table and
        // the form are created.
        Transaction tr(&db);
        Query statement(&db, &tr);
        statement.SetParamCheck(false);
        statement.SetSQL("CREATE TABLE MOVIMENTI (ID INTEGER NOT NULL PRIMARY KEY, CODCLI VARCHAR(20), DATA DATE, "
                         "IMPORTO DOUBLE PRECISION, DESCRIZIONE VARCHAR(40))");
        statement.ExecQuery();
        tr.Commit();
        statement.SetSQL(QStringList{"EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN",
            "  WHILE (I <= " + QString::number(rows) + ") DO BEGIN",
            "    INSERT INTO MOVIMENTI VALUES (:I, 'C' || LPAD(MOD(:I * 7919, 10000) + 1, 6, '0'),",
            "      DATEADD(MOD(:I, 3650) DAY TO DATE '2015-01-01'), MOD(:I * 31, 100000) / 100.0, 'Movimento ' || :I);",
            "    I = I + 1;", "  END", "END"});
        statement.ExecQuery();
        tr.Commit();
    }

    Transaction tr(&db);
    tr.SetParams({"isc_tpb_concurrency", "isc_tpb_nowait"});
    TableDataSet table(&db, &tr);
    table.SetTableName("MOVIMENTI");
    table.Open();
    TIBLQueryForm form(nullptr, &table, folder.path() + '/', folder.path() + '/', "BENCH", &db, 0);
    form.show();
    // Fields are chosen before the query runs. No condition is set, so the answer has as many rows
    // as the table, which the rows per second printed below rely on.
    form.findChild<QPushButton*>("ButtonSelezionaTutto")->click();
    form.findChild<QPushButton*>("ButtonEseguiInterrogazione")->click();
    form.Motore().Raggruppa[3] = 11; // IMPORTO totalled, two decimals
    QApplication::processEvents();

    const QString pdf = folder.filePath("stampa.pdf");
    PrintAnswers answers(kind, pdf);
    // Declared after `answers`, so it is destroyed first and the service never outlives the object
    // it refers to.
    ScopedDialogService scope(answers);
    // The peak so far covers filling the table and running the query. Printing shows as growth
    // only where it goes above this mark.
    const long before = PeakKilobytes();
    QElapsedTimer timer;
    timer.start();
    // Returns when the whole print is over, since the dialogs are answered within the call: the
    // time covers the layout of the pages and the writing of the PDF.
    form.ButtonStampaClick();
    const double seconds = timer.elapsed() / 1000.0;

    std::printf("%s kind: %d rows, %s\n", kind == 0 ? "advanced" : "standard", rows, qPrintable(answers.pages_));
    std::printf("  time:          %.2f s (%.0f rows/s)\n", seconds, rows / seconds);
    std::printf("  PDF size:      %.1f MB\n", QFileInfo(pdf).size() / 1048576.0);
    std::printf("  peak memory:   %.1f MB (%.1f MB before printing)\n", PeakKilobytes() / 1024.0,
        before / 1024.0);
    SetProgramFolder({});
    return answers.saved_ ? 0 : 1;
}

// Runs a program and copies its output.
int Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    // Error text of the child passes straight through, while its standard output is kept and
    // copied once it has ended.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    // -1 waits without limit; the default would give up after 30 seconds.
    process.waitForFinished(-1);
    std::fputs(process.readAllStandardOutput().constData(), stdout);
    std::fflush(stdout);
    return process.exitCode();
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    // A second argument marks a process that prints one kind. Without it this process only starts
    // the others and adds up their results.
    if (argc > 2)
        return PrintOneKind(rows, QString::fromLocal8Bit(argv[2]).toInt());

    const QString self = QCoreApplication::applicationFilePath();
    int failures = 0;
    // The comparison with 0 counts a failed child once, whatever its exit code, so with the grid
    // print the result lies between 0 and 3.
    for (const char* kind : {"0", "1"})
        failures += Run(self, {QString::number(rows), kind}) != 0;
    std::printf("grid print (bench_grid_print):\n");
    // The other bench is looked for beside this executable, not in the current folder.
    failures += Run(QFileInfo(self).dir().filePath("bench_grid_print"), {QString::number(rows)}) != 0;
    return failures;
}
