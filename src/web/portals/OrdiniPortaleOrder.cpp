/*
 * Shows the ORDER portal's confirmed orders in a grid and turns the current one into an ERP
 * customer order, or cancels the selected ones. The constructor builds the widgets and hands the
 * grid, the query and the selection list to lista_, which does the list work behind most buttons.
 * A confirmation goes from ButtonConfermaClick, which checks the customer and the line, to
 * ConfermaOrdine, which writes header, rows and portal status. The writing methods leave the
 * transaction open and the button handlers commit or roll back, so a new caller of ConfermaOrdine
 * or AnnullaOrdine must do the same. Lot number, grid layout and window position are loaded at
 * opening and saved in FormClose.
 */
#include "web/portals/OrdiniPortaleOrder.h"

#include <QDateTime>
#include <algorithm>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dataservices/RichiestaDADUdev.h"
#include "documents/core/DataModuleDocF.h"
#include "framework/RIVAvod.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "session/PosizioneForm.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"
#include "web/portals/ClienteOrdinePortale.h"
#include "web/portals/ListaOrdiniPortale.h"
#include "web/import/OrdiniWebForm.h"

namespace {

// The project number and the two situation numbers are the keys under which grid layout and window
// position are stored. Loading and saving must use the same ones, or the user's settings are not
// found again.
const int ProgettoOrder = 202;
const int SituazioneGrigliaOrder = 128;
const int SituazioneFormOrder = 129;
// Kept as text because it is joined straight into SQL statements and messages.
const QString MagazzinoOrder = QStringLiteral("1");

} // namespace

