// The lookups of the due-date module, each sent to the search dialog of
// Dazeda, and the date question.

#include "dataservices/DataModuleViduRozF.h"

#include <QDialog>

#include "dataservices/LibreriaDazeda.h"
#include "dataservices/RichiestaDADUdev.h"
#include "platform/ui/Dialogs.h"
#include "session/InsDataForm.h"

namespace {

// One search written as data, so that a new lookup needs a row in ViduRozTabella and no new
// request code.
struct ViduRozRicerca {
    const char* tabella;
    // This number and the next are not sent as they are: Richiesta passes both through Situazione
    // first.
    int situazioneForm;
    int situazioneGriglia;
    QList<CampoDADUdev> campi;
    const char* focus;
    // The column whose value comes back, also used to place the dialog on a current value.
    const char* ritorno;
};

// Shared by the searches on FATTURE and ORDC, so a change here shows in both.
const QList<CampoDADUdev> ViduRozCampiFatture {{"ID", "ID"}, {"LINEA", "Linea"}, {"DATADOCUMENTO", "Data doc."},
    {"NDOCUMENTO", "Num. doc."}, {"CODICECLIENTE", "Cod. Cli."}};
// Shared by FATTURECAR and ORDF; it differs from the list above in its last column only.
const QList<CampoDADUdev> ViduRozCampiFattureCar {{"ID", "ID"}, {"LINEA", "Linea"}, {"DATADOCUMENTO", "Data doc."},
    {"NDOCUMENTO", "Num. doc."}, {"CODICEFORNITORE", "Cod. For."}};

// The descriptions are static, so the returned reference stays valid after the call. All of them
// are built on the first call, whichever search was asked for.
const ViduRozRicerca& ViduRozTabella(TDataModuleViduRozF::Ricerca ricerca)
{
    using R = TDataModuleViduRozF::Ricerca;
    // Each search has its own pair of numbers, form first and grid next, as 9 and 10 here. A new
    // row needs an unused pair, or two searches would hand the same numbers to Situazione.
    static const ViduRozRicerca fattura {"FATTURE", 9, 10, ViduRozCampiFatture, "DATADOCUMENTO", "ID"};
    static const ViduRozRicerca fatturaCar {"FATTURECAR", 11, 12, ViduRozCampiFattureCar, "DATADOCUMENTO", "ID"};
    static const ViduRozRicerca ordineCli {"ORDC", 13, 14, ViduRozCampiFatture, "DATADOCUMENTO", "ID"};
    static const ViduRozRicerca ordineFor {"ORDF", 15, 16, ViduRozCampiFattureCar, "DATADOCUMENTO", "ID"};
    static const ViduRozRicerca cliente {"CLIENTI", 17, 18, {{"CODICE", "Codice"}, {"RAGSOC", "Rag. Soc."}}, "CODICE", "CODICE"};
    static const ViduRozRicerca fornitore {"FORNITO", 19, 20, {{"CODICE", "Codice"}, {"RAGSOC", "Rag. Soc."}}, "CODICE", "CODICE"};
    static const ViduRozRicerca banca {"BANCHE", 21, 22,
        {{"CODICE", "Codice"}, {"CONTO", "Conto"}, {"DESCRIZIONE", "Descrizione"}, {"CODICEBANCAABI", "ABI"},
            {"CODICESPORTELLOCAB", "CAB"}},
        "CODICE", "CODICE"};
    static const ViduRozRicerca pagamento {"PAGAMENT", 23, 24, {{"CODICE", "Codice"}, {"DESCRIZIONE", "Descrizione"}}, "CODICE", "CODICE"};
    // Unlike the other code tables, this one starts on the title but returns the ID, which is not
    // among its displayed columns.
    static const ViduRozRicerca frase {"FRASISEGNALAZSCAD", 43, 44, {{"TITOLO", "Titolo"}, {"DESCRIZIONE", "Descrizione"}}, "TITOLO", "ID"};
    // There is no default, so a compiler can warn when a new enumerator has no case. The last case
    // leaves the switch to reach the final return, which gives a result on every path.
    switch (ricerca) {
    case R::Fattura: return fattura;
    case R::FatturaCar: return fatturaCar;
    case R::OrdineCli: return ordineCli;
    case R::OrdineFor: return ordineFor;
    case R::Cliente: return cliente;
    case R::Fornitore: return fornitore;
    case R::Banca: return banca;
    case R::Pagamento: return pagamento;
    case R::FraseSegnalazScad: break;
    }
    return frase;
}

} // namespace

