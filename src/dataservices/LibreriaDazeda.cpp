/*
 * Turns a lookup request into one call of a Dazeda function and, for a search, hands back its
 * reply as a QString. The two Chiama functions encode the request and pass a lambda to
 * DazedaChiama, which owns the reply buffer and does the loading, calling and unloading.
 * RicercaDazeda and RicercaDazedaConAvvisi both go through ChiamaShowDEZRicercheFormY and differ
 * in which failures they show and which they let through.
 */
#include "dataservices/LibreriaDazeda.h"

#include <QByteArray>
#include <stdexcept>

#include "SiblingAbi.h"
#include "platform/format/Cp1252.h"
#include "platform/sys/SiblingLibrary.h"
#include "platform/ui/Dialogs.h"

namespace {

// Codes and descriptions: a whole row of return columns fits many times over.
constexpr int DazedaBufferSize = 64 * 1024;

// Function is the signature the address is resolved to; call receives it with a zeroed buffer and
// returns the library's length. A negative length means failure, with the reason left in the
// buffer as text. The buffer dies with this function, so call must copy what it wants to keep.
template <typename Function, typename Call>
EsitoDazeda DazedaChiama(const char* name, Call call)
{
    SiblingLibrary dazeda(QStringLiteral("Dazeda"));
    if (!dazeda.Loaded())
        return EsitoDazeda::LibreriaMancante;
    const auto function = dazeda.Resolve<Function>(name);
    if (!function)
        return EsitoDazeda::FunzioneMancante;
    QByteArray buffer(DazedaBufferSize, '\0');
    const int32_t length = call(function, buffer.data(), int32_t(buffer.size()));
    // The library goes before the result is looked at, failure or not.
    QString ignored;
    dazeda.Unload(ignored);
    if (length < 0)
        throw std::runtime_error(buffer.constData());
    // The longest accepted reply is 65535 bytes: a length of 65536 or more is treated as not
    // fitting.
    if (length >= buffer.size())
        throw std::runtime_error("Risposta di " + std::string(name) + " troppo lunga");
    return EsitoDazeda::Eseguita;
}

} // namespace

EsitoDazeda ChiamaShowDEZRicercheFormY(int user, qintptr window, const QString& request, QString& answer)
{
    const QByteArray text = ToCp1252(request);
    QByteArray reply;
    const EsitoDazeda esito = DazedaChiama<SiblingShowDEZRicercheFormY>("ShowDEZRicercheFormY",
        [&](SiblingShowDEZRicercheFormY show, char* buffer, int32_t size) {
            const int32_t length = show(user, intptr_t(window), text.constData(), buffer, size);
            // Copied under the same limits DazedaChiama checks afterwards, so a length beyond the
            // buffer is never read.
            if (length >= 0 && length < size)
                reply = QByteArray(buffer, length);
            return length;
        });
    if (esito == EsitoDazeda::Eseguita)
        answer = QString::fromUtf8(reply);
    return esito;
}

EsitoDazeda ChiamaShowDADUdevY(int user, qintptr window, const QString& request)
{
    const QByteArray text = ToCp1252(request);
    return DazedaChiama<SiblingShowDADUdevY>("ShowDADUdevY", [&](SiblingShowDADUdevY show, char* buffer, int32_t size) {
        return show(user, intptr_t(window), text.constData(), buffer, size);
    });
}

bool RicercaDazeda(int user, qintptr window, const QString& request, QString& answer)
{
    try {
        QString reply;
        if (ChiamaShowDEZRicercheFormY(user, window, request, reply) != EsitoDazeda::Eseguita)
            return false;
        answer = reply;
        return true;
    } catch (const std::exception& error) {
        qWarning("Dazeda lookup failed: %s", error.what());
        Dialogs().ShowMessage(MessageKind::Error, QStringLiteral("Errore nell'accesso alla DLL Dazeda"));
        return false;
    }
}

void RicercaDazedaConAvvisi(int user, const QString& request, QString& answer)
{
    answer.clear();
    // Only the two missing cases are handled here; a dialog that fails throws std::runtime_error
    // on to the caller.
    switch (ChiamaShowDEZRicercheFormY(user, 0, request, answer)) {
    case EsitoDazeda::LibreriaMancante:
        Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: file \"" + NomeFileDazeda + "\" mancante");
        break;
    case EsitoDazeda::FunzioneMancante:
        Dialogs().ShowMessage(MessageKind::Warning,
            "Attenzione: funzione \"ShowDEZRicercheFormY\" non trovata nel file \"" + NomeFileDazeda + "\"");
        break;
    case EsitoDazeda::Eseguita: break;
    }
}
