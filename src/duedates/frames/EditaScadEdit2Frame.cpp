/*
 * Lets the user edit one instalment of an editing session and writes it back to EDITASCA.
 * Inizializza loads the payment types, SettaPerEditazione copies the current row into the fields,
 * and Memorizza checks them and updates the row. In between, a code can be typed or picked from a
 * search; both ways end in the same helpers, which complete related fields that are still empty.
 * Typed codes are handled when the focus leaves the field, through the event filter, while timers
 * refresh the descriptions. The texts remembered for bank and payment keep an unchanged code from
 * being decoded again.
 */
#include "duedates/frames/EditaScadEdit2Frame.h"

#include <QFocusEvent>
#include <stdexcept>

#include "dataservices/DataModuleViduRozF.h"
#include "duedates/frames/ScadenzeControlli.h"
#include "duedates/session/IntScadSQL.h"
#include "masterdata/common/Iban.h"
#include "platform/data/DataSet.h"
#include "platform/db/Query.h"
#include "platform/format/Formats.h"
#include "platform/ui/Dialogs.h"
#include "session/NumeroDigitato.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"

// Wires the fields in three ways: timers for descriptions, the event filter for checks on leaving
// a field, and clicks for searches and focus moves. setupUi must come first, since it creates the
// widgets used by all the rest.
TEditaScadEdit2Frame::TEditaScadEdit2Frame(QWidget* parent)
    : QWidget(parent)
{
    setupUi(this);
    MemoNote->setMaximumHeight(fontMetrics().height() * 5);
    Ritarda(TimerPersona, EditCodicePersona, { StaticRagSoc, StaticIndirizzo, StaticCitta }, [this] { TimerPersonaTimer(); });
    Ritarda(TimerPagamento, EditPagamento, { StaticPagamento }, [this] { TimerPagamentoTimer(); }, 1000);
    Ritarda(TimerNsBanca, EditNsBanca, { StaticNsBanca }, [this] { TimerNsBancaTimer(); });
    // These are the four fields that eventFilter compares with; a field missing here would never
    // reach its exit handler.
    for (QLineEdit* edit : { EditCodiceBanca, EditPagamento, EditNsBanca, EditIBAN })
        edit->installEventFilter(this);
    for (QLineEdit* edit : { EditImportoRata, EditImportoDoc })
        CampoNumerico(edit, FloatToStr, ColonnaImporto); // as the row's amounts are shown to edit

    // Takes a member function and runs it through RunHandler, as eventFilter does for the exit
    // handlers, so both kinds of user action go through the same wrapper.
    const auto gestore = [this](QPushButton* pulsante, void (TEditaScadEdit2Frame::*handler)()) {
        connect(pulsante, &QPushButton::clicked, this, [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };
    gestore(ButtonBanca, &TEditaScadEdit2Frame::ButtonBancaClick);
    gestore(ButtonPagamento, &TEditaScadEdit2Frame::ButtonPagamentoClick);
    gestore(ButtonNsBanca, &TEditaScadEdit2Frame::ButtonNsBancaClick);
    gestore(ButtonIBAN, &TEditaScadEdit2Frame::ButtonIBANClick);
    // These buttons serve as captions: a click, or the shortcut in the button's text if it has
    // one, moves the focus to the field beside it.
    const struct {
        QPushButton* pulsante;
        QWidget* campo;
    } didascalie[] = { { ButtonDataScadenza, EditDataScadenza }, { ButtonTotRate, EditTotRate },
        { ButtonImportoRata, EditImportoRata }, { ButtonImportoDoc, EditImportoDoc }, { ButtonABI, EditABI },
        { ButtonCAB, EditCAB }, { ButtonCIN, EditCIN }, { ButtonContoCorrente, EditContoCorrente },
        { ButtonTipoPagamento, ComboTipoPagamento }, { ButtonNote, MemoNote } };
    // The field pointer is captured by value, because the table and its loop variable are gone
    // when the constructor returns. With the field as context object, the connection ends when the
    // field is destroyed.
    for (const auto& didascalia : didascalie)
        connect(didascalia.pulsante, &QPushButton::clicked, didascalia.campo, [campo = didascalia.campo] { campo->setFocus(); });
    connect(EditCodicePersonaAlternativo, &QLineEdit::textChanged, this,
        &TEditaScadEdit2Frame::EditCodicePersonaAlternativoChange);
}

// Hub and Tipo must be set before the call. It also has to precede SettaPerEditazione, which looks
// up the row's payment type in the combos filled here and reads the flag for the alternative
// person code.
void TEditaScadEdit2Frame::Inizializza()
{
    // Codes and descriptions go into two combos in the same order, so one index addresses both.
    // Sorting or filtering one of them alone would pair codes with the wrong descriptions.
    QStringList codici, descrizioni;
    CaricaTipiPagamento(Hub->IBDatabase1, codici, descrizioni);
    ComboCodTipoPagamento->clear();
    ComboCodTipoPagamento->addItems(codici);
    ComboTipoPagamento->clear();
    ComboTipoPagamento->addItems(descrizioni);
    const bool clienti = Tipo == ScadenzeClienti;
    ButtonCodicePersona->setText(clienti ? "Cod. &Cliente" : "Cod. &Fornitore");
    // Disabling a panel also disables the widgets inside it, whatever their own state.
    PanelContabilizzato->setEnabled(false);
    PanelPagato->setEnabled(false);
    LabelIDGiroEffettoBanca->setVisible(clienti);
    EditIDGiroEffettoBanca->setVisible(clienti);
    AbilitaCodPersAlternativo = Hub->ValoreTabX("AbilitaCodPersAlternativo", false) == "1";
    // Called directly because textChanged is not emitted while the text stays the same, and the
    // field's visibility must be right from the start. The flag it reads is set on the line above.
    EditCodicePersonaAlternativoChange();
}

void TEditaScadEdit2Frame::AbilitaControlli(bool abilita)
{
    ButtonMemorizza->setEnabled(abilita);
    ButtonAnnulla->setEnabled(abilita);
}

// Sorgente must be open and on the row to edit; unlike the view frame's MostraRecord, there is no
// branch here for an empty list. The amounts are shown as the list gives them, without the
// session's display format.
void TEditaScadEdit2Frame::SettaPerEditazione()
{
    const auto testo = [this](const char* colonna) { return Sorgente->FieldText(colonna); };
    const struct {
        QLineEdit* edit;
        const char* colonna;
    } campi[] = {
        { EditDataDocumento, "DATADOCUMENTO" }, { EditNDocumento, "NUMERODOCUMENTO" },
        { EditLineaDocumento, "LINEADOCUMENTO" }, { EditIDDocumento, "IDDOCUMENTO" }, { EditCodice, "CODICEINTERNO" },
        { EditCodicePersona, "CODICEPERSONA" }, { EditDataScadenza, "DATASCADENZA" }, { EditNRata, "NUMERORATA" },
        { EditTotRate, "TOTALERATE" }, { EditImportoRata, "IMPORTORATA" }, { EditImportoDoc, "IMPORTODOCUMENTO" },
        { EditCodiceBanca, "CODICEBANCAAPPOGGIO" }, { MemoDescrizioneBanca, "DESCRIZIONEBANCA" },
        { EditABI, "CODICEBANCAABI" }, { EditCAB, "CODICESPORTELLOCAB" }, { EditCIN, "CIN" },
        { EditContoCorrente, "NCONTOCORRENTE" }, { EditIBAN, "CODICEIBAN" }, { EditPagamento, "CODICEPAGAMENTO" },
        { EditNsBanca, "CODICENSBANCA" }, { EditCodiceIntRaggrupp, "CODICEINTRAGGRUPP" },
        { EditContabilizzato, "ID_CONTABILIZZATO" }, { EditContabInsoluto, "ID_CONTABILIZZATO_INS" },
        { EditContabPagIns, "ID_CONTABILIZZATO_PAGINS" },
    };
    for (const auto& campo : campi)
        campo.edit->setText(testo(campo.colonna));
    MemoNote->setPlainText(testo("NOTE"));
    // An empty column becomes index 0 through toInt, so a NULL state selects the same choice as a
    // stored 0.
    ImpostaIndiceRadio(*RadioTipoDocumento, testo("TIPODOC").toInt());
    ImpostaIndiceRadio(*RadioPagato, testo("PAGATO").toInt());
    CheckEmessaRichiestaPagamento->setChecked(testo("EMESSARICHIESTAPAGAMENTO") == "1");
    CheckRaggruppato->setChecked(testo("RAGGRUPPATO") == "1");
    CheckContabilizzato->setChecked(testo("CONTABILIZZATO") == "1");
    CheckContabInsoluto->setChecked(testo("CONTABILIZZATO_INS") == "1");
    CheckContabPagIns->setChecked(testo("CONTABILIZZATO_PAGINS") == "1");
    // The row's code is searched in the code combo and the position is applied to both. A missing
    // or unknown code gives -1, which leaves both without a choice, and AgganciaPagamento may then
    // fill the type.
    const int tipoPagamento = ComboCodTipoPagamento->findText(testo("TIPOPAGAMENTO"));
    ComboCodTipoPagamento->setCurrentIndex(tipoPagamento);
    ComboTipoPagamento->setCurrentIndex(tipoPagamento);
    const bool clienti = Tipo == ScadenzeClienti;
    // Setting this text also decides whether the field is seen, through the textChanged
    // connection. For suppliers, or with the option off, it is emptied and therefore hidden.
    EditCodicePersonaAlternativo->setText(clienti && AbilitaCodPersAlternativo ? testo("CODICEPERSONAALTERNATIVO") : QString());
    EditIDGiroEffettoBanca->setText(clienti ? testo("ID_GIRO_EFFETTO_A_BANCA") : QString());
}

// The field appears when three things hold together: the option is on, the session is for
// customers and the row has an alternative code. An empty one therefore takes no room on the form.
void TEditaScadEdit2Frame::EditCodicePersonaAlternativoChange()
{
    const bool mostra
        = AbilitaCodPersAlternativo && !EditCodicePersonaAlternativo->text().isEmpty() && Tipo == ScadenzeClienti;
    LabelCodicePersonaAlternativo->setVisible(mostra);
    EditCodicePersonaAlternativo->setVisible(mostra);
}

// Works in three stages: check the fields, ask about a leftover group code, then bind and run one
// UPDATE. A refused field ends the call before anything is written. Numbers that the first stage
// does not test are caught while binding and reported by an exception, also before the statement
// runs.
bool TEditaScadEdit2Frame::Memorizza(const QString& sessione, const QString& codice)
{
    // Saving by keyboard can leave the focus in a field. Moving it on triggers that field's exit
    // handler first, so that, for example, a bank code just typed can still fill an empty ABI and
    // CAB before they are read below.
    if (QWidget* attivo = focusWidget(); attivo && isAncestorOf(attivo))
        focusNextChild();

    // Shared output for the checks below; each successful read overwrites it, so its value counts
    // just right after the call that set it.
    int intero = 0;
    double decimale = 0;
    // Empty passes every one of these checks, since it is stored as NULL later.
    const auto interoValido = [&](QLineEdit* edit) { return edit->text().isEmpty() || LeggiInteroDigitato(edit->text(), intero); };
    const auto decimaleValido
        = [&](QLineEdit* edit) { return edit->text().isEmpty() || LeggiNumeroDigitato(edit->text(), decimale, ColonnaImporto); };
    // Tests in order of cost: empty is accepted, text that is no integer is refused, and then the
    // table is asked whether the code exists. The lookup relies on the number that the test before
    // it left in intero.
    const auto codiceEsistente = [&](QLineEdit* edit, const QString& tabella, const QString& nome, const QString& mancante) {
        if (edit->text().isEmpty())
            return true;
        if (!LeggiInteroDigitato(edit->text(), intero))
            return Rifiuta(edit, "Attenzione: impostare un codice valido per " + nome);
        if (ContaRighe(Hub->IBDatabase1, tabella, "CODICE", intero) == 0)
            return Rifiuta(edit, mancante);
        return true;
    };

    // The text is tested as well as the date, to tell a field left empty, which is allowed, from
    // one holding something that is no date.
    if (!EditDataScadenza->text().isEmpty() && !EditDataScadenza->Data().isValid())
        return Rifiuta(EditDataScadenza, "Attenzione: impostare una data valida per Data scadenza");
    if (!interoValido(EditTotRate))
        return Rifiuta(EditTotRate, "Attenzione: impostare un numero intero valido per Tot.rate");
    if (!decimaleValido(EditImportoRata))
        return Rifiuta(EditImportoRata, "Attenzione: impostare un numero decimale valido per Importo rata");
    if (!decimaleValido(EditImportoDoc))
        return Rifiuta(EditImportoDoc, "Attenzione: impostare un numero decimale valido per Importo doc.");
    if (!codiceEsistente(EditCodiceBanca, "BANCHE", "Banca", "Attenzione: la banca impostata non esiste"))
        return false;
    // ControllaIBAN answers with the message to show; an empty answer means that it has no
    // objection.
    if (!EditIBAN->text().isEmpty())
        if (const QString errore = ControllaIBAN(EditIBAN->text()); !errore.isEmpty())
            return Rifiuta(EditIBAN, errore);
    if (!codiceEsistente(EditPagamento, "PAGAMENT", "Pagamento", "Attenzione: il pagamento impostato non esiste")
        || !codiceEsistente(EditNsBanca, "BANCHE", "Cod. Ns. Banca", "Attenzione: la ns. banca impostata non esiste"))
        return false;
    // Choice 1 is refused for a grouped instalment, while 2 and 3 pass. No field is named, as the
    // conflict lies between two controls.
    if (CheckRaggruppato->isChecked() && IndiceRadio(*RadioPagato) == 1)
        return Rifiuta(nullptr, "Attenzione: non è ammesso settare pagata una scadenza che fa parte di un raggruppamento");
    const struct {
        QLineEdit* edit;
        const char* avviso;
    } registrazioni[] = {
        { EditContabilizzato, "Attenzione: ID PNOTA registrazione di contabilizzazione non valido" },
        { EditContabInsoluto, "Attenzione: ID PNOTA registrazione di contabilizzazione insoluto non valido" },
        { EditContabPagIns, "Attenzione: ID PNOTA registrazione di contabilizzazione pagamento insoluto non valido" },
    };
    // The registration IDs are checked for being integers, not for existing.
    for (const auto& registrazione : registrazioni)
        if (!interoValido(registrazione.edit))
            return Rifiuta(registrazione.edit, registrazione.avviso);

    // Asked when the flag is off but a positive group code is still there, as with the flag
    // cleared and code 57 left in the field. On a yes the field is emptied and NULL is stored; on
    // a no the code is saved as it stands.
    if (!CheckRaggruppato->isChecked() && LeggiInteroDigitato(EditCodiceIntRaggrupp->text(), intero) && intero > 0
        && Dialogs().Confirm("Il flag raggruppato risulta deselezionato.\nPosso eliminare il valore in codice raggruppamento?"))
        EditCodiceIntRaggrupp->clear();

    const bool clienti = Tipo == ScadenzeClienti;
    // The person's code is shown in the frame but is not among the columns written. For suppliers
    // CODICEIBAN ends the SET list and must have no comma; for customers one more column follows
    // it.
    QStringList sql { "UPDATE EDITASCA SET", "DATADOCUMENTO=:DATADOCUMENTO,", "NUMERODOCUMENTO=:NUMERODOCUMENTO,",
        "LINEADOCUMENTO=:LINEADOCUMENTO,", "NUMERORATA=:NUMERORATA,", "IDDOCUMENTO=:IDDOCUMENTO,", "TOTALERATE=:TOTALERATE,",
        "DATASCADENZA=:DATASCADENZA,", "CODICEPAGAMENTO=:CODICEPAGAMENTO,", "TIPOPAGAMENTO=:TIPOPAGAMENTO,",
        "IMPORTORATA=:IMPORTORATA,", "IMPORTODOCUMENTO=:IMPORTODOCUMENTO,", "CODICEBANCAAPPOGGIO=:CODICEBANCAAPPOGGIO,",
        "DESCRIZIONEBANCA=:DESCRIZIONEBANCA,", "CODICEBANCAABI=:CODICEBANCAABI,", "CODICESPORTELLOCAB=:CODICESPORTELLOCAB,",
        "NCONTOCORRENTE=:NCONTOCORRENTE,", "NOTE=:NOTE,", "EMESSARICHIESTAPAGAMENTO=:EMESSARICHIESTAPAGAMENTO,",
        "PAGATO=:PAGATO,", "CODICENSBANCA=:CODICENSBANCA,", "CONTABILIZZATO=:CONTABILIZZATO,",
        "ID_CONTABILIZZATO=:ID_CONTABILIZZATO,", "CONTABILIZZATO_INS=:CONTABILIZZATO_INS,",
        "ID_CONTABILIZZATO_INS=:ID_CONTABILIZZATO_INS,", "CONTABILIZZATO_PAGINS=:CONTABILIZZATO_PAGINS,",
        "ID_CONTABILIZZATO_PAGINS=:ID_CONTABILIZZATO_PAGINS,", "TIPODOC=:TIPODOC,", "RAGGRUPPATO=:RAGGRUPPATO,",
        "CODICEINTRAGGRUPP=:CODICEINTRAGGRUPP,", "CIN=:CIN,", clienti ? "CODICEIBAN=:CODICEIBAN," : "CODICEIBAN=:CODICEIBAN" };
    if (clienti)
        sql << "ID_GIRO_EFFETTO_A_BANCA=:ID_GIRO_EFFETTO_A_BANCA";
    // Both keys are needed: the internal code names the instalment and the session code confines
    // the update to this session's copy of it.
    sql << "WHERE" << "  CODICESESSIONE=:CODICESESSIONE" << "  AND" << "  CODICEINTERNO=:CODICEINTERNO";
    Query query(&Hub->IBDatabase1, &Hub->IBTransaction1);
    query.SetSQL(sql);

    // Empty fields are NULL, a document date or instalment number included;
    // texts are cut to their columns, with apostrophes as the stored texts
    // have them.
    const auto testo = [&](const char* parametro, const QString& valore, int lunghezza = -1) {
        // The cut comes before the test for empty and before the apostrophes are converted. With a
        // limit of 15, a document number of 18 characters keeps its first 15; a negative limit
        // keeps the whole text.
        const QString cut = lunghezza < 0 ? valore : valore.left(lunghezza);
        if (cut.isEmpty())
            query.ParamByName(parametro).SetNull();
        else
            query.ParamByName(parametro).SetString(ApiceInAccento(cut));
    };
    // The parameter name goes into the error text, so the message shows which value was refused.
    // The exception leaves Memorizza before the try block, when the UPDATE has not run and there
    // is nothing to roll back.
    const auto numero = [&](const char* parametro, const QString& valore) {
        qint64 intero = 0;
        if (valore.isEmpty())
            query.ParamByName(parametro).SetNull();
        else if (LeggiInteroDigitato(valore, intero))
            query.ParamByName(parametro).SetInt64(intero);
        else
            throw std::runtime_error(NumeroNonValido(parametro).toStdString());
    };
    const auto importo = [&](const char* parametro, const QString& valore) {
        double numero = 0;
        if (LeggiNumeroDigitato(valore, numero, ColonnaImporto)) // checked above: otherwise empty
            query.ParamByName(parametro).SetFloat(numero);
        else
            query.ParamByName(parametro).SetNull();
    };
    const auto flag = [&](const char* parametro, bool acceso) { query.ParamByName(parametro).SetInteger(acceso ? 1 : 0); };
    QDate dataDocumento;
    TryStrToDate(EditDataDocumento->text(), dataDocumento);
    query.ParamByName("DATADOCUMENTO").SetDate(dataDocumento);
    testo("NUMERODOCUMENTO", EditNDocumento->text(), 15);
    testo("LINEADOCUMENTO", EditLineaDocumento->text(), 8);
    numero("NUMERORATA", EditNRata->text());
    numero("IDDOCUMENTO", EditIDDocumento->text());
    numero("TOTALERATE", EditTotRate->text());
    query.ParamByName("DATASCADENZA").SetDate(EditDataScadenza->Data());
    numero("CODICEPAGAMENTO", EditPagamento->text());
    // The choice is read from the description combo and its position picks the code from the other
    // one, so the code combo need not follow the user's selection. No choice gives an empty text
    // and thus NULL.
    const int tipoPagamento = ComboTipoPagamento->currentIndex();
    numero("TIPOPAGAMENTO", tipoPagamento >= 0 ? ComboCodTipoPagamento->itemText(tipoPagamento) : QString());
    importo("IMPORTORATA", EditImportoRata->text());
    importo("IMPORTODOCUMENTO", EditImportoDoc->text());
    numero("CODICEBANCAAPPOGGIO", EditCodiceBanca->text());
    testo("DESCRIZIONEBANCA", MemoDescrizioneBanca->text(), 55);
    testo("CODICEBANCAABI", EditABI->text(), 5);
    testo("CODICESPORTELLOCAB", EditCAB->text(), 5);
    testo("NCONTOCORRENTE", EditContoCorrente->text(), 12);
    testo("NOTE", MemoNote->toPlainText());
    flag("EMESSARICHIESTAPAGAMENTO", CheckEmessaRichiestaPagamento->isChecked());
    // Values outside 1 to 3 are stored as 0; with no button chosen, an index of -1 ends up as 0
    // too.
    const int pagato = IndiceRadio(*RadioPagato);
    query.ParamByName("PAGATO").SetInteger(pagato >= 1 && pagato <= 3 ? pagato : 0);
    numero("CODICENSBANCA", EditNsBanca->text());
    flag("CONTABILIZZATO", CheckContabilizzato->isChecked());
    numero("ID_CONTABILIZZATO", EditContabilizzato->text());
    flag("CONTABILIZZATO_INS", CheckContabInsoluto->isChecked());
    numero("ID_CONTABILIZZATO_INS", EditContabInsoluto->text());
    flag("CONTABILIZZATO_PAGINS", CheckContabPagIns->isChecked());
    numero("ID_CONTABILIZZATO_PAGINS", EditContabPagIns->text());
    flag("TIPODOC", IndiceRadio(*RadioTipoDocumento) == 1);
    flag("RAGGRUPPATO", CheckRaggruppato->isChecked());
    numero("CODICEINTRAGGRUPP", EditCodiceIntRaggrupp->text());
    testo("CIN", EditCIN->text(), 1);
    testo("CODICEIBAN", EditIBAN->text(), 27);
    // The parameter exists in the customers' statement alone, so it must be bound under the same
    // condition that added the column.
    if (clienti)
        numero("ID_GIRO_EFFETTO_A_BANCA", EditIDGiroEffettoBanca->text());
    query.ParamByName("CODICESESSIONE").SetInt64(sessione.toLongLong());
    query.ParamByName("CODICEINTERNO").SetInt64(codice.toLongLong());
    try {
        query.ExecQuery();
        // The retaining forms end the work but keep the hub's shared transaction open for its
        // other users. For the same reason the rollback below undoes whatever is uncommitted in
        // that transaction, not just this UPDATE.
        Hub->IBTransaction1.CommitRetaining();
        return true;
    } catch (const std::exception& errore) {
        Hub->IBTransaction1.RollbackRetaining();
        // Passed on as an exception instead of a false result, so the caller can tell a database
        // failure from a field that was refused.
        throw std::runtime_error("Errore interno durante il salvataggio dei dati:\n" + std::string(errore.what()));
    }
}

void TEditaScadEdit2Frame::AgganciaBanca(const TBanca& banca)
{
    // Only empty fields take the bank's data; the account number never.
    const auto riempi = [](QLineEdit* edit, const QString& valore) {
        if (edit->text().isEmpty())
            edit->setText(valore);
    };
    // The branch is trimmed so that blanks alone do not add a suffix: BANCA A with branch " 3 "
    // gives "BANCA A Ag. 3", and with a blank branch just "BANCA A".
    const QString agenzia = banca.AGENZIA.trimmed();
    riempi(MemoDescrizioneBanca, agenzia.isEmpty() ? banca.DESCRIZIONE : banca.DESCRIZIONE + " Ag. " + agenzia);
    // Data typed by hand, or filled in from a bank chosen earlier, stays when another bank is
    // picked; a field has to be emptied first to take the new value.
    riempi(EditABI, banca.CODICEBANCAABI);
    riempi(EditCAB, banca.CODICESPORTELLOCAB);
    riempi(EditCIN, banca.CODICECIN);
}

void TEditaScadEdit2Frame::AgganciaPagamento(const TPagamento& pagamento)
{
    StaticPagamento->setText(pagamento.DESCRIZIONE);
    // A type already chosen is kept; the payment's own type is used just when there is none. If
    // its code is not in the list, findText gives -1 and the choice stays open.
    if (ComboTipoPagamento->currentIndex() < 0) {
        const int indice = ComboCodTipoPagamento->findText(QString::number(pagamento.TIPOPAGAMENTO));
        ComboCodTipoPagamento->setCurrentIndex(indice);
        ComboTipoPagamento->setCurrentIndex(indice);
    }
}

void TEditaScadEdit2Frame::ButtonBancaClick()
{
    QString codice;
    Modulo->RicercaBanca(EditCodiceBanca->text(), codice);
    // An empty code means that nothing was picked, and the fields keep what they had.
    if (codice.isEmpty())
        return;
    EditCodiceBanca->setFocus();
    EditCodiceBanca->setText(codice);
    // Must follow setFocus, whose FocusIn event records the old text. With the new code recorded
    // instead, leaving the field finds no change and does not decode the same bank again.
    bancaEntrata_ = codice;
    TBanca banca;
    if (Modulo->DecodificaBanca(codice.toInt(), banca))
        AgganciaBanca(banca);
}

void TEditaScadEdit2Frame::ButtonPagamentoClick()
{
    QString codice;
    Modulo->RicercaPagamento(EditPagamento->text(), codice);
    if (codice.isEmpty())
        return;
    EditPagamento->setFocus();
    EditPagamento->setText(codice);
    pagamentoEntrato_ = codice;
    // AgganciaPagamento writes the description right away, so a pending timer would just repeat
    // the lookup.
    TimerPagamento.stop();
    TPagamento pagamento;
    if (Modulo->DecodificaPagamento(codice.toInt(), pagamento))
        AgganciaPagamento(pagamento);
}

void TEditaScadEdit2Frame::ButtonNsBancaClick()
{
    QString codice;
    Modulo->RicercaBanca(EditNsBanca->text(), codice);
    if (codice.isEmpty())
        return;
    EditNsBanca->setFocus();
    EditNsBanca->setText(codice);
    TimerNsBanca.stop();
    // The handler is run at once instead of after the delay. This bank has no related fields to
    // complete, so the description is all that needs refreshing.
    TimerNsBancaTimer();
}

void TEditaScadEdit2Frame::ButtonIBANClick()
{
    ModificaIban(this, *EditABI, *EditCAB, *EditCIN, *EditIBAN);
}

// Turns focus events into enter and exit steps. Entering stores the text of the bank or payment
// field, and leaving runs the field's own check. The own bank and the IBAN have no stored text, so
// they are checked at each exit that counts.
bool TEditaScadEdit2Frame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == EditCodiceBanca)
            bancaEntrata_ = EditCodiceBanca->text();
        else if (watched == EditPagamento)
            pagamentoEntrato_ = EditPagamento->text();
    } else if (event->type() == QEvent::FocusOut) {
        // Leaving for another window (a message box among them) is no exit.
        const Qt::FocusReason motivo = static_cast<QFocusEvent*>(event)->reason();
        if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason) {
            if (watched == EditCodiceBanca)
                RunHandler([this] { EditCodiceBancaExit(); });
            else if (watched == EditPagamento)
                RunHandler([this] { EditPagamentoExit(); });
            else if (watched == EditNsBanca)
                RunHandler([this] { EditNsBancaExit(); });
            else if (watched == EditIBAN)
                RunHandler([this] { EditIBANExit(); });
        }
    }
    // The events are watched, not consumed: the base class lets them through, and the field still
    // handles its focus as usual.
    return QWidget::eventFilter(watched, event);
}

