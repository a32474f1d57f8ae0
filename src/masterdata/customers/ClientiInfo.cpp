/*
 * Fills the extra data page of a customer, turns the edited page into its part of the save, and
 * answers the view frame's requests for balance, contact history and ledger. The table CampiInfo
 * ties columns to controls by object name: MostraRiga walks it to show a row and Memorizza to
 * write one, so both frames keep to one layout. The requests first need a current row, and balance
 * and ledger also an account on it. The setting ModoContabScad then chooses the accounting: "1"
 * means the company database, anything else the desktop archive in LavoroDir.
 */
#include "masterdata/customers/ClientiInfo.h"

#include <QCheckBox>
#include <QPlainTextEdit>

#include "SiblingAbi.h"
#include "dataservices/ContabilitaDesktop.h"
#include "dataservices/DataModuleContabF.h"
#include "framework/DecodificaRitardata.h"
#include "masterdata/common/ServiziAnagrafiche.h"
#include "platform/data/DataSet.h"
#include "platform/db/Transaction.h"
#include "platform/format/Formats.h"
#include "platform/sys/SiblingLibrary.h"
#include "platform/ui/Dialogs.h"
#include "session/EditData.h"
#include "session/NumeroDigitato.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"
#include "ui_ClientiInfo.h"

namespace {

// How a control's value is written.
enum class ScritturaInfo {
    Flag,   // "1" when ticked, NULL otherwise
    // Whole number; an empty control is written as NULL, not as 0.
    Intero,
    Numero, // decimal comma
    Libero, // text, apostrophes as the acute accent
    // Uses the date Memorizza has already parsed in its checks; an empty control gives NULL.
    Data,
};

// Controllo is the object name of a widget in the form and is looked up with findChild. It must
// match an existing widget exactly, because the loops over the table use the result without a null
// test. A Flag row must name a check box and the other kinds a line edit.
struct CampoInfo {
    const char* Colonna;
    const char* Controllo;
    ScritturaInfo Modo;
};

// The page's columns in the order the save writes them.
const CampoInfo CampiInfo[] = {
    {"INFO3", "CheckInfo3", ScritturaInfo::Flag},
    {"INFO4", "CheckInfo4", ScritturaInfo::Flag},
    {"INFO5", "EditInfo5", ScritturaInfo::Intero},
    {"INFO6", "EditInfo6", ScritturaInfo::Numero},
    {"INFO7", "EditInfo7", ScritturaInfo::Numero},
    {"INFO8", "EditInfo8", ScritturaInfo::Numero},
    {"INFO9", "EditInfo9", ScritturaInfo::Libero},
    {"INFO10", "EditInfo10", ScritturaInfo::Libero},
    {"INFO11", "EditInfo11", ScritturaInfo::Libero},
    {"INFO12", "EditInfo12", ScritturaInfo::Libero},
    {"INFO13", "EditInfo13", ScritturaInfo::Libero},
    {"MAILFATTURAZIONE", "EditMailFatturazione", ScritturaInfo::Libero},
    {"MAILORDINI", "EditMailOrdini", ScritturaInfo::Libero},
    {"REGISTRATOSUINTERNET", "CheckRegistratoSuInternet", ScritturaInfo::Flag},
    {"PFDATANASCITA", "EditDataNascita", ScritturaInfo::Data},
    {"PFLUOGONASCITA", "EditLuogoNascita", ScritturaInfo::Libero},
};

const QString MessaggioNessunCliente = QStringLiteral("Nessun cliente selezionato");

void AvvisoInfo(const QString& testo)
{
    Dialogs().ShowMessage(MessageKind::Warning, testo);
}

void ErroreInfo(const QString& testo)
{
    Dialogs().ShowMessage(MessageKind::Error, testo);
}

// Loads the library from the program folder, calls its function once and
// frees it again, also after a failed call; every failure is reported.
// `chiama` makes the call with the function and a buffer for the reason of
// a failure, and returns the function's result (negative: failed).
template <typename Function, typename Chiama>
void ChiamaLibreriaEsterna(const QString& nome, const char* funzione, Chiama chiama)
{
    const QString file = SiblingLibrary::FileNameFor(nome);
    SiblingLibrary libreria(nome);
    // The technical reason goes to the log only; the user is told which file is missing.
    if (!libreria.Loaded()) {
        qWarning("%s not loaded: %s", qPrintable(nome), qPrintable(libreria.LoadError()));
        ErroreInfo(SiblingLibrary::MissingFileText(file));
        return;
    }
    const auto funzioneEsterna = libreria.Resolve<Function>(funzione);
    if (!funzioneEsterna) {
        ErroreInfo(SiblingLibrary::MissingFunctionText(QM + funzione + QM) + " nel file " + file);
        return;
    }
    // The buffer starts as zeros, so a function that fails without giving a reason yields an empty
    // text after the heading of the message instead of stray bytes.
    QByteArray motivo(1024, '\0');
    const int32_t esito = chiama(funzioneEsterna, motivo.data(), int32_t(motivo.size()));
    QString chiusura;
    // The library is released before any message appears. motivo belongs to this function, so the
    // reason can still be read afterwards. The two failures are independent: a failed call
    // followed by a failed release gives two messages.
    const bool liberata = libreria.Unload(chiusura);
    if (esito < 0)
        ErroreInfo("Errore nell'accesso alla DLL esterna:\r" + QString::fromUtf8(motivo.constData()));
    if (!liberata)
        ErroreInfo("Errore interno in chiusura:\r" + chiusura);
}

// Common gate of the services: a null, closed or empty data set all count as no customer. The
// warning is given here, so a caller that gets false only has to leave.
bool ClienteSelezionato(DataSet* sorgente)
{
    if (sorgente && sorgente->Active() && !sorgente->IsEmpty())
        return true;
    AvvisoInfo(MessaggioNessunCliente);
    return false;
}

} // namespace

