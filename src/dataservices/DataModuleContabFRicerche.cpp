// The lookups of the accounting data module: each writes its lookup request
// and sends it to the search dialog of Dazeda.

#include "dataservices/DataModuleContabF.h"

#include "dataservices/LibreriaDazeda.h"
#include "dataservices/RichiestaDADUdev.h"
#include "platform/ui/Dialogs.h"

namespace {

// Turns constant table descriptions into request texts, sends them to the search dialog and hands
// its answer back through a string reference. Each Ricerca method takes its text from the matching
// Richiesta method and passes it to RicercaDADUdev, which alone calls the dialog and reports a
// missing library or function. Lookups with one starting column share ContabTesto; accounts need a
// filter and VAT registers a two-column position, so these two fill the request themselves. The
// answer stays raw text except for VAT registers, where it is split into type and number.
struct ContabRicerca {
    const char* tabella;
    // Neither this number nor the next goes into a request as it stands: the callers of
    // ContabRichiesta convert both with Situazione first.
    int situazioneForm;
    int situazioneGriglia;
    QList<CampoDADUdev> campi;
    const char* focus;
    // Columns the answer is made of. They need not be among the displayed ones, and their order
    // counts where there are several.
    QStringList ritorno;
};

const ContabRicerca ContabCausali {"CAUSALI", 3, 4, {{"CODICE", "Codice"}, {"DESCRIZIONE", "Descrizione"}}, "CODICE", {"CODICE"}};
const ContabRicerca ContabPagamenti {"PAGAMENT", 5, 6, {{"CODICE", "Codice"}, {"DESCRIZIONE", "Descrizione"}}, "CODICE", {"CODICE"}};
const ContabRicerca ContabConti {"PCONTI", 7, 8,
    {{"CODICE", "Codice"}, {"MASTRO", "Mastro"}, {"CONTO", "Conto"}, {"SOTTOCONTO", "Sottoconto"},
        {"DESCRIZIONE", "Descrizione"}, {"NATURA", "Natura"}},
    "CODICE", {"CODICE"}};
const ContabRicerca ContabClienti {"CLIENTI", 9, 10, {{"CODICE", "Codice"}, {"RAGSOC", "Rag. Soc."}}, "CODICE", {"CODICE"}};
const ContabRicerca ContabFornitori {"FORNITO", 11, 12, {{"CODICE", "Codice"}, {"RAGSOC", "Rag. Soc."}}, "CODICE", {"CODICE"}};
// CODICE must stay before NUMERO in the returned columns: RicercaRegIva takes the text before the
// first semicolon as the type and the rest as the number.
const ContabRicerca ContabRegistriIva {"REGIVA", 13, 14,
    {{"CODICE", "Tipo"}, {"NUMERO", "Numero"}, {"DESCRIZIONE", "Descrizione"}}, "CODICE", {"CODICE", "NUMERO"}};
const ContabRicerca ContabCodiciIva {"CODIVA", 15, 16,
    {{"CODICE", "Codice"}, {"ALIQUOTA", "Aliquota"}, {"DESCRIZIONERIDOTTA", "Descr. Ridotta"},
        {"DESCRIZIONEESTESA", "Descr. Estesa"}},
    "CODICE", {"CODICE"}};
// The user sees and searches titles, but the answer carries the ID, which is not a displayed
// column. That is why RichiestaCauPagC positions on ID rather than on TITOLO.
const ContabRicerca ContabCauPagC {"CAUPAGC", 37, 42, {{"TITOLO", "Titolo"}, {"DESCRIZIONE", "Descrizione"}}, "TITOLO", {"ID"}};
const ContabRicerca ContabCauPagF {"CAUPAGF", 39, 44, {{"TITOLO", "Titolo"}, {"DESCRIZIONE", "Descrizione"}}, "TITOLO", {"ID"}};
const ContabRicerca ContabIvaMesi {"IVAMESI", 50, 51, {{"ANNO", "Anno"}, {"MESE", "Mese"}}, "ANNO", {"ID"}};

// Fills the part common to every lookup. The two situazione arguments are the converted values,
// not the numbers held in ricerca, and filter and starting position are left for the caller to add
// before it calls Testo.
TRichiestaDADUdev ContabRichiesta(const ContabRicerca& ricerca, int progetto, int situazioneForm, int situazioneGriglia)
{
    TRichiestaDADUdev richiesta;
    richiesta.NomeTabella = ricerca.tabella;
    richiesta.CodiceProgettoForm = progetto;
    richiesta.SituazioneForm = situazioneForm;
    richiesta.CodiceProgetto = progetto;
    richiesta.SituazioneRIVAvod = situazioneGriglia;
    richiesta.CampiRic = ricerca.campi;
    richiesta.FocusIniziale = ricerca.focus;
    richiesta.CampiRitorno = ricerca.ritorno;
    return richiesta;
}

} // namespace

