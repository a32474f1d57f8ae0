// The customer register over 100,000 customers, as a user meets it: time
// from creating the form to its first grid page on screen, from "Attiva
// Selez." with a company-name criterion to the narrowed list, from asking
// for the first, the middle and the last customer to its row current in the
// grid (beside the engine reading the rows before it from the top, what a
// list read from its start pays, and reading a page from the customer on),
// and from the middle customer to its edit under the row lock. Runs
// offscreen; prints its figures (target: each under 300 ms, a move under
// 100 ms at any place).
//
//     bench_clienti_form [rows]

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>
#include <map>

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

    const int places[] = {rows / 2, rows, 1};
    auto code = [](int place) { return QString("C%1").arg(place, 8, 10, QChar('0')); };
    // The engine: every row before the customer read from the top, and a
    // page of rows from the customer on in the list's order.
    std::map<int, std::pair<double, double>> engine;
    for (int round = 0; round < 3; ++round) {
        for (const int place : places) {
            Query raw(&hub->IBDatabase1, &hub->IBTransaction1);
            raw.SetSQL("SELECT * FROM CLIENTI WHERE (CODICE IS NOT NULL) ORDER BY CODICE");
            QElapsedTimer clock;
            clock.start();
            raw.Open();
            for (int i = 1; i < place; ++i)
                raw.Next();
            const double fromTop = clock.nsecsElapsed() / 1e6;
            raw.Close();
            raw.SetSQL("SELECT * FROM CLIENTI WHERE (CODICE IS NOT NULL) AND CLIENTI.CODICE >= :C ORDER BY CLIENTI.CODICE");
            raw.ParamByName("C").SetString(code(place));
            clock.restart();
            raw.Open();
            for (int i = 1; i < 256 && !raw.Eof(); ++i)
                raw.Next();
            const double page = clock.nsecsElapsed() / 1e6;
            raw.Close();
            auto [it, added] = engine.try_emplace(place, fromTop, page);
            if (!added)
                it->second = {std::min(it->second.first, fromTop), std::min(it->second.second, page)};
        }
    }
    std::map<int, double> moves;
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

        bool located = true;
        for (const int place : places) {
            clock.restart();
            located = form.Posiziona(code(place)) && located;
            Settle(form);
            const double move = clock.nsecsElapsed() / 1e6;
            located = located && form.ChiaveCorrente() == code(place);
            moves[place] = round == 0 ? move : std::min(moves[place], move);
            std::printf("round %d: move to customer %d %.1f ms\n", round + 1, place, move);
        }
        located = form.Posiziona(code(rows / 2)) && located;
        clock.restart();
        const bool editing = form.AttivaEditazione();
        Settle(form);
        const double edit = clock.nsecsElapsed() / 1e6;
        std::printf("round %d: open to first page %.1f ms; company-name search %.1f ms (%d rows); "
                    "edit of customer %d under the row lock %.1f ms (%s)\n",
            round + 1, open, search, found, rows / 2, edit, located && editing ? "ok" : "FAILED");
        form.Annullamento();
    }
    std::printf("%-34s %9s %16s %16s\n", "best of three (ms)", "form", "engine from top", "engine keyset");
    for (const int place : places)
        std::printf("move to customer %-17d %9.1f %16.1f %16.1f\n", place, moves[place], engine[place].first,
            engine[place].second);
    return 0;
}