// If the field was entered with 12 and is left with 15, bank 15 is decoded and its data completes
// the empty fields. Unchanged text does nothing, and text that is no integer is passed over here
// and refused in Memorizza.
void TEditaScadEdit2Frame::EditCodiceBancaExit()
{
    int codice = 0;
    if (EditCodiceBanca->text() == bancaEntrata_ || !LeggiInteroDigitato(EditCodiceBanca->text(), codice))
        return;
    // Recorded before the lookup, so that an unknown code is reported once and not at every later
    // exit with the same text.
    bancaEntrata_ = EditCodiceBanca->text();
    TBanca banca;
    if (Modulo->DecodificaBanca(codice, banca))
        AgganciaBanca(banca);
    else
        Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: la banca impostata non esiste");
}

// Follows the same steps as the bank's exit, with the payment's description and, if none is chosen
// yet, its type as the result.
void TEditaScadEdit2Frame::EditPagamentoExit()
{
    int codice = 0;
    if (EditPagamento->text() == pagamentoEntrato_ || !LeggiInteroDigitato(EditPagamento->text(), codice))
        return;
    // As with the bank, the text counts as handled even if the payment turns out not to exist;
    // Memorizza tests it again.
    pagamentoEntrato_ = EditPagamento->text();
    TPagamento pagamento;
    if (Modulo->DecodificaPagamento(codice, pagamento))
        AgganciaPagamento(pagamento);
    else
        Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: il pagamento impostato non esiste");
}