// QueryAux1 takes its database and transaction from hub_, not from the parameter, which has been
// moved from by then. This relies on hub_ being declared before QueryAux1 in the class, since
// members are initialised in the order of declaration.
TFrameClientiInfo::TFrameClientiInfo(QWidget* parent, std::shared_ptr<TTabXForm> hub)
    : TFrameAnagrafica(parent)
    , ui(std::make_unique<Ui::FrameClientiInfo>())
    , hub_(std::move(hub))
    , QueryAux1(&hub_->IBDatabase1, &hub_->IBTransaction1)
{
    ui->setupUi(this);
    connect(ui->ButtonHelpPecSdi, &QPushButton::clicked, this, [this] { RunHandler([this] { ButtonHelpPecSdiClick(); }); });
    TimerInfo10 = new DecodificaRitardata(ui->EditInfo10, 400, [this] { TimerInfo10Timer(); });
    // The name is hidden as built: a company that shows it gets it decoded.
    TimerInfo10->Condizione = [this] { return !ui->MemoRagSocInfo10->isHidden(); };
}

// Defined here, where the generated Ui class is complete, because the unique_ptr needs the full
// type to delete it.
TFrameClientiInfo::~TFrameClientiInfo() = default;

// A setting left empty keeps the caption drawn in the form. The administration charges are looked
// at last, so when both of their settings are filled their caption replaces whatever Cli_Info4
// gave to CheckInfo4.
void TFrameClientiInfo::Inizializza()
{
    for (int numero = 3; numero <= 13; ++numero) {
        const QString caption = hub_->ValoreTabX("Cli_Info" + QString::number(numero), false);
        if (caption.isEmpty())
            continue;
        // Fields 3 and 4 are check boxes that carry their own caption, while from 5 on a button
        // beside the edit carries it: Cli_Info4 goes to CheckInfo4, Cli_Info5 to ButtonInfo5.
        const QString controllo = (numero <= 4 ? "CheckInfo" : "ButtonInfo") + QString::number(numero);
        findChild<QAbstractButton*>(controllo)->setText(caption);
    }
    // The administration charges of the invoices can be waived per customer.
    if (!hub_->ValoreTabX("SogliaSpeseAmm", false).isEmpty() && !hub_->ValoreTabX("CodArtSpeseAmm", false).isEmpty())
        ui->CheckInfo4->setText("Escludi addebito spese amm.");
}

