/*
 * Runs functions of external libraries and hands their answers back as text, flag or number. A
 * public operation picks a function number, a buffer size and the wording for error boxes;
 * ChiamaRegistrata looks the number up in CHIAMATEESTERNE, and Chiama loads, calls and unloads.
 * The instalment operations skip the table and go to Chiama with fixed names. Text travels in a
 * DittaBuffer that the operation owns, so the answer is still readable after the library is
 * unloaded.
 */
#include "session/DataModuleDittaF.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "SiblingAbi.h"
#include "platform/sys/SiblingLibrary.h"
#include "platform/ui/Dialogs.h"
#include "session/RUDIVEvediro.h"

namespace {

// A caller-owned answer buffer of fixed size, filled before the call.
class DittaBuffer {
public:
    // The size counts the terminating zero and must be at least 1: a buffer of 11 carries up to 10
    // bytes of text, in either direction.
    DittaBuffer(int size, const QString& text)
        : bytes_(size_t(size), '\0')
    {
        // What does not fit is cut, at a character boundary, before the zero.
        const QByteArray utf8 = text.toUtf8();
        // With size 11, nine ASCII letters followed by "à" make 11 bytes. The cut falls first at
        // 10, on the second byte of "à", and steps back to 9, so no half character is passed.
        int length = std::min(int(utf8.size()), size - 1);
        while (length > 0 && length < utf8.size() && (uchar(utf8[length]) & 0xC0) == 0x80)
            --length;
        std::memcpy(bytes_.data(), utf8.constData(), size_t(length));
    }

    char* Data() { return bytes_.data(); }
    int32_t Size() const { return int32_t(bytes_.size()); }

    // The first `length` bytes the function reports, never past the buffer
    // or its terminating zero.
    QString Risposta(int length) const
    {
        // The reported length is not relied on: -1 gives an empty text, and 50 from a buffer of 11
        // is read as 10. A zero found earlier ends the text sooner.
        length = std::clamp(length, 0, int(bytes_.size()) - 1);
        return QString::fromUtf8(bytes_.data(), qsizetype(::strnlen(bytes_.data(), size_t(length))));
    }

private:
    // Not resized after construction, so the pointer given to the external function stays valid
    // for the whole call.
    std::vector<char> bytes_;
};

} // namespace

TDataModuleDittaF::TDataModuleDittaF(std::shared_ptr<TTabXForm> hub)
    : hub_(std::move(hub))
{
    // The parameter has been moved from by now, so the body must go through hub_.
    AvviaTransazioneNoWait(Transazione2, hub_->IBDatabase1);
    // QueryAux1 works inside the hub's main transaction and sees its uncommitted writes; QueryAux2
    // is kept apart on Transazione2.
    QueryAux1.SetDatabase(&hub_->IBDatabase1);
    QueryAux1.SetTransaction(&hub_->IBTransaction1);
    QueryAux2.SetDatabase(&hub_->IBDatabase1);
    QueryAux2.SetTransaction(&Transazione2);
}

// ChiamaRegistrata does not consult this switch: a row with another STATUS still runs if it names
// a library and a function. A caller that wants to respect the switch asks here first.
bool TDataModuleDittaF::FunzioneEsternaAbilitata(int id)
{
    // The query is a public member shared by both lookups, so it is closed before its SQL is
    // replaced and again once the row is read.
    QueryAux1.Close();
    QueryAux1.SetSQL(QStringList{"SELECT STATUS FROM CHIAMATEESTERNE", "WHERE ID=:ID"});
    QueryAux1.ParamByName("ID").SetInteger(id);
    QueryAux1.Open();
    const bool abilitata = !QueryAux1.Eof() && QueryAux1.FieldByName("STATUS").AsString() == "1";
    QueryAux1.Close();
    return abilitata;
}

