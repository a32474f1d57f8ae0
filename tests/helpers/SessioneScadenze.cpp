// A second program on the company database of a test: it opens a due-date
// editing session of the customers for a user of the program folder over
// every instalment (invoices and credit notes), marks the copies paid in
// the session and answers "ready <session code>"; then it runs the commands
// it reads, one a line:
//   salva    writes the session back, answering "salvata"
// It ends at the end of its input, leaving the session as it is.
//
//     sessione-scadenze <program folder> <user>

#include <QApplication>
#include <iostream>
#include <string>

#include "SessioneContabile.h"
#include "dataservices/DataModuleViduRozF.h"
#include "duedates/session/SessioneScadenze.h"
#include "platform/db/Query.h"

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    auto hub = SessioneContabile(argv);
    TDataModuleViduRozF modulo(hub);
    TSessioneScadenze sessione(*hub, modulo, ScadenzeClienti, false);
    TTestoSQL profilo;
    ComponiSQLInterrogazione([](const QString& colonna) { return colonna == "SELEZIONE1" ? QVariant(2) : QVariant(); },
        ScadenzeClienti, false, profilo);
    sessione.NuovoCodice();
    sessione.Azzera();
    sessione.Inizializza(profilo, modulo.Situazione(33));
    if (!sessione.BloccaScadenze(true)) {
        std::cout << "locked" << std::endl;
        return 1;
    }
    hub->IBTransaction1.Restart();
    Query segna(&hub->IBDatabase1, &hub->IBTransaction1);
    segna.SetSQL("UPDATE EDITASCA SET PAGATO=1 WHERE CODICESESSIONE=:CODICESESSIONE");
    segna.ParamByName("CODICESESSIONE").SetInt64(sessione.Codice.toLongLong());
    segna.ExecQuery();
    hub->IBTransaction1.CommitRetaining();
    std::cout << "ready " << sessione.Codice.toStdString() << std::endl;
    for (std::string line; std::getline(std::cin, line);) {
        if (line == "salva") {
            sessione.Salva();
            std::cout << "salvata" << std::endl;
        }
    }
    return 0;
}
