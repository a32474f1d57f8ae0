/*
 * Composes a ledger account code from a configured prefix and a sub-account, and creates, updates
 * or picks the matching PCONTI row. The constructor fills the prefix list first, then shows the
 * stored account or proposes defaults. Ok compares the composed code with the stored one to decide
 * between creating, changing the description and moving the subject to another account. Every
 * successful end goes through Chiudi, which records the code that CodiceConto then returns. Each
 * database step runs in a PrivateTransaction of its own.
 */
#include "masterdata/common/ContoForm.h"

#include <QComboBox>
#include <QDate>
#include <QFileInfo>
#include <QIcon>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "dataservices/DataModuleContabF.h"
#include "platform/db/PrivateTransaction.h"
#include "platform/db/Query.h"
#include "platform/format/Formats.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"
#include "ui_ContoForm.h"

namespace {

// Written to PCONTI.TIPO for the accounts created here.
constexpr int LivelloSottoconto = 3;
// Five characters of prefix plus six of sub-account, as CodiceComposto joins them.
constexpr int LunghezzaCodiceConto = 11;
const QString ErroreCreazione = QStringLiteral("Errore interno durante la creazione del conto:\r");

} // namespace

TContoForm::TContoForm(QWidget* owner, std::shared_ptr<TTabXForm> hub, const QString& codicePersona,
    const QString& codiceConto, int tipo)
    : TContoForm(owner, std::make_shared<TDataModuleContabF>(std::move(hub)), codicePersona, codiceConto, tipo)
{
}