bool TDataModuleDittaF::GestisciFunzioneEsterna(int id, QString& libreria, QString& funzione)
{
    libreria.clear();
    funzione.clear();
    QueryAux1.Close();
    QueryAux1.SetSQL(QStringList{"SELECT NOMEDLL,NOMEFUNZIONE FROM CHIAMATEESTERNE", "WHERE ID=:ID"});
    QueryAux1.ParamByName("ID").SetInteger(id);
    QueryAux1.Open();
    if (!QueryAux1.Eof()) {
        libreria = QueryAux1.FieldByName("NOMEDLL").AsString();
        funzione = QueryAux1.FieldByName("NOMEFUNZIONE").AsString();
    }
    QueryAux1.Close();
    // Both names or none: a row with a library but no function comes out as two empty strings and
    // false.
    if (libreria.isEmpty() || funzione.isEmpty()) {
        libreria.clear();
        funzione.clear();
        return false;
    }
    return true;
}

// Each early return hands back the default Esito, whose chiamata is false, and that is what the
// callers test before they read the buffer or the result.
TDataModuleDittaF::Esito TDataModuleDittaF::Chiama(
    const QString& libreria, const QString& funzione, const Soggetto& soggetto, const std::function<int(void*)>& chiama)
{
    Esito esito;
    const QString nomeFile = SiblingLibrary::FileNameFor(libreria);
    SiblingLibrary library(libreria);
    if (!library.Loaded()) {
        Dialogs().ShowMessage(MessageKind::Error, SiblingLibrary::MissingFileText(nomeFile));
        return esito;
    }
    // Fetched as a plain pointer because the signature differs by operation. The callback casts
    // it, and nothing checks that cast against the library, so the type used there must match what
    // is exported.
    void* function = library.Resolve<void*>(funzione.toUtf8().constData());
    if (!function) {
        Dialogs().ShowMessage(MessageKind::Error,
            SiblingLibrary::MissingFunctionText(funzione) + QStringLiteral(" nel file ") + nomeFile);
        return esito;
    }
    // A library written in C++ may raise through its C interface; what it
    // raises ends here, with the answer left empty.
    QString fallimento;
    try {
        esito.risultato = chiama(function);
        // Set only after the call has returned, so a raised exception leaves it false.
        esito.chiamata = true;
    } catch (const std::exception& error) {
        // The text is copied while the library is still loaded, since the exception comes from its
        // code.
        fallimento = QString::fromUtf8(error.what());
    } catch (...) {
    }
    if (!esito.chiamata) {
        QString testo = QStringLiteral("Errore nell'accesso alla DLL esterna per ") + soggetto.testo;
        // The details follow after two carriage returns, with a colon before them only for
        // subjects that set duePunti. An exception of unknown type adds no details.
        if (!fallimento.isEmpty())
            testo += (soggetto.duePunti ? QStringLiteral(":") : QString()) + QStringLiteral("\r\r") + fallimento;
        Dialogs().ShowMessage(MessageKind::Error, testo);
    }
    QString error;
    // Unloaded explicitly so that a failure can be noticed. It does not cancel the call: chiamata
    // stays true and the text operations still return their answer.
    if (!library.Unload(error)) {
        esito.scaricamentoFallito = true;
        if (!soggetto.scaricamentoMuto)
            Dialogs().ShowMessage(
                MessageKind::Error, QStringLiteral("Errore interno nella DLL esterna per ") + soggetto.testo);
    }
    return esito;
}

// A number with no usable row gives a default Esito without an error box, so to the user an
// unregistered function simply answers nothing.
TDataModuleDittaF::Esito TDataModuleDittaF::ChiamaRegistrata(
    int id, const Soggetto& soggetto, const std::function<int(void*)>& chiama)
{
    QString libreria, funzione;
    if (!GestisciFunzioneEsterna(id, libreria, funzione))
        return {};
    return Chiama(libreria, funzione, soggetto, chiama);
}