void TFrameClientiInfo::ButtonHelpPecSdiClick()
{
    Dialogs().ShowMessage(MessageKind::Information,
        "L'inserimento di pec ed sdi dal 2021 è stato trasferito nella pagina1 della schermata gestione clienti");
}

void TFrameClientiInfo::TimerInfo10Timer()
{
    // Cleared before the search, so a code that matches no customer leaves the name empty instead
    // of showing the previous one.
    ui->MemoRagSocInfo10->clear();
    QueryAux1.Close();
    QueryAux1.SetSQL(QStringList {"SELECT RAGSOC FROM CLIENTI", "WHERE CODICE=:CODICE"});
    QueryAux1.ParamByName("CODICE").SetString(ui->EditInfo10->text());
    QueryAux1.Open();
    if (!QueryAux1.Eof())
        ui->MemoRagSocInfo10->setPlainText(QueryAux1.Fields(0).AsString());
    QueryAux1.Close();
}

// Without a current row each control in the table is emptied or unticked, so nothing of the
// previous customer stays on the page. A check box is ticked only by exactly "1"; NULL or any
// other text unticks it.
void TFrameClientiInfo::MostraRiga()
{
    const bool riga = Sorgente && Sorgente->Active() && !Sorgente->IsEmpty();
    for (const CampoInfo& campo : CampiInfo) {
        const QString valore = riga ? Sorgente->FieldText(campo.Colonna) : QString();
        QWidget* controllo = findChild<QWidget*>(campo.Controllo);
        // The kind of widget decides here, not Modo. Whatever is not a check box is taken for a
        // line edit without a test, so a new row of the table with another kind of widget needs
        // its own branch.
        if (auto* casella = qobject_cast<QCheckBox*>(controllo))
            casella->setChecked(valore == "1");
        else
            static_cast<QLineEdit*>(controllo)->setText(valore);
    }
}

