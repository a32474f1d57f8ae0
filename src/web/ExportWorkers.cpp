#include "web/ExportWorkers.h"

#include "platform/format/Formats.h"
#include "session/TabXForm.h"

namespace {

const QList<QPair<QString, QString>> WorkerBaseValues = {
    {"Archivio", "Archivio"},
    {"BinDir", "Directory bin"},
};

} // namespace

std::shared_ptr<TTabXForm> CreaSessioneUtente(int user, const QList<QPair<QString, QString>>& values)
{
    auto hub = std::make_shared<TTabXForm>(0);
    hub->SetUserPerNum(user);
    const QString number = QString::number(user);
    for (const auto& [name, parameter] : values)
        hub->Inserisci("SFT", name, {}, hub->CaricaParametro(parameter), {}, {}, {}, {}, number);
    hub->ConnettiDatabase1("Archivio");
    return hub;
}

void ApriImpoInternetForm(int user, int)
{
    CreaSessioneUtente(user, WorkerBaseValues);
}

int EseguiImportOrdiniWeb(char*, int user, const QString&, const FiltroOrdineSingolo*)
{
    CreaSessioneUtente(user, WorkerBaseValues);
    return 0;
}

int EseguiImportOrdineSingolo(char* result, int user, const QString& kind, const QString&,
    const QString& orderKey, const QString& start)
{
    QDateTime moment;
    if (!TryStrToDateTime(start, moment))
        return 0;
    const FiltroOrdineSingolo filter {orderKey, moment};
    try {
        return EseguiImportOrdiniWeb(result, user, kind, &filter);
    } catch (...) {
        return 0;
    }
}

void ApriClientiWebForm(int user, int)
{
    CreaSessioneUtente(user, {
        {"Archivio", "Archivio"},
        {"ArchivioListino", "Directory listino"},
        {"BinDir", "Directory bin"},
        {"TempDir", "Directory tabelle temporanee"},
        {"LavoroDir", "Directory di lavoro"},
    });
}

int EseguiAcquisisciOrder(int user, const QString&)
{
    CreaSessioneUtente(user, WorkerBaseValues);
    return 0;
}

int EseguiRiacquisisciOrder(int user, int, const QString&)
{
    CreaSessioneUtente(user, WorkerBaseValues);
    return 0;
}

void ApriZerodoDidForm(int user, int)
{
    CreaSessioneUtente(user, {{"Archivio", "Archivio"}});
}
