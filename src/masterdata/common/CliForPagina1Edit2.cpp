/*
 * Fills, decodes and checks the shared first page while a customer or supplier is being inserted
 * or edited. CollegaPagina1 wires the controls by name, then PreparaInserimento or
 * PreparaEditazione loads the record. From there a typed code blanks its description and starts a
 * delayed read, while a field losing the focus passes through eventFilter to Uscita, which picks
 * the check or decoding for it. ControllaPagina1 completes the pending reads and repeats the
 * checks before the save. QueryAux1 serves one-off reads that open and close it at once, QueryAux2
 * the delayed descriptions, and inEditazione_ decides whether the fiscal and IBAN exits check at
 * all.
 */
#include "masterdata/common/CliForPagina1Edit2.h"

#include <QComboBox>
#include <QDate>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "dataservices/DataModuleCliForF.h"
#include "dataservices/DataModuleContabF.h"
#include "dataservices/LibreriaDazeda.h"
#include "dataservices/RichiestaDADUdev.h"
#include "framework/DecodificaRitardata.h"
#include "masterdata/common/ControlliScheda.h"
#include "masterdata/common/Iban.h"
#include "masterdata/common/RSottoContoForm.h"
#include "platform/data/DataSet.h"
#include "platform/db/PrivateTransaction.h"
#include "platform/format/Formats.h"
#include "platform/ui/Dialogs.h"
#include "session/DataModuleDittaF.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"

namespace {

// Column and caption pairs, shared by ButtonBancaClick and ButtonNsBancaClick so that both bank
// lookups show the same columns.
const QList<CampoDADUdev> CampiBanche {{"CODICE", "Codice"}, {"CONTO", "Conto"},
    {"DESCRIZIONEESTESA", "Descr. Est."}, {"CODICEBANCAABI", "Cod. Banca ABI"}, {"CODICESPORTELLOCAB", "Cod. Sport. CAB"}};

} // namespace

TFrameCliForPagina1Edit2::TFrameCliForPagina1Edit2(QWidget* parent, std::shared_ptr<TTabXForm> hub,
    TDataModuleCliForF& cliFor, const QString& tabella, const QString& doppiaPI)
    : TFrameCampi(parent, std::move(hub), true)
    , cliFor_(cliFor)
    , tabella_(tabella)
    , doppiaPI_(doppiaPI)
{
    // Codes and descriptions are the same list here, so the combo shows the code itself.
    TipiPaese.Codici = TipiPaese.Descrizioni = QStringList {"", "C", "E"};
    // The two lists run in parallel by position: "RT01" at index 1 belongs to "Persona fisica" at
    // index 1. An entry added to one needs its partner at the same place in the other.
    TipiPersona.Codici = {"", "RT01", "RT02"};
    TipiPersona.Descrizioni = {"", "Persona fisica", "Persona giuridica"};
}

QLineEdit* TFrameCliForPagina1Edit2::Edit(const char* nome) const
{
    // The cast is not checked at run time, so the name must be that of a QLineEdit. MemoRagSoc is
    // a QPlainTextEdit and is therefore fetched with findChild instead.
    return static_cast<QLineEdit*>(Controllo(nome));
}

TDataModuleDittaF& TFrameCliForPagina1Edit2::Ditta() const
{
    return DataModuleDittaCliente(cliFor_);
}