// QueryOrdini is declared before hub_, so it is initialized first and must take its database from
// docF. QueryAux1 and QueryAux2 are declared after hub_ and can use it. All three queries share
// one transaction, so the list and the confirmation see the same pending data.
TOrdiniPortaleOrderForm::TOrdiniPortaleOrderForm(QWidget* owner, TDataModuleDocF& docF, TDataModuleCliForF*)
    : QDialog(owner), QueryOrdini(&docF.Hub()->IBDatabase1, &docF.Hub()->IBTransaction1), hub_(docF.Hub()), docF_(docF),
      QueryAux1(&hub_->IBDatabase1, &hub_->IBTransaction1), QueryAux2(&hub_->IBDatabase1, &hub_->IBTransaction1)
{
    setObjectName("OrdiniPortaleOrderForm");
    const auto bottone = [this](QPushButton*& button, const char* name, const QString& caption) {
        button = new QPushButton(caption, this);
        button->setObjectName(name);
    };
    bottone(ButtonCliente, "ButtonCliente", "Codice Cliente");
    bottone(Button1, "Button1", "Numero lotto");
    bottone(ButtonNumeroLottoInc, "ButtonNumeroLottoInc", "+");
    bottone(ButtonConferma, "ButtonConferma", "Conferma");
    bottone(ButtonAnnulla, "ButtonAnnulla", "Annulla");
    bottone(ButtonDettagli, "ButtonDettagli", "Vedi Dettagli");
    bottone(ButtonChiudi, "ButtonChiudi", "Chiudi");
    bottone(ButtonAggiorna, "ButtonAggiorna", "Aggiorna");
    bottone(ButtonSeleziona, "ButtonSeleziona", "&Sel. tutto");
    bottone(ButtonDeseleziona, "ButtonDeseleziona", "&Desel. tutto");
    EditCodiceCli = new QLineEdit(this);
    EditCodiceCli->setObjectName("EditCodiceCli");
    EditNumeroLotto = new QLineEdit(this);
    EditNumeroLotto->setObjectName("EditNumeroLotto");
    GridOrdini = new TRIVAvod(this);
    GridOrdini->setObjectName("GridOrdini");
    GridOrdini->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The list keeps working with this form's own grid, query and selection, so the grid must
    // exist by now.
    lista_ = std::make_unique<ListaOrdiniPortale>(*GridOrdini, QueryOrdini, OrdiniSelezionati, true);
    lista_->ColoraSelezionati(Qt::black);

    auto* label1 = new QLabel("Ordini nel portale:", this);
    label1->setObjectName("Label1");
    auto* label2 = new QLabel(QString::fromUtf8("Seleziona gli ordini e poi confermali, annullali oppure non fare niente per "
                                                "lasciarli in sospeso! ATTENZIONE: La conferma e la verifica regolarità "
                                                "funzionano singolarmente e non a gruppi!"), this);
    label2->setObjectName("Label2");
    // Disponi returns the layout it has built, and the command row is added at its end.
    auto* layout = lista_->Disponi(*this, *label1, *label2, *ButtonAggiorna, *ButtonSeleziona, *ButtonDeseleziona);
    auto* comandi = new QHBoxLayout;
    comandi->addWidget(ButtonCliente);
    comandi->addWidget(EditCodiceCli);
    comandi->addWidget(Button1);
    comandi->addWidget(EditNumeroLotto);
    comandi->addWidget(ButtonNumeroLottoInc);
    comandi->addStretch();
    for (QPushButton* b : {ButtonDettagli, ButtonConferma, ButtonAnnulla, ButtonChiudi})
        comandi->addWidget(b);
    layout->addLayout(comandi);
    resize(1142, 675);

    // Clicks reach their handler through RunHandler, as the grid's double click does. The two
    // buttons connected directly below only move the focus or close the window.
    const auto gestore = [this](QAbstractButton* button, void (TOrdiniPortaleOrderForm::*handler)()) {
        connect(button, &QAbstractButton::clicked, this, [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };
    gestore(ButtonCliente, &TOrdiniPortaleOrderForm::ButtonClienteClick);
    gestore(ButtonNumeroLottoInc, &TOrdiniPortaleOrderForm::ButtonNumeroLottoIncClick);
    gestore(ButtonConferma, &TOrdiniPortaleOrderForm::ButtonConfermaClick);
    gestore(ButtonAnnulla, &TOrdiniPortaleOrderForm::ButtonAnnullaClick);
    gestore(ButtonDettagli, &TOrdiniPortaleOrderForm::ButtonDettagliClick);
    gestore(ButtonAggiorna, &TOrdiniPortaleOrderForm::ButtonAggiornaClick);
    gestore(ButtonSeleziona, &TOrdiniPortaleOrderForm::ButtonSelezionaClick);
    gestore(ButtonDeseleziona, &TOrdiniPortaleOrderForm::ButtonDeselezionaClick);
    connect(Button1, &QPushButton::clicked, this, [this] { EditNumeroLotto->setFocus(); });
    connect(ButtonChiudi, &QPushButton::clicked, this, [this] { close(); });
    connect(GridOrdini, &QAbstractItemView::doubleClicked, this, [this] { RunHandler([this] { GridOrdiniDblClick(); }); });
    // Comes last because it fills EditNumeroLotto and opens the list, which need the widgets and
    // lista_ in place.
    Inizializzazione();
}

TOrdiniPortaleOrderForm::~TOrdiniPortaleOrderForm()
{
    // Members are destroyed in reverse order of declaration, so lista_ is gone before QueryOrdini.
    // With the hook cleared, a close of the query at that point cannot call into destroyed
    // objects.
    QueryOrdini.BeforeClose = nullptr;
}

void TOrdiniPortaleOrderForm::Inizializzazione()
{
    const QString icona = ProgramFolder() + "Grafica/VELMODOC.ICO";
    if (QFileInfo::exists(icona))
        setWindowIcon(QIcon(icona));
    setWindowTitle("Gestione Ordini Portale Order - Utente: " + hub_->GetNomeUser() + " - Ditta: " + hub_->GetDitta());
    OrdiniSelezionati.clear();
    PrimoIdOrdC.clear();
    // In this mode ButtonConfermaClick proposes the order's own customer when the field is empty,
    // and clears the field afterwards.
    StoreBelvio = docF_.ValoreTabX("WEBMODALITASTOREORDINI", true) == "1";
    const QString lotto = docF_.ValoreTabX("NUMEROLOTTOORDER", false);
    // Without a stored lot the field starts at 1; otherwise it shows the text saved by FormClose
    // at an earlier closing.
    EditNumeroLotto->setText(lotto.isEmpty() ? QStringLiteral("1") : lotto);

    lista_->Apri(*hub_, ProgettoOrder, SituazioneGrigliaOrder, "PS_ORDINI", [this] { QueryOrdiniBeforeOpen(); });
    CaricaPosizioneForm(*this, hub_->GetNumUser(), SituazioneFormOrder, ProgettoOrder, hub_->IBDatabase1);
}

void TOrdiniPortaleOrderForm::QueryOrdiniBeforeOpen()
{
    // With Tag at 1 the statement already set is kept. A grid without the property reads as 0, so
    // the standard statement is built.
    if (GridOrdini->property("Tag").toInt() == 1)
        return;
    // The LEFT JOIN keeps orders whose CODDEST matches no customer; their CLIENTI columns are
    // null. The status filter is what makes an order leave the list once it has been authorized or
    // cancelled and the list is reopened.
    const QStringList sql{"SELECT PS_ORDINI.IDSESSIONE, PS_ORDINI.IDUTENTE, PS_ORDINI.CODDEST, PS_ORDINI.DATAORAORDINE, "
                          "PS_ORDINI.EMAILUTENTE, PS_ORDINI.TESTOEMAIL, PS_ORDINI.NOTEORDINE",
        ", PS_ORDINI.NUMEROORDINE, PS_ORDINI.RIFIFORDCONFERMA, PS_ORDINI.STATUS, PS_ORDINI.ERRORE, PS_ORDINI.SESSIONERIPR, "
        "PS_ORDINI.AGENTECOMP, PS_ORDINI.MARCHIO, PS_ORDINI.STAGIONE, PS_ORDINI.NRSCAGLIONE, PS_ORDINI.NRFINESTRA",
        ", CLIENTI.RAGSOC, CLIENTI.INDIRIZZO, CLIENTI.CITTA, CLIENTI.CAP, CLIENTI.PROVINCIA, CLIENTI.NAZIONE, "
        "CLIENTI.PIESTERA, CLIENTI.TELEFONO1, CLIENTI.FAX, CLIENTI.EMAIL",
        " FROM PS_ORDINI LEFT JOIN CLIENTI ON (PS_ORDINI.CODDEST = CLIENTI.CODICE)  WHERE PS_ORDINI.STATUS='CONFERMATO'"};
    QueryOrdini.SetSQL(sql);
    GridOrdini->SQLIniziale = sql;
    GridOrdini->CaricaAspettoGriglia();
}

QString TOrdiniPortaleOrderForm::TestoRiga(const char* campo) { return lista_->TestoRiga(campo); }

// Too many digits stop at the int limit instead of wrapping. The loop ends once the value reaches
// 2147483647, so the 64-bit number cannot overflow, and the last step cuts it down: "4294967296"
// gives 2147483647, " -12a" gives -12.
int TOrdiniPortaleOrderForm::ValoreLotto(const QString& testo)
{
    int i = 0;
    while (i < testo.size() && testo[i] == ' ')
        ++i;
    bool negativo = false;
    if (i < testo.size() && (testo[i] == '+' || testo[i] == '-'))
        negativo = testo[i++] == '-';
    qint64 valore = 0;
    for (; i < testo.size() && testo[i].isDigit() && valore < 0x7FFFFFFF; ++i)
        valore = valore * 10 + testo[i].digitValue();
    valore = std::min<qint64>(valore, 0x7FFFFFFF);
    return int(negativo ? -valore : valore);
}

void TOrdiniPortaleOrderForm::GridOrdiniDblClick() { lista_->InvertiSelezione(); }

void TOrdiniPortaleOrderForm::ButtonSelezionaClick() { lista_->SelezionaTutti(this); }

void TOrdiniPortaleOrderForm::ButtonDeselezionaClick() { lista_->DeselezionaTutti(); }

void TOrdiniPortaleOrderForm::ButtonAggiornaClick() { lista_->Aggiorna(hub_->IBTransaction1); }

// Starts from the parsed number, so trailing text disappears: "9a" becomes 10 and an empty field
// becomes 1.
void TOrdiniPortaleOrderForm::ButtonNumeroLottoIncClick()
{
    EditNumeroLotto->setText(QString::number(ValoreLotto(EditNumeroLotto->text()) + 1));
}

void TOrdiniPortaleOrderForm::RiapriLista() { lista_->Riapri(hub_->IBTransaction1); }

// Confirms the order on the grid's current row and ignores OrdiniSelezionati, which serves the
// cancellation.
void TOrdiniPortaleOrderForm::ButtonConfermaClick()
{
    if (QueryOrdini.IsEmpty())
        return;
    if (StoreBelvio && EditCodiceCli->text().isEmpty())
        EditCodiceCli->setText(TestoRiga("CODDEST"));
    if (!ClienteOrdinePortaleValido(QueryAux1, EditCodiceCli->text(), true))
        return;
    // Stops a confirmation early when warehouse 1 has no line. ConfermaOrdine reads the line
    // again, together with the document type, because it can be called on its own.
    QueryAux1.SetSQL("SELECT LINEA FROM LINEEORDINIORDER WHERE MAGAZZINO=" + MagazzinoOrder);
    QueryAux1.Open();
    const QString linea = QueryAux1.Eof() ? QString() : QueryAux1.FieldByName("LINEA").AsString();
    QueryAux1.Close();
    if (linea.isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Errore: Linea documento non trovato per il magazzino " + MagazzinoOrder);
        return;
    }
    // The session is read from the row before the call, since ConfermaOrdine begins by refreshing
    // the list.
    const bool confermato = ConfermaOrdine(TestoRiga("IDSESSIONE"));
    // One commit covers header, rows and portal status. On failure the rollback takes back
    // whatever ConfermaOrdine had written, and it is tried only while the transaction is active.
    if (confermato)
        hub_->IBTransaction1.CommitRetaining();
    else if (hub_->IBTransaction1.Active())
        hub_->IBTransaction1.RollbackRetaining();
    if (StoreBelvio)
        EditCodiceCli->clear();
    // Reopening drops the order just authorized from the grid.
    RiapriLista();
}

void TOrdiniPortaleOrderForm::ErroreOrdine(const Query& query, const QString& prefisso, const QString& idSessione)
{
    SegnalaErroreOrdinePortale(*hub_, "OrdiniPortaleOrder.sql", query, prefisso, idSessione);
}

// Makes all its checks before the first write, so an early false leaves nothing pending. After the
// header is inserted, false means the transaction holds a partial order that the caller must roll
// back. Some header values come from the current row of QueryOrdini and not from a lookup by
// idSessione, so the session passed must be that row's.
bool TOrdiniPortaleOrderForm::ConfermaOrdine(const QString& idSessione)
{
    ButtonAggiornaClick();
    Linea.clear();
    QueryAux1.Close();
    QueryAux1.SetSQL("SELECT LINEA,TIPODOC FROM LINEEORDINIORDER WHERE MAGAZZINO=" + MagazzinoOrder);
    QueryAux1.Open();
    Linea = QueryAux1.Eof() ? QString() : QueryAux1.FieldByName("LINEA").AsString();
    TipoDoc = QueryAux1.Eof() ? QString() : QueryAux1.FieldByName("TIPODOC").AsString();
    QueryAux1.Close();
    if (Linea.isEmpty() || TipoDoc.isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Information,
            "Errore: Linea documento e/o Tipo documento non trovati per il magazzino " + MagazzinoOrder);
        return false;
    }
    const QString codice = EditCodiceCli->text();
    // The same VAT code goes on each order row. Without one the order stops here, before anything
    // is written.
    const QString codIva = CodiceIvaClienteOrdinePortale(QueryAux1, codice, true);
    if (codIva.isEmpty())
        return false;
    // A delivery window is identified by season, NRSCAGLIONE and NRFINESTRA together. Its start
    // date becomes the delivery date of the header.
    QueryAux1.SetSQL("SELECT DATAINIZIOCONSEGNEFINESTRA FROM PS_FINESTRESTAGIONI F INNER JOIN PS_ORDINI O ON "
                     "(F.IDSTAGIONE=O.STAGIONE AND F.NRSCAGLIONE=O.NRSCAGLIONE AND F.NRFINESTRA=O.NRFINESTRA) "
                     "WHERE O.IDSESSIONE=:IDSESSIONE");
    QueryAux1.ParamByName("IDSESSIONE").SetInt64(idSessione.toLongLong());
    QueryAux1.Open();
    const QDate consegna = QueryAux1.Eof() ? QDate() : QueryAux1.Fields(0).AsDate();
    QueryAux1.Close();
    // Without a delivery window the order cannot be completed: no header.
    if (!consegna.isValid()) {
        Dialogs().ShowMessage(MessageKind::Information,
            "Errore: finestra di consegna della stagione non trovata per l'ordine ID " + idSessione + " proveninente dal portale");
        return false;
    }
    // The lot is stored as the parsed number, not as typed: "12a" is written to INFO1 as 12, a
    // blank field as 0.
    const int lotto = ValoreLotto(EditNumeroLotto->text());

    // The header stays pending with its rows: a failure takes it back too.
    const QString ultimoPrecedente = UltimoIdOrdC;
    // InserisciOrdC puts the new ID into UltimoIdOrdC, which callers read as the last confirmed
    // order. The earlier value is therefore put back here and on each later failure.
    if (!docF_.InserisciOrdC(UltimoIdOrdC, Linea, QDate::currentDate(), TipoDoc, false)) {
        UltimoIdOrdC = ultimoPrecedente;
        return false;
    }
    const QString nuovoId = UltimoIdOrdC;
    // Common exit for failures after the header exists: restores the last confirmed ID, reports
    // the query and returns false, so a catch block can return its result directly.
    const auto fallito = [&](const Query& query, const QString& prefisso) {
        UltimoIdOrdC = ultimoPrecedente;
        ErroreOrdine(query, prefisso, idSessione);
        return false;
    };

    // ID=ID changes nothing; it lets each real column begin with a comma, so optional ones can be
    // appended without checking which is first. The column pieces in aggiorna and the pairs in
    // valori must match, as each pair fills the parameter of that name.
    QStringList aggiorna{"UPDATE ORDC SET ID=ID", ", INFO1=:INFO1", ", DATACONSEGNA=:DATACONSEGNA", ", CODICECLIENTE=:CODICECLIENTE"};
    QList<QPair<QString, QVariant>> valori{{"INFO1", QString::number(lotto)}, {"DATACONSEGNA", consegna}, {"CODICECLIENTE", codice}};
    // Adds a column only when the portal gave a value, leaving what InserisciOrdC set otherwise.
    // An AGENTECOMP of 15 adds ", AGENTE=:AGENTE" and the pair AGENTE, 15; an empty one adds
    // neither.
    const auto facoltativo = [&](const char* colonna, const QVariant& valore) {
        if (valore.isNull() || valore.toString().isEmpty())
            return;
        aggiorna << QStringLiteral(", %1=:%1").arg(colonna);
        valori.append({colonna, valore});
    };
    facoltativo("AGENTE", QueryOrdini.FieldValue("AGENTECOMP"));
    facoltativo("RIFDATAWEB", QueryOrdini.FieldValue("DATAORAORDINE"));
    facoltativo("RIFIDWEB", QueryOrdini.FieldValue("IDSESSIONE"));
    facoltativo("RIFNUMWEB", QueryOrdini.FieldValue("NUMEROORDINE"));
    const QString note = QueryOrdini.FieldText("NOTEORDINE");
    facoltativo("NOTE", note.isEmpty() ? QVariant() : QVariant(SostituisciApice(note, QStringLiteral("´"))));
    // Must follow the last optional column, because anything appended later would land after the
    // WHERE.
    aggiorna << "WHERE ID=:ID";
    valori.append({"ID", nuovoId.toInt()});
    QueryAux1.SetSQL(aggiorna);
    try {
        for (const auto& [nome, valore] : valori)
            QueryAux1.ParamByName(nome).SetValue(valore);
        QueryAux1.ExecQuery();
    } catch (const std::exception&) {
        return fallito(QueryAux1, "Errore interno durante l'inserimento dell'ordine ID ");
    }

    QueryAux2.Close();
    // COALESCE makes a null extension equal to an empty one, which a plain comparison would not
    // match. The join is an inner one, so a cart row whose article is not in ANAMAG yields no
    // order row.
    QueryAux2.SetSQL(QStringList{"SELECT * FROM PS_STOINSCAR P ",
        "JOIN ANAMAG A ON A.CODICE=P.CODICEARTICOLO AND COALESCE(A.ESTENSIONE,'')=COALESCE(P.ESTENSIONEARTICOLO,'')",
        "WHERE P.IDSESSIONE=:IDSESSIONE AND P.STATUS='1'"});
    QueryAux2.ParamByName("IDSESSIONE").SetInt64(idSessione.toLongLong());
    // Each row stands for a single unit, so quantity is fixed at 1 and the same parameter fills
    // both unit price and amount. The statement is set once and executed again for each unit with
    // new values.
    QueryAux1.SetSQL(QStringList{"INSERT INTO RIGHEORDC(CODICEDOCUMENTO,NRIGA,CODICEARTICOLO,ESTENSIONECODICE,DESCRIZIONE,",
        "QUANTITAINCIFRE,PREZZOUNITARIO,IMPORTO,CODIVA)",
        "VALUES(:CODICEDOCUMENTO,:NRIGA,:CODICEARTICOLO,:ESTENSIONECODICE,:DESCRIZIONE,1,:PREZZOUNITARIO,:PREZZOUNITARIO,:CODIVA)"});
    // Row numbers run on across the cart: quantities 2 and 3 give NRIGA 1 to 5. A quantity of zero
    // or less gives no row.
    int n = 0;
    try {
        for (QueryAux2.Open(); !QueryAux2.Eof(); QueryAux2.Next()) {
            const int unita = QueryAux2.FieldByName("QUANTITA").AsInteger();
            for (int u = 0; u < unita; ++u) {
                QueryAux1.ParamByName("CODICEDOCUMENTO").SetInteger(nuovoId.toInt());
                QueryAux1.ParamByName("NRIGA").SetInteger(++n);
                for (const auto& [colonna, campo] : {std::pair{"CODICEARTICOLO", "CODICE"}, std::pair{"ESTENSIONECODICE", "ESTENSIONE"},
                         std::pair{"DESCRIZIONE", "DESCRIZIONE1"}})
                    QueryAux1.ParamByName(colonna).SetString(SostituisciApice(QueryAux2.FieldByName(campo).AsString(), "´"));
                QueryAux1.ParamByName("PREZZOUNITARIO").SetValue(QueryAux2.FieldByName("PREZZOUNITARIO").Value());
                QueryAux1.ParamByName("CODIVA").SetInteger(codIva.toInt());
                QueryAux1.ExecQuery();
            }
        }
        QueryAux2.Close();
    } catch (const std::exception&) {
        QueryAux2.Close();
        return fallito(QueryAux1, "Errore interno durante l'inserimento righe dell'ordine ID ");
    }

    // Links the portal order to the new ERP order and takes it out of the CONFERMATO list. Being
    // in the same transaction as header and rows, it cannot be committed without them.
    QueryAux1.SetSQL("UPDATE PS_ORDINI SET STATUS='AUTORIZZATO', RIFIFORDCONFERMA=:RIF WHERE IDSESSIONE=:IDSESSIONE");
    try {
        QueryAux1.ParamByName("RIF").SetInteger(nuovoId.toInt());
        QueryAux1.ParamByName("IDSESSIONE").SetInt64(idSessione.toLongLong());
        QueryAux1.ExecQuery();
    } catch (const std::exception&) {
        return fallito(QueryAux1, "Errore interno durante l'inserimento dell'ordine ID ");
    }
    // Set by the first success only, while UltimoIdOrdC moves on with each one. Confirming orders
    // that get IDs 501, 502 and 503 leaves 501 and 503.
    if (PrimoIdOrdC.isEmpty())
        PrimoIdOrdC = nuovoId;
    return true;
}

bool TOrdiniPortaleOrderForm::AnnullaOrdine(const QString& idSessione)
{
    return AnnullaOrdinePortale(*hub_, QueryAux1, "PS_ORDINI", "OrdiniPortaleOrder.sql", idSessione);
}

// Cancels the selected orders as one group: the first failure ends the loop and the rollback also
// takes back those cancelled before it. The list is refreshed first, and a selected ID that is no
// longer in it is skipped.
void TOrdiniPortaleOrderForm::ButtonAnnullaClick()
{
    ButtonAggiornaClick();
    bool riuscito = true;
    for (QueryOrdini.First(); riuscito && !QueryOrdini.Eof(); QueryOrdini.Next()) {
        const QString id = QueryOrdini.FieldText("IDSESSIONE");
        if (OrdiniSelezionati.contains(id))
            riuscito = AnnullaOrdine(id);
    }
    if (riuscito)
        hub_->IBTransaction1.CommitRetaining();
    else
        hub_->IBTransaction1.RollbackRetaining();
    // The selection is emptied after a failure too, so the user has to select again before another
    // attempt.
    OrdiniSelezionati.clear();
    RiapriLista();
}

void TOrdiniPortaleOrderForm::ButtonDettagliClick()
{
    if (QueryOrdini.IsEmpty())
        return;
    // Window and grid of the detail view have their own situation numbers, apart from those of
    // this form. CampiVis pairs each column with the caption to show.
    TRichiestaDADUdev richiesta;
    richiesta.NomeTabella = "PS_STOINSCAR";
    richiesta.CodiceProgettoForm = ProgettoOrder;
    richiesta.SituazioneForm = 130;
    richiesta.CodiceProgetto = ProgettoOrder;
    richiesta.SituazioneRIVAvod = 131;
    richiesta.CampiVis = {{"IDINSERIMENTO", "RIGA"}, {"CODICEARTICOLO", "CODICE ARTICOLO"},
        {"ESTENSIONEARTICOLO", "ESTENSIONE ARTICOLO"}, {"QUANTITA", "QUANTITA"}, {"STATUS", "STATUS"}};
    VediDettagliOrdinePortale(*hub_, *this, richiesta, "PS_ORDINI", TestoRiga("IDSESSIONE").toLongLong());
}

void TOrdiniPortaleOrderForm::ButtonClienteClick()
{
    CercaClienteOrdinePortale(*hub_, *this, *EditCodiceCli);
}

// Qt passes through here when the dialog is closed by button, window frame or Esc, so the settings
// are saved on each of these ways out. The result is Accepted in each case; callers learn what was
// confirmed from PrimoIdOrdC and UltimoIdOrdC.
void TOrdiniPortaleOrderForm::done(int result)
{
    Q_UNUSED(result);
    RunHandler([this] { FormClose(); });
    QDialog::done(QDialog::Accepted);
}

// The grid layout is saved only if the list is open. The lot is saved as typed, without going
// through ValoreLotto, and is parsed when it is used.
void TOrdiniPortaleOrderForm::FormClose()
{
    if (QueryOrdini.Active())
        GridOrdini->SalvaAspettoGriglia();
    SalvaPosizioneForm(*this, hub_->GetNumUser(), SituazioneFormOrder, ProgettoOrder, hub_->IBDatabase1);
    docF_.SettaValoreTabX("NUMEROLOTTOORDER", EditNumeroLotto->text(), false);
}