// One buffer serves both ways: it goes in holding the text and comes back holding the answer,
// whose length is the function's result. The size therefore limits the input as well as the
// answer.
QString TDataModuleDittaF::ChiamaConBuffer(int id, const QString& testo, int dimensione, const Soggetto& soggetto)
{
    DittaBuffer buffer(dimensione, testo);
    const int utente = hub_->GetNumUser();
    const Esito esito = ChiamaRegistrata(id, soggetto, [&](void* function) {
        return reinterpret_cast<SiblingEsternaBuffer>(function)(utente, buffer.Data(), buffer.Size());
    });
    return esito.chiamata ? buffer.Risposta(esito.risultato) : QString();
}

// The buffer goes in holding a word that names the wanted field, such as "RagSoc", and the
// function writes the field's value over it. The code travels separately and is not cut.
QString TDataModuleDittaF::ChiamaConCodice(
    int id, const QString& codice, const QString& parola, int dimensione, const Soggetto& soggetto, bool* trovato)
{
    // Cleared before anything can return, so an empty code or a failed call reads as not found.
    if (trovato)
        *trovato = false;
    if (codice.isEmpty())
        return {};
    DittaBuffer buffer(dimensione, parola);
    const QByteArray code = codice.toUtf8();
    const int utente = hub_->GetNumUser();
    const Esito esito = ChiamaRegistrata(id, soggetto, [&](void* function) {
        return reinterpret_cast<SiblingEsternaCodice>(function)(utente, code.constData(), buffer.Data(), buffer.Size());
    });
    // After a failed call the buffer may still hold the request word, which must not be returned
    // as if it were the answer.
    if (!esito.chiamata)
        return {};
    // A length of zero or less counts as not found.
    if (trovato)
        *trovato = esito.risultato > 0;
    return buffer.Risposta(esito.risultato);
}

QString TDataModuleDittaF::RicercaFornitoEst(const QString& input)
{
    return ChiamaConBuffer(IdRicercaFornito, input, 11, {"le ricerche fornitori"});
}

QString TDataModuleDittaF::DecodificaRagSocFornitoEst(const QString& codice)
{
    return ChiamaConCodice(IdDecodificaRagSocFornito, codice, "RagSoc", 65, {"la decodifica ragione sociale fornitori"});
}

QString TDataModuleDittaF::RicercaCodIvaEst(const QString& input)
{
    return ChiamaConBuffer(IdRicercaCodIva, input, 11, {"le ricerche codici IVA"});
}

QString TDataModuleDittaF::DecodificaAliquotaCodIvaEst(const QString& codice)
{
    return ChiamaConCodice(IdDecodificaCodIva, codice, "Aliquota", 11, {"la decodifica aliquota codici IVA"});
}

// Same function number as the rate lookup; only the word differs. Its 18 letters fill the buffer
// of 19 exactly, so a smaller size would cut the request itself.
QString TDataModuleDittaF::DecodificaDescrizioneRidottaCodIvaEst(const QString& codice)
{
    return ChiamaConCodice(
        IdDecodificaCodIva, codice, "DescrizioneRidotta", 19, {"la decodifica descrizione ridotta codici IVA", true});
}

QString TDataModuleDittaF::RicercaPagamentEst(const QString& input)
{
    return ChiamaConBuffer(IdRicercaPagament, input, 11, {"le ricerche pagamenti"});
}

QString TDataModuleDittaF::DecodificaDescrizionePagamentEst(const QString& codice)
{
    return ChiamaConCodice(IdDecodificaPagament, codice, "Descrizione", 31, {"la decodifica descrizione pagamenti", true});
}

// The word has 22 letters and needs all of the 23 bytes, although the percentage it asks for is
// returned in the same space.
QString TDataModuleDittaF::DecodificaPercScontoSulPagamentoPagamentEst(const QString& codice)
{
    return ChiamaConCodice(IdDecodificaPagament, codice, "PercScontoSulPagamento", 23,
        {"la decodifica percentuale sconto sul pagamento", true});
}