void TEditaScadEdit2Frame::EditNsBancaExit()
{
    int codice = 0;
    // An empty field is no integer either, so it leaves here without a warning.
    if (!LeggiInteroDigitato(EditNsBanca->text(), codice))
        return;
    TBanca banca;
    if (Modulo->DecodificaBanca(codice, banca)) {
        // The description is at hand, so the delayed lookup of the same code is called off. For an
        // unknown code the timer is left as it is.
        TimerNsBanca.stop();
        StaticNsBanca->setText(banca.DESCRIZIONE);
    } else {
        Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: la ns. banca impostata non esiste");
    }
}

// An empty IBAN is allowed. A wrong one is reported and the focus is sent back to the field, but
// nothing is remembered, so Memorizza repeats the check before saving.
void TEditaScadEdit2Frame::EditIBANExit()
{
    if (EditIBAN->text().isEmpty())
        return;
    if (const QString errore = ControllaIBAN(EditIBAN->text()); !errore.isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, errore);
        EditIBAN->setFocus();
    }
}

void TEditaScadEdit2Frame::TimerPersonaTimer()
{
    TimerPersona.stop();
    QStringList dati;
    // The labels are written after a successful lookup alone; Tipo decides whether the code is
    // read as a customer's or a supplier's.
    if (!DecodificaPersona(*Modulo, Tipo, EditCodicePersona->text(), dati))
        return;
    StaticRagSoc->setText(dati[0]);
    StaticIndirizzo->setText(dati[3]);
    StaticCitta->setText(dati[4]);
}

void TEditaScadEdit2Frame::TimerPagamentoTimer()
{
    TimerPagamento.stop();
    // Just the label is refreshed here. The payment type is completed when the field is left or a
    // search picks a code, so a half-typed code cannot set it.
    StaticPagamento->setText(DescrizionePagamento(*Modulo, EditPagamento->text()));
}

void TEditaScadEdit2Frame::TimerNsBancaTimer()
{
    TimerNsBanca.stop();
    StaticNsBanca->setText(DescrizioneBanca(*Modulo, EditNsBanca->text()));
}