TFrameClientiInfoEdit1::TFrameClientiInfoEdit1(QWidget* parent, std::shared_ptr<TTabXForm> hub)
    : TFrameClientiInfo(parent, std::move(hub))
{
    // Read-only line edits still let the user select and copy the text. Check boxes have no such
    // state, so they are disabled instead.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        edit->setReadOnly(true);
    for (QCheckBox* casella : findChildren<QCheckBox*>())
        casella->setEnabled(false);
    // The inner lambda captures handler by value, since the parameter no longer exists when the
    // click comes.
    const auto gestore = [this](QPushButton* button, void (TFrameClientiInfoEdit1::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };
    gestore(ui->ButtonSaldoContabile, &TFrameClientiInfoEdit1::ButtonSaldoContabileClick);
    gestore(ui->ButtonStoricoContatti, &TFrameClientiInfoEdit1::ButtonStoricoContattiClick);
    gestore(ui->ButtonPartitario, &TFrameClientiInfoEdit1::ButtonPartitarioClick);
    // The birth data's captions open the ledger too.
    gestore(ui->ButtonDataNascita, &TFrameClientiInfoEdit1::ButtonPartitarioClick);
    gestore(ui->ButtonLuogoNascita, &TFrameClientiInfoEdit1::ButtonPartitarioClick);
    // textChanged is also sent when the program sets the text, which is how a move in the list
    // reaches EditCodiceChange. It is not sent when the text stays the same, so a refresh of the
    // same customer keeps the balance on show.
    connect(ui->EditCodice, &QLineEdit::textChanged, this, [this] { EditCodiceChange(); });
}

void TFrameClientiInfoEdit1::RecordCorrente()
{
    const bool riga = Sorgente && Sorgente->Active() && !Sorgente->IsEmpty();
    // The code is not in CampiInfo and is filled separately. Setting it also clears the balance of
    // the previous customer through EditCodiceChange.
    ui->EditCodice->setText(riga ? Sorgente->FieldText("CODICE") : QString());
    MostraRiga();
}

void TFrameClientiInfoEdit1::EditCodiceChange()
{
    ui->LabelSaldo->clear();
    // Repaints at once instead of waiting for the event loop, so the old balance is not left on
    // screen beside the new customer while other work runs.
    ui->LabelSaldo->repaint();
}

// conto may be used only after true: it is left untouched without a customer and is empty when the
// customer has no account.
bool TFrameClientiInfoEdit1::ContoCliente(QString& conto)
{
    if (!ClienteSelezionato(Sorgente))
        return false;
    conto = Sorgente->FieldText("CONTO");
    if (conto.isEmpty()) {
        AvvisoInfo("Il cliente selezionato non ha un conto associato");
        return false;
    }
    return true;
}

void TFrameClientiInfoEdit1::AvvisoContoNonTrovato(const QString& conto)
{
    AvvisoInfo("Conto " + QM + conto + QM + " non trovato nel piano dei conti");
}

bool TFrameClientiInfoEdit1::ContoDesktopPresente(const QString& conto)
{
    bool presente = false;
    try {
        const DesktopTable conti(TabellaPContiDesktop(hub_->GetV("LavoroDir")), false);
        // Position 0 is a match too, so only a negative result means that the account is missing.
        presente = conti.Find("Codice", conto) >= 0;
    } catch (const std::exception& errore) {
        ErroreInfo("Impossibile accedere al piano dei conti:\r" + QString::fromUtf8(errore.what()));
        return false;
    }
    if (!presente)
        AvvisoContoNonTrovato(conto);
    return presente;
}

// Both branches first make sure the account exists and then fill saldo and lato, so the formatting
// below is shared. Each early return has been preceded by a message and leaves the label as it
// was.
void TFrameClientiInfoEdit1::ButtonSaldoContabileClick()
{
    QString conto;
    if (!ContoCliente(conto))
        return;
    double saldo = 0;
    QString lato;
    if (hub_->ValoreTabX("ModoContabScad", false) == "1") {
        TDataModuleContabF contabilita(hub_);
        // A module without its archive has said so already.
        if (contabilita.CodiceProgetto() == 0)
            return;
        // The look-up gets a copy, so the warning and the calculation use the account exactly as
        // the customer row holds it.
        QString codice = conto, descrizione;
        if (!contabilita.DecodificaConto(codice, descrizione)) {
            AvvisoContoNonTrovato(conto);
            return;
        }
        contabilita.CalcolaSaldo(conto, saldo, lato);
    } else {
        if (!ContoDesktopPresente(conto))
            return;
        const SaldoDesktop desktop = CalcolaSaldoDesktop(MovimentiContoDesktop(hub_->GetV("LavoroDir"), conto));
        saldo = desktop.Saldo;
        lato = desktop.Lato;
    }
    // The mask keeps two decimals, so a zero balance still shows as an amount. The side is added
    // only when there is one; otherwise the amount stands alone.
    const QString importo = FormatFloat("###,###,##0.00", saldo);
    ui->LabelSaldo->setText(lato.isEmpty() ? importo : importo + " in " + lato);
    ui->LabelSaldo->repaint();
}

void TFrameClientiInfoEdit1::ButtonStoricoContattiClick()
{
    if (!ClienteSelezionato(Sorgente))
        return;
    // Kept in a local variable because the library receives a bare pointer into it. The lambda
    // runs before ChiamaLibreriaEsterna returns, so capturing it by reference is enough.
    const QByteArray codice = Sorgente->FieldText("CODICE").toUtf8();
    const int32_t utente = hub_->GetNumUser();
    ChiamaLibreriaEsterna<SiblingShowContattiClienteFormE>("Salvek", "ShowContattiClienteFormE",
        [&](SiblingShowContattiClienteFormE mostra, char* motivo, int32_t dimensione) {
            return mostra(utente, 0, codice.constData(), motivo, dimensione);
        });
}

// The account is looked for in the same accounting that will show the ledger: the desktop chart
// before the external library is called, the PCONTI table before MostraPartitario. An unknown
// account therefore ends in a warning and opens nothing.
void TFrameClientiInfoEdit1::ButtonPartitarioClick()
{
    QString conto;
    if (!ContoCliente(conto))
        return;
    if (hub_->ValoreTabX("ModoContabScad", false) != "1") {
        if (!ContoDesktopPresente(conto))
            return;
        const QByteArray codice = conto.toUtf8();
        const int32_t utente = hub_->GetNumUser();
        ChiamaLibreriaEsterna<SiblingShowPartitarioCliFormE>("Pridol", "ShowPartitarioCliFormE",
            [&](SiblingShowPartitarioCliFormE mostra, char* motivo, int32_t dimensione) {
                return mostra(utente, codice.constData(), motivo, dimensione);
            });
        return;
    }
    // Read apart from the main transaction, which may hold a pending edit.
    Transaction lettura(&hub_->IBDatabase1);
    // Read-only and read committed with record versions: the query sees the last committed state
    // even while another transaction is changing the row, and with nowait it does not wait for
    // locks. An account not yet committed is not found.
    lettura.SetParams({"isc_tpb_read", "isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_nowait"});
    Query conta(&hub_->IBDatabase1, &lettura);
    // COUNT(*) returns one row even when nothing matches, so TOT can be read without testing for
    // the end of the data.
    conta.SetSQL(QStringList {"SELECT", "  COUNT(*) AS TOT", "FROM", "  PCONTI", "WHERE", "  CODICE=:CODICE"});
    conta.ParamByName("CODICE").SetString(conto);
    conta.Open();
    const int totale = conta.FieldByName("TOT").AsInteger();
    conta.Close();
    // Ended before the ledger opens, so this transaction does not stay open for as long as the
    // user looks at it.
    lettura.Commit();
    if (totale == 0) {
        AvvisoContoNonTrovato(conto);
        return;
    }
    MostraPartitario(conto);
}

// The ledger of the company database's accounting is the journal's, lent
// by the accounting module.
void TFrameClientiInfoEdit1::MostraPartitario(const QString& conto)
{
    // The service may not have been set. Calling it unset would fail, so the user is told that the
    // function is not available.
    if (!ServiziAnagrafiche().MostraPartitario) {
        Dialogs().ShowMessage(MessageKind::Information, QStringLiteral("Funzione non disponibile"));
        return;
    }
    ServiziAnagrafiche().MostraPartitario(this, hub_, conto);
}

TFrameClientiInfoEdit2::TFrameClientiInfoEdit2(QWidget* parent, std::shared_ptr<TTabXForm> hub)
    : TFrameClientiInfo(parent, std::move(hub))
{
    // The services work on the row of the list, and their buttons are connected only in the view
    // frame.
    ui->PanelServizi->hide();
    // The captions move the focus to their control.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        // The control is found by swapping the prefix of the name: ButtonInfo5 leads to EditInfo5.
        // A button without such an edit is left unconnected.
        if (QLineEdit* edit = findChild<QLineEdit*>("Edit" + button->objectName().mid(int(qstrlen("Button")))))
            connect(button, &QPushButton::clicked, edit, [edit] { edit->setFocus(); });
    }
    for (QLineEdit* edit : {ui->EditInfo6, ui->EditInfo7, ui->EditInfo8})
        CampoNumerico(edit, FloatToStr, ColonnaImporto);
}

