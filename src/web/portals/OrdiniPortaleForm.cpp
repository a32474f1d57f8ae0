/*
 * Lets the user pick portal orders from a grid and turn each one into an ORDC header with its
 * RIGHEORDC rows, or cancel it. Settings read at opening decide the warehouse, the visible
 * controls and the list query; the grid then feeds a shared selection that the confirm and cancel
 * handlers work through. A confirmation checks every chosen order first, then writes them one by
 * one, marks each portal order and commits. The queries share the hub's database and transaction,
 * and several methods reuse the same two auxiliary queries, so none may expect them to stay open
 * across a call. RiceviOrdiniPortale is the entry point: it picks the form to run and returns the
 * first and last order IDs created.
 */
#include "web/portals/OrdiniPortaleForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <optional>

#include "dataservices/RichiestaDADUdev.h"
#include "documents/core/DataModuleDocF.h"
#include "framework/RIVAvod.h"
#include "host/CallFrame.h"
#include "web/portals/OrdiniPortaleFFWForm.h"
#include "web/portals/OrdiniPortaleFTPForm.h"
#include "web/portals/ClienteOrdinePortale.h"
#include "web/portals/ListaOrdiniPortale.h"
#include "web/portals/VerRegoQaxForm.h"
#include "platform/format/Formats.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/sys/SiblingLibrary.h"
#include "platform/ui/Dialogs.h"
#include "session/TabXForm.h"
#include "SiblingAbi.h"
#include "web/portals/OrdiniPortaleOrder.h"
#include "web/import/OrdiniWebForm.h"