void TFrameCliForPagina1Edit2::CollegaPagina1()
{
    // The controls keep the places the layout script knows: the page is never squeezed.
    setMinimumSize(size());
    // Both combos are dereferenced without a test, so setupUi must already have created them under
    // these names.
    auto* tipo = findChild<QComboBox*>("ComboTipo");
    auto* persona = findChild<QComboBox*>("ComboTipoPersonaRitAcc");
    TipiPaese.Mostra(*tipo);
    TipiPersona.Mostra(*persona);
    CollegaLista(tipo, &TipiPaese);
    CollegaLista(persona, &TipiPersona);
    for (const char* nome : {"EditCodice", "StaticNaturaGiuridica", "StaticConto", "StaticControPartita", "StaticPagamento",
             "EditDataCreazione", "EditDataUltimoAgg", "StaticOpCreazione", "StaticOpUltimoAgg"})
        ComeCampoSolaLettura(*Edit(nome), false);
    ComeCampoSolaLettura(*Edit("StaticDescrizioneNsBanca"), true);
    LimitaMemo(*findChild<QPlainTextEdit*>("MemoRagSoc"), 64);

    // The captions with a lookup or a dialog: after the focus, their own work.
    const std::pair<const char*, void (TFrameCliForPagina1Edit2::*)()> azioni[] = {
        {"ButtonDescrizioneSintetica", &TFrameCliForPagina1Edit2::ButtonDescrizioneSinteticaClick},
        {"ButtonControPartitaAbituale", &TFrameCliForPagina1Edit2::ButtonControPartitaAbitualeClick},
        {"ButtonCodicePagamento", &TFrameCliForPagina1Edit2::ButtonCodicePagamentoClick},
        {"ButtonCodiceBanca", &TFrameCliForPagina1Edit2::ButtonBancaClick},
        {"ButtonCodiceNsBanca", &TFrameCliForPagina1Edit2::ButtonNsBancaClick},
        {"ButtonIBAN", &TFrameCliForPagina1Edit2::ButtonIBANClick},
    };
    // The lambda keeps its own copy of the member pointer: azioni is a local array, gone by the
    // time a button is clicked. RunHandler wraps the call as it does for the exits.
    for (const auto& [nome, azione] : azioni)
        connect(findChild<QPushButton*>(nome), &QPushButton::clicked, this,
            [this, azione = azione] { RunHandler([this, azione] { (this->*azione)(); }); });

    // The descriptions beside the codes: cleared at once, read again when
    // the user stopped typing.
    QLineEdit* natura = Edit("EditNaturaGiuridica");
    // An empty code needs no read, because the change of text has already blanked the description.
    Decodifica(natura, Edit("StaticNaturaGiuridica"), 400, [this, natura] {
        if (!natura->text().isEmpty())
            Edit("StaticNaturaGiuridica")->setText(
                DescrizioneCodice(QueryAux2, "SELECT DESCRIZIONE\nFROM NATGIU WHERE CODICE=:CODICE", natura->text()));
    });
    const std::pair<const char*, const char*> conti[] = {{"EditConto", "StaticConto"},
        {"EditControPartitaAbituale", "StaticControPartita"}};
    // One reader serves both account fields. The two widgets are captured by value, since edit and
    // statico end with each turn of the loop.
    for (const auto& [codice, descrizione] : conti) {
        QLineEdit* edit = Edit(codice);
        QLineEdit* statico = Edit(descrizione);
        Decodifica(edit, statico, 400, [this, edit, statico] { statico->setText(DecodificaConto(edit->text())); });
    }
    Decodifica(Edit("EditCodicePagamento"), Edit("StaticPagamento"), 400, [this] { DecodificaPagamento(); });
    QLineEdit* nsBanca = Edit("EditCodiceNsBanca");
    // The code goes through CodiceIntero because BANCHE is searched by a whole number, while the
    // field holds free text.
    Decodifica(nsBanca, Edit("StaticDescrizioneNsBanca"), 400, [this, nsBanca] {
        Edit("StaticDescrizioneNsBanca")->setText(
            DescrizioneCodice(QueryAux2, "SELECT DESCRIZIONE\nFROM BANCHE WHERE CODICE=:CODICE", CodiceIntero(nsBanca->text())));
    });

    // Uscita is reached only from fields that carry this filter, so a field given its own branch
    // there must have the filter installed as well.
    for (const char* nome : {"EditPi", "EditCf", "EditCodIBAN", "EditConto", "EditControPartitaAbituale", "EditCodiceBanca"})
        Edit(nome)->installEventFilter(this);
}

// Ties a code field to its description. The text is blanked on the first change and leggi runs
// later, so the description of the former code does not stand beside a new one during the wait.
// Making descrizione the context of the connection ends it when that widget is destroyed.
void TFrameCliForPagina1Edit2::Decodifica(QLineEdit* codice, QWidget* descrizione, int intervallo, std::function<void()> leggi)
{
    connect(codice, &QLineEdit::textChanged, descrizione, [descrizione] { ImpostaTesto(*descrizione, {}); });
    decodifiche_.push_back(new DecodificaRitardata(codice, intervallo, std::move(leggi)));
}

