/*
 * Runs the order list that the portal forms share, and holds the actions on a single portal order.
 * The class works on a grid, a query and a list of picked session ids that belong to the form, so
 * all three must outlive it. Apri sets up the grid and opens the query; after that the grid's row
 * number and the query's record number are used as the same thing, in painting as well as in
 * reading. Changing the picked ids only changes the list, and a repaint of the viewport then shows
 * it. The free functions cancel an order, show its details and look up a customer.
 */
#include "web/portals/ListaOrdiniPortale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "dataservices/LibreriaDazeda.h"
#include "dataservices/RichiestaDADUdev.h"
#include "framework/RIVAvod.h"
#include "platform/data/QueryDataSet.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "session/TabXForm.h"
#include "web/import/OrdiniWebForm.h"

namespace {

class OrdiniPortaleSelezioneDelegate final : public QStyledItemDelegate {
public:
    // Keeps the query and the picked ids by reference, so each repaint shows the selection as it
    // is at that moment; both must outlive the delegate.
    OrdiniPortaleSelezioneDelegate(QueryDataSet& ordini, const QStringList& selezionati, const QColor& testoSelezionato,
        QObject* parent)
        : QStyledItemDelegate(parent), ordini_(ordini), selezionati_(selezionati), testoSelezionato_(testoSelezionato)
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base class fills the option first; colours set before this call would be overwritten
        // by it.
        QStyledItemDelegate::initStyleOption(option, index);
        // The model row is taken as the query's row, so the grid must show the records in the
        // query's own order.
        const QString id = ordini_.Value(index.row(), ordini_.FieldIndex("IDSESSIONE")).toString();
        const bool selezionato = selezionati_.contains(id);
        option->backgroundBrush = selezionato ? QBrush(QColor(0, 128, 128)) : QBrush(Qt::white);
        option->palette.setColor(QPalette::Text, selezionato ? testoSelezionato_ : QColor(Qt::black));
    }

private:
    QueryDataSet& ordini_;
    const QStringList& selezionati_;
    QColor testoSelezionato_;
};

// A value typed by the user inside a quoted LIKE pattern of the lookup
// request's filter: quotes doubled, wildcards taken literally.
QString OrdiniPortaleLikeLetterale(QString testo)
{
    // The backslash is doubled first, otherwise the ones added before % and _ would be doubled as
    // well. The text 50%_a'b becomes 50\%\_a''b, which needs ESCAPE '\' in the filter that uses
    // it.
    testo.replace('\\', "\\\\").replace('%', "\\%").replace('_', "\\_").replace('\'', "''");
    return testo;
}

const QString ErroreDazeda = QStringLiteral("Errore nell'accesso alla DLL Dazeda");

} // namespace

ListaOrdiniPortale::ListaOrdiniPortale(TRIVAvod& griglia, QueryDataSet& ordini, QStringList& selezionati,
    bool primaRigaSenzaCella)
    : griglia_(griglia), ordini_(ordini), selezionati_(selezionati), primaRigaSenzaCella_(primaRigaSenzaCella)
{
}

QVBoxLayout* ListaOrdiniPortale::Disponi(QWidget& form, QLabel& titolo, QLabel& istruzioni, QPushButton& aggiorna,
    QPushButton& seleziona, QPushButton& deseleziona)
{
    titolo.setStyleSheet("font-weight: bold; color: teal;");
    istruzioni.setWordWrap(true);
    auto* layout = new QVBoxLayout(&form);
    auto* testa = new QHBoxLayout;
    testa->addWidget(&titolo);
    testa->addWidget(&aggiorna);
    testa->addWidget(&seleziona);
    testa->addWidget(&deseleziona);
    testa->addStretch();
    layout->addLayout(testa);
    layout->addWidget(&istruzioni);
    // The stretch of 1 gives the grid all the spare height; the title row and the instructions
    // keep their own.
    layout->addWidget(&griglia_, 1);
    return layout;
}