namespace {

// Turns each apostrophe into an acute accent before text goes into an order, so "L'ORDINE" is
// stored as "L´ORDINE". The argument is a copy, so the caller's text keeps its apostrophe.
QString PortaleAccento(QString text) { return text.replace('\'', QChar(0x00B4)); }

// A numeric key from outside: the integer, or nothing.
std::optional<qint64> PortaleIntero(const QString& text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    // " 12 " gives 12, while an empty text or "12a" gives nothing. Zero is a real value here, so
    // callers test for presence and not for truth.
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

// Builds the widgets, wires them and ends by opening the list. The steps depend on each other: the
// layout needs lista_, and the settings are applied to controls that must already exist.
TOrdiniPortaleForm::TOrdiniPortaleForm(QWidget* owner, TDataModuleDocF& docF, TDataModuleCliForF* cliForF)
    : QDialog(owner), QueryOrdini(&docF.Hub()->IBDatabase1, &docF.Hub()->IBTransaction1), hub_(docF.Hub()), docF_(docF),
      cliForF_(cliForF), QueryAux1(&hub_->IBDatabase1, &hub_->IBTransaction1),
      QueryAux2(&hub_->IBDatabase1, &hub_->IBTransaction1)
{
    setObjectName("OrdiniPortaleForm");
    // Takes the member pointer by reference, so the button is stored in the form as it is created
    // and can be laid out and connected further down. The form is the Qt parent and deletes it.
    const auto bottone = [this](QPushButton*& button, const char* name, const QString& caption) {
        button = new QPushButton(caption, this);
        button->setObjectName(name);
    };
    bottone(ButtonConferma, "ButtonConferma", "Conferma ordine");
    bottone(ButtonAnnulla, "ButtonAnnulla", "Annulla ordine");
    bottone(ButtonDettagli, "ButtonDettagli", "Vedi Dettagli");
    bottone(ButtonCliente, "ButtonCliente", "Codice Cliente");
    bottone(ButtonChiudi, "ButtonChiudi", "Chiudi");
    bottone(ButtonVerificaRegolarita, "ButtonVerificaRegolarita", QString::fromUtf8("Verifica regolarità"));
    bottone(ButtonAggiorna, "ButtonAggiorna", "Aggiorna");
    bottone(ButtonSeleziona, "ButtonSeleziona", "&Sel. tutto");
    bottone(ButtonDeseleziona, "ButtonDeseleziona", "&Desel. tutto");
    bottone(ButtonOrdSAP, "ButtonOrdSAP", "Ordine SAP");
    bottone(ButtonLineaRicFFW, "ButtonLineaRicFFW", "Linea Ric. FFW");
    bottone(ButtonLineaRicFFWHelp, "ButtonLineaRicFFWHelp", "?");
    bottone(ButtonOrdiniFFW, "ButtonOrdiniFFW", "Ordini FFW");
    // Stays hidden until the settings read in Inizializzazione turn on either the FFW or the FTP
    // orders.
    ButtonOrdiniFFW->hide();
    EditCodiceCli = new QLineEdit(this);
    EditCodiceCli->setObjectName("EditCodiceCli");
    EditOrdSap = new QLineEdit(this);
    EditOrdSap->setObjectName("EditOrdSap");
    ComboLineaRicFFW = new QComboBox(this);
    ComboLineaRicFFW->setObjectName("ComboLineaRicFFW");
    // The order of the entries matters: the code tests for index 0 to mean the line derived from
    // the warehouse, and any other index means line B.
    ComboLineaRicFFW->addItems({"LINEA METODO STD", "LINEA B"});
    ComboLineaRicFFW->setCurrentIndex(0);
    CheckBoxImpegnoAutomatico = new QCheckBox("Impegno automatico", this);
    CheckBoxImpegnoAutomatico->setObjectName("CheckBoxImpegnoAutomatico");
    CheckEscludiSegnalazIncagli = new QCheckBox("Escludi segn. incagli", this);
    CheckEscludiSegnalazIncagli->setObjectName("CheckEscludiSegnalazIncagli");
    GridOrdini = new TRIVAvod(this);
    GridOrdini->setObjectName("GridOrdini");
    // The list works on the form's own grid, query and selection, so a row picked in the grid
    // shows up in OrdiniSelezionati, which the confirm and cancel handlers read.
    lista_ = std::make_unique<ListaOrdiniPortale>(*GridOrdini, QueryOrdini, OrdiniSelezionati, false);
    lista_->ColoraSelezionati(Qt::white);

    auto* titolo = new QLabel("Ordini nel portale:", this);
    auto* istruzioni = new QLabel(QString::fromUtf8("Seleziona gli ordini e poi confermali, annullali oppure non fare niente "
                                                    "per lasciarli in sospeso! ATTENZIONE: La verifica regolarità funziona "
                                                    "singolarmente e non a gruppi!"), this);
    auto* layout = lista_->Disponi(*this, *titolo, *istruzioni, *ButtonAggiorna, *ButtonSeleziona, *ButtonDeseleziona);
    auto* dati = new QHBoxLayout;
    dati->addWidget(ButtonCliente);
    dati->addWidget(EditCodiceCli);
    dati->addWidget(ButtonOrdSAP);
    dati->addWidget(EditOrdSap);
    dati->addWidget(ButtonLineaRicFFW);
    dati->addWidget(ComboLineaRicFFW);
    dati->addWidget(ButtonLineaRicFFWHelp);
    layout->addLayout(dati);
    auto* comandi = new QHBoxLayout;
    comandi->addWidget(CheckBoxImpegnoAutomatico);
    comandi->addWidget(CheckEscludiSegnalazIncagli);
    comandi->addStretch();
    for (QPushButton* b : {ButtonOrdiniFFW, ButtonVerificaRegolarita, ButtonDettagli, ButtonConferma, ButtonAnnulla, ButtonChiudi})
        comandi->addWidget(b);
    layout->addLayout(comandi);
    resize(1100, 600);

    // Connects a button to a member function through RunHandler, so the handlers wired here share
    // one way of being run. It takes a QAbstractButton so that the check box can use it too.
    const auto gestore = [this](QAbstractButton* button, void (TOrdiniPortaleForm::*handler)()) {
        connect(button, &QAbstractButton::clicked, this, [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };
    gestore(ButtonConferma, &TOrdiniPortaleForm::ButtonConfermaClick);
    gestore(ButtonAnnulla, &TOrdiniPortaleForm::ButtonAnnullaClick);
    gestore(ButtonVerificaRegolarita, &TOrdiniPortaleForm::ButtonVerificaRegolaritaClick);
    gestore(ButtonDettagli, &TOrdiniPortaleForm::ButtonDettagliClick);
    gestore(ButtonCliente, &TOrdiniPortaleForm::ButtonClienteClick);
    gestore(ButtonAggiorna, &TOrdiniPortaleForm::ButtonAggiornaClick);
    gestore(ButtonSeleziona, &TOrdiniPortaleForm::ButtonSelezionaClick);
    gestore(ButtonDeseleziona, &TOrdiniPortaleForm::ButtonDeselezionaClick);
    gestore(ButtonLineaRicFFWHelp, &TOrdiniPortaleForm::ButtonLineaRicFFWHelpClick);
    // The clicked signal is not sent by setChecked, so restoring the saved state at opening does
    // not write the setting back.
    gestore(CheckBoxImpegnoAutomatico, &TOrdiniPortaleForm::CheckBoxImpegnoAutomaticoClick);
    gestore(ButtonOrdiniFFW, &TOrdiniPortaleForm::ButtonOrdiniFFWClick);
    // Closing goes through QDialog's reject and so reaches done(), where the closing work is
    // performed.
    connect(ButtonChiudi, &QPushButton::clicked, this, [this] { close(); });
    connect(ButtonOrdSAP, &QPushButton::clicked, this, [this] { EditOrdSap->setFocus(); });
    connect(ButtonLineaRicFFW, &QPushButton::clicked, this, [this] { ComboLineaRicFFW->setFocus(); });
    connect(GridOrdini, &QAbstractItemView::doubleClicked, this, [this] { RunHandler([this] { GridOrdiniDblClick(); }); });
    // Must come last: it sets the state of the widgets and opens the list through lista_.
    Inizializzazione();
}

TOrdiniPortaleForm::~TOrdiniPortaleForm() = default;

// Reads the settings that shape the form and then opens the list. MagazzinoPortale has to be
// settled before that, because the list query filters on it.
void TOrdiniPortaleForm::Inizializzazione()
{
    setWindowTitle("Gestione Ordini Portale - Utente: " + hub_->GetNomeUser() + " - Ditta: " + hub_->GetDitta());
    OrdiniSelezionati.clear();
    PrimoIdOrdC.clear();
    // A line left in RiceviWebLinea wins over the general WEBLINEAORDINI setting. FormClose
    // empties it again, so it serves for one opening of the form.
    QString linea = hub_->ValoreTabX("RiceviWebLinea", true);
    if (linea.isEmpty())
        linea = hub_->ValoreTabX("WEBLINEAORDINI", true);
    QueryAux1.Close();
    QueryAux1.SetSQL("SELECT MAGAZZINO FROM LINEEORDINI WHERE LINEA=:LINEA");
    QueryAux1.ParamByName("LINEA").SetString(linea);
    QueryAux1.Open();
    // The line is translated into its warehouse. An unknown line, or one with no warehouse, ends
    // up as warehouse "1".
    MagazzinoPortale = QueryAux1.Eof() ? QString() : QueryAux1.FieldByName("MAGAZZINO").AsString();
    QueryAux1.Close();
    if (MagazzinoPortale.isEmpty())
        MagazzinoPortale = "1";
    // This flag changes more than the look: with it on, the SAP order is neither asked for nor
    // written to INFO1, an empty customer is filled from the order, and a VAT code must be found
    // before confirming.
    StoreBelvio = hub_->ValoreTabX("WEBMODALITASTOREORDINI", true) == "1";
    ButtonOrdSAP->setVisible(!StoreBelvio);
    EditOrdSap->setVisible(!StoreBelvio);
    ButtonOrdiniFFW->setVisible(hub_->ValoreTabX("FFWABILITA", true) == "1");
    // FTP takes precedence over FFW on the shared button: it changes the caption and shows the
    // button even when FFWABILITA is off. ButtonOrdiniFFWClick tests the same setting, so caption
    // and action agree.
    if (hub_->ValoreTabX("UsaFTPECommerce", true) == "1") {
        ButtonOrdiniFFW->setText("Ordini FTP");
        ButtonOrdiniFFW->show();
    }
    CheckBoxImpegnoAutomatico->setChecked(hub_->ValoreTabX("RICEVIWEBPORTALEIMPAUTO", true) == "1");
    CheckEscludiSegnalazIncagli->setChecked(hub_->ValoreTabX("RICEVIWEBESCLSEGNINCAGLI", true) == "1");
    InizializzaLinee();

    // The callback supplies the SQL, using the warehouse found above.
    lista_->Apri(*hub_, 202, 77, "P_ORDINI", [this] { QueryOrdiniBeforeOpen(); });
}

// Composes the list query from the settings and hands the same text to the grid. The warehouse
// passes through toInt, so "3" filters on 3 and a text that is not a number filters on 0.
void TOrdiniPortaleForm::QueryOrdiniBeforeOpen()
{
    // With the grid's Tag at 1 the query keeps whatever SQL it already has.
    if (GridOrdini->property("Tag").toInt() == 1)
        return;
    // An empty or unreadable setting reads as its default (on).
    const QString tabClienti = hub_->ValoreTabX("WEBPORTQAXTABCLIENTI", true).trimmed();
    // An empty value, "1" or "abc" selects the CLIENTI join; "0" and "false" in upper or lower
    // case select P_DEST.
    const bool clienti = tabClienti.isEmpty() || (tabClienti.compare("false", Qt::CaseInsensitive) != 0 && tabClienti != "0");
    // Every fragment after the first begins with its own comma, so a column group can be added or
    // dropped without touching the others.
    QStringList sql{"SELECT P_ORDINI.IDSESSIONE, P_ORDINI.IDUTENTE, P_ORDINI.CODDEST, P_ORDINI.DATAORAORDINE, "
                    "P_ORDINI.EMAILUTENTE, P_ORDINI.TESTOMAIL, P_ORDINI.NOTEORDINE",
        ", P_ORDINI.NUMEROORDINE, P_ORDINI.RIFIDORDCONFERMA, P_ORDINI.STATUS, P_ORDINI.ERRORE, P_ORDINI.SESSIONERIPR, "
        "P_ORDINI.IDAGENTE, P_ORDINI.MAGAZZINO",
        ", P_ORDINI.ORDINE_SAP, P_ORDINI.CODCLIENTE_SAP, P_ORDINI.DOCUMENTO_SAP, P_ORDINI.DATADOCUMENTO_SAP",
        ", P_ORDINI.NATURA, P_ORDINI.ID_RIF_ORIG"};
    // Both variants use a LEFT JOIN, so an order whose recipient is missing from the joined table
    // still appears, with empty address columns. P_DEST is matched on the user as well as on the
    // code. The status filter makes a confirmed order drop out, since confirming sets it to
    // AUTORIZZATO.
    if (clienti)
        sql << ", CLIENTI.RAGSOC, CLIENTI.INDIRIZZO, CLIENTI.CITTA, CLIENTI.CAP, CLIENTI.PROVINCIA, CLIENTI.NAZIONE, "
               "CLIENTI.PI, CLIENTI.TELEFONO1, CLIENTI.FAX, CLIENTI.EMAIL"
            << " FROM P_ORDINI LEFT JOIN CLIENTI ON (P_ORDINI.CODDEST = CLIENTI.CODICE) WHERE P_ORDINI.STATUS='CONFERMA AGE'";
    else
        sql << ", P_DEST.RAGSOC, P_DEST.INDIRIZZO, P_DEST.CITTA, P_DEST.CAP, P_DEST.PROVINCIA, P_DEST.NAZIONE, P_DEST.PI, "
               "P_DEST.TELEFONO, P_DEST.FAX, P_DEST.MAIL"
            << " FROM P_ORDINI LEFT JOIN P_DEST ON (P_ORDINI.CODDEST = P_DEST.CODICE AND "
               "P_DEST.CODICEAGE=P_ORDINI.IDUTENTE)  WHERE P_ORDINI.STATUS='CONFERMA AGE'";
    // The warehouse comes from the line table: a number, written as one.
    sql << " AND P_ORDINI.MAGAZZINO=" + QString::number(MagazzinoPortale.toInt());
    QueryOrdini.SetSQL(sql);
    // The grid keeps its own copy of the starting SQL, which must match the text just given to the
    // query.
    GridOrdini->SQLIniziale = sql;
    GridOrdini->CaricaAspettoGriglia();
}

QString TOrdiniPortaleForm::TestoRiga(const char* campo) { return lista_->TestoRiga(campo); }

void TOrdiniPortaleForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Runs at each show event, after the base class has handled it.
    RunHandler([this] { FormShow(); });
}

// Refuses to work while order rows hold a serial that has neither an export session nor a matching
// entry in SIMULAEVASIONIAR. It looks only at orders whose line has TIPOORDINE 1.
void TOrdiniPortaleForm::FormShow()
{
    QueryAux1.Close();
    // The LEFT JOIN with the final IS NULL test keeps the serials that have no match. As an
    // aggregate without grouping it returns one row even when nothing is found, so the fields can
    // be read without testing for the end. MIN picks a single example for the message and compares
    // text, so "10 X" comes before "9 Y".
    QueryAux1.SetSQL(QStringList{"SELECT COALESCE(COUNT(*),0) TOT, MIN(OCR.CODICEDOCUMENTO||' '||OCR.SERIALE) INFOERRORE",
        "FROM RIGHEORDC OCR ", "INNER JOIN ORDC OC ON (OC.ID=OCR.CODICEDOCUMENTO) ",
        "LEFT JOIN SIMULAEVASIONIAR SR ON (OCR.SERIALE=SR.BARCODECONSERIALE) ",
        "WHERE OC.LINEA IN (SELECT NOME FROM LINEE WHERE TIPOORDINE=1) AND OCR.SERIALE IS NOT NULL AND "
        "OCR.ID_SESS_ORD_EXP IS NULL AND SR.BARCODECONSERIALE IS NULL"});
    QueryAux1.Open();
    const int totale = QueryAux1.FieldByName("TOT").AsInteger();
    const QString info = QueryAux1.FieldByName("INFOERRORE").AsString();
    QueryAux1.Close();
    if (totale > 0) {
        Dialogs().ShowMessage(MessageKind::Information,
            "Non si possono fare ricevi web se ci sono seriali assegnati con simula rapidi o assegnati manualmente in pending. "
            "Ordine cliente " + info);
        // The close is queued with a zero timer, so it happens once the show event has returned
        // and not in the middle of it.
        QTimer::singleShot(0, this, [this] { close(); });
    }
}

// Common exit of the dialog, however it is closed. The incoming result is dropped and Accepted is
// reported, so the caller has to look at UltimoIdOrdC to know whether an order was created.
void TOrdiniPortaleForm::done(int result)
{
    Q_UNUSED(result);
    RunHandler([this] { FormClose(); });
    QDialog::done(QDialog::Accepted);
}

void TOrdiniPortaleForm::FormClose()
{
    // The grid layout is saved only while the query is open, that is, while the grid has columns
    // from it.
    if (QueryOrdini.Active())
        GridOrdini->SalvaAspettoGriglia();
    // Forgets the line chosen for this opening. The check box below is saved here at closing,
    // unlike the automatic commitment one, which is saved at each click.
    hub_->SettaValoreTabX("RiceviWebLinea", "", true);
    hub_->SettaValoreTabX("RICEVIWEBESCLSEGNINCAGLI", CheckEscludiSegnalazIncagli->isChecked() ? "1" : "0", true);
}

void TOrdiniPortaleForm::GridOrdiniDblClick()
{
    // A picked order offers its customer and SAP order for the confirmation.
    if (lista_->InvertiSelezione()) {
        // Filled only when the double click selects the row; deselecting leaves the texts as they
        // are. With several orders picked, the boxes show the last one, but a group confirmation
        // does not read them.
        EditCodiceCli->setText(QueryOrdini.FieldText("CODDEST"));
        EditOrdSap->setText(QueryOrdini.FieldText("ORDINE_SAP"));
    }
}

void TOrdiniPortaleForm::ButtonSelezionaClick() { lista_->SelezionaTutti(); }

void TOrdiniPortaleForm::ButtonDeselezionaClick() { lista_->DeselezionaTutti(); }

void TOrdiniPortaleForm::ButtonAggiornaClick() { lista_->Aggiorna(hub_->IBTransaction1); }

void TOrdiniPortaleForm::ButtonLineaRicFFWHelpClick()
{
    Dialogs().ShowMessage(MessageKind::Information,
        QString::fromUtf8("LINEA METODO STD: linea ottenuta con il metodo classico per il riceviweb (lettura numero magazzino "
                          "a cui l'ordine è associato, ricavo linea da tabella LINEE ORDINI)") +
            "\n\nLINEA B:  linea impostata sulla combo LINEA B in impostazioni internet");
}

void TOrdiniPortaleForm::ButtonOrdiniFFWClick()
{
    // The choice is read again at the click. In both branches the exclusion flag is copied before
    // the dialog runs, so it reflects the check box at that moment.
    if (hub_->ValoreTabX("UsaFTPECommerce", true) == "1") {
        TOrdiniPortaleFTPForm ordiniFtp(*this, hub_);
        ordiniFtp.EscludiSegnalazIncagli = CheckEscludiSegnalazIncagli->isChecked();
        Dialogs().ExecModal(ordiniFtp);
        return;
    }
    TOrdiniPortaleFFWForm ordiniFfw(*this, hub_);
    ordiniFfw.EscludiSegnalazIncagli = CheckEscludiSegnalazIncagli->isChecked();
    Dialogs().ExecModal(ordiniFfw);
}

void TOrdiniPortaleForm::CheckBoxImpegnoAutomaticoClick()
{
    hub_->SettaValoreTabX("RICEVIWEBPORTALEIMPAUTO", CheckBoxImpegnoAutomatico->isChecked() ? "1" : "0", true);
}

// Finds the document line for the row under the cursor and leaves it in Linea, showing its own
// message when it returns false. The caller must have put the cursor on the right order first. In
// the line B case TipoDoc is not touched; ConfermaOrdineFunc sets it later.
bool TOrdiniPortaleForm::LineaRigaCorrente(const QString& messaggioLinea)
{
    QString magazzino = TestoRiga("MAGAZZINO");
    if (ComboLineaRicFFW->currentIndex() == 0) {
        Linea.clear();
        CalcolaLineeOrdini(magazzino, QueryOrdini.FieldText("NATURA"), QueryOrdini.FieldText("ID_RIF_ORIG"), {}, TipoDoc, Linea);
        if (Linea.isEmpty() || TipoDoc.isEmpty()) {
            // The message shows "1" for an empty warehouse because CalcolaLineeOrdini searches
            // with that same default.
            Dialogs().ShowMessage(MessageKind::Warning, messaggioLinea + (magazzino.isEmpty() ? QString("1") : magazzino));
            return false;
        }
        return true;
    }
    // The default is applied before the comparison below, so an order without a warehouse is
    // accepted when line B belongs to warehouse "1". The two are compared as text.
    if (magazzino.isEmpty())
        magazzino = "1";
    if (LineaB.isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Linea B non configurata nelle impostazioni");
        return false;
    }
    if (MagazzinoLineaB != magazzino) {
        Dialogs().ShowMessage(MessageKind::Warning, AvvisoMagazzinoLineaB(magazzino));
        return false;
    }
    Linea = LineaB;
    return true;
}

void TOrdiniPortaleForm::ButtonDettagliClick()
{
    if (QueryOrdini.IsEmpty())
        return;
    TRichiestaDADUdev richiesta;
    richiesta.NomeTabella = "P_STOINSCAR";
    richiesta.CodiceProgettoForm = 202;
    richiesta.SituazioneForm = 78;
    richiesta.CodiceProgetto = 202;
    richiesta.SituazioneRIVAvod = 79;
    // Each pair is the field name followed by the caption shown for it.
    richiesta.CampiVis = {{"IDINSERIMENTO", "RIGA"}, {"CODICEBARCODE", "CODICE BARCODE"}, {"QUANTITA", "QUANTITA"},
        {"STATUS", "STATUS"}};
    VediDettagliOrdinePortale(*hub_, *this, richiesta, "P_ORDINI", TestoRiga("IDSESSIONE").toLongLong());
}

void TOrdiniPortaleForm::ButtonClienteClick()
{
    CercaClienteOrdinePortale(*hub_, *this, *EditCodiceCli);
}

// Works on the row under the cursor, not on the selected orders. It passes true so that the check
// window opens even when nothing is wrong.
void TOrdiniPortaleForm::ButtonVerificaRegolaritaClick()
{
    if (QueryOrdini.IsEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Nessun ordine selezionato");
        return;
    }
    if (LineaRigaCorrente("Linea documento non trovata per il magazzino "))
        VerificaRegolarita(TestoRiga("IDSESSIONE"), Linea, true);
}

// The outcome is ready as soon as the check form is constructed. An irregular order opens the
// window and passes only if the user accepts it; a regular one passes however the window is
// closed, and during a confirmation it is not shown at all.
bool TOrdiniPortaleForm::VerificaRegolarita(const QString& idSessione, const QString& linea, bool interattivo)
{
    TVerRegoQaxForm check(this, docF_, cliForF_, idSessione, linea);
    if (!check.Regolare)
        return Dialogs().ExecModal(check) == QDialog::Accepted;
    if (interattivo)
        Dialogs().ExecModal(check);
    return true;
}

bool TOrdiniPortaleForm::AnnullaOrdine(const QString& idSessione)
{
    return AnnullaOrdinePortale(*hub_, QueryAux1, "P_ORDINI", "OrdiniPortale.sql", idSessione);
}

// Cancels every selected order after one question. The cancellations are followed by a single
// commit, and the selection is emptied so that no cancelled ID stays in it.
void TOrdiniPortaleForm::ButtonAnnullaClick()
{
    if (OrdiniSelezionati.isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Information, "Selezionare almeno un ordine con doppio click");
        return;
    }
    if (!Dialogs().Confirm("Attenzione: con questa operazione stai rendendo gli ordini selezionati annullati.\nProcedo?"))
        return;
    ButtonAggiornaClick();
    // The loop runs over a copy taken after the refresh, so a change to the shared selection
    // during the work cannot disturb it.
    const QStringList selezionati = OrdiniSelezionati;
    for (const QString& id : selezionati)
        AnnullaOrdine(id);
    hub_->IBTransaction1.CommitRetaining();
    OrdiniSelezionati.clear();
    ButtonAggiornaClick();
}

// The order's row made current: every check and confirmation reads its
// data from the current row, which must never be another order's.
bool TOrdiniPortaleForm::PosizionaOrdine(const QString& idSessione)
{
    // Locate moves the query's cursor. It fails, for example, when the order no longer has the
    // status that the list filters on.
    if (!QueryOrdini.Locate("IDSESSIONE", {idSessione})) {
        Dialogs().ShowMessage(MessageKind::Error, "Errore: ordine " + idSessione + " non trovato nella lista degli ordini: nessuna conferma eseguita.");
        return false;
    }
    // The list is told of the move, because TestoRiga reads through lista_ while other values are
    // read straight from the query; both must speak of the same order.
    lista_->SegueCursore();
    return true;
}

// Confirms a single order. Customer and SAP order come from the edit boxes, where the user may
// have corrected them, and the rest comes from the row.
bool TOrdiniPortaleForm::ConfermaOrdine(const QString& idSessione)
{
    // The refresh can move the cursor, so the order is located after it and not before.
    ButtonAggiornaClick();
    if (!PosizionaOrdine(idSessione))
        return false;
    // The empty last argument leaves the origin line to be looked up from the simulation when
    // NATURA is filled.
    return ConfermaOrdineFunc(idSessione, TestoRiga("MAGAZZINO"), EditCodiceCli->text(), EditOrdSap->text(),
        QueryOrdini.FieldText("DOCUMENTO_SAP"), QueryOrdini.FieldText("DATADOCUMENTO_SAP"), QueryOrdini.FieldText("NATURA"),
        QueryOrdini.FieldText("ID_RIF_ORIG"), {});
}

// Runs in three stages: validate the typed data, check every selected order, then write. Until the
// second stage is over no order has been created, so a refusal leaves the selection and the boxes
// ready for another try.
void TOrdiniPortaleForm::ButtonConfermaClick()
{
    if (OrdiniSelezionati.isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Information, "Selezionare almeno un ordine con doppio click");
        return;
    }
    bool valido = true;
    // The edit boxes hold the data of one order, so they are validated only when one is selected.
    // A group takes its data from the rows instead.
    if (OrdiniSelezionati.size() == 1) {
        if (!PosizionaOrdine(OrdiniSelezionati.first()))
            return;
        if (StoreBelvio && EditCodiceCli->text().isEmpty())
            EditCodiceCli->setText(QueryOrdini.FieldText("CODDEST"));
        valido = ClienteOrdinePortaleValido(QueryAux1, EditCodiceCli->text(), false);
        if (!StoreBelvio) {
            bool numero = false;
            EditOrdSap->text().toLongLong(&numero);
            // A missing SAP order is reported even if the customer was already refused, while the
            // check for a number speaks up only when the customer is valid. "4500" passes and
            // "45A" does not.
            if (EditOrdSap->text().isEmpty()) {
                Dialogs().ShowMessage(MessageKind::Error, "Inserire un Codice ORDINE SAP da associare all'ordine!");
                valido = false;
            } else if (valido && !numero) {
                Dialogs().ShowMessage(MessageKind::Error, "Inserire un Codice ORDINE SAP numerico da associare all'ordine!");
                valido = false;
            }
        }
    }
    // Every selected order gets its own line and cart check, not only the
    // one under the cursor.
    for (const QString& id : OrdiniSelezionati) {
        // The first refusal ends the checks, so the user gets no further windows for the remaining
        // orders.
        if (!valido)
            break;
        // The order of the three calls matters: the cursor is placed first, the line is then
        // worked out from that row, and the check uses the line just stored in Linea.
        valido = PosizionaOrdine(id) && LineaRigaCorrente("Errore: Linea documento non trovato per il magazzino ") &&
                 VerificaRegolarita(id, Linea, false);
    }
    if (!valido)
        return;
    bool riuscito = true;
    if (OrdiniSelezionati.size() < 2) {
        riuscito = ConfermaOrdine(OrdiniSelezionati.first());
        if (riuscito && CheckBoxImpegnoAutomatico->isChecked()) {
            // The order is committed before its ID goes to the external library, which receives
            // plain numbers and not this transaction.
            hub_->IBTransaction1.CommitRetaining();
            ImpegnaOrd(UltimoIdOrdC);
        }
    } else {
        // Holds what a confirmation needs from a row, so that all the rows are read before the
        // first order is written and later cursor moves do not matter.
        struct Dati { QString id, magazzino, cliente, ordine, documento, data, natura, rif; };
        std::vector<Dati> ordini;
        // The orders are collected in the sequence of the list, not in the one in which they were
        // picked.
        for (QueryOrdini.First(); !QueryOrdini.Eof(); QueryOrdini.Next()) {
            const QString id = QueryOrdini.FieldText("IDSESSIONE");
            if (!OrdiniSelezionati.contains(id))
                continue;
            Dati d{id, QueryOrdini.FieldText("MAGAZZINO"), QueryOrdini.FieldText("CODCLIENTE_SAP"),
                QueryOrdini.FieldText("ORDINE_SAP"), QueryOrdini.FieldText("DOCUMENTO_SAP"),
                QueryOrdini.FieldText("DATADOCUMENTO_SAP"), QueryOrdini.FieldText("NATURA"), QueryOrdini.FieldText("ID_RIF_ORIG")};
            // One incomplete order stops the whole group. With three selected and the third
            // lacking DOCUMENTO_SAP, none of them is confirmed and the selection stays.
            if (d.cliente.isEmpty() || d.ordine.isEmpty() || d.documento.isEmpty() || d.data.isEmpty()) {
                Dialogs().ShowMessage(MessageKind::Error, "Errore: ordine " + id +
                                                              " dati SAP mancanti. Si invita a procedere con selezione singola "
                                                              "e assegnare di volta in volta i dati mancanti.");
                return;
            }
            ordini.push_back(d);
        }
        // Each successful call commits its own order. If the second of three fails, the first
        // remains confirmed and the third is not attempted.
        for (const Dati& d : ordini) {
            riuscito = ConfermaOrdineFunc(d.id, d.magazzino, d.cliente, d.ordine, d.documento, d.data, d.natura, d.rif, {});
            if (!riuscito)
                break;
            if (CheckBoxImpegnoAutomatico->isChecked()) {
                hub_->IBTransaction1.CommitRetaining();
                ImpegnaOrd(UltimoIdOrdC);
            }
        }
    }
    // The rollback reaches only work not yet committed, so orders confirmed earlier in the loop
    // survive it. The retaining forms keep the shared transaction usable afterwards.
    if (riuscito)
        hub_->IBTransaction1.CommitRetaining();
    else
        hub_->IBTransaction1.RollbackRetaining();
    // Once writing has been attempted, boxes and selection are emptied whether it succeeded or
    // not; orders still pending have to be picked again.
    EditCodiceCli->clear();
    EditOrdSap->clear();
    OrdiniSelezionati.clear();
    ButtonAggiornaClick();
}

// Loads line B, its document type and its warehouse. Without a configured line the warehouse stays
// empty, and LineaRigaCorrente refuses line B with a message.
void TOrdiniPortaleForm::InizializzaLinee()
{
    LineaB = hub_->ValoreTabX("WEBLINEABORDINI", true);
    TipoDocB = hub_->ValoreTabX("WEBTIPOBORDINI", true);
    MagazzinoLineaB.clear();
    if (LineaB.isEmpty())
        return;
    QueryAux1.Close();
    QueryAux1.SetSQL(QStringList{"SELECT", "  MAGAZZINOCOLLEGATO", "FROM", "  LINEE", "WHERE", "  NOME=:NOME"});
    QueryAux1.ParamByName("NOME").SetString(LineaB);
    QueryAux1.Open();
    if (!QueryAux1.Eof())
        MagazzinoLineaB = QueryAux1.FieldByName("MAGAZZINOCOLLEGATO").AsString();
    QueryAux1.Close();
    // A line that is unknown or has no linked warehouse is taken to belong to the current
    // warehouse.
    if (MagazzinoLineaB.isEmpty())
        MagazzinoLineaB = hub_->CaricaParametro("MagazzinoCorrente");
}

QString TOrdiniPortaleForm::AvvisoMagazzinoLineaB(const QString& magazzinoOrdine) const
{
    return "La linea " + LineaB + " fa riferimento al " + "magazzino " + MagazzinoLineaB +
           ", mentre l'ordine selezionato fa " + "riferimento al magazzino " + magazzinoOrdine;
}

// Adds one line with date and time to the log in the program folder. The file is opened and closed
// at each call, so nothing stays buffered between entries. A file that cannot be opened raises an
// exception, which also interrupts the caller.
void TOrdiniPortaleForm::AppendLog(const QString& testoLog)
{
    QFile file(QDir(ProgramFolder()).filePath("logOrdiniPortale.txt"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        throw std::runtime_error(("Errore di scrittura del file " + file.fileName()).toStdString());
    const QDateTime now = QDateTime::currentDateTime();
    // Declared after the file, so it is destroyed first and flushes its text while the file is
    // still open.
    QTextStream out(&file);
    out << DateToStr(now.date()) << ' ' << TimeToStr(now.time()) << "  " << testoLog << '\n';
}

// Finds the line and document type for a warehouse and returns them through the two reference
// arguments. Both are cleared first, and callers recognise a failed search by their being empty.
// An order with a NATURA must match the line its simulation came from. The search uses QueryAux1
// and closes whatever was open there.
void TOrdiniPortaleForm::CalcolaLineeOrdini(QString magazzino, const QString& natura, const QString& idRifOrig,
    QString lineaOrigine, QString& tipoDoc, QString& linea)
{
    linea.clear();
    tipoDoc.clear();
    if (magazzino.isEmpty())
        magazzino = "1";
    const auto numeroMagazzino = PortaleIntero(magazzino);
    // A warehouse that is not a number ends the search with both results empty, which the callers
    // report to the user.
    if (!numeroMagazzino)
        return;
    Query& q = QueryAux1;
    // Accepts a line only when it is the sole candidate. The count must be 1 because, with two
    // rows, the two MIN values could come from different rows and pair a line with the wrong
    // document type.
    const auto unicaLinea = [&](bool soloSenzaOrigine) {
        q.Close();
        q.SetSQL(QStringList{"SELECT COALESCE(COUNT(*),0) TOT, MIN(LINEA) LINEA, MIN(TIPODOC) TIPODOC ",
            "FROM LINEEORDINI ", "WHERE MAGAZZINO=:MAGAZZINO"});
        if (soloSenzaOrigine)
            q.SQL() << " AND COALESCE(LINEAORIGINE,'')=''";
        q.ParamByName("MAGAZZINO").SetInt64(*numeroMagazzino);
        q.Open();
        if (q.FieldByName("TOT").AsInteger() == 1) {
            linea = q.FieldByName("LINEA").AsString();
            tipoDoc = q.FieldByName("TIPODOC").AsString();
        }
        q.Close();
    };
    // The origin line is looked up only when the caller did not give one. If the simulation does
    // not exist, it stays empty and the search goes on.
    if (!natura.isEmpty() && lineaOrigine.isEmpty()) {
        const auto idSimulazione = PortaleIntero(idRifOrig);
        // Without a numeric simulation ID the origin cannot be known, so this is raised as an
        // error and not treated as a line not found.
        if (!idSimulazione)
            throw std::runtime_error(("Ordine di natura " + natura + " senza simulazione di origine").toStdString());
        q.Close();
        q.SetSQL("SELECT LINEASIMULAZIONE FROM SIMULAEVASIONIAT WHERE ID=:ID");
        q.ParamByName("ID").SetInt64(*idSimulazione);
        q.Open();
        if (!q.Eof())
            lineaOrigine = q.FieldByName("LINEASIMULAZIONE").AsString();
        q.Close();
    }
    q.Close();
    q.SetSQL(QStringList{"SELECT LINEA,TIPODOC ", "FROM LINEEORDINI ", "WHERE MAGAZZINO=:MAGAZZINO"});
    // An order without NATURA may use only lines with no origin, whether null or empty; the others
    // need the exact origin line.
    if (natura.isEmpty())
        q.SQL() << " AND COALESCE(LINEAORIGINE,'')=''";
    else
        q.SQL() << " AND LINEAORIGINE=:LINEAORIGINE";
    q.ParamByName("MAGAZZINO").SetInt64(*numeroMagazzino);
    if (!natura.isEmpty())
        q.ParamByName("LINEAORIGINE").SetString(lineaOrigine);
    q.Open();
    const QString trovata = q.Eof() ? QString() : q.FieldByName("LINEA").AsString();
    if (!trovata.isEmpty()) {
        linea = trovata;
        tipoDoc = q.FieldByName("TIPODOC").AsString();
        q.Close();
        return;
    }
    // The second attempt widens the search in the direction not yet tried. With NATURA it looks at
    // lines without an origin; without NATURA it looks at all lines of the warehouse. If warehouse
    // 2 has a single line and that one has an origin, a plain order takes it; with two such lines
    // the results stay empty.
    unicaLinea(!natura.isEmpty());
}

void TOrdiniPortaleForm::ErroreConferma(const Query& query, const QString& prefisso, const QString& idSessione)
{
    SegnalaErroreOrdinePortale(*hub_, "OrdiniPortale.sql", query, prefisso, idSessione);
}

// Writes one portal order as a customer order. It works out line and type, creates the header,
// fills it, adds the rows, marks the portal order and commits. After the header is created,
// failures in the updates and rows are gathered in risultato, so that control reaches the removal
// at the end. On success UltimoIdOrdC holds the new ID.
bool TOrdiniPortaleForm::ConfermaOrdineFunc(const QString& idSessione, QString magazzino, const QString& codCliente,
    const QString& ordineSap, const QString& documentoSap, const QString& dataDocumentoSap, const QString& natura,
    const QString& idRifOrig, QString lineaOrigine)
{
    AppendLog("ConfermaOrdineFunc " + idSessione + " " + magazzino + " " + codCliente + " " + ordineSap);
    Linea.clear();
    if (magazzino.isEmpty())
        magazzino = "1";
    // Line and type are worked out again from the arguments, so the function does not depend on
    // what an earlier check left in the members.
    if (ComboLineaRicFFW->currentIndex() == 0) {
        CalcolaLineeOrdini(magazzino, natura, idRifOrig, lineaOrigine, TipoDoc, Linea);
        if (Linea.isEmpty() || TipoDoc.isEmpty()) {
            Dialogs().ShowMessage(MessageKind::Information,
                "Errore: Linea documento e/o Tipo documento non trovati per il magazzino " + magazzino);
            return false;
        }
    } else {
        Linea = LineaB;
        TipoDoc = TipoDocB;
        if (Linea.isEmpty() || TipoDoc.isEmpty()) {
            Dialogs().ShowMessage(MessageKind::Information,
                "Errore: Linea documento e/o Tipo documento non configurati nella sezione \"Parametri Ordini Web\" delle impostazioni");
            return false;
        }
        if (MagazzinoLineaB != magazzino) {
            Dialogs().ShowMessage(MessageKind::Warning, AvvisoMagazzinoLineaB(magazzino));
            return false;
        }
    }
    AppendLog("ConfermaOrdineFunc 2 " + Linea + " " + TipoDoc);

    QString codIva;
    // The VAT code is needed before anything is written: an empty one ends the confirmation here.
    // It is later copied to each row; outside this mode it stays empty and CODIVA is left out.
    if (StoreBelvio) {
        codIva = CodiceIvaClienteOrdinePortale(QueryAux1, codCliente, false);
        if (codIva.isEmpty())
            return false;
    }
    AppendLog("ConfermaOrdineFunc 3 " + codIva);

    const auto chiave = PortaleIntero(idSessione);
    if (!chiave) {
        Dialogs().ShowMessage(MessageKind::Warning, "Ordine del portale non valido: " + idSessione);
        return false;
    }
    // Has a query of its own because it must stay open to the end, while QueryAux1 and QueryAux2
    // are reused for other statements.
    Query ordine(&hub_->IBDatabase1, &hub_->IBTransaction1);
    ordine.SetSQL("SELECT * FROM P_ORDINI WHERE IDSESSIONE = :IDSESSIONE");
    ordine.ParamByName("IDSESSIONE").SetInt64(*chiave);
    ordine.Open();
    AppendLog("ConfermaOrdineFunc 4");
    if (ordine.Eof()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Ordine del portale non trovato: " + idSessione);
        return false;
    }
    const auto testo = [&ordine](const char* campo) { return ordine.FieldByName(campo).AsString(); };

    // The header stays pending with its rows until the whole order is
    // written: a failure (or a killed process) leaves no half order.
    const QString primoPrima = PrimoIdOrdC;
    // Both IDs are remembered so that a failed order can be struck from the range returned to the
    // caller.
    const QString ultimoPrima = UltimoIdOrdC;
    bool risultato = docF_.InserisciOrdC(UltimoIdOrdC, Linea, QDate::currentDate(), TipoDoc, false);
    // Set by the first order only, so that over a group the two members mark the first and the
    // last ID created.
    if (PrimoIdOrdC.isEmpty())
        PrimoIdOrdC = UltimoIdOrdC;
    // A separate copy, used by every statement below to address this header.
    const QString nuovoId = UltimoIdOrdC;

    QueryAux1.Close();
    // ID=ID changes nothing; it lets every optional column start with a comma. Each condition that
    // adds a column is repeated below where its value is bound, and the two must stay in step, or
    // a parameter would be missing or left without a value.
    QStringList testata{"UPDATE ORDC SET ID=ID", ", CODICECLIENTE=:CODICECLIENTE"};
    if (!StoreBelvio)
        testata << ", INFO1=:INFO1";
    QDate dataDocumento;
    if (!documentoSap.isEmpty())
        testata << ", NUMEROORDINECLI=:NUMEROORDINECLI";
    if (!dataDocumentoSap.isEmpty()) {
        testata << ", DATAORDINECLI=:DATAORDINECLI";
        // An unreadable date leaves dataDocumento invalid, and the header is then refused instead
        // of being stored without its date.
        TryStrToDate(dataDocumentoSap, dataDocumento);
    }
    // A payment code that is empty or not a number is simply left out of the update.
    const auto pagamento = PortaleIntero(testo("CODICEPAGAMENTO"));
    if (!testo("IDAGENTE").isEmpty())
        testata << ", AGENTE=:AGENTE";
    if (!ordine.FieldByName("DATAORAORDINE").IsNull())
        testata << ", RIFDATAWEB=:RIFDATAWEB";
    testata << ", RIFIDWEB=:RIFIDWEB";
    if (!testo("NUMEROORDINE").isEmpty())
        testata << ", RIFNUMWEB=:RIFNUMWEB";
    if (!testo("NOTEORDINE").isEmpty())
        testata << ", NOTE=:NOTE";
    if (pagamento)
        testata << ",CODICEPAGAMENTO=:CODICEPAGAMENTO";
    if (!testo("INFO3").isEmpty())
        testata << ",INFO3=:INFO3";
    testata << "WHERE ID=:ID";
    QueryAux1.SetSQL(testata);
    try {
        QueryAux1.ParamByName("CODICECLIENTE").SetString(codCliente);
        if (!StoreBelvio)
            QueryAux1.ParamByName("INFO1").SetString(ordineSap);
        if (!documentoSap.isEmpty())
            QueryAux1.ParamByName("NUMEROORDINECLI").SetString(documentoSap);
        if (!dataDocumentoSap.isEmpty())
            QueryAux1.ParamByName("DATAORDINECLI").SetDate(dataDocumento);
        if (!testo("IDAGENTE").isEmpty())
            QueryAux1.ParamByName("AGENTE").SetString(testo("IDAGENTE"));
        if (!ordine.FieldByName("DATAORAORDINE").IsNull())
            QueryAux1.ParamByName("RIFDATAWEB").SetDateTime(ordine.FieldByName("DATAORAORDINE").AsDateTime());
        QueryAux1.ParamByName("RIFIDWEB").SetString(testo("IDSESSIONE"));
        if (!testo("NUMEROORDINE").isEmpty())
            QueryAux1.ParamByName("RIFNUMWEB").SetString(testo("NUMEROORDINE"));
        if (!testo("NOTEORDINE").isEmpty())
            QueryAux1.ParamByName("NOTE").SetString(PortaleAccento(testo("NOTEORDINE")));
        if (pagamento)
            QueryAux1.ParamByName("CODICEPAGAMENTO").SetInt64(*pagamento);
        if (!testo("INFO3").isEmpty())
            QueryAux1.ParamByName("INFO3").SetString(testo("INFO3"));
        QueryAux1.ParamByName("ID").SetString(nuovoId);
        // Thrown here to share the failure path below, which stays quiet because risultato is
        // already false.
        if (!risultato)
            throw std::runtime_error("no header");
        // With a date that was given but could not be read, the update is not run at all.
        if (dataDocumentoSap.isEmpty() || dataDocumento.isValid())
            QueryAux1.ExecQuery();
        // Exactly one header must have changed. No row at all means the new ID was not found, and
        // the order cannot go on.
        if (QueryAux1.RowsAffected() != 1 || (!dataDocumentoSap.isEmpty() && !dataDocumento.isValid()))
            throw std::runtime_error("header not updated");
    } catch (const std::exception&) {
        // A header that could not be created has had its own error box.
        if (risultato)
            ErroreConferma(QueryAux1, "Errore interno durante l'inserimento dell'ordine ID ", idSessione);
        risultato = false;
    }
    AppendLog("ConfermaOrdineFunc 5 " + nuovoId);

    QueryAux2.Close();
    // A cart row is taken only with STATUS '1' and when its barcode leads to an article. COALESCE
    // makes a null extension equal to an empty one, which a plain comparison would not do. The
    // ordering fixes the row numbers assigned below.
    QueryAux2.SetSQL(QStringList{
        "SELECT P.CODICEBARCODE, P.QUANTITA, P.PREZZOUNITARIO, P.CODICECARTONE, P.SERIALECARTONE,",
        "  P.SERIALECARTONEASSEGNATO, A.CODICE, A.ESTENSIONE, A.DESCRIZIONE1, A.UDM",
        "FROM P_STOINSCAR P JOIN ANASERMAG S ON (P.CODICEBARCODE=S.CODICEBARCODE)",
        "JOIN ANAMAG A ON A.CODICE=S.CODICEARTICOLO AND COALESCE(A.ESTENSIONE,'')=COALESCE(S.ESTENSIONECODICE,'')",
        "WHERE IDSESSIONE=:IDSESSIONE AND P.STATUS='1'", "ORDER BY P.IDINSERIMENTO"});
    QueryAux2.ParamByName("IDSESSIONE").SetInt64(*chiave);
    // Opened only for a good header. The loop tests risultato first, so it never asks a closed
    // query whether it has ended.
    if (risultato)
        QueryAux2.Open();
    Query riga(&hub_->IBDatabase1, &hub_->IBTransaction1);
    // Rows are numbered from 1 without gaps in order of insertion: cart entries 10, 14 and 15
    // become rows 1, 2 and 3.
    for (int n = 1; risultato && !QueryAux2.Eof(); ++n, QueryAux2.Next()) {
        const auto campo = [this](const char* nome) { return QueryAux2.FieldByName(nome).AsString(); };
        const double valorePrezzo = QueryAux2.FieldByName("PREZZOUNITARIO").IsNull() ? 0 : QueryAux2.FieldByName("PREZZOUNITARIO").AsFloat();
        riga.Close();
        // The row is first created with its key alone and then completed by an update, so the
        // optional columns need to be listed in one statement only.
        riga.SetSQL(QStringList{"INSERT INTO RIGHEORDC(CODICEDOCUMENTO,NRIGA)", "VALUES(:ID,:NRIGA)"});
        riga.ParamByName("ID").SetString(nuovoId);
        riga.ParamByName("NRIGA").SetInteger(n);
        try {
            riga.ExecQuery();
        } catch (const std::exception&) {
            ErroreConferma(riga, "Errore interno durante l'inserimento righe dell'ordine ID ", idSessione);
            // The body goes on to the update even after this failure. The catch below then shows
            // no second message, and the loop ends at its next test.
            risultato = false;
        }
        QStringList aggiorna{"UPDATE RIGHEORDC SET CODICEDOCUMENTO=CODICEDOCUMENTO", ", CODICEARTICOLO=:CODICEARTICOLO",
            ", ESTENSIONECODICE=:ESTENSIONECODICE", ", DESCRIZIONE=:DESCRIZIONE", ", QUANTITAINCIFRE=:QUANTITAINCIFRE",
            ", SERIALE=:SERIALE"};
        // A null price was read as 0, so a missing price and a zero price are treated alike:
        // neither price nor amount is written.
        const bool conPrezzo = valorePrezzo != 0;
        if (conPrezzo)
            aggiorna << ", PREZZOUNITARIO=:PREZZOUNITARIO" << ", IMPORTO=:IMPORTO";
        if (!codIva.isEmpty())
            aggiorna << ", CODIVA=:CODIVA";
        // These columns have the same name in the cart query and in the order row, so one name
        // serves to read the value, to name the column and to name the parameter: UDM yields
        // ",UDM=:UDM". Empty ones are skipped both here and in the binding.
        const char* facoltativi[] = {"CODICECARTONE", "SERIALECARTONE", "SERIALECARTONEASSEGNATO", "UDM"};
        for (const char* nome : facoltativi)
            if (!campo(nome).isEmpty())
                aggiorna << QStringLiteral(",%1=:%1").arg(nome);
        aggiorna << "WHERE CODICEDOCUMENTO=:ID AND NRIGA=:NRIGA";
        riga.Close();
        riga.SetSQL(aggiorna);
        try {
            riga.ParamByName("CODICEARTICOLO").SetString(PortaleAccento(campo("CODICE")));
            riga.ParamByName("ESTENSIONECODICE").SetString(PortaleAccento(campo("ESTENSIONE")));
            riga.ParamByName("DESCRIZIONE").SetString(PortaleAccento(campo("DESCRIZIONE1")));
            riga.ParamByName("QUANTITAINCIFRE").SetFloat(QueryAux2.FieldByName("QUANTITA").AsFloat());
            // The barcode becomes the row's serial, with commas turned into dots: "12,5" is stored
            // as "12.5".
            riga.ParamByName("SERIALE").SetString(campo("CODICEBARCODE").replace(',', '.'));
            if (conPrezzo) {
                riga.ParamByName("PREZZOUNITARIO").SetFloat(valorePrezzo);
                riga.ParamByName("IMPORTO").SetFloat(valorePrezzo);
            }
            if (!codIva.isEmpty())
                riga.ParamByName("CODIVA").SetString(codIva);
            for (const char* nome : facoltativi)
                if (!campo(nome).isEmpty())
                    riga.ParamByName(nome).SetString(campo(nome));
            riga.ParamByName("ID").SetString(nuovoId);
            riga.ParamByName("NRIGA").SetInteger(n);
            riga.ExecQuery();
        } catch (const std::exception&) {
            if (risultato)
                ErroreConferma(riga, "Errore interno durante l'inserimento righe dell'ordine ID ", idSessione);
            risultato = false;
        }
    }
    QueryAux2.Close();

    // The portal order is linked to the new ID and leaves the pending status in the same commit
    // that makes header and rows permanent, so it cannot show as authorised without them.
    if (risultato) {
        QueryAux1.Close();
        QueryAux1.SetSQL("UPDATE P_ORDINI SET STATUS='AUTORIZZATO', RIFIDORDCONFERMA=:ID WHERE IDSESSIONE=:IDSESSIONE");
        QueryAux1.ParamByName("ID").SetString(nuovoId);
        QueryAux1.ParamByName("IDSESSIONE").SetInt64(*chiave);
        try {
            QueryAux1.ExecQuery();
            hub_->IBTransaction1.CommitRetaining();
        } catch (const std::exception&) {
            ErroreConferma(QueryAux1, "Errore interno durante l'inserimento dell'ordine ID ", idSessione);
            risultato = false;
        }
    }
    // An empty ID or "0" is taken to mean that no header exists, so there is nothing to remove.
    if (!risultato && !nuovoId.isEmpty() && nuovoId != "0") {
        // Take back the header and whatever rows it got.
        const TOrdineWebForm::RitiroOrdineWeb ritiro(hub_->IBDatabase1, hub_->IBTransaction1);
        Query elimina(&hub_->IBDatabase1, &hub_->IBTransaction1);
        // The rows go before the header they refer to.
        elimina.SetSQL("DELETE FROM RIGHEORDC WHERE CODICEDOCUMENTO=:ID");
        elimina.ParamByName("ID").SetString(nuovoId);
        elimina.ExecQuery();
        elimina.Close();
        elimina.SetSQL("DELETE FROM ORDC WHERE ID=:ID");
        elimina.ParamByName("ID").SetString(nuovoId);
        elimina.ExecQuery();
        // Without this the caller would be given the ID of an order that has just been deleted.
        PrimoIdOrdC = primoPrima;
        UltimoIdOrdC = ultimoPrima;
    }
    ordine.Close();
    return risultato;
}

// Asks an external library to commit stock for an order already confirmed. A missing library or
// function produces a message and nothing else: the order stays as it is.
void TOrdiniPortaleForm::ImpegnaOrd(const QString& idOrdC)
{
    SiblingLibrary library("ZezarElab");
    if (!library.Loaded()) {
        Dialogs().ShowMessage(MessageKind::Error, SiblingLibrary::MissingFileText(SiblingLibrary::FileNameFor("ZezarElab")));
        return;
    }
    const auto impegna = library.Resolve<SiblingAnteImpegnoArticoliOrdC>("AnteImpegnoArticoliOrdC");
    if (!impegna) {
        Dialogs().ShowMessage(MessageKind::Error,
            SiblingLibrary::MissingFunctionText("AnteImpegnoArticoliOrdC") + " nel file " + SiblingLibrary::FileNameFor("ZezarElab"));
        return;
    }
    impegna(hub_->GetNumUser(), idOrdC.toInt(), 1);
    QString error;
    // Unloaded explicitly, so that an error from unloading can be shown to the user.
    if (!library.Unload(error))
        Dialogs().ShowMessage(MessageKind::Error, "Errore interno nella DLL esterna per l'impegno di magazzino");
}

// Runs the right order form and writes the outcome to the buffer as "first;last". After orders
// 101, 102 and 103 the text is "101;103", after 101 alone it is "101;101", and with no order it is
// empty.
int RiceviOrdiniPortale(TDataModuleDocF& docF, TDataModuleCliForF* cliForF, const QString& linea,
    const QString& tipoDoc, char* buffer)
{
    auto hub = docF.Hub();
    int lineeOrder = 0;
    try {
        Query conta(&hub->IBDatabase1, &hub->IBTransaction1);
        conta.SetSQL("SELECT COALESCE(COUNT(*),0) TOT FROM LINEEORDINIORDER WHERE LINEA=:LINEA");
        // Read before a form is opened, because closing the form clears this setting.
        conta.ParamByName("LINEA").SetString(hub->ValoreTabX("RiceviWebLinea", true));
        conta.Open();
        lineeOrder = conta.FieldByName("TOT").AsInteger();
    } catch (const std::exception&) {
        // A failed count is treated as no configured lines, which leads to the ordinary form
        // instead of stopping the import.
        lineeOrder = 0;
    }
    // Generic over the form type: both forms offer the same members for line, type and IDs, so
    // they are run and read alike.
    const auto ordini = [&](auto& form) {
        form.Linea = linea;
        form.TipoDoc = tipoDoc;
        QString testo;
        // The ID test is the one that counts for the ordinary form, which reports Accepted even
        // when the user just closes it.
        if (Dialogs().ExecModal(form) == QDialog::Accepted && !form.UltimoIdOrdC.isEmpty())
            testo = form.PrimoIdOrdC + ";" + form.UltimoIdOrdC;
        return CopiaRisultato(buffer, testo);
    };
    // The other form needs at least one row for the line in LINEEORDINIORDER and is passed over
    // when FTP orders are enabled.
    if (lineeOrder > 0 && hub->ValoreTabX("UsaFTPECommerce", true) != "1") {
        TOrdiniPortaleOrderForm form(nullptr, docF, cliForF);
        return ordini(form);
    }
    TOrdiniPortaleForm form(nullptr, docF, cliForF);
    return ordini(form);
}
