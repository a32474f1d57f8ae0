// A user's session of its own on the company database of a test, for the
// warehouse tests with many programs at once. It connects, says "ready",
// waits for a line on its input and then makes one call after another, one
// line each:
//   seriali <n>: n virtual serials of article ART XYZ, each line the serial;
//   progressivi <n>: the stock progressives of the new articles ART0001 to
//     ART<n> (every other one with extension B) recalculated in warehouse 1,
//     opening 0, each line "code ok" or "code E message";
//   situazione <n>: n turns of the named lock "CONTATORE", each adding 1 to
//     TABX row 1's NUMERO while it holds the lock, each line "ok" or
//     "E message".
// An exception gives a line "E message". A program still at work after
// two minutes is stuck: it says so and ends with code 3.
//
//     magazzino-concorrente <archivio> seriali|progressivi|situazione <n>

#include <QApplication>
#include <QDate>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "documents/core/DataModuleDocF.h"
#include "documents/warehouse/DataModuleMagF.h"
#include "platform/format/Formats.h"
#include "session/BloccoInAttesa.h"
#include "session/TabXForm.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: magazzino-concorrente <archivio> seriali|progressivi|situazione <n>" << std::endl;
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ApplyModuleFormats();
    const std::string operazione = argv[2];
    const int quante = QString::fromLocal8Bit(argv[3]).toInt();

    auto hub = std::make_shared<TTabXForm>(3);
    hub->SetUserPerNum(7);
    hub->ConnettiDatabase0(QString::fromLocal8Bit(argv[1]));
    if (!hub->IBDatabase1.Connected())
        return 1;
    TDataModuleDocF documenti(hub);
    TDataModuleMagF magazzino(hub);
    std::cout << "ready" << std::endl;
    std::string via;
    std::getline(std::cin, via);
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::minutes(2));
        std::cout << "E stuck" << std::endl;
        std::_Exit(3);
    }).detach();
    const QString oggi = DateToStr(QDate::currentDate());
    for (int i = 1; i <= quante; ++i) {
        try {
            if (operazione == "seriali") {
                std::cout << documenti.GeneraSerialeVirtuale("ART", "XYZ", "L1").toStdString() << std::endl;
            } else if (operazione == "situazione") {
                TBloccoInAttesa blocco(hub->IBDatabase1);
                if (blocco.BloccaSituazione("CONTATORE", 7, 60000) != TBloccoInAttesa::Esito::Preso) {
                    std::cout << "E busy" << std::endl;
                    continue;
                }
                Query conta(&hub->IBDatabase1, &blocco.Transazione());
                conta.SetSQL("UPDATE TABX SET NUMERO=NUMERO+1 WHERE CODICE=1");
                conta.ExecQuery();
                blocco.Conferma();
                std::cout << "ok" << std::endl;
            } else {
                const QString codice = QString("ART%1").arg(i, 4, 10, QChar('0'));
                QString errore;
                const bool fatto = magazzino.RicalcoloProgMag("1", "0", "", oggi, codice, i % 2 == 0 ? "B" : "", errore);
                std::cout << codice.toStdString() << (fatto ? " ok" : " E " + errore.toStdString()) << std::endl;
            }
        } catch (const std::exception& errore) {
            std::cout << "E " << QString::fromUtf8(errore.what()).simplified().toStdString() << std::endl;
        }
    }
    return 0;
}