void ListaOrdiniPortale::ColoraSelezionati(const QColor& testoSelezionato)
{
    // A Qt view does not take ownership of its delegate, so the grid is also made its parent and
    // deletes it.
    griglia_.setItemDelegate(new OrdiniPortaleSelezioneDelegate(ordini_, selezionati_, testoSelezionato, &griglia_));
}

void ListaOrdiniPortale::Apri(TTabXForm& hub, int progetto, int situazione, const QString& tabella,
    const std::function<void()>& primaDiAprire)
{
    TRIVAvod& griglia = griglia_;
    QueryDataSet& ordini = ordini_;
    griglia.CodiceProgetto = progetto;
    griglia.SetSituazione(situazione);
    griglia.NomeTabella = tabella;
    griglia.Utente = hub.GetNumUser();
    // The handlers must be in place before Open() at the end, or primaDiAprire would miss the
    // first opening.
    ordini.BeforeOpen = [primaDiAprire](DataSet&) { primaDiAprire(); };
    // The query may outlive this object while its form goes away: the
    // handler holds the grid itself.
    ordini.BeforeClose = [&griglia](DataSet&) {
        // Tag is 1 between the start and the end of a search, so a close made by the search saves
        // no layout. A Tag that was never set reads as 0.
        if (griglia.property("Tag").toInt() == 0 && !griglia.ModificaAspettoInCorso)
            griglia.SalvaAspettoGriglia();
    };
    griglia.OnInizioRicerca = [](TRIVAvod& grid) { grid.setProperty("Tag", 1); };
    griglia.OnFineRicerca = [](TRIVAvod& grid) { grid.setProperty("Tag", 0); };
    griglia.SetSorgenteDati(&ordini);
    griglia.TabellaPiccola = true;
    griglia.BinDir = hub.GetV("BinDir");
    griglia.SezioneIni = hub.GetDitta();
    griglia.AbilitaRicerca = true;
    ordini.Open();
}

// Reading moves the query to the grid's current row, and the query stays there for whatever the
// caller does next.
QString ListaOrdiniPortale::TestoRiga(const char* campo)
{
    const QModelIndex current = griglia_.currentIndex();
    if (current.isValid())
        ordini_.MoveTo(current.row());
    else if (primaRigaSenzaCella_)
        ordini_.MoveTo(0);
    return ordini_.FieldText(campo);
}

void ListaOrdiniPortale::SegueCursore()
{
    griglia_.setCurrentIndex(griglia_.model()->index(ordini_.RecNo(), 0));
}

bool ListaOrdiniPortale::InvertiSelezione()
{
    if (ordini_.IsEmpty())
        return false;
    const QString id = TestoRiga("IDSESSIONE");
    const bool entra = !selezionati_.contains(id);
    if (entra)
        selezionati_ << id;
    else
        selezionati_.removeAll(id);
    // The delegate looks at the picked ids only while painting, so the colour changes only after
    // this call.
    griglia_.viewport()->update();
    return entra;
}

void ListaOrdiniPortale::SelezionaTutti(QWidget* bloccato)
{
    if (ordini_.IsEmpty())
        return;
    // Emptied first, so that an order picked earlier does not end up in the list twice.
    selezionati_.clear();
    if (bloccato)
        bloccato->setEnabled(false);
    for (ordini_.First(); !ordini_.Eof(); ordini_.Next())
        selezionati_ << ordini_.FieldText("IDSESSIONE");
    if (bloccato)
        bloccato->setEnabled(true);
    // The loop leaves the query past its last record; this brings it back onto a row.
    ordini_.First();
    griglia_.viewport()->update();
}

void ListaOrdiniPortale::DeselezionaTutti()
{
    selezionati_.clear();
    griglia_.viewport()->update();
}

void ListaOrdiniPortale::Riapri(Transaction& transazione)
{
    // The query is closed before its transaction restarts and opened on the new one, where it can
    // see what others have committed since.
    ordini_.Close();
    transazione.Restart();
    ordini_.Open();
}

