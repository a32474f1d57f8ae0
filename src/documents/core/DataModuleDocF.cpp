/*
 * Sets up the documents data module and serves its settings, customer zones and focus moves. The
 * constructor ties the queries to the hub's database, then loads the last line and default
 * document type of each document kind. After LeggiUnaVoltaPerOrdine, settings and zones are kept
 * in letture_ until the transaction or the series ends; otherwise each request goes to the hub or
 * the database. CaricaListeFocus reads the field pairs that ImpostaFocus follows. Several methods
 * share QueryAux1, so its rows must be used up before another of them is called.
 */
#include "documents/core/DataModuleDocF.h"

#include <QHash>
#include <QWidget>
#include <algorithm>
#include <climits>

#include "documents/core/DataModuleDocFLetture.h"
#include "documents/warehouse/DataModuleMagF.h"
#include "platform/ui/DBControls.h"
#include "session/RUDIVEvediro.h"

namespace {

// The Tab order of an edit: its place in the form's focus chain.
int focusOrdineTab(QWidget& form, const QWidget* edit)
{
    // The focus chain is a ring, so the walk ends on coming back to the form. Every widget on the
    // way counts, not just edits: the result serves for comparing, not as an index.
    int ordine = 0;
    for (QWidget* w = form.nextInFocusChain(); w && w != &form; w = w->nextInFocusChain(), ++ordine)
        if (w == edit)
            return ordine;
    // ImpostaFocus compares with a strict "less than" starting from INT_MAX, so an edit outside
    // the chain is not chosen.
    return INT_MAX;
}

bool focusRaggiungibile(const TDBEdit* edit)
{
    // isHidden rather than isVisible: the latter is false for every child until the form is shown,
    // which would rule out setting the first focus beforehand.
    return (edit->focusPolicy() & Qt::TabFocus) && !edit->isHidden() && edit->isEnabled();
}

} // namespace

TDataModuleDocF::TDataModuleDocF(std::shared_ptr<TTabXForm> hub)
    : hub_(std::move(hub))
{
    AvviaTransazioneLetture(Transazione2, hub_->IBDatabase1);
    // Must come before the loop over ultimeLinee, because TipoDocDefaultLinea runs on QueryAux1.
    QueryAux1.SetDatabase(&hub_->IBDatabase1);
    QueryAux1.SetTransaction(&hub_->IBTransaction1);
    QueryAux2.SetDatabase(&hub_->IBDatabase1);
    QueryAux2.SetTransaction(&hub_->IBTransaction1);
    QueryAux3.SetDatabase(&hub_->IBDatabase1);
    // The one auxiliary query on Transazione2; the other two work inside the main transaction and
    // see its pending changes.
    QueryAux3.SetTransaction(&Transazione2);
    gruppiIva_.SetDatabase(&hub_->IBDatabase1);
    mag_ = std::make_unique<TDataModuleMagF>(hub_);

    // Pairs each stored parameter with the two members it fills; a new document kind needs one
    // more entry.
    const struct {
        const char* parametro;
        QString* linea;
        QString* tipo;
    } ultimeLinee[] = {
        {"UltimaLineaDDT", &LineaDDT, &TipoDocDDT},
        {"UltimaLineaDDTCar", &LineaDDTCar, &TipoDocDDTCar},
        {"UltimaLineaFT", &LineaFT, &TipoDocFT},
        {"UltimaLineaFTCar", &LineaFTCar, &TipoDocFTCar},
        {"UltimaLineaORDF", &LineaORDF, &TipoDocORDF},
        {"UltimaLineaORDC", &LineaORDC, &TipoDocORDC},
        {"UltimaLineaCorrisp", &LineaCorrisp, &TipoDocCorrisp},
    };
    for (const auto& kind : ultimeLinee) {
        *kind.linea = hub_->CaricaParametro(kind.parametro);
        *kind.tipo = TipoDocDefaultLinea(*kind.linea);
    }

    CodiceProgetto = 202;
    SituazioneOrdiniPortale = 76;
    SituazioneOrdiniPortaleOrder = 129;

    // These members are copies taken at construction: SettaValoreTabX does not refresh them.
    ModelloPersonalizzazioni = ValoreTabX("ModelloPersonalizzazioni", false);
    AbilitaSegnEcc = ValoreTabX("AbilitaSegnEcc", false) == "1";
    AbilitaTagSpecialiDistinte = ValoreTabX("AbilitaTagSpecialiDistinte", false) == "1";
    DescrStdArticoliComposti = ValoreTabX("DescrStdArticoliComposti", false);
    CodCompNulloInDistinta = ValoreTabX("CodCompNulloInDistinta", false);
    EstCompNulloInDistinta = ValoreTabX("EstCompNulloInDistinta", false);
}