void TFrameCliForPagina1Edit2::CompletaDecodifiche()
{
    // Leaves no description waiting for its interval; ControllaPagina1 relies on this before it
    // looks at the fields.
    for (DecodificaRitardata* decodifica : decodifiche_)
        decodifica->Completa();
}

void TFrameCliForPagina1Edit2::InizializzaPagina1()
{
    // The description readers run QueryAux2, so it has to be attached to the hub's database and
    // transaction before a code is typed or loaded.
    QueryAux2.SetDatabase(&hub_->IBDatabase1);
    QueryAux2.SetTransaction(&hub_->IBTransaction1);
    CaricaOperatori(*hub_, Operatori);
}

// Switches the lookup buttons together. Passing true does not start the exit checks: that takes
// InizioEditazione, while passing false ends them here.
void TFrameCliForPagina1Edit2::AbilitaPagina1(bool abilita, std::initializer_list<QPushButton*> altri)
{
    for (const char* nome : {"ButtonNaturaGiuridica", "ButtonDescrizioneSintetica", "ButtonConto", "ButtonControPartitaAbituale",
             "ButtonCodicePagamento", "ButtonCodiceBanca", "ButtonCodiceNsBanca", "ButtonIBAN"})
        findChild<QPushButton*>(nome)->setEnabled(abilita);
    for (QPushButton* bottone : altri)
        bottone->setEnabled(abilita);
    // The form switches its edit frames off when it leaves the edit: the
    // exit checks belong to modes 1 and 2 only.
    if (!abilita)
        inEditazione_ = false;
}

