// scrittore-ordini: another writer of customer orders for the multi-process
// tests. It inserts orders on a line of a company database one after the
// other, as a user entering orders does, each header committed a moment
// after it was numbered. Given a file name, it keeps its first header
// pending after "in attesa" until that file exists, so that a test can let
// others meet it.
//   scrittore-ordini <archivio> <line> <type> <count> [<file>]
// Prints the number of orders inserted; exit code 0 when all were.

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QThread>
#include <cstdio>
#include <memory>

#include "documents/core/DataModuleDocF.h"
#include "platform/format/Formats.h"
#include "session/TabXForm.h"

int main(int argc, char** argv)
{
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: scrittore-ordini <archivio> <line> <type> <count> [<file>]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ApplyModuleFormats();
    const QString linea = QString::fromLocal8Bit(argv[2]);
    const QString tipo = QString::fromLocal8Bit(argv[3]);
    const int quanti = QString::fromLocal8Bit(argv[4]).toInt();

    // A session without user database, like a data module's own.
    auto hub = std::make_shared<TTabXForm>(3);
    hub->SetUserPerNum(2);
    hub->ConnettiDatabase0(QString::fromLocal8Bit(argv[1]));
    if (!hub->IBDatabase1.Connected())
        return 1;
    TDataModuleDocF documenti(hub);
    int inseriti = 0;
    for (int i = 0; i < quanti; ++i) {
        QString id;
        if (!documenti.InserisciOrdC(id, linea, QDate::currentDate(), tipo, false))
            break;
        // The header stays pending while its rows would be written.
        QThread::msleep(2);
        if (i == 0 && argc == 6) {
            std::printf("in attesa\n");
            std::fflush(stdout);
            for (int attesa = 0; attesa < 6000 && !QFile::exists(QString::fromLocal8Bit(argv[5])); ++attesa)
                QThread::msleep(10);
        }
        hub->IBTransaction1.CommitRetaining();
        ++inseriti;
    }
    std::printf("%d\n", inseriti);
    return inseriti == quanti ? 0 : 1;
}