QString TDataModuleDittaF::RicercaPContiEst(const QString& input)
{
    return ChiamaConBuffer(IdRicercaPConti, input, 12, {"le ricerche conti"});
}

QString TDataModuleDittaF::RicercaCausaliEst(const QString& input)
{
    return ChiamaConBuffer(IdRicercaCausali, input, 11, {"le ricerche causali"});
}

QString TDataModuleDittaF::DecodificaDescrizioneCausaliEst(const QString& codice)
{
    return ChiamaConCodice(IdDecodificaCausali, codice, "Descrizione", 31, {"la decodifica descrizione causali", true});
}

QString TDataModuleDittaF::DecodificaDescrizionePContiEst(const QString& codice)
{
    return ChiamaConCodice(IdDecodificaPConti, codice, "Descrizione", 31, {"la decodifica descrizione conti", true});
}

// The code is both input and answer here. When the function is not registered or fails the result
// is empty, not the code unchanged, so a caller must keep its own copy.
QString TDataModuleDittaF::NormalizzaPContiEst(const QString& codice)
{
    return ChiamaConBuffer(IdNormalizzaPConti, codice, 12, {"la normalizzazione dei conti"});
}

// Asks for the "Codice" field but drops the text and keeps only whether something came back. False
// therefore also covers an unregistered function and a failed call.
bool TDataModuleDittaF::VerificaEsistenzaCodicePContiEst(const QString& codice)
{
    bool trovato = false;
    ChiamaConCodice(IdDecodificaPConti, codice, "Codice", 11, {"la verifica esistenza conti", true}, &trovato);
    return trovato;
}

// The account goes in through the buffer and the one to use comes back in it; the subject's code
// and the side, "C" or "F", are only read as input.
QString TDataModuleDittaF::ImpostaPConti(const QString& conto, const QString& codiceSoggetto, const char* lato)
{
    DittaBuffer buffer(12, conto);
    const QByteArray code = codiceSoggetto.toUtf8();
    const int utente = hub_->GetNumUser();
    // A failed unload goes without a message here.
    const Esito esito = ChiamaRegistrata(IdImpostaPConti, {"l' assegnazione dei conti", false, true}, [&](void* function) {
        return reinterpret_cast<SiblingEsternaContoSoggetto>(function)(
            utente, buffer.Data(), buffer.Size(), code.constData(), lato);
    });
    return esito.chiamata ? buffer.Risposta(esito.risultato) : QString();
}

QString TDataModuleDittaF::ImpostaPContiCliEst(const QString& conto, const QString& codiceSoggetto)
{
    return ImpostaPConti(conto, codiceSoggetto, "C");
}

QString TDataModuleDittaF::ImpostaPContiForEst(const QString& conto, const QString& codiceSoggetto)
{
    return ImpostaPConti(conto, codiceSoggetto, "F");
}

// Here the result is a yes or no, not a length, and the buffer is not read back. Unlike the text
// operations, a failed unload turns the answer to false, even if the function returned 1.
bool TDataModuleDittaF::VerificaDelPConti(const QString& codice, const char* lato, const Soggetto& soggetto)
{
    DittaBuffer buffer(11, codice);
    const int utente = hub_->GetNumUser();
    const Esito esito = ChiamaRegistrata(IdVerificaDelPConti, soggetto, [&](void* function) {
        return reinterpret_cast<SiblingEsternaLato>(function)(utente, buffer.Data(), buffer.Size(), lato);
    });
    return esito.chiamata && !esito.scaricamentoFallito && esito.risultato != 0;
}

bool TDataModuleDittaF::VerificaDelPContiCliEst(const QString& codice)
{
    return VerificaDelPConti(codice, "C", {"la verifica del conto cliente"});
}

bool TDataModuleDittaF::VerificaDelPContiForEst(const QString& codice)
{
    return VerificaDelPConti(codice, "F", {"la verifica del conto fornitore"});
}

