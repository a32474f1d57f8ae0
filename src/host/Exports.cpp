#include "host/Exports.h"

#include <dlfcn.h>
#include <functional>
#include <memory>

#include "host/CallFrame.h"
#include "platform/format/Formats.h"
#include "platform/sys/TerminationSignals.h"
#include "web/ExportWorkers.h"

namespace {

// Tells the host that asks for it (see Exports.h) how a call ended.
void EsitoAlProgramma(const char* hook, int32_t esito)
{
    using Esito = void (*)(int32_t);
    if (const auto host = reinterpret_cast<Esito>(dlsym(RTLD_DEFAULT, hook)))
        host(esito);
}

// The import's outcome to the host; the call counts as failed unless the
// worker says otherwise.
int32_t EseguiImportazione(const std::function<int32_t(EsitoImportazione&)>& work)
{
    EsitoImportazione esito = ImportazioneFallita;
    // A stop signal is seen by the reader between two orders (or waits for
    // the call's end); a second one ends the process at once, and the
    // engine undoes the order in progress as after a kill.
    auto attesa = std::make_unique<TerminationSignals::Hold>();
    return EseguiEsportazione(0, [&] { return work(esito); }, [&] {
        EsitoAlProgramma("DivirAveEsitoImportazione", esito);
        attesa.reset();
    });
}

// The acquisition runs in a modal window: without a display it says so and
// fails; its outcome goes to the host as the import's does.
int32_t EseguiAcquisizione(const char* exportName, const std::function<int32_t(EsitoAcquisizione&)>& work)
{
    EsitoAcquisizione esito = AcquisizioneFallita;
    return EseguiEsportazioneForm(exportName, 0, [&] { return work(esito); },
        [&] { EsitoAlProgramma("DivirAveEsitoAcquisizione", esito); });
}

} // namespace

int32_t ShowZerodoDidFormX(int32_t user, int32_t windowId)
{
    return EseguiEsportazioneForm("ShowZerodoDidFormX", 0, [&] {
        ApriZerodoDidForm(user, windowId);
        return 0;
    });
}

int32_t RiacquisisciOrderE(int32_t user, int32_t sessionId, const char* documentLine)
{
    const QString line = QString::fromUtf8(documentLine ? documentLine : "");
    return EseguiAcquisizione(
        "RiacquisisciOrderE", [&](EsitoAcquisizione& esito) { return EseguiRiacquisisciOrder(user, sessionId, line, &esito); });
}

int32_t AcquisisciOrderE(int32_t user, const char* documentLine)
{
    const QString line = QString::fromUtf8(documentLine ? documentLine : "");
    return EseguiAcquisizione("AcquisisciOrderE", [&](EsitoAcquisizione& esito) { return EseguiAcquisisciOrder(user, line, &esito); });
}

int32_t ScaricaImpegnaOrdiniFFW(int32_t)
{
    // The FFW orders are received from the portal order list ("Ordini FFW");
    // the ERP's call of this entry only sets the formats.
    ApplyModuleFormats();
    return 0;
}

int32_t ShowClientiWebFormX(int32_t user, int32_t windowId)
{
    return EseguiEsportazioneForm("ShowClientiWebFormX", 0, [&] {
        ApriClientiWebForm(user, windowId);
        return 0;
    });
}

int32_t ImportOrdiniWebESingolo(int32_t user, char* result, const char* unused, const char* orderKey, const char* startDateTime)
{
    // The references are held for the whole call and dropped on every path.
    const HostTextRef third(unused);
    const HostTextRef key(orderKey);
    const HostTextRef start(startDateTime);
    return EseguiImportazione([&](EsitoImportazione& esito) {
        return EseguiImportOrdineSingolo(result, user, "ordini", third.Text(), key.Text(), start.Text(), &esito);
    });
}

int32_t ImportCorrispettiviWebE(int32_t user, char* result)
{
    return EseguiImportazione(
        [&](EsitoImportazione& esito) { return EseguiImportOrdiniWeb(result, user, "corrispettivi", nullptr, &esito); });
}

int32_t ImportOrdiniWebE(int32_t user, char* result)
{
    return EseguiImportazione(
        [&](EsitoImportazione& esito) { return EseguiImportOrdiniWeb(result, user, "ordini", nullptr, &esito); });
}

int32_t ShowImpoInternetFormX(int32_t user, int32_t windowId)
{
    return EseguiEsportazioneForm("ShowImpoInternetFormX", 0, [&] {
        ApriImpoInternetForm(user, windowId);
        return 0;
    });
}