bool TFrameCliForPagina1Edit2::eventFilter(QObject* watched, QEvent* event)
{
    // Enter moves on to the bank description as Tab would. The focus loss this causes comes back
    // through this same filter and runs DecodificaBanca. Returning true keeps the key from going
    // any further.
    if (watched->objectName() == "EditCodiceBanca" && event->type() == QEvent::KeyPress) {
        const int tasto = static_cast<QKeyEvent*>(event)->key();
        if (tasto == Qt::Key_Return || tasto == Qt::Key_Enter) {
            Edit("EditDescrizioneBanca")->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    // Leaving the field for another control of the window is an exit;
    // another window taking the focus (a message box among them) is not.
    if (event->type() == QEvent::FocusOut && !inUscita_) {
        const Qt::FocusReason motivo = static_cast<QFocusEvent*>(event)->reason();
        if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason) {
            // The flag stops exits from nesting. When EditPiExit refuses a number it gives the
            // focus back to EditPi, so the field just entered, say EditCf, loses it at once;
            // without the flag that loss would start EditCfExit on a field the user never worked
            // in.
            inUscita_ = true;
            RunHandler([this, watched] { Uscita(watched); });
            inUscita_ = false;
        }
    }
    return TFrameCampi::eventFilter(watched, event);
}

// Chooses the exit by object name; a name not listed does nothing. It is virtual, so an override
// that adds fields of its own must still call this one for the shared fields.
void TFrameCliForPagina1Edit2::Uscita(QObject* campo)
{
    const QString nome = campo->objectName();
    if (nome == "EditPi")
        EditPiExit();
    else if (nome == "EditCf")
        EditCfExit();
    else if (nome == "EditCodIBAN")
        EditCodIBANExit();
    else if (nome == "EditConto" || nome == "EditControPartitaAbituale")
        EditContoExit(*static_cast<QLineEdit*>(campo));
    else if (nome == "EditCodiceBanca")
        DecodificaBanca();
}

void TFrameCliForPagina1Edit2::MostraTestata(const QString& codice, const QString& creazione,
    const QString& aggiornamento, const QVariant& op1, const QVariant& op2)
{
    Edit("EditCodice")->setText(codice);
    Edit("EditDataCreazione")->setText(creazione);
    Edit("EditDataUltimoAgg")->setText(aggiornamento);
    Edit("StaticOpCreazione")->setText(Operatori.Descrizione(op1));
    Edit("StaticOpUltimoAgg")->setText(Operatori.Descrizione(op2));
}

// Empties the page, then writes the header of the new record: the given code, today as creation
// date, and no update date or second operator. The header comes last, after Svuota has run.
void TFrameCliForPagina1Edit2::PreparaInserimento(const QString& codice)
{
    avvisoCFPartitaIva_ = false;
    Svuota(false);
    QueryAux1.Close();
    // The table name cannot be a query parameter, so it is joined into the text; it comes from the
    // concrete page's constructor. The code is bound as a parameter.
    QueryAux1.SetSQL(QStringList {"SELECT", "  OP1", "FROM", "  " + tabella_, "WHERE", "  CODICE=:CODICE"});
    QueryAux1.ParamByName("CODICE").SetString(codice);
    QueryAux1.Open();
    // A row with this code may already exist, and then its OP1 gives the creating operator;
    // otherwise a null is passed on. The value is taken before the query closes.
    const QVariant op1 = QueryAux1.Eof() ? QVariant() : QueryAux1.FieldByName("OP1").Value();
    QueryAux1.Close();
    MostraTestata(codice, DateToStr(QDate::currentDate()), {}, op1, {});
}

// Loads the current row into the page, then the header fields, which need formatted dates and
// operator names. Sorgente must be set and stand on a row, as it is dereferenced without a test.
void TFrameCliForPagina1Edit2::PreparaEditazione()
{
    avvisoCFPartitaIva_ = false;
    MostraRiga();
    DataSet& riga = *Sorgente;
    MostraTestata(riga.FieldText("CODICE"), riga.FieldText("DATACREAZIONE"), riga.FieldText("DATAULTIMOAGGIORNAMENTO"),
        riga.FieldValue("OP1"), riga.FieldValue("OP2"));
}

void TFrameCliForPagina1Edit2::Avvisa(const QString& testo)
{
    Dialogs().ShowMessage(MessageKind::Warning, testo);
}

void TFrameCliForPagina1Edit2::ButtonDescrizioneSinteticaClick()
{
    QLineEdit* sintetica = Edit("EditDescrizioneSintetica");
    sintetica->setFocus();
    // Proposes the first 20 characters of the company name, so a 30-character name loses its last
    // 10. A short description already typed is left alone.
    if (sintetica->text().isEmpty())
        sintetica->setText(findChild<QPlainTextEdit*>("MemoRagSoc")->toPlainText().left(20));
}

// ---------------------------------------------------------------- decodings

bool TFrameCliForPagina1Edit2::FunzioneEsterna(int id)
{
    return FunzioneEsternaAttiva(*hub_, Ditta(), id);
}

QString TFrameCliForPagina1Edit2::DecodificaConto(const QString& codice)
{
    return DecodificaContoCliente(*hub_, Ditta(), codice);
}

void TFrameCliForPagina1Edit2::DecodificaPagamento()
{
    // With no code the description stays blank, as the change of text left it.
    const QString codice = Edit("EditCodicePagamento")->text();
    if (!codice.isEmpty())
        Edit("StaticPagamento")->setText(DecodificaPagamentoCliente(*hub_, Ditta(), QueryAux2, codice));
}

// Completes the bank's details from its code, writing only into fields that are still empty so
// that typed values stand. To replace the details of another bank the fields must be cleared
// first, as ButtonBancaClick does. Unlike the fiscal exits, it does not depend on inEditazione_. A
// code that gives null, or one with no row, changes nothing.
void TFrameCliForPagina1Edit2::DecodificaBanca()
{
    const QVariant codice = CodiceIntero(Edit("EditCodiceBanca")->text());
    if (codice.isNull())
        return;
    QueryAux1.Close();
    QueryAux1.SetSQL(QStringList {"SELECT DESCRIZIONE,AGENZIA,CODICEBANCAABI,", "CODICESPORTELLOCAB,CONTO,CODICENSBANCACOLL",
        "FROM BANCHE", "WHERE CODICE=:CODICE"});
    QueryAux1.ParamByName("CODICE").SetValue(codice);
    QueryAux1.Open();
    if (!QueryAux1.Eof()) {
        QLineEdit* descrizione = Edit("EditDescrizioneBanca");
        if (descrizione->text().isEmpty()) {
            // The branch is added only when there is one: "Banca" with branch "3" becomes "Banca
            // Ag. 3".
            const QString agenzia = QueryAux1.FieldByName("AGENZIA").AsString();
            descrizione->setText(
                QueryAux1.FieldByName("DESCRIZIONE").AsString() + (agenzia.isEmpty() ? QString() : " Ag. " + agenzia));
        }
        // The cut applies to a typed description too. A 50-character name with branch "12" makes
        // 57 characters and is cut to 55, which drops the branch number.
        descrizione->setText(descrizione->text().left(55));
        const std::pair<const char*, const char*> campi[] = {{"EditCodiceBancaABI", "CODICEBANCAABI"},
            {"EditCodiceSportelloCAB", "CODICESPORTELLOCAB"}, {"EditNContoCorrente", "CONTO"},
            {"EditCodiceNsBanca", "CODICENSBANCACOLL"}};
        // Filling EditCodiceNsBanca counts as a change of its text, so its own description is read
        // again after the delay.
        for (const auto& [nome, colonna] : campi)
            if (Edit(nome)->text().isEmpty())
                Edit(nome)->setText(QueryAux1.FieldByName(colonna).AsString());
    }
    QueryAux1.Close();
}

// ---------------------------------------------------------------- exits

void TFrameCliForPagina1Edit2::EditPiExit()
{
    // Outside an edit, or with the field empty, leaving it says nothing; an empty number is
    // accepted here and at the save.
    QLineEdit* pi = Edit("EditPi");
    if (!inEditazione_ || pi->text().isEmpty())
        return;
    QString messaggio;
    if (!ControllaPartitaIva(pi->text(), messaggio)) {
        Avvisa(messaggio);
        pi->setFocus();
    }
}

// Three outcomes: a valid fiscal code passes, a value that is neither a fiscal code nor a VAT
// number is refused, and a VAT number passes on the second exit.
void TFrameCliForPagina1Edit2::EditCfExit()
{
    QLineEdit* edit = Edit("EditCf");
    const QString cf = edit->text();
    if (!inEditazione_ || cf.isEmpty())
        return;
    QString messaggio, messaggioPI;
    if (ControllaCodiceFiscale(cf, true, messaggio))
        return;
    // The VAT check has its own message variable, so a refusal still shows the reason given by the
    // fiscal code check.
    if (!ControllaPartitaIva(cf, messaggioPI)) {
        Avvisa(messaggio);
        edit->setFocus();
        return;
    }
    // A VAT number as fiscal code is allowed: the user confirms it by leaving twice.
    if (avvisoCFPartitaIva_) {
        // Lowering the flag makes the confirmation good for one exit: the first exit warns, the
        // second passes, a third would warn again. PreparaInserimento and PreparaEditazione lower
        // it as well, so a warning does not carry over to the next record.
        avvisoCFPartitaIva_ = false;
        return;
    }
    Avvisa("Attenzione: il codice fiscale è una partita iva (tab per proseguire)");
    edit->setFocus();
    avvisoCFPartitaIva_ = true;
}

void TFrameCliForPagina1Edit2::EditCodIBANExit()
{
    QLineEdit* iban = Edit("EditCodIBAN");
    if (!inEditazione_ || iban->text().isEmpty())
        return;
    // ControllaIBAN answers with the message itself, empty when the IBAN is accepted, whereas the
    // two fiscal checks return a bool.
    const QString messaggio = ControllaIBAN(iban->text());
    if (!messaggio.isEmpty()) {
        iban->setFocus();
        Avvisa(messaggio);
    }
}

// Rewrites a typed account code in its normalised form, through the external function when that is
// active, otherwise through the accounting module. It refuses nothing and shows no message.
void TFrameCliForPagina1Edit2::EditContoExit(QLineEdit& edit)
{
    QString codice = edit.text();
    if (codice.isEmpty())
        return;
    if (FunzioneEsterna(Ditta().IdNormalizzaPConti)) {
        codice = Ditta().NormalizzaPContiEst(codice);
        // setText drops the cursor position and the undo history, so it is called only for a code
        // that really changed. The new text then makes the description be read again.
        if (codice != edit.text())
            edit.setText(codice);
        return;
    }
    TDataModuleContabF contab(hub_);
    QString descrizione;
    // DecodificaConto may rewrite codice as it looks it up. When it fails, the field keeps what
    // the user typed.
    if (contab.DecodificaConto(codice, descrizione) && codice != edit.text())
        edit.setText(codice);
}

// ---------------------------------------------------------------- lookups

std::optional<QString> TFrameCliForPagina1Edit2::Ricerca(const QString& tabella, int progettoForm, int situazioneForm,
    int progetto, int situazione, const QString& campoPosizione, const QString& valorePosizione,
    const QList<CampoDADUdev>& campi, const QString& filtro)
{
    // Builds the request for the lookup library and runs it above the form's top-level window.
    // Callers must tell nullopt from an empty answer before using the text; those here leave their
    // fields alone in both cases.
    TRichiestaDADUdev richiesta;
    richiesta.NomeTabella = tabella;
    richiesta.IBDatabase = true;
    richiesta.CodiceProgettoForm = progettoForm;
    richiesta.SituazioneForm = situazioneForm;
    richiesta.CodiceProgetto = progetto;
    richiesta.SituazioneRIVAvod = situazione;
    richiesta.CampiRic = campi;
    // One return column is asked for, so the answer is a single code that callers can write
    // straight into the field.
    richiesta.CampiRitorno = {campoPosizione};
    // The filter, when given, is a whole SELECT of the codes allowed, as ButtonNsBancaClick passes
    // it.
    if (!filtro.isEmpty())
        richiesta.Filtro = TRichiestaDADUdev::TFiltro {filtro, "CODICE"};
    richiesta.PosizionaCampo = {{campoPosizione, valorePosizione}};
    QString risposta;
    if (!RicercaDazeda(hub_->GetNumUser(), qintptr(window()->winId()), richiesta.Testo(), risposta))
        return std::nullopt;
    return risposta;
}

void TFrameCliForPagina1Edit2::ButtonControPartitaAbitualeClick()
{
    QLineEdit* campo = Edit("EditControPartitaAbituale");
    campo->setFocus();
    // The external lookup's answer is written as it comes, even when empty; the answer of
    // RicercaSottoconto replaces the code only when there is one.
    if (FunzioneEsterna(Ditta().IdRicercaPConti)) {
        campo->setText(Ditta().RicercaPContiEst(campo->text()));
        return;
    }
    QString codice;
    RicercaSottoconto(this, std::make_shared<TDataModuleContabF>(hub_), campo->text(), codice);
    if (!codice.isEmpty())
        campo->setText(codice);
}

void TFrameCliForPagina1Edit2::ButtonCodicePagamentoClick()
{
    QLineEdit* campo = Edit("EditCodicePagamento");
    campo->setFocus();
    if (FunzioneEsterna(Ditta().IdRicercaPagament)) {
        campo->setText(Ditta().RicercaPagamentEst(campo->text()));
        return;
    }
    const auto risposta = Ricerca("PAGAMENT", 201, 26, 201, 27, "CODICE", campo->text(),
        {{"CODICE", "Codice"}, {"DESCRIZIONE", "Descrizione"}});
    if (risposta && !risposta->isEmpty())
        campo->setText(*risposta);
    // The lookup may have taken the focus, so the field gets it back whether or not a code was
    // chosen.
    campo->setFocus();
}

void TFrameCliForPagina1Edit2::ButtonBancaClick()
{
    QLineEdit* banca = Edit("EditCodiceBanca");
    const auto risposta = Ricerca("BANCHE", 202, 41, 202, 42, "CODICE", banca->text(), CampiBanche);
    // Leaving before anything is cleared keeps the present bank and its details when no code was
    // chosen.
    if (!risposta || risposta->isEmpty())
        return;
    // DecodificaBanca fills only empty fields, so the former bank's details must go first.
    // EditCodiceNsBanca is not among them and keeps a code it already holds.
    for (const char* nome : {"EditDescrizioneBanca", "EditCodiceBancaABI", "EditCodiceSportelloCAB", "EditNContoCorrente", "EditSwift"})
        Edit(nome)->clear();
    banca->setText(*risposta);
    DecodificaBanca();
    banca->setFocus();
}

void TFrameCliForPagina1Edit2::ButtonNsBancaClick()
{
    // The lookup offers only banks whose NSBANCA is above 0; a null counts as 0 and is left out.
    QLineEdit* nsBanca = Edit("EditCodiceNsBanca");
    const auto risposta = Ricerca("BANCHE", 202, 41, 202, 42, "CODICE", nsBanca->text(), CampiBanche,
        "SELECT CODICE FROM BANCHE WHERE COALESCE(NSBANCA,0)>0");
    if (risposta && !risposta->isEmpty()) {
        nsBanca->setText(*risposta);
        nsBanca->setFocus();
    }
}

void TFrameCliForPagina1Edit2::ButtonIBANClick()
{
    // The dialog is given the widgets, not their texts.
    ModificaIban(this, *Edit("EditCodiceBancaABI"), *Edit("EditCodiceSportelloCAB"), *Edit("EditCIN"), *Edit("EditCodIBAN"));
}

// ---------------------------------------------------------------- save

bool TFrameCliForPagina1Edit2::ControllaNumero(QLineEdit* edit, const QString& etichetta)
{
    // An empty code is valid: these fields are optional.
    if (InteroOVuoto(edit->text()))
        return true;
    Avvisa("Specificare un valore numerico valido per " + QM + etichetta + QM);
    return false;
}

// Repeats at the save what the exits check, because an exit can be missed: eventFilter ignores a
// focus lost to another window, and a field still holding the focus has not been left. It stops at
// the first failure, so the user gets one refusal at a time.
bool TFrameCliForPagina1Edit2::ControllaPagina1()
{
    CompletaDecodifiche();
    const bool primaPagina = isVisible();
    const auto rifiuta = [primaPagina](const QString& messaggio, QLineEdit* campo) {
        Avvisa(messaggio);
        if (primaPagina)
            campo->setFocus();
        return false;
    };
    // Codes of whole-number columns: a typed letter is told here, not by a failed write.
    if (!ControllaNumero(Edit("EditCodicePagamento"), "Pagamento") || !ControllaNumero(Edit("EditCodiceBanca"), "Banca")
        || !ControllaNumero(Edit("EditCodiceNsBanca"), "Ns. Banca"))
        return false;
    QString messaggio;
    QLineEdit* pi = Edit("EditPi");
    if (!pi->text().isEmpty() && !ControllaPartitaIva(pi->text(), messaggio))
        return rifiuta(messaggio, pi);
    QLineEdit* cf = Edit("EditCf");
    // A VAT number is accepted as fiscal code without a word here; the double confirmation belongs
    // to the exit alone.
    if (!cf->text().isEmpty() && !ControllaCodiceFiscale(cf->text(), true, messaggio)) {
        QString messaggioPI;
        if (!ControllaPartitaIva(cf->text(), messaggioPI))
            return rifiuta(messaggio, cf);
    }
    if (!pi->text().isEmpty()) {
        // The search runs in a transaction of its own, apart from the hub's. Concurrency mode
        // reads a snapshot of committed data, and nowait reports a lock conflict instead of
        // waiting. The query is declared after the transaction, so it is destroyed before it.
        PrivateTransaction transazione(&hub_->IBDatabase1, {"isc_tpb_concurrency", "isc_tpb_nowait"});
        Query doppia(&hub_->IBDatabase1, &*transazione);
        // Leaving out the record's own code keeps a subject saved again with its number unchanged
        // from being reported as its own duplicate.
        doppia.SetSQL(QStringList {"SELECT * FROM " + tabella_, "WHERE (CODICE<>:CODICE)", "AND(PI=:PI)"});
        doppia.ParamByName("CODICE").SetString(Edit("EditCodice")->text());
        doppia.ParamByName("PI").SetString(pi->text());
        doppia.Open();
        // A duplicate number is only a warning: the checks go on and the save can still succeed.
        if (!doppia.Eof())
            Avvisa(doppiaPI_);
    }
    QLineEdit* iban = Edit("EditCodIBAN");
    if (!iban->text().isEmpty()) {
        messaggio = ControllaIBAN(iban->text());
        if (!messaggio.isEmpty())
            return rifiuta(messaggio, iban);
    }
    return true;
}