// Returns the function's number as it is. A failed call gives 0, the same as a payment without
// instalments, and only the error box tells them apart.
int TDataModuleDittaF::RiceviNumeroRateEst(const QString& chiaveA, const QString& chiaveB)
{
    // Named copies keep the UTF-8 bytes alive until the callback has used their pointers.
    const QByteArray a = chiaveA.toUtf8(), b = chiaveB.toUtf8();
    const int utente = hub_->GetNumUser();
    const Esito esito = Chiama("ZaruzIR", "RiceviNumeroRateE", {"la decodifica scadenze", true},
        [&](void* function) {
            return reinterpret_cast<SiblingRiceviNumeroRateE>(function)(utente, a.constData(), b.constData());
        });
    return esito.chiamata ? esito.risultato : 0;
}

// The initial text is what a function that reports a length without writing leaves as the answer.
// It is no fallback for failures: a call that did not run gives an empty string.
QString TDataModuleDittaF::ChiamaZaruzIR(const char* funzione, int dimensione, const QString& iniziale,
    const std::function<int(void*, char*, int32_t)>& chiama)
{
    DittaBuffer buffer(dimensione, iniziale);
    const Esito esito = Chiama("ZaruzIR", funzione, {"la decodifica scadenze", true},
        [&](void* function) { return chiama(function, buffer.Data(), buffer.Size()); });
    return esito.chiamata ? buffer.Risposta(esito.risultato) : QString();
}

// The initial date takes 10 bytes, which is all that a buffer of 11 can hold beside its zero.
QString TDataModuleDittaF::RiceviDataScadenzaEst(const QString& chiaveA, const QString& chiaveB, int indice)
{
    const QByteArray a = chiaveA.toUtf8(), b = chiaveB.toUtf8();
    const int utente = hub_->GetNumUser();
    return ChiamaZaruzIR("RiceviDataScadenzaE", 11, "01/01/1900", [&](void* function, char* buffer, int32_t size) {
        return reinterpret_cast<SiblingRiceviScadenzaE>(function)(
            utente, a.constData(), b.constData(), indice, buffer, size);
    });
}

// The amount stays text as the library wrote it, up to 13 bytes; converting it is left to the
// caller.
QString TDataModuleDittaF::RiceviImportoScadenzaEst(const QString& chiaveA, const QString& chiaveB, int indice)
{
    const QByteArray a = chiaveA.toUtf8(), b = chiaveB.toUtf8();
    const int utente = hub_->GetNumUser();
    return ChiamaZaruzIR("RiceviImportoScadenzaE", 14, "0", [&](void* function, char* buffer, int32_t size) {
        return reinterpret_cast<SiblingRiceviScadenzaE>(function)(
            utente, a.constData(), b.constData(), indice, buffer, size);
    });
}

// The total covers the whole payment, so this function takes no index and needs a cast of its own.
QString TDataModuleDittaF::RiceviImportoScadenzeTotEst(const QString& chiaveA, const QString& chiaveB)
{
    const QByteArray a = chiaveA.toUtf8(), b = chiaveB.toUtf8();
    const int utente = hub_->GetNumUser();
    return ChiamaZaruzIR("RiceviImportoTotScadenzeE", 14, "0", [&](void* function, char* buffer, int32_t size) {
        return reinterpret_cast<SiblingRiceviImportoTotScadenzeE>(function)(
            utente, a.constData(), b.constData(), buffer, size);
    });
}

// The hub's return value goes out through valore, replacing whatever it held.
void TDataModuleDittaF::ValoreTabX(const QString& nome, bool perUtente, QString& valore)
{
    valore = hub_->ValoreTabX(nome, perUtente);
}

bool TDataModuleDittaF::SettaValoreTabX(const QString& nome, const QString& valore, bool perUtente)
{
    return hub_->SettaValoreTabX(nome, valore, perUtente);
}