// The warehouse module goes with this one.
TDataModuleDocF::~TDataModuleDocF() = default;

// ---- settings: the hub's TABX access has the same contract (same database,
// same main transaction, apostrophes stored as the acute accent, writes
// commit-retained and report failure as false).

void TDataModuleDocF::LeggiUnaVoltaPerOrdine()
{
    if (!letture_)
        letture_ = std::make_shared<LettureOrdine>();
    // A repeated call within the same order stops here, so the end-of-transaction callback is not
    // registered twice.
    if (letture_->attive)
        return;
    letture_->attive = true;
    if (serieId_)
        return; // dropped when the series ends
    // The callback holds a weak pointer because the transaction belongs to the hub and can end
    // after this module is gone; lock() then gives null and nothing is touched.
    hub_->IBTransaction1.OnEnd([debole = std::weak_ptr<LettureOrdine>(letture_)] {
        if (const auto letture = debole.lock())
            letture->Chiudi();
    });
}

QString TDataModuleDocF::ValoreTabX(const QString& nome, bool perUtente)
{
    if (!letture_ || !letture_->attive)
        return hub_->ValoreTabX(nome, perUtente);
    return letture_->impostazioni.Valore(*hub_, nome, perUtente);
}

void TDataModuleDocF::ClienteSenzaZona(const QString& cliente)
{
    // Stores an empty zone as a known answer, so ZonaCliente returns it without a query. Outside
    // an order it does nothing.
    if (letture_ && letture_->attive)
        letture_->zone.insert(cliente, {});
}

// The customer's zone, read once per order while LettureOrdine is on.
QString TDataModuleDocF::ZonaCliente(const QString& cliente)
{
    const bool perOrdine = letture_ && letture_->attive;
    if (perOrdine) {
        // Looked up by iterator, since an empty zone is a valid stored answer and must be told
        // apart from a customer not read yet.
        const auto trovata = letture_->zone.constFind(cliente);
        if (trovata != letture_->zone.constEnd())
            return *trovata;
    }
    QueryAux1.Close();
    // CLIENTI refers to the zone by description, and the join finds its code. An unknown customer
    // gives no row, and one without a matching zone gives a NULL code.
    QueryAux1.SetSQL(QStringList{"SELECT B.CODICE", "FROM CLIENTI A LEFT JOIN ZONE B ON", "(A.ZONA=B.DESCRIZIONE)",
        "WHERE (A.CODICE=:CODICE)"});
    QueryAux1.ParamByName("CODICE").SetString(cliente);
    QueryAux1.Open();
    const QString zona = QueryAux1.Eof() ? QString() : QueryAux1.Fields(0).AsString();
    QueryAux1.Close();
    if (perOrdine)
        letture_->zone.insert(cliente, zona);
    return zona;
}

bool TDataModuleDocF::SettaValoreTabX(const QString& nome, const QString& valore, bool perUtente)
{
    // The kept value is dropped before writing, so a later read in the same order does not return
    // the old one. If the write fails, the cost is one more read.
    if (letture_)
        letture_->impostazioni.Dimentica(nome, perUtente);
    return hub_->SettaValoreTabX(nome, valore, perUtente);
}

QString TDataModuleDocF::ValoreMTabX(const QString& nome, bool perUtente)
{
    // Not kept per order, unlike ValoreTabX: each call goes to the hub.
    return hub_->ValoreMTabX(nome, perUtente);
}

