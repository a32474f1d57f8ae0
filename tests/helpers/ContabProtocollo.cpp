// A program of its own that numbers journal entries on the company database
// of a test: it opens a session for a user of the program folder, creates
// the accounting data module, says "ready", waits for a line on its input
// and then gives each entry named on the command line its protocol number,
// updating the register, one line "code number" (or "code E message") each.
//
//     contab-protocollo <program folder> <user> <entry code>...

#include <QApplication>
#include <iostream>
#include <string>

#include "dataservices/DataModuleContabF.h"
#include "SessioneContabile.h"

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    auto hub = SessioneContabile(argv);
    TDataModuleContabF module(hub);
    std::cout << "ready" << std::endl;
    std::string go;
    std::getline(std::cin, go);
    for (int i = 3; i < argc; ++i) {
        std::cout << argv[i] << ' ';
        try {
            std::cout << module.AssegnaNProtocolloPNota(argv[i], true, hub->IBTransaction1) << std::endl;
        } catch (const std::exception& error) {
            std::cout << "E " << QString::fromUtf8(error.what()).simplified().toStdString() << std::endl;
        }
    }
    return 0;
}