// The members rely on declaration order: modulo_ comes before hub_, so hub_ can be taken from it.
// The parameter modulo has been moved from by then and must not be used in the body.
TContoForm::TContoForm(QWidget* owner, std::shared_ptr<TDataModuleContabF> modulo, const QString& codicePersona,
    const QString& codiceConto, int tipo)
    : QDialog(owner)
    , ui(std::make_unique<Ui::ContoForm>())
    , modulo_(std::move(modulo))
    , hub_(modulo_->HubCell())
    , codiceConto_(codiceConto)
    , tipo_(tipo)
{
    ui->setupUi(this);
    const QString icona = ProgramFolder() + "Grafica/PCONTI.ICO";
    if (QFileInfo::exists(icona))
        setWindowIcon(QIcon(icona));
    const auto gestore = [this](QPushButton* button, void (TContoForm::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };
    gestore(ui->ButtonOk, &TContoForm::ButtonOkClick);
    gestore(ui->ButtonCancel, &TContoForm::ButtonCancelClick);
    gestore(ui->ButtonMastroConto, &TContoForm::ButtonMastroContoClick);
    gestore(ui->ButtonSottoConto, &TContoForm::ButtonSottoContoClick);
    gestore(ui->ButtonDescrizione, &TContoForm::ButtonDescrizioneClick);
    ui->EditPersona->setText(codicePersona);

    PrivateTransaction transazione(&hub_->IBDatabase1);
    Query query(&hub_->IBDatabase1, &*transazione);
    query.SetSQL(QStringList {"SELECT", "  RAGSOC", "FROM", tipo_ == Fornitore ? "  FORNITO" : "  CLIENTI", "WHERE",
        "  CODICE=:CODICE"});
    query.ParamByName("CODICE").SetString(codicePersona);
    query.Open();
    if (!query.Eof())
        ui->MemoRagSoc->setPlainText(query.FieldByName("RAGSOC").AsString());
    query.Close();

    // prefissi_ and the combo must grow together, since the combo's index is used to look up the
    // prefix. Entry 0 is blank in both. Unset prefixes are skipped in both: if the first setting
    // is empty and the second is "401", "401" gets index 1.
    prefissi_ << QString();
    ui->ComboMastroConto->addItem(QString());
    query.SetSQL(QStringList {"SELECT", "  DESCRIZIONE", "FROM", "  PCONTI", "WHERE", "  CODICE=:CODICE"});
    // The settings read are Mastro1For to Mastro5For for a supplier and Mastro1Cli to Mastro5Cli
    // for a customer.
    const QString suffisso = tipo_ == Fornitore ? "For" : "Cli";
    for (int k = 1; k <= 5; ++k) {
        const QString prefisso = hub_->ValoreTabX(QString("Mastro%1%2").arg(k).arg(suffisso), false);
        if (prefisso.isEmpty())
            continue;
        query.ParamByName("CODICE").SetString(prefisso);
        query.Open();
        prefissi_ << prefisso;
        // A prefix without a PCONTI row of its own stays selectable, shown without a description.
        ui->ComboMastroConto->addItem(query.Eof() ? prefisso : prefisso + " - " + query.FieldByName("DESCRIZIONE").AsString());
        query.Close();
    }
    // Adding items to an empty combo selects the first one; the reset leaves nothing chosen, which
    // CodiceComposto treats like the blank entry.
    ui->ComboMastroConto->setCurrentIndex(-1);

    // Needs the prefix list filled above, because loading looks the account's prefix up in it.
    // When the recorded account has no row, the defaults below are proposed while codiceConto_
    // keeps the old code, so Ok can make that account again.
    if (!codiceConto_.isEmpty() && CaricaDatiConto(codiceConto_))
        return;
    // The sub-account has six characters: code "123" becomes "000123", and "12345678" keeps its
    // last six, "345678".
    ui->EditSottoConto->setText(codicePersona.size() < 7 ? LPad(codicePersona, 6, u'0') : codicePersona.right(6));
    QString riga;
    EstraiRigaTesto(ui->MemoRagSoc->toPlainText(), riga, 0, 30);
    ui->EditDescrizione->setText(riga);
    ui->EditNatura->setText(tipo_ == Fornitore ? "PP" : "PA");
    ui->EditDataUltimoAgg->setText(FormatDateTime("dd/mm/yyyy", QDate::currentDate()));
    for (QLineEdit* importo : {ui->EditTotaleAPDare, ui->EditTotaleAPAvere, ui->EditProgrDare, ui->EditProgrAvere,
             ui->EditSaldoAperturaDare, ui->EditSaldoAperturaAvere})
        importo->setText("0");
}

TContoForm::~TContoForm() = default;

QString TContoForm::LPad(const QString& text, int length, QChar filler)
{
    return RiempiASinistra(text, length, filler);
}

// After Ok the recorded choice is returned, whatever the controls show. Before that, or after a
// cancel, the result is the code composed from the controls, which may be empty or belong to no
// account.
void TContoForm::CodiceConto(QString& codice) const
{
    codice = result() == Accepted ? contoScelto_ : CodiceComposto();
}

// Prefix "401" and sub-account "123" give "00401" + "000123" = "00401000123". Index -1 (no choice)
// and index 0 (the blank entry) both give an empty code.
QString TContoForm::CodiceComposto() const
{
    const int indice = ui->ComboMastroConto->currentIndex();
    if (indice <= 0 || indice >= prefissi_.size())
        return {};
    return LPad(prefissi_[indice], 5, u'0') + LPad(ui->EditSottoConto->text(), 6, u'0');
}

// Fills the controls from the PCONTI row. Without a row it returns false before touching any
// control, which lets the constructor go on to its defaults.
bool TContoForm::CaricaDatiConto(const QString& codice)
{
    PrivateTransaction transazione(&hub_->IBDatabase1);
    Query query(&hub_->IBDatabase1, &*transazione);
    query.SetSQL(QStringList {"SELECT", "  *", "FROM", "  PCONTI", "WHERE", "  CODICE=:CODICE"});
    query.ParamByName("CODICE").SetString(codice);
    query.Open();
    if (query.Eof())
        return false;
    // MASTRO and CONTO together are the five-character prefix, so the configured prefixes are
    // padded before comparing: "401" matches "00" + "401". If none matches, the combo is left
    // without a choice and Ok asks for complete data until the user picks one.
    const QString mastroConto = query.FieldByName("MASTRO").AsString() + query.FieldByName("CONTO").AsString();
    int indice = -1;
    for (int k = 1; k < prefissi_.size(); ++k)
        if (LPad(prefissi_[k], 5, u'0') == mastroConto) {
            indice = k;
            break;
        }
    ui->ComboMastroConto->setCurrentIndex(indice);
    ui->EditSottoConto->setText(query.FieldByName("SOTTOCONTO").AsString());
    ui->EditDescrizione->setText(query.FieldByName("DESCRIZIONE").AsString());
    ui->EditNatura->setText(query.FieldByName("NATURA").AsString());
    const std::pair<QLineEdit*, const char*> importi[] = {{ui->EditTotaleAPDare, "TOTALEAPDARE"},
        {ui->EditTotaleAPAvere, "TOTALEAPAVERE"}, {ui->EditProgrDare, "PROGRDARE"}, {ui->EditProgrAvere, "PROGRAVERE"},
        {ui->EditSaldoAperturaDare, "SALDOAPERTURADARE"}, {ui->EditSaldoAperturaAvere, "SALDOAPERTURAAVERE"}};
    for (const auto& [edit, colonna] : importi)
        edit->setText(query.FieldByName(colonna).AsString());
    ui->EditDataUltimoAgg->setText(query.FieldByName("DATAULTIMOAGGIORNAMENTO").AsString());
    return true;
}

// Tests the database at the time of the call, not the state loaded into the dialog, so an account
// added or removed meanwhile is noticed.
bool TContoForm::VerificaEsistenzaConto(const QString& codice)
{
    // A prefix configured too long composes a code no account can have.
    if (codice.size() > LunghezzaCodiceConto)
        return false;
    PrivateTransaction transazione(&hub_->IBDatabase1);
    Query query(&hub_->IBDatabase1, &*transazione);
    query.SetSQL(QStringList {"SELECT", "  COUNT(*) AS TOT", "FROM", "  PCONTI", "WHERE", "  CODICE=:CODICE"});
    query.ParamByName("CODICE").SetString(codice);
    query.Open();
    return query.FieldByName("TOT").AsInteger() > 0;
}

// Used by both the insert and the update, so that a description is stored in the same form either
// way.
QString TContoForm::DescrizioneDaSalvare() const
{
    return ApiceInAccento(ui->EditDescrizione->text());
}

// Expects the full 11-character code and cuts it by position: "00401000123" gives MASTRO "00",
// CONTO "401" and SOTTOCONTO "000123". A DbError passes to the caller before the commit is
// reached.
void TContoForm::CreaConto(const QString& codice)
{
    PrivateTransaction transazione(&hub_->IBDatabase1);
    Query statement(&hub_->IBDatabase1, &*transazione);
    // The totals start at zero and the date comes from the server, so the amounts and date shown
    // in the dialog are not saved.
    statement.SetSQL(QStringList {"INSERT INTO PCONTI(", "CODICE,", "MASTRO,", "CONTO,", "SOTTOCONTO,", "DESCRIZIONE,",
        "NATURA,", "TIPO,", "DATAULTIMOAGGIORNAMENTO,", "PROGRDARE,", "PROGRAVERE,", "TOTALEAPDARE,", "TOTALEAPAVERE,",
        "SALDOAPERTURADARE,", "SALDOAPERTURAAVERE", ")", "VALUES(", ":CODICE,", ":MASTRO,", ":CONTO,", ":SOTTOCONTO,",
        ":DESCRIZIONE,", ":NATURA,", QString::number(LivelloSottoconto) + ",", "CURRENT_DATE,", "0,", "0,", "0,", "0,",
        "0,", "0", ")"});
    statement.ParamByName("CODICE").SetString(codice);
    statement.ParamByName("MASTRO").SetString(codice.mid(0, 2));
    statement.ParamByName("CONTO").SetString(codice.mid(2, 3));
    statement.ParamByName("SOTTOCONTO").SetString(codice.mid(5, 6));
    const QString descrizione = DescrizioneDaSalvare();
    // An empty description is stored as NULL, not as an empty string.
    if (descrizione.isEmpty())
        statement.ParamByName("DESCRIZIONE").SetNull();
    else
        statement.ParamByName("DESCRIZIONE").SetString(descrizione);
    // Taken from the kind of subject rather than from EditNatura, with the same values the
    // constructor proposes.
    statement.ParamByName("NATURA").SetString(tipo_ == Fornitore ? "PP" : "PA");
    statement.ExecQuery();
    transazione->Commit();
}

// Writes to the stored account codiceConto_, so it is called only when the composed code equals
// it. Only the description and the update date change.
void TContoForm::AggiornaDescrizione()
{
    PrivateTransaction transazione(&hub_->IBDatabase1);
    Query statement(&hub_->IBDatabase1, &*transazione);
    statement.SetSQL(QStringList {"UPDATE PCONTI SET", "DESCRIZIONE=:DESCRIZIONE,", "DATAULTIMOAGGIORNAMENTO=CURRENT_DATE",
        "WHERE", "  CODICE=:CODICE"});
    const QString descrizione = DescrizioneDaSalvare();
    if (descrizione.isEmpty())
        statement.ParamByName("DESCRIZIONE").SetNull();
    else
        statement.ParamByName("DESCRIZIONE").SetString(descrizione);
    statement.ParamByName("CODICE").SetString(codiceConto_);
    statement.ExecQuery();
    transazione->Commit();
}

// Records the account before accepting: once the result is Accepted, CodiceConto returns
// contoScelto_ and no longer looks at the controls.
void TContoForm::Chiudi(const QString& conto)
{
    contoScelto_ = conto;
    accept();
}

// False leaves the dialog open with the user's input, either because the insert failed or because
// the user declined the existing account.
bool TContoForm::CreaOCaricaConto(const QString& codice)
{
    if (!VerificaEsistenzaConto(codice)) {
        try {
            CreaConto(codice);
        } catch (const DbError& error) {
            Dialogs().ShowMessage(MessageKind::Error, ErroreCreazione + error.Message());
            return false;
        }
        Chiudi(codice);
        return true;
    }
    if (!Dialogs().Confirm("Attenzione: impossibile creare il conto impostato perchè esistente. Carico il conto esistente?"))
        return false;
    // The existing account is taken as it is: its values replace what was typed, and nothing is
    // written.
    CaricaDatiConto(codice);
    Chiudi(codice);
    return true;
}

// Tells three cases apart: no stored account, the stored account unchanged, and a different code.
// The first and the last may create an account.
void TContoForm::ButtonOkClick()
{
    const QString composto = CodiceComposto();
    // The sub-account is tested by itself because padding hides an empty one: "" would become
    // "000000" and the composed code would look complete.
    if (composto.isEmpty() || ui->EditSottoConto->text().isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: dati incompleti per creare un nuovo conto");
        return;
    }
    if (codiceConto_.isEmpty()) {
        CreaOCaricaConto(composto);
        return;
    }
    if (codiceConto_ == composto) {
        // A subject may record an account that no longer exists: it is
        // made again rather than linked as it is.
        if (!VerificaEsistenzaConto(composto)) {
            CreaOCaricaConto(composto);
            return;
        }
        try {
            AggiornaDescrizione();
        } catch (const DbError& error) {
            Dialogs().ShowMessage(MessageKind::Error, ErroreCreazione + error.Message());
            return;
        }
        Chiudi(composto);
        return;
    }
    // Moving to another code changes only the link handed to the caller; the PCONTI row of the
    // abandoned account is left in place.
    if (Dialogs().Confirm("Abbandono il conto " + QM + codiceConto_ + QM + " e creo il " + QM + composto + QM
            + " a cui collegare il soggetto?")) {
        CreaOCaricaConto(composto);
        return;
    }
    // Without creating anything the subject may only move to an account
    // that exists; otherwise it keeps the one it has.
    Chiudi(VerificaEsistenzaConto(composto) ? composto : codiceConto_);
}

// Leaves contoScelto_ empty, so the caller must check the dialog's result before reading the
// account.
void TContoForm::ButtonCancelClick()
{
    reject();
}

// This handler and the two below only move the focus to the field their button belongs to.
void TContoForm::ButtonMastroContoClick()
{
    ui->ComboMastroConto->setFocus();
}

void TContoForm::ButtonSottoContoClick()
{
    ui->EditSottoConto->setFocus();
}

void TContoForm::ButtonDescrizioneClick()
{
    ui->EditDescrizione->setFocus();
}