bool TDataModuleDocF::SettaValoreMTabX(const QString& nome, const QString& valore, bool perUtente)
{
    return hub_->SettaValoreMTabX(nome, valore, perUtente);
}

void TDataModuleDocF::CaricaListeFocus(const QString& tipoLinea, QStringList& origine, QStringList& destinazione,
    QStringList& decodificaArticolo, QStringList& nuovoRecord, QStringList* eccezioni)
{
    // Results are appended, so the caller passes empty lists. origine and destinazione grow
    // together, and the same index in both forms a pair.
    QueryAux1.Close();
    QueryAux1.SetSQL(QStringList{"SELECT CAMPOORIGINE,CAMPODESTINAZIONE,DECODIFICAARTICOLO,", "NUOVORECORD,ABILITAECC",
        "FROM SEQINVIO", "WHERE TIPOLINEA=:TIPOLINEA", "ORDER BY CAMPOORIGINE"});
    QueryAux1.ParamByName("TIPOLINEA").SetString(tipoLinea);
    for (QueryAux1.Open(); !QueryAux1.Eof(); QueryAux1.Next()) {
        const QString campo = QueryAux1.FieldByName("CAMPOORIGINE").AsString();
        origine << campo;
        destinazione << QueryAux1.FieldByName("CAMPODESTINAZIONE").AsString();
        if (QueryAux1.FieldByName("DECODIFICAARTICOLO").AsString() == "1")
            decodificaArticolo << campo;
        if (QueryAux1.FieldByName("NUOVORECORD").AsString() == "1")
            nuovoRecord << campo;
        // eccezioni may be null when the caller has no use for that list.
        if (eccezioni && QueryAux1.FieldByName("ABILITAECC").AsString() == "1")
            *eccezioni << campo;
    }
}

bool TDataModuleDocF::ImpostaFocus(QWidget& form, const QString& nomeEdit, bool primoCampo, const QStringList& origine,
    const QStringList& destinazione)
{
    const QList<TDBEdit*> edits = form.findChildren<TDBEdit*>();
    if (primoCampo) {
        TDBEdit* primo = nullptr;
        int migliore = INT_MAX;
        for (TDBEdit* edit : edits) {
            const int ordine = focusOrdineTab(form, edit);
            if (focusRaggiungibile(edit) && ordine < migliore) {
                migliore = ordine;
                primo = edit;
            }
        }
        if (primo)
            primo->setFocus();
        // True even when no edit could take the focus; with primoCampo the result does not tell
        // whether it moved.
        return true;
    }
    // nomeEdit is a widget name while the lists hold database field names, so the edit is found
    // first and its DataField is looked up.
    const auto lasciato = std::find_if(edits.begin(), edits.end(), [&](TDBEdit* e) { return e->objectName() == nomeEdit; });
    if (lasciato == edits.end())
        return false;
    // With origine {CODICE, QUANTITA} and destinazione {QUANTITA, PREZZO}, leaving the CODICE edit
    // gives index 0 and moves to QUANTITA. For a repeated origin the first pair counts.
    const int indice = origine.indexOf((*lasciato)->DataField());
    if (indice < 0 || indice >= destinazione.size())
        return false;
    // Several edits can show the same field; the first reachable one wins, and a hidden or
    // disabled one is passed over.
    for (TDBEdit* edit : edits)
        if (focusRaggiungibile(edit) && edit->DataField() == destinazione[indice]) {
            edit->setFocus();
            return true;
        }
    return false;
}

QString TDataModuleDocF::TipoDocDefaultLinea(const QString& linea)
{
    if (linea.isEmpty())
        return {};
    // This method returns with the query still open, so closing comes first here, as in the other
    // users of QueryAux1.
    QueryAux1.Close();
    QueryAux1.SetSQL(QStringList{"SELECT TIPODOCDEF FROM LINEE", "WHERE NOME=:NOME"});
    QueryAux1.ParamByName("NOME").SetString(linea);
    QueryAux1.Open();
    return QueryAux1.Eof() ? QString() : QueryAux1.FieldByName("TIPODOCDEF").AsString();
}
