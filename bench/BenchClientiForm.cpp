// The customer register over 100,000 customers, as a user meets it: time
// from creating the form to its first grid page on screen, from "Attiva
// Selez." with a company-name criterion to the narrowed list, and from
// asking for the 50,000th customer to its edit under the row lock. Runs
// offscreen; prints its figures (target: each under 300 ms).
//
//     bench_clienti_form [rows]

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>

#include "framework/RIVAvod.h"
#include "masterdata/common/CliForButtonEdit.h"
#include "masterdata/customers/ClientiForm.h"
#include "masterdata/common/CliForRicerche.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/SqlScript.h"
#include "platform/db/Transaction.h"
#include "session/TabXForm.h"

namespace {

void Fill(Database& db, int rows)
{
    RunSqlScriptFolder(db, DIVIRAVE_SOURCE_DIR "/schema/company");
    Transaction tr(&db);
    Query block(&db, &tr);
    block.SetParamCheck(false);
    block.SQL() << "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN"
                << "  WHILE (I <= " + QString::number(rows) + ") DO BEGIN"
                << "    INSERT INTO CLIENTI (CODICE, RAGSOC, CITTA, PROVINCIA, CAP, PI, CONTO)"
                << "    VALUES ('C' || LPAD(:I, 8, '0'), 'Cliente ' || LPAD(MOD(:I * 7919, 1000003), 7, '0'),"
                << "            'Città ' || MOD(:I, 997), 'MI', LPAD(MOD(:I, 99999), 5, '0'), LPAD(:I, 11, '0'),"
                << "            '01' || LPAD(:I, 9, '0'));"
                << "    I = I + 1;"
                << "  END"
                << "END";
    block.ExecQuery();
    tr.Commit();
}

void Settle(QWidget& form)
{
    QApplication::processEvents();
    form.repaint();
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? atoi(argv[1]) : 100000;

    QTemporaryDir folder;
    {
        Database db;
        db.SetDatabaseName(folder.filePath("ditta.fdb"));
        db.SetCreateForcedWrites(false);
        db.Params() << "PAGE_SIZE 8192";
        db.CreateDatabase();
        QElapsedTimer clock;
        clock.start();
        Fill(db, rows);
        std::printf("table of %d customers made in %.1f s\n", rows, clock.elapsed() / 1000.0);
    }
    auto hub = std::make_shared<TTabXForm>(3);
    hub->IBDatabase1.SetDatabaseName(folder.filePath("ditta.fdb"));
    hub->IBDatabase1.Open();
    hub->SetUserPerNum(1);

    // Reaching a row of the list means reading the rows before it: the
    // engine's own time for that is the floor of the move.
    {
        Query raw(&hub->IBDatabase1, &hub->IBTransaction1);
        raw.SetSQL("SELECT * FROM CLIENTI WHERE (CODICE IS NOT NULL) ORDER BY CODICE");
        QElapsedTimer clock;
        clock.start();
        raw.Open();
        for (int i = 0; i < rows / 2; ++i)
            raw.Next();
        std::printf("engine's own fetch of the first %d rows: %.1f ms\n", rows / 2, clock.nsecsElapsed() / 1e6);
        raw.Close();
    }
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer clock;
        clock.start();
        TClientiForm form(nullptr, hub);
        form.show();
        Settle(form);
        const double open = clock.nsecsElapsed() / 1e6;

        clock.restart();
        form.FrameClientiButtonEdit1_1->ButtonRicerche->click();
        form.FrameClientiRicerche1->MemoRagSoc->setText("cliente 00012");
        form.FrameClientiRicerche1->ButtonAttivaSel->click();
        Settle(form);
        const double search = clock.nsecsElapsed() / 1e6;
        const int found = form.QueryClienti.RowsKnown();
        form.FrameClientiRicerche1->ButtonAnnullaSel->click();
        form.FrameClientiRicerche1->ButtonChiudi->click();

        clock.restart();
        const QString code = QString("C%1").arg(rows / 2, 8, 10, QChar('0'));
        const bool located = form.Posiziona(code);
        Settle(form);
        const double move = clock.nsecsElapsed() / 1e6;
        clock.restart();
        const bool editing = form.AttivaEditazione();
        Settle(form);
        const double edit = clock.nsecsElapsed() / 1e6;
        std::printf("round %d: open to first page %.1f ms; company-name search %.1f ms (%d rows); "
                    "move to row %d %.1f ms; its edit under the row lock %.1f ms (%s)\n",
            round + 1, open, search, found, rows / 2, move, edit, located && editing ? "ok" : "FAILED");
        form.Annullamento();
    }
    return 0;
}
