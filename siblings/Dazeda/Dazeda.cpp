// Stand-in for the lookup dialog library. It finds the company database the
// way the ERP's own programs do: the user database beside the library names
// the user's company and, among the user's parameters, its "Archivio".

#include <QApplication>
#include <QWidget>
#include <stdexcept>
#include <string>

#include "DEZRicercheForm.h"
#include "DazedaRichiesta.h"
#include "SiblingAbi.h"
#include "SiblingAnswer.h"
#include "SiblingCompany.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/format/Cp1252.h"

namespace {

// Runs the dialog of the request; the answer of a search, else empty.
QString DazedaMostra(int32_t user, intptr_t window, const char* request)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw std::runtime_error("Nessuna applicazione grafica in esecuzione");
    if (!request)
        throw std::runtime_error("Richiesta mancante");
    const DazedaRichiesta richiesta = LeggiRichiestaDazeda(FromCp1252(QByteArray(request)));
    Database company;
    SiblingConnect(company, SiblingArchivio(user, SiblingFolderOf(reinterpret_cast<const void*>(&DazedaMostra))));
    QWidget* owner = window ? QWidget::find(WId(window)) : nullptr;
    TDEZRicercheForm form(company, richiesta, owner ? owner : QApplication::activeWindow());
    return form.exec() == QDialog::Accepted ? form.Risposta() : QString();
}

// Nothing may leave the library as an exception: failures become the -1
// of the interface, with the reason in the caller's buffer.
template <typename Work>
int32_t DazedaEsegui(char* buffer, int32_t size, Work work)
{
    try {
        return SiblingAnswer(work(), buffer, size);
    } catch (const std::exception& error) {
        SiblingAnswer(error.what(), buffer, size);
    } catch (...) {
        SiblingAnswer("Errore sconosciuto", buffer, size);
    }
    return -1;
}

} // namespace

SIBLING_EXPORT int32_t ShowDEZRicercheFormY(int32_t user, intptr_t window, const char* request, char* answer,
    int32_t size)
{
    return DazedaEsegui(answer, size, [&] { return DazedaMostra(user, window, request).toStdString(); });
}

SIBLING_EXPORT int32_t ShowDADUdevY(int32_t user, intptr_t window, const char* request, char* error, int32_t size)
{
    return DazedaEsegui(error, size, [&] {
        DazedaMostra(user, window, request);
        return std::string();
    });
}
