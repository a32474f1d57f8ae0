/*
 * Edits one profile row of the table NomeTabella and writes it back with an UPDATE. Inizializza
 * loads the payment types first, then SettaPerInserimento or SettaPerEditazione fills the
 * controls, and Memorizza checks them and saves. The row exists beforehand even for a new profile,
 * which is why a failed first save has to delete it. Code fields are decoded through Modulo, by
 * their timers or at once after a lookup button. Radio positions are translated to stored values
 * and back in two places that must agree.
 */
#include "duedates/frames/IntScadEdit2Frame.h"

#include <QDate>
#include <stdexcept>

#include "dataservices/DataModuleViduRozF.h"
#include "duedates/frames/ScadenzeControlli.h"
#include "duedates/session/IntScadSQL.h"
#include "platform/data/DataSet.h"
#include "platform/db/PrivateTransaction.h"
#include "platform/db/Query.h"
#include "platform/format/NumeroDigitato.h"
#include "platform/ui/Dialogs.h"
#include "session/TabXForm.h"

TIntScadEdit2Frame::TIntScadEdit2Frame(QWidget* parent)
    : QWidget(parent)
{
    setupUi(this);
    Ritarda(TimerPersona, EditCodicePersona, { StaticRagSoc, StaticPi, StaticCf, StaticIndirizzo, StaticCitta },
        [this] { TimerPersonaTimer(); });
    Ritarda(TimerBanca, EditCodiceBanca, { StaticBanca }, [this] { TimerBancaTimer(); });
    Ritarda(TimerPagamento, EditCodicePagamento, { StaticPagamento }, [this] { TimerPagamentoTimer(); });
    Ritarda(TimerNsBanca, EditCodiceNsBanca, { StaticNsBanca }, [this] { TimerNsBancaTimer(); });

    const auto gestore = [this](QPushButton* button, void (TIntScadEdit2Frame::*handler)()) {
        // The member pointer is captured by value, since gestore has long returned when a click
        // arrives.
        connect(button, &QPushButton::clicked, this, [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };
    gestore(ButtonCodicePersona, &TIntScadEdit2Frame::ButtonCodicePersonaClick);
    gestore(ButtonCodiceBancaAppoggio, &TIntScadEdit2Frame::ButtonCodiceBancaAppoggioClick);
    gestore(ButtonCodicePagamento, &TIntScadEdit2Frame::ButtonCodicePagamentoClick);
    gestore(ButtonCodiceNsBanca, &TIntScadEdit2Frame::ButtonCodiceNsBancaClick);
    connect(ButtonDataStampa, &QPushButton::clicked, EditDataStampa, [this] { EditDataStampa->setFocus(); });
    connect(ButtonDataScadenza, &QPushButton::clicked, this, [this] { EditDataScadenzaIniziale->setFocus(); });
    connect(ButtonDataDocumento, &QPushButton::clicked, this, [this] { EditDataDocumentoIniziale->setFocus(); });
    connect(ButtonTipoPagamento, &QPushButton::clicked, this, [this] { ComboTipoPagamento->setFocus(); });
    // QRadioButton emits clicked for user actions, not for setChecked, so code that sets the
    // report group itself must call RadioTipoReportApplicaModifica afterwards, as both Setta
    // methods do.
    for (QRadioButton* voce : RadioTipoReport->findChildren<QRadioButton*>())
        connect(voce, &QRadioButton::clicked, this, &TIntScadEdit2Frame::RadioTipoReportApplicaModifica);
}

void TIntScadEdit2Frame::Inizializza()
{
    QStringList codici, descrizioni;
    CaricaTipiPagamento(Hub->IBDatabase1, codici, descrizioni);
    // Both combos get their items in the same order, so one index serves code and description;
    // Memorizza relies on this. Clearing first lets a second call replace the items instead of
    // appending them.
    ComboCodTipoPagamento->clear();
    ComboCodTipoPagamento->addItems(codici);
    ComboTipoPagamento->clear();
    ComboTipoPagamento->addItems(descrizioni);
    ButtonCodicePersona->setText(Tipo == ScadenzeClienti ? "Cod. &Cliente" : "Cod. &Fornitore");
}

void TIntScadEdit2Frame::AbilitaControlli(bool abilita)
{
    ButtonMemorizza->setEnabled(abilita);
    ButtonAnnulla->setEnabled(abilita);
}

void TIntScadEdit2Frame::SettaPerInserimento(const QString& id)
{
    // findChildren is recursive, so this also reaches edits nested inside groups. It must come
    // before the title, ID and print date are set below.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        edit->clear();
    // Index -1 leaves no payment type selected, which Memorizza stores as NULL.
    for (QComboBox* combo : { ComboTipoPagamento, ComboCodTipoPagamento })
        combo->setCurrentIndex(-1);
    for (QGroupBox* gruppo : { RadioTipoReport, RadioOrdinamento, RadioSelezione, RadioSelezione1 })
        ImpostaIndiceRadio(*gruppo, 0);
    CheckNoteCreditoDetr->setChecked(false);

    // The new row already carries a title, read here through the shared transaction, so a row with
    // this ID must exist before the call.
    Query query(&Hub->IBDatabase1, &Hub->IBTransaction1);
    query.SetSQL(QStringList { "SELECT", "  TITOLO", "FROM", "  " + NomeTabella, "WHERE", "  ID=:ID" });
    query.ParamByName("ID").SetInt64(id.toLongLong());
    query.Open();
    EditTitolo->setText(query.FieldByName("TITOLO").AsString());
    EditID->setText(id);
    EditDataStampa->SetData(QDate::currentDate());
    // Enables the ordering group again if the previous profile had left it disabled.
    RadioTipoReportApplicaModifica();
}

void TIntScadEdit2Frame::SettaPerEditazione()
{
    // The row is read without a test for an empty set, so Sorgente must be set and stand on the
    // row to edit.
    const auto testo = [this](const char* colonna) { return Sorgente->FieldText(colonna); };
    const auto intero = [this](const char* colonna) { return Sorgente->FieldValue(colonna).toInt(); };
    EditID->setText(testo("ID"));
    EditTitolo->setText(testo("TITOLO"));
    EditDataStampa->setText(testo("DATASTAMPA"));
    EditDataScadenzaIniziale->setText(testo("DATASCADENZAINIZIALE"));
    EditDataScadenzaFinale->setText(testo("DATASCADENZAFINALE"));
    EditDataDocumentoIniziale->setText(testo("DATADOCUMENTOINIZIALE"));
    EditDataDocumentoFinale->setText(testo("DATADOCUMENTOFINALE"));
    EditCodicePersona->setText(testo("CODICECLIFOR"));
    EditCodiceBanca->setText(testo("CODICEBANCA"));
    EditCodicePagamento->setText(testo("CODICEPAGAMENTO"));
    EditCodiceNsBanca->setText(testo("CODICENSBANCA"));
    // findText gives -1 for a code that is not in the list; no type is then selected in either
    // combo.
    const int tipoPagamento = ComboCodTipoPagamento->findText(testo("CODICETIPOPAGAMENTO"));
    ComboCodTipoPagamento->setCurrentIndex(tipoPagamento);
    ComboTipoPagamento->setCurrentIndex(tipoPagamento);
    const int report = intero("TIPOREPORT");
    // Stored reports 1 to 4 sit at positions 0 to 3, and other values fall back to 0: stored 3
    // gives 2, stored 7 gives 0.
    ImpostaIndiceRadio(*RadioTipoReport, report >= 2 && report <= 4 ? report - 1 : 0);
    const int ordinamento = intero("ORDINAMENTO");
    // The stored orderings skip 1: values 0, 2 and 3 sit at positions 0, 1 and 2.
    ImpostaIndiceRadio(*RadioOrdinamento, ordinamento == 2 ? 1 : ordinamento == 3 ? 2 : 0);
    const int selezione = intero("SELEZIONE");
    ImpostaIndiceRadio(*RadioSelezione, selezione >= 2 && selezione <= 4 ? selezione - 1 : 0);
    // Here the stored value is the position itself, without the shift by one used for SELEZIONE.
    ImpostaIndiceRadio(*RadioSelezione1, intero("SELEZIONE1"));
    CheckNoteCreditoDetr->setChecked(intero("NOTECREDITODETR") == 1);
    // Comes last because it may override the ordering just read: a row with report 3 and ordering
    // 2 shows ordering position 0 and would be saved with 0.
    RadioTipoReportApplicaModifica();
}

void TIntScadEdit2Frame::RadioTipoReportApplicaModifica()
{
    // Position 2 is stored report 3. The ordering goes back to its first entry before the group is
    // disabled, because Memorizza reads the group even then and so writes ORDINAMENTO 0.
    const bool totali = IndiceRadio(*RadioTipoReport) == 2;
    if (totali)
        ImpostaIndiceRadio(*RadioOrdinamento, 0);
    RadioOrdinamento->setEnabled(!totali);
}

bool TIntScadEdit2Frame::CodiceEsistente(
    QLineEdit* edit, const QString& tabella, const QString& nome, const QString& avvisoMancante)
{
    // The codes are optional: an empty one passes here and is saved as NULL.
    if (edit->text().isEmpty())
        return true;
    int codice = 0;
    // The text must parse as an integer before it can be compared with CODICE. The argument nome
    // completes the message for malformed text, while avvisoMancante is shown whole when no row
    // has the code.
    if (!LeggiInteroDigitato(edit->text(), codice))
        return Rifiuta(edit, "Attenzione: impostare un codice valido per " + nome);
    if (ContaRighe(Hub->IBDatabase1, tabella, "CODICE", codice) == 0)
        return Rifiuta(edit, avvisoMancante);
    return true;
}

bool TIntScadEdit2Frame::Memorizza(const QString& id, int modo)
{
    // Pending input of the focused control is taken first.
    if (QWidget* attivo = focusWidget(); attivo && isAncestorOf(attivo))
        focusNextChild();

    // One table drives both the check and the binding: nome goes into the refusal, and colonna
    // must match a parameter name of the UPDATE below.
    const struct {
        TEditData* edit;
        const char* nome;
        const char* colonna;
    } date[] = {
        { EditDataStampa, "Data stampa", "DATASTAMPA" },
        { EditDataScadenzaIniziale, "Data scadenza inizio", "DATASCADENZAINIZIALE" },
        { EditDataScadenzaFinale, "Data scadenza fine", "DATASCADENZAFINALE" },
        { EditDataDocumentoIniziale, "Data documento inizio", "DATADOCUMENTOINIZIALE" },
        { EditDataDocumentoFinale, "Data documento fine", "DATADOCUMENTOFINALE" },
    };
    // An empty date passes; a filled one must give a valid QDate, and the first that does not ends
    // the save.
    for (const auto& data : date)
        if (!data.edit->text().isEmpty() && !data.edit->Data().isValid())
            return Rifiuta(data.edit, QString("Attenzione: impostare una data valida per ") + data.nome);

    const bool clienti = Tipo == ScadenzeClienti;
    const QString persona = EditCodicePersona->text();
    // The person code is looked up as text, unlike the three integer codes below, and Tipo decides
    // the table.
    if (!persona.isEmpty() && ContaRighe(Hub->IBDatabase1, clienti ? "CLIENTI" : "FORNITO", "CODICE", persona) == 0)
        return Rifiuta(EditCodicePersona,
            clienti ? "Attenzione: il cliente impostato non esiste" : "Attenzione: il fornitore impostato non esiste");
    // The chain stops at the first refused code, so the user gets one message per attempt.
    if (!CodiceEsistente(EditCodiceBanca, "BANCHE", "Banca", "Attenzione: la banca impostata non esiste")
        || !CodiceEsistente(EditCodicePagamento, "PAGAMENT", "Pagamento", "Attenzione: il pagamento impostato non esiste")
        || !CodiceEsistente(EditCodiceNsBanca, "BANCHE", "Cod. Ns. Banca", "Attenzione: la ns. banca impostata non esiste"))
        return false;

    // Titles are kept with the stored form of their apostrophes, as the new
    // profile's row has it, so that the check and the save agree with it.
    const QString titolo = ApiceInAccento(EditTitolo->text());
    if (titolo.isEmpty())
        return Rifiuta(EditTitolo, "Attenzione: specificare un titolo");
    {
        // The count runs apart from Hub->IBTransaction1, in a transaction that lives for this
        // block. The query is declared after it and is therefore destroyed before it, also on the
        // early return.
        PrivateTransaction transazione(&Hub->IBDatabase1);
        Query query(&Hub->IBDatabase1, &*transazione);
        // The ID condition leaves out the row being saved; otherwise a profile could not be saved
        // again under its unchanged title.
        query.SetSQL(QStringList { "SELECT", "  COUNT(*) AS TOT", "FROM", "  " + NomeTabella, "WHERE", "  ID<>:ID", "  AND",
            "  TITOLO=:TITOLO" });
        query.ParamByName("ID").SetInt64(id.toLongLong());
        query.ParamByName("TITOLO").SetString(titolo);
        query.Open();
        if (query.FieldByName("TOT").AsInteger() >= 1)
            return Rifiuta(EditTitolo, "Attenzione: il titolo inserito è già stato usato");
    }

    Query query(&Hub->IBDatabase1, &Hub->IBTransaction1);
    query.SetSQL(QStringList { "UPDATE " + NomeTabella + " SET", "TITOLO=:TITOLO,", "DATASTAMPA=:DATASTAMPA,",
        "DATASCADENZAINIZIALE=:DATASCADENZAINIZIALE,", "DATASCADENZAFINALE=:DATASCADENZAFINALE,",
        "DATADOCUMENTOINIZIALE=:DATADOCUMENTOINIZIALE,", "DATADOCUMENTOFINALE=:DATADOCUMENTOFINALE,",
        "CODICECLIFOR=:CODICECLIFOR,", "CODICEBANCA=:CODICEBANCA,", "CODICEPAGAMENTO=:CODICEPAGAMENTO,",
        "CODICETIPOPAGAMENTO=:CODICETIPOPAGAMENTO,", "CODICENSBANCA=:CODICENSBANCA,", "TIPOREPORT=:TIPOREPORT,",
        "ORDINAMENTO=:ORDINAMENTO,", "SELEZIONE=:SELEZIONE,", "SELEZIONE1=:SELEZIONE1",
        ",NOTECREDITODETR=:NOTECREDITODETR", "WHERE", "  ID=:ID" });
    query.ParamByName("TITOLO").SetString(titolo);
    for (const auto& data : date)
        query.ParamByName(data.colonna).SetDate(data.edit->Data());
    // Empty optional fields are stored as NULL, not as empty text or 0; interoONull does the same
    // for numeric codes.
    const auto testoONull = [&](const char* parametro, const QString& testo) {
        if (testo.isEmpty())
            query.ParamByName(parametro).SetNull();
        else
            query.ParamByName(parametro).SetString(testo);
    };
    const auto interoONull = [&](const char* parametro, const QString& testo) {
        if (testo.isEmpty())
            query.ParamByName(parametro).SetNull();
        else
            query.ParamByName(parametro).SetInteger(testo.toInt());
    };
    testoONull("CODICECLIFOR", persona);
    interoONull("CODICEBANCA", EditCodiceBanca->text());
    interoONull("CODICEPAGAMENTO", EditCodicePagamento->text());
    // ComboTipoPagamento alone decides the type; the current index of ComboCodTipoPagamento is not
    // read. Without a selection the empty string passed on becomes NULL.
    const int tipoPagamento = ComboTipoPagamento->currentIndex();
    interoONull("CODICETIPOPAGAMENTO", tipoPagamento >= 0 ? ComboCodTipoPagamento->itemText(tipoPagamento) : QString());
    interoONull("CODICENSBANCA", EditCodiceNsBanca->text());
    // Position plus one is stored, and a negative position counts as 0: position 2 writes 3,
    // position -1 writes 1.
    query.ParamByName("TIPOREPORT").SetInteger(std::max(IndiceRadio(*RadioTipoReport), 0) + 1);
    const int ordinamento = IndiceRadio(*RadioOrdinamento);
    // Reverses the mapping of SettaPerEditazione: positions 0, 1 and 2 write 0, 2 and 3, and
    // another position writes 0.
    query.ParamByName("ORDINAMENTO").SetInteger(ordinamento == 1 ? 2 : ordinamento == 2 ? 3 : 0);
    query.ParamByName("SELEZIONE").SetInteger(std::max(IndiceRadio(*RadioSelezione), 0) + 1);
    query.ParamByName("SELEZIONE1").SetInteger(std::max(IndiceRadio(*RadioSelezione1), 0));
    query.ParamByName("NOTECREDITODETR").SetInteger(CheckNoteCreditoDetr->isChecked() ? 1 : 0);
    query.ParamByName("ID").SetInt64(id.toLongLong());
    try {
        query.ExecQuery();
        // The commit is inside the try because it can fail just as the statement can. The
        // retaining form keeps the shared transaction open for later queries.
        Hub->IBTransaction1.CommitRetaining();
        return true;
    } catch (const std::exception& errore) {
        // Must precede the delete below: it drops the failed update, yet leaves the transaction
        // open for that delete to use.
        Hub->IBTransaction1.RollbackRetaining();
        QString messaggio = "Errore interno durante il salvataggio dei dati:\r" + QString::fromUtf8(errore.what());
        // With modo 1 the row was created for this very edit, so it is removed rather than left
        // behind as a profile that was never saved. Otherwise the row stays with its earlier
        // contents.
        if (modo == 1) {
            try {
                Query elimina(&Hub->IBDatabase1, &Hub->IBTransaction1);
                elimina.SetSQL(QStringList { "DELETE FROM " + NomeTabella, "WHERE", "  ID=:ID" });
                elimina.ParamByName("ID").SetInt64(id.toLongLong());
                elimina.ExecQuery();
                Hub->IBTransaction1.CommitRetaining();
            } catch (const std::exception& annullamento) {
                Hub->IBTransaction1.RollbackRetaining();
                // When the delete fails too, this text replaces the save error and names the ID,
                // since the leftover row must be removed by hand.
                messaggio = "Errore interno durante l'annullamento:\r" + QString::fromUtf8(annullamento.what())
                    + "\r\rCancellare manualmente il record con ID " + id;
            }
        }
        // Reached after a failed write even if the delete worked, so callers can tell a refused
        // input, which returns, from a failed write, which throws.
        throw std::runtime_error(messaggio.toStdString());
    }
}

void TIntScadEdit2Frame::TimerPersonaTimer()
{
    TimerPersona.stop();
    QStringList dati;
    // On a failed decode the labels keep their text; on success dati must hold one entry per
    // label, in the order listed below.
    if (!DecodificaPersona(*Modulo, Tipo, EditCodicePersona->text(), dati))
        return;
    const QList<QLabel*> etichette { StaticRagSoc, StaticPi, StaticCf, StaticIndirizzo, StaticCitta };
    for (int n = 0; n < etichette.size(); ++n)
        etichette[n]->setText(dati[n]);
}

void TIntScadEdit2Frame::TimerBancaTimer()
{
    TimerBanca.stop();
    StaticBanca->setText(DescrizioneBanca(*Modulo, EditCodiceBanca->text()));
}

void TIntScadEdit2Frame::TimerNsBancaTimer()
{
    TimerNsBanca.stop();
    StaticNsBanca->setText(DescrizioneBanca(*Modulo, EditCodiceNsBanca->text()));
}

void TIntScadEdit2Frame::TimerPagamentoTimer()
{
    TimerPagamento.stop();
    StaticPagamento->setText(DescrizionePagamento(*Modulo, EditCodicePagamento->text()));
}

namespace {

// What every lookup of the frame does with a chosen code.
void Scelto(QLineEdit* edit, const QString& codice, QTimer& timer, const std::function<void()>& decodifica)
{
    // A lookup that chose nothing leaves codice empty; field, focus and description then stay as
    // they were.
    if (codice.isEmpty())
        return;
    edit->setFocus();
    edit->setText(codice);
    // Stopping after setText keeps a decode scheduled by the new text from repeating the immediate
    // one below, which shows the description without a wait.
    timer.stop();
    decodifica();
}

} // namespace

void TIntScadEdit2Frame::ButtonCodicePersonaClick()
{
    QString codice;
    // The same test on Tipo picks the table in Memorizza, so the search and the later check must
    // keep agreeing.
    if (Tipo == ScadenzeClienti)
        Modulo->RicercaCliente(EditCodicePersona->text(), codice);
    else
        Modulo->RicercaFornitore(EditCodicePersona->text(), codice);
    // The handler reads the field, not codice, and so depends on Scelto setting the text before
    // calling it.
    Scelto(EditCodicePersona, codice, TimerPersona, [this] { TimerPersonaTimer(); });
}

void TIntScadEdit2Frame::ButtonCodiceBancaAppoggioClick()
{
    QString codice;
    Modulo->RicercaBanca(EditCodiceBanca->text(), codice);
    Scelto(EditCodiceBanca, codice, TimerBanca, [this] { TimerBancaTimer(); });
}

void TIntScadEdit2Frame::ButtonCodicePagamentoClick()
{
    QString codice;
    Modulo->RicercaPagamento(EditCodicePagamento->text(), codice);
    Scelto(EditCodicePagamento, codice, TimerPagamento, [this] { TimerPagamentoTimer(); });
}

void TIntScadEdit2Frame::ButtonCodiceNsBancaClick()
{
    QString codice;
    // Both bank codes use the same search and are checked against BANCHE; field, timer and handler
    // must be passed as a matching set, or the other bank's label would be refreshed.
    Modulo->RicercaBanca(EditCodiceNsBanca->text(), codice);
    Scelto(EditCodiceNsBanca, codice, TimerNsBanca, [this] { TimerNsBancaTimer(); });
}