void ListaOrdiniPortale::Aggiorna(Transaction& transazione)
{
    // The id is remembered because a row number may stand for another order after the reopening.
    // If the order has left the list, the grid's current row is not moved here.
    const QString id = ordini_.IsEmpty() ? QString() : TestoRiga("IDSESSIONE");
    Riapri(transazione);
    if (!id.isEmpty() && ordini_.Locate("IDSESSIONE", {id}))
        SegueCursore();
}

void SegnalaErroreOrdinePortale(TTabXForm& hub, const QString& fileSql, const Query& query, const QString& prefisso,
    const QString& idSessione)
{
    const QString file = PercorsoInCartella(hub.CaricaParametro("Directory bin"), fileSql);
    TOrdineWebForm::SalvaSqlWeb(file, query);
    Dialogs().ShowMessage(MessageKind::Error, prefisso + idSessione + " proveninente dal portale. Controllare il file " + file);
}

// The update is neither committed nor rolled back here: the transaction is left to the caller.
bool AnnullaOrdinePortale(TTabXForm& hub, Query& query, const QString& tabella, const QString& fileSql,
    const QString& idSessione)
{
    query.Close();
    query.SetSQL("UPDATE " + tabella + " SET STATUS='ANNULLATO' WHERE IDSESSIONE=:IDSESSIONE");
    try {
        query.ParamByName("IDSESSIONE").SetInt64(idSessione.toLongLong());
        query.ExecQuery();
    } catch (const std::exception&) {
        SegnalaErroreOrdinePortale(hub, fileSql, query, "Errore interno durante l'annullamento dell'ordine ID ", idSessione);
        return false;
    }
    return true;
}

// The request is taken by value, so the filter set here does not change the caller's own copy.
void VediDettagliOrdinePortale(TTabXForm& hub, QWidget& form, TRichiestaDADUdev richiesta, const QString& tabellaOrdini,
    qint64 idSessione)
{
    // The session id is a number: written as one.
    richiesta.Filtro = TRichiestaDADUdev::TFiltro{"SELECT IDSESSIONE FROM " + tabellaOrdini + " WHERE IDSESSIONE="
            + QString(AccentoAcuto) + QString::number(idSessione) + AccentoAcuto,
        "IDSESSIONE"};
    try {
        ChiamaShowDADUdevY(hub.GetNumUser(), qintptr(form.winId()), richiesta.Testo());
    } catch (const std::exception&) {
        Dialogs().ShowMessage(MessageKind::Error, ErroreDazeda);
    }
}

void CercaClienteOrdinePortale(TTabXForm& hub, QWidget& form, QLineEdit& editCodiceCli)
{
    TRichiestaDADUdev richiesta;
    richiesta.NomeTabella = "CLIENTI";
    richiesta.CodiceProgettoForm = 30;
    richiesta.SituazioneForm = 1;
    richiesta.CodiceProgetto = 30;
    richiesta.SituazioneRIVAvod = 2;
    richiesta.CampiRic = {{"CODICE", "Codice ID"}, {"RAGSOC", "Ragione sociale"}, {"CITTA", "Citta"}};
    richiesta.CampiRitorno = {"CODICE"};
    // With 12 in the edit the pattern is '%12%' and a code such as 0123 is offered; an empty edit
    // gives '%%', which matches every code.
    richiesta.Filtro = TRichiestaDADUdev::TFiltro{"SELECT CODICE FROM CLIENTI WHERE (CODICE LIKE '%"
            + OrdiniPortaleLikeLetterale(editCodiceCli.text()) + "%' ESCAPE '\\')",
        "CODICE"};
    QString risposta;
    try {
        // Only a missing library or an exception leaves the edit as it was.
        if (ChiamaShowDEZRicercheFormY(hub.GetNumUser(), qintptr(form.winId()), richiesta.Testo(), risposta)
            == EsitoDazeda::LibreriaMancante)
            return;
    } catch (const std::exception&) {
        Dialogs().ShowMessage(MessageKind::Error, ErroreDazeda);
        return;
    }
    editCodiceCli.setText(risposta);
    editCodiceCli.setFocus();
}
