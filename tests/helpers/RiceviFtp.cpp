// ricevi-ftp: the unattended receive of the FTP order files, in a process of
// its own, for the tests that kill it midway.
//   ricevi-ftp <program folder>
// User 1 of the user database in that folder; prints the files received.

#include <QApplication>
#include <cstdio>

#include "documents/core/DataModuleDocF.h"
#include "platform/format/Formats.h"
#include "platform/sys/ProgramFolder.h"
#include "session/TabXForm.h"
#include "web/ExportWorkers.h"
#include "web/portals/OrdiniPortaleFTPForm.h"
#include "web/portals/OrdiniPortaleForm.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ricevi-ftp <program folder>\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ApplyModuleFormats();
    SetProgramFolder(QString::fromLocal8Bit(argv[1]));
    auto hub = CreaSessioneUtente(1, {{"Archivio", "Archivio"}, {"BinDir", "Directory bin"}});
    TDataModuleDocF documenti(hub);
    TOrdiniPortaleForm portale(nullptr, documenti, nullptr);
    TOrdiniPortaleFTPForm ftp(portale, hub);
    ftp.RiceviOrdiniAutomatico();
    std::printf("%lld\n", static_cast<long long>(ftp.ElencoOrdiniFTP.size()));
    return 0;
}