// Turns a description into the request text. The form and the grid get the same project code but
// different situations.
QString TDataModuleViduRozF::Richiesta(Ricerca ricerca, const QString& valore) const
{
    const ViduRozRicerca& tabella = ViduRozTabella(ricerca);
    TRichiestaDADUdev richiesta;
    richiesta.NomeTabella = tabella.tabella;
    richiesta.CodiceProgettoForm = codiceProgetto_;
    richiesta.SituazioneForm = Situazione(tabella.situazioneForm);
    richiesta.CodiceProgetto = codiceProgetto_;
    richiesta.SituazioneRIVAvod = Situazione(tabella.situazioneGriglia);
    richiesta.CampiRic = tabella.campi;
    richiesta.FocusIniziale = tabella.focus;
    richiesta.CampiRitorno = {tabella.ritorno};
    // An empty value sends no position. Otherwise it must be a value of the return column: a
    // client search for "C10" positions on CODICE, while an invoice search expects the ID and not
    // the document number.
    if (!valore.isEmpty())
        richiesta.PosizionaCampo = {{tabella.ritorno, valore}};
    return richiesta.Testo();
}

// All the lookups below pass through here, which adds the user number of the hub.
void TDataModuleViduRozF::RicercaDADUdev(const QString& richiesta, QString& risposta)
{
    RicercaDazedaConAvvisi(hub_->GetNumUser(), richiesta, risposta);
}

void TDataModuleViduRozF::RicercaFattura(const QString& valore, QString& risposta)
{
    RicercaDADUdev(Richiesta(Ricerca::Fattura, valore), risposta);
}

void TDataModuleViduRozF::RicercaFatturaCar(const QString& valore, QString& risposta)
{
    RicercaDADUdev(Richiesta(Ricerca::FatturaCar, valore), risposta);
}

void TDataModuleViduRozF::RicercaOrdineCli(const QString& valore, QString& risposta)
{
    RicercaDADUdev(Richiesta(Ricerca::OrdineCli, valore), risposta);
}

void TDataModuleViduRozF::RicercaOrdineFor(const QString& valore, QString& risposta)
{
    RicercaDADUdev(Richiesta(Ricerca::OrdineFor, valore), risposta);
}

void TDataModuleViduRozF::RicercaCliente(const QString& valore, QString& risposta)
{
    RicercaDADUdev(Richiesta(Ricerca::Cliente, valore), risposta);
}

void TDataModuleViduRozF::RicercaFornitore(const QString& valore, QString& risposta)
{
    RicercaDADUdev(Richiesta(Ricerca::Fornitore, valore), risposta);
}

void TDataModuleViduRozF::RicercaBanca(const QString& valore, QString& risposta)
{
    RicercaDADUdev(Richiesta(Ricerca::Banca, valore), risposta);
}

void TDataModuleViduRozF::RicercaPagamento(const QString& valore, QString& risposta)
{
    RicercaDADUdev(Richiesta(Ricerca::Pagamento, valore), risposta);
}

// The value is the ID of the phrase, not its title.
void TDataModuleViduRozF::RicercaFraseSegnalazScad(const QString& valore, QString& risposta)
{
    RicercaDADUdev(Richiesta(Ricerca::FraseSegnalazScad, valore), risposta);
}

// The date is both the starting value and the result. On anything but acceptance it keeps what the
// caller passed, so the return value tells whether to use it.
bool TDataModuleViduRozF::InserisciData(const QString& caption, const QString& prompt, QDate& data)
{
    TInsDataForm form(nullptr, caption, prompt, data);
    if (Dialogs().ExecModal(form) != QDialog::Accepted)
        return false;
    data = form.GetData();
    return true;
}
