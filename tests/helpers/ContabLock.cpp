// A second program on the company database of a test: it opens a session of
// its own for a user of the program folder, creates the accounting data
// module and locks journal entries on the commands it reads, one a line:
//   lock <key>    CheckLockPNota(key, true)
//   release       CheckLockPNota("", false)
// answering "1" or "0" on a line each; it ends at the end of its input.
//
//     contab-lock <program folder> <user>

#include <QApplication>
#include <cstdio>
#include <iostream>
#include <string>

#include "dataservices/DataModuleContabF.h"
#include "SessioneContabile.h"

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    auto hub = SessioneContabile(argv);
    TDataModuleContabF module(hub);
    std::cout << "ready" << std::endl;
    for (std::string line; std::getline(std::cin, line);) {
        bool result = false;
        if (line.rfind("lock ", 0) == 0)
            result = module.CheckLockPNota(QString::fromStdString(line.substr(5)), true);
        else if (line == "release")
            result = module.CheckLockPNota({}, false);
        std::cout << (result ? "1" : "0") << std::endl;
    }
    return 0;
}