// The two arguments must be different strings, since the answer is cleared before the request is
// read.
void TDataModuleContabF::RicercaDADUdev(const QString& richiesta, QString& risposta)
{
    // With a missing library or function the caller gets an empty answer instead of the text of an
    // earlier lookup; RicercaRegIva relies on this to return false.
    risposta.clear();
    switch (ChiamaShowDEZRicercheFormY(hub_->GetNumUser(), 0, richiesta, risposta)) {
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

namespace {

// The request of a lookup of the module: positioned on the starting value
// when there is one.
QString ContabTesto(const TDataModuleContabF& module, const ContabRicerca& ricerca, const QString& inizio,
    const QString& colonnaInizio)
{
    TRichiestaDADUdev richiesta = ContabRichiesta(ricerca, module.CodiceProgetto(),
        module.Situazione(ricerca.situazioneForm), module.Situazione(ricerca.situazioneGriglia));
    // The column may be one the grid does not show, as ID is for ContabCauPagC. An empty value
    // adds no position at all, rather than a search for an empty text.
    if (!inizio.isEmpty())
        richiesta.PosizionaCampo = {{colonnaInizio, inizio}};
    return richiesta.Testo();
}

} // namespace

QString TDataModuleContabF::RichiestaConto(const QString& inizio, int livello) const
{
    // ContabTesto returns finished text, too late for a filter, so the request is built here and
    // turned into text last.
    TRichiestaDADUdev richiesta = ContabRichiesta(ContabConti, CodiceProgetto(),
        Situazione(ContabConti.situazioneForm), Situazione(ContabConti.situazioneGriglia));
    // Qualsiasi means accounts of every type, so no filter is set. Any other livello is cast
    // straight to TTipoConto and must therefore be one of its values.
    if (livello != int(TTipoConto::Qualsiasi)) {
        const int tipo = TipoContoToInt(static_cast<TTipoConto>(livello));
        // The type code is wrapped in AccentoAcuto on both sides: a code of 2 becomes the digit 2
        // between two of them, compared with column TIPO.
        richiesta.Filtro = TRichiestaDADUdev::TFiltro {AccentoAcuto + QString::number(tipo) + AccentoAcuto, "TIPO"};
    }
    if (!inizio.isEmpty())
        richiesta.PosizionaCampo = {{"CODICE", inizio}};
    return richiesta.Testo();
}

QString TDataModuleContabF::RichiestaCausale(const QString& inizio) const { return ContabTesto(*this, ContabCausali, inizio, "CODICE"); }
QString TDataModuleContabF::RichiestaPagamento(const QString& inizio) const { return ContabTesto(*this, ContabPagamenti, inizio, "CODICE"); }
QString TDataModuleContabF::RichiestaCliente(const QString& inizio) const { return ContabTesto(*this, ContabClienti, inizio, "CODICE"); }
QString TDataModuleContabF::RichiestaFornitore(const QString& inizio) const { return ContabTesto(*this, ContabFornitori, inizio, "CODICE"); }
QString TDataModuleContabF::RichiestaCodiceIva(const QString& inizio) const { return ContabTesto(*this, ContabCodiciIva, inizio, "CODICE"); }
QString TDataModuleContabF::RichiestaCauPagC(const QString& inizio) const { return ContabTesto(*this, ContabCauPagC, inizio, "ID"); }
QString TDataModuleContabF::RichiestaCauPagF(const QString& inizio) const { return ContabTesto(*this, ContabCauPagF, inizio, "ID"); }
QString TDataModuleContabF::RichiestaIvaMesi(const QString& inizio) const { return ContabTesto(*this, ContabIvaMesi, inizio, "ID"); }

QString TDataModuleContabF::RichiestaRegIva(const QString& tipo, const QString& numero) const
{
    TRichiestaDADUdev richiesta = ContabRichiesta(ContabRegistriIva, CodiceProgetto(),
        Situazione(ContabRegistriIva.situazioneForm), Situazione(ContabRegistriIva.situazioneGriglia));
    // A register is identified by type and number together, so with just one of them the dialog
    // opens without a starting position.
    if (!tipo.isEmpty() && !numero.isEmpty())
        richiesta.PosizionaCampo = {{"CODICE", tipo}, {"NUMERO", numero}};
    return richiesta.Testo();
}

// The same string may serve as inizio and risposta: the request text is complete before
// RicercaDADUdev clears the answer. The one-line lookups below work the same way.
void TDataModuleContabF::RicercaConto(const QString& inizio, int livello, QString& risposta)
{
    RicercaDADUdev(RichiestaConto(inizio, livello), risposta);
}

void TDataModuleContabF::RicercaCausale(const QString& inizio, QString& risposta) { RicercaDADUdev(RichiestaCausale(inizio), risposta); }
void TDataModuleContabF::RicercaPagamento(const QString& inizio, QString& risposta) { RicercaDADUdev(RichiestaPagamento(inizio), risposta); }
void TDataModuleContabF::RicercaCliente(const QString& inizio, QString& risposta) { RicercaDADUdev(RichiestaCliente(inizio), risposta); }
void TDataModuleContabF::RicercaFornitore(const QString& inizio, QString& risposta) { RicercaDADUdev(RichiestaFornitore(inizio), risposta); }
void TDataModuleContabF::RicercaCodiceIva(const QString& inizio, QString& risposta) { RicercaDADUdev(RichiestaCodiceIva(inizio), risposta); }
void TDataModuleContabF::RicercaCauPagC(const QString& inizio, QString& risposta) { RicercaDADUdev(RichiestaCauPagC(inizio), risposta); }
void TDataModuleContabF::RicercaCauPagF(const QString& inizio, QString& risposta) { RicercaDADUdev(RichiestaCauPagF(inizio), risposta); }
void TDataModuleContabF::RicercaIvaMesi(const QString& inizio, QString& risposta) { RicercaDADUdev(RichiestaIvaMesi(inizio), risposta); }

// Both parameters carry the starting register in and the chosen one out. On false they are left
// empty, not at their starting values.
bool TDataModuleContabF::RicercaRegIva(QString& tipo, QString& numero)
{
    // Must come before the two clears, which would otherwise wipe the starting position out of the
    // request.
    const QString richiesta = RichiestaRegIva(tipo, numero);
    tipo.clear();
    numero.clear();
    QString risposta;
    RicercaDADUdev(richiesta, risposta);
    if (risposta.isEmpty())
        return false;
    // An answer "A;3" gives type "A" and number "3". Without a semicolon the index is -1, so the
    // type stays empty and mid(0) puts the whole text into the number.
    const int separatore = risposta.indexOf(';');
    tipo = separatore < 0 ? QString() : risposta.left(separatore);
    numero = risposta.mid(separatore + 1);
    return true;
}
