// A program of its own that writes journal entries on the company database
// of a test: it opens a session for a user of the program folder, says
// "ready", waits for a line on its input and then writes the given number of
// two-line entries on the given date (yyyy-MM-dd) through the journal-entry
// writer, each with its registration number to be drawn; one line
// "code number" (or "E message") each.
//
//     contab-registrazioni <program folder> <user> <date> <entries>

#include <QApplication>
#include <iostream>
#include <string>

#include "dataservices/ScriviDBRegistrazione.h"
#include "SessioneContabile.h"

int main(int argc, char** argv)
{
    if (argc < 5)
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    auto hub = SessioneContabile(argv);
    TDataModuleContabF module(hub);
    TScriviDBRegistrazione writer(hub->IBTransaction1, module);
    const QDate date = QDate::fromString(QString::fromLatin1(argv[3]), Qt::ISODate);
    const int entries = std::atoi(argv[4]);
    std::cout << "ready" << std::endl;
    std::string go;
    std::getline(std::cin, go);
    for (int i = 0; i < entries; ++i) {
        TRegistrazione registrazione;
        registrazione.PNota.DataRegistrazione = date;
        registrazione.PNota.Importo = 10 + i;
        for (const char* side : {"D", "A"}) {
            TPNotaMov line;
            line.Conto = side[0] == 'D' ? "04001000001" : "07001000005";
            line.DareAvere = side;
            line.ImportoTotale = 10 + i;
            registrazione.Movimenti.append(line);
        }
        try {
            writer.Scrivi(registrazione);
            std::cout << registrazione.PNota.CodiceInterno << ' ' << registrazione.PNota.NRegistrazione << std::endl;
        } catch (const std::exception& error) {
            std::cout << "E " << QString::fromUtf8(error.what()).simplified().toStdString() << std::endl;
        }
    }
    return 0;
}