// The code passed in is not needed, because no column of CampiInfo holds the customer's own code.
void TFrameClientiInfoEdit2::SettaPerInserimento(const QVariant&)
{
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        edit->clear();
    // This is not a line edit, so the loop above misses it; clearing it here removes the old name
    // without waiting for the delayed look-up.
    ui->MemoRagSocInfo10->clear();
    for (QCheckBox* casella : findChildren<QCheckBox*>())
        casella->setChecked(false);
}

void TFrameClientiInfoEdit2::SettaPerEditazione()
{
    MostraRiga();
}

// Works in two passes: first every number and the date are checked, then the whole table is
// written. A false return therefore leaves pezzo without any value from this page.
bool TFrameClientiInfoEdit2::Memorizza(PezzoSet& pezzo)
{
    // An empty control is valid, since it is stored as NULL. Only typed text has to be readable as
    // a number.
    const auto valido = [](QLineEdit* edit, bool intero) {
        int numeroIntero = 0;
        double numero = 0;
        return edit->text().isEmpty()
            || (intero ? LeggiInteroDigitato(edit->text(), numeroIntero) : LeggiNumeroDigitato(edit->text(), numero, ColonnaImporto));
    };
    const std::pair<QLineEdit*, QPushButton*> numeri[] = {{ui->EditInfo5, ui->ButtonInfo5}, {ui->EditInfo6, ui->ButtonInfo6},
        {ui->EditInfo7, ui->ButtonInfo7}, {ui->EditInfo8, ui->ButtonInfo8}};
    // EditInfo5 alone is read as a whole number. The warning quotes the caption of the button, so
    // the user sees the name the company gave the field.
    for (const auto& [edit, caption] : numeri) {
        if (!valido(edit, edit == ui->EditInfo5)) {
            AvvisoInfo("Specificare un valore numerico valido per " + QM + caption->text() + QM);
            return false;
        }
    }
    // Filled by the check and used again by the writing loop. It holds a single date, so a second
    // Data row in CampiInfo would need a variable and a check of its own.
    QDate nascita;
    if (!ui->EditDataNascita->text().isEmpty() && !TryStrToDate(ui->EditDataNascita->text(), nascita)) {
        AvvisoInfo("Specificare una data valida di nascita");
        return false;
    }
    for (const CampoInfo& campo : CampiInfo) {
        QWidget* controllo = findChild<QWidget*>(campo.Controllo);
        const QString testo = qobject_cast<QLineEdit*>(controllo) ? static_cast<QLineEdit*>(controllo)->text() : QString();
        switch (campo.Modo) {
        case ScritturaInfo::Flag:
            // An unticked box is stored as NULL, not as "0".
            pezzo.Valore(campo.Colonna, static_cast<QCheckBox*>(controllo)->isChecked() ? QVariant("1") : QVariant());
            break;
        case ScritturaInfo::Intero: {
            int numero = 0;
            LeggiInteroDigitato(testo, numero); // checked above
            // Empty and zero stay distinct: an empty control gives NULL, a typed 0 gives 0.
            pezzo.Valore(campo.Colonna, testo.isEmpty() ? QVariant() : QVariant(numero));
            break;
        }
        case ScritturaInfo::Numero: {
            double numero = 0;
            LeggiNumeroDigitato(testo, numero, ColonnaImporto); // checked above
            pezzo.Valore(campo.Colonna, testo.isEmpty() ? QVariant() : QVariant(numero));
            break;
        }
        case ScritturaInfo::Libero:
            pezzo.TestoLibero(campo.Colonna, testo);
            break;
        case ScritturaInfo::Data:
            pezzo.Valore(campo.Colonna, testo.isEmpty() ? QVariant() : QVariant(nascita));
            break;
        }
    }
    return true;
}
