/*
 * Edits the first page of a customer, for a new one or an existing one, and writes it into the
 * customer's save. The constructor ties columns, combo lists and events to the widgets;
 * Inizializza must then load the lists before a customer is shown. SettaPerInserimento or
 * SettaPerEditazione fills the page and decides whether the tax fields can be changed, and
 * Memorizza checks the controls and writes the piece. The combo lists are members shared by the
 * display, the zone search and the save.
 */
#include "masterdata/customers/ClientiPagina1Edit2.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "dataservices/DataModuleCliForF.h"
#include "dataservices/RichiestaDADUdev.h"
#include "framework/FormaXFScript.h"
#include "masterdata/customers/InsSDIForm.h"
#include "masterdata/common/ControlliScheda.h"
#include "platform/data/DataSet.h"
#include "platform/db/PrivateTransaction.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "session/TabXForm.h"
#include "ui_ClientiPagina1Edit2.h"

namespace {

// The page's columns in the order the save writes them: the free texts with
// the acute accent for the apostrophe, codes and bank data as typed.
std::vector<CampoPagina> CampiClientiPagina1()
{
    using S = Scrittura;
    // The kind decides how a control is read. Lista rows name combo boxes, and Flag rows name
    // check boxes. PERCSCONTO is the only Numero row, and Memorizza checks that control by name
    // before writing; a further numeric column has to be checked there as well.
    return {{"RAGSOC", "MemoRagSoc", S::Libero}, {"NATURAGIURIDICA", "EditNaturaGiuridica", S::Libero},
        {"PFCOGNOME", "EditCognome", S::Libero}, {"PFNOME", "EditNome", S::Libero},
        {"DESCRIZIONESINTETICA", "EditDescrizioneSintetica", S::Libero}, {"PIESTERA", "EditPiEstera", S::Libero},
        {"PI", "EditPi", S::Libero}, {"CF", "EditCf", S::Libero}, {"INDIRIZZO", "EditIndirizzo", S::Libero},
        {"NUMEROCIVICO", "EditCivico", S::Libero}, {"CAP", "EditCap", S::Libero}, {"CITTA", "EditCitta", S::Libero},
        {"PROVINCIA", "EditProvincia", S::Libero}, {"CODICEPAESE", "EditCodicePaese", S::Libero},
        {"TIPOPAESE", "ComboTipo", S::Lista}, {"NAZIONE", "EditNazione", S::Libero},
        {"TELEFONO1", "EditTelefono", S::Libero}, {"TELEFONO2", "EditTelefono2", S::Libero}, {"FAX", "EditFax", S::Libero},
        {"EMAIL", "EditEmail", S::Libero}, {"CONTO", "EditConto", S::Libero},
        {"CONTROPARTITAABITUALE", "EditControPartitaAbituale", S::Libero},
        {"CODICEPAGAMENTO", "EditCodicePagamento", S::Libero}, {"PERCSCONTO", "EditPercSconto", S::Numero},
        {"SPESEINCASSO", "ComboSpeseIncasso", S::Lista}, {"CODICEBANCA", "EditCodiceBanca", S::Testo},
        {"DESCRIZIONEBANCA", "EditDescrizioneBanca", S::Libero}, {"CODICEBANCAABI", "EditCodiceBancaABI", S::Testo},
        {"CODICESPORTELLOCAB", "EditCodiceSportelloCAB", S::Testo}, {"CIN", "EditCIN", S::Testo},
        {"NCONTOCORRENTE", "EditNContoCorrente", S::Testo}, {"SWIFT", "EditSwift", S::Testo},
        {"CODICEIBAN", "EditCodIBAN", S::Testo}, {"NSBANCA", "EditCodiceNsBanca", S::Testo},
        {"BLOCCO", "CheckBlocco", S::Flag}, {"SEGNALAZIONE", "CheckSegnalazione", S::Flag},
        {"TESTOSEGNALAZIONE", "EditTestoSegnalazione", S::Testo},
        {"TIPOPERSONA_RITACC", "ComboTipoPersonaRitAcc", S::Lista}, {"ZONA", "ComboZona", S::Lista},
        {"INTESTATARIOFATTURA", "EditIntestatarioFattura", S::Testo}, {"ALTROSOGGETTO", "EditAltroSoggetto", S::Testo},
        {"NOTE", "MemoNote", S::Libero}, {"PEC_PERFATTURAELETTRONICA", "EditPEC", S::Libero},
        {"SDI_PERFATTURAELETTRONICA", "EditSDI", S::Libero},
        {"SEDEDIDESTINAZIONEMERCE", "CheckSedeDiDestinazioneMerce", S::Flag},
        {"UKCOMPANYREGNUM", "EditUKRegNum", S::Libero}};
}

// Columns and headings shared by the two customer searches, for the invoice holder and for the
// other subject.
const QList<CampoDADUdev> CampiClienti {{"CODICE", "Codice"}, {"CONTO", "Conto"}, {"RAGSOC", "Rag. Soc."}};

} // namespace

TFrameClientiPagina1Edit2::TFrameClientiPagina1Edit2(QWidget* parent, std::shared_ptr<TTabXForm> hub,
    TDataModuleCliForF& cliFor)
    : TFrameCliForPagina1Edit2(parent, std::move(hub), cliFor, "CLIENTI",
          "Attenzione si sta inserendo un cliente con una Partita IVA appartenente ad un altro cliente")
    , ui(std::make_unique<Ui::FrameClientiPagina1Edit2>())
{
    ui->setupUi(this);
    ImpostaCampi(CampiClientiPagina1());
    // Only the address of the list is passed and the list is still empty here; Inizializza fills
    // the same object. The lists must therefore stay members that live as long as the page.
    CollegaLista(ui->ComboSpeseIncasso, &SpeseIncasso);
    CollegaLista(ui->ComboZona, &Zone);
    CollegaPagina1();
    for (QPlainTextEdit* memo : {ui->MemoRagSocIntestatario, ui->MemoRagSocAltroSoggetto})
        ComeCampoSolaLettura(*memo);
    // The check box reports only changes of its tick, so the starting state of the notice controls
    // has to be set by hand.
    for (QWidget* segnalazione : {static_cast<QWidget*>(ui->ButtonTestoSegnalazione), static_cast<QWidget*>(ui->ButtonTesto1),
             static_cast<QWidget*>(ui->ButtonTesto2), static_cast<QWidget*>(ui->EditTestoSegnalazione)})
        segnalazione->hide();
    CollegaEventi();
}

TFrameClientiPagina1Edit2::~TFrameClientiPagina1Edit2() = default;

void TFrameClientiPagina1Edit2::CollegaEventi()
{
    const std::pair<QPushButton*, void (TFrameClientiPagina1Edit2::*)()> azioni[] = {
        {ui->ButtonZona, &TFrameClientiPagina1Edit2::ButtonZonaClick},
        {ui->ButtonIntestatarioFattura, &TFrameClientiPagina1Edit2::ButtonIntestatarioFatturaClick},
        {ui->ButtonAltroSoggetto, &TFrameClientiPagina1Edit2::ButtonAltroSoggettoClick},
        {ui->ButtonSDI, &TFrameClientiPagina1Edit2::ButtonSDIClick},
    };
    // The capture is written azione = azione because a structured binding cannot be captured
    // directly in C++17. The copy also outlives the array, which ends with this method.
    for (const auto& [bottone, azione] : azioni)
        connect(bottone, &QPushButton::clicked, this, [this, azione = azione] { RunHandler([this, azione] { (this->*azione)(); }); });
    // The standard text is asked for at the click, not when the page is built, and it replaces
    // whatever the notice held.
    connect(ui->ButtonTesto1, &QPushButton::clicked, this, [this] { ui->EditTestoSegnalazione->setText(hub_->GetV("TestoClienti1")); });
    connect(ui->ButtonTesto2, &QPushButton::clicked, this, [this] { ui->EditTestoSegnalazione->setText(hub_->GetV("TestoClienti2")); });
    connect(ui->CheckSegnalazione, &QCheckBox::toggled, this, [this] { CheckSegnalazioneClick(); });

    // The look-up reads the code when it runs and replaces the whole name, so the name shown
    // belongs to the text then in the control.
    Decodifica(ui->EditIntestatarioFattura, ui->MemoRagSocIntestatario, 1000, [this] {
        ui->MemoRagSocIntestatario->setPlainText(
            DescrizioneCodice(QueryAux2, "SELECT RAGSOC FROM CLIENTI\nWHERE CODICE=:CODICE", ui->EditIntestatarioFattura->text()));
    });
    Decodifica(ui->EditAltroSoggetto, ui->MemoRagSocAltroSoggetto, 400, [this] {
        ui->MemoRagSocAltroSoggetto->setPlainText(
            DescrizioneCodice(QueryAux2, "SELECT RAGSOC FROM CLIENTI\nWHERE CODICE=:CODICE", ui->EditAltroSoggetto->text()));
    });
    ui->EditSDI->installEventFilter(this);
}

// Only EditSDI is handled here. The call to the base class must remain for the other fields, or
// the shared page would lose its own work on leaving them.
void TFrameClientiPagina1Edit2::Uscita(QObject* campo)
{
    if (campo == ui->EditSDI)
        EditSDIExit();
    else
        TFrameCliForPagina1Edit2::Uscita(campo);
}

// Each list is loaded before it is shown in its combo box, because the combo gets its entries from
// the list. The script runs last, on a page that is already complete.
void TFrameClientiPagina1Edit2::Inizializza()
{
    InizializzaPagina1();
    SpeseIncasso.Carica(QueryAux1, {"SELECT CODICE,DESCRIZIONE FROM SPESEIN ORDER BY DESCRIZIONE"}, true);
    SpeseIncasso.Mostra(*ui->ComboSpeseIncasso);
    // A zone's code is its DESCRIZIONE.
    Zone.Carica(QueryAux1, {"SELECT DESCRIZIONE,DESCRIZIONE1 FROM ZONE", "ORDER BY DESCRIZIONE"}, true);
    Zone.MostraClassificazioni(*ui->ComboZona);

    script_ = std::make_unique<TFormaXFScript>(this, ProgramFolder() + "Script/ClientiPagina1Edit2.txt");
    script_->ApplicaScriptMostrandoErrori();
}

void TFrameClientiPagina1Edit2::AbilitaControlli(bool abilita)
{
    AbilitaPagina1(abilita, {ui->ButtonZona, ui->ButtonTesto1, ui->ButtonTesto2});
}

// The tax fields are unlocked here because the same page may have been used before on a customer
// with invoices, which leaves them read-only and grey. Values already in the new row are copied
// after the page has been prepared, and InizioEditazione closes the sequence once the controls
// hold their starting values.
void TFrameClientiPagina1Edit2::SettaPerInserimento(const QVariant& codice)
{
    PreparaInserimento(codice.toString());
    BloccaCampiFiscali(false);
    // The form may have filled the new row already (a new customer from a VAT-number search).
    if (Sorgente && Sorgente->Active() && !Sorgente->IsEmpty()) {
        // Only the name, tax, and address columns listed here are taken over from the row;
        // anything else it holds is not copied by this step.
        const CampoColonna campi[] = {{"MemoRagSoc", "RAGSOC"}, {"EditCognome", "PFCOGNOME"}, {"EditNome", "PFNOME"},
            {"EditPi", "PI"}, {"EditCf", "CF"}, {"EditIndirizzo", "INDIRIZZO"}, {"EditCivico", "NUMEROCIVICO"},
            {"EditCap", "CAP"}, {"EditCitta", "CITTA"}, {"EditProvincia", "PROVINCIA"}, {"EditCodicePaese", "CODICEPAESE"}};
        for (const CampoColonna& campo : campi)
            ImpostaTesto(*Controllo(campo.Controllo), Sorgente->FieldText(campo.Colonna));
    }
    InizioEditazione();
}

// The order matters: ClienteHaFatture reads the code from EditCodice, and BloccaCampiFiscali looks
// at which fields are empty, so both need the page filled with this customer first.
void TFrameClientiPagina1Edit2::SettaPerEditazione()
{
    PreparaEditazione();
    BloccaCampiFiscali(ClienteHaFatture());
    InizioEditazione();
}

// Tells whether the tax fields must be locked, not simply whether invoices exist: unless
// BloccoPICFCliConFatt is "1" the answer is false and FATTURE is not read at all.
bool TFrameClientiPagina1Edit2::ClienteHaFatture()
{
    QString blocco;
    cliFor_.ValoreTabX("BloccoPICFCliConFatt", false, blocco);
    if (blocco != "1")
        return false;
    // The query is declared after the transaction it uses and is therefore destroyed before it, on
    // each way out of the method.
    PrivateTransaction transazione(&hub_->IBDatabase1);
    Query fatture(&hub_->IBDatabase1, &*transazione);
    // One row is enough to know that an invoice exists, so FIRST 1 keeps the query short for
    // customers with many invoices.
    fatture.SetSQL("SELECT FIRST 1 ID FROM FATTURE WHERE CODICECLIENTE=:CODICE");
    fatture.ParamByName("CODICE").SetString(ui->EditCodice->text());
    fatture.Open();
    return !fatture.Eof();
}

// Locks only the fields that hold something, so a missing number can still be added to a customer
// with invoices: with PI filled and CF empty, PI becomes read-only and CF stays open. Called with
// false it reopens all three.
void TFrameClientiPagina1Edit2::BloccaCampiFiscali(bool blocca)
{
    for (QLineEdit* edit : {ui->EditPi, ui->EditPiEstera, ui->EditCf}) {
        const bool solaLettura = blocca && !edit->text().isEmpty();
        edit->setReadOnly(solaLettura);
        QPalette tavolozza = edit->palette();
        // The colour comes from the palette of the frame, not of the edit, whose own Base may
        // still be the grey of an earlier lock.
        tavolozza.setColor(QPalette::Base, palette().color(solaLettura ? QPalette::Window : QPalette::Base));
        edit->setPalette(tavolozza);
    }
}

// Changes only what is visible. A notice already typed stays in its control when the box is
// unticked and shows again when it is ticked.
void TFrameClientiPagina1Edit2::CheckSegnalazioneClick()
{
    const bool visibile = ui->CheckSegnalazione->isChecked();
    for (QWidget* controllo : {static_cast<QWidget*>(ui->ButtonTestoSegnalazione), static_cast<QWidget*>(ui->ButtonTesto1),
             static_cast<QWidget*>(ui->ButtonTesto2), static_cast<QWidget*>(ui->EditTestoSegnalazione)})
        controllo->setVisible(visibile);
}

// ---------------------------------------------------------------- exits and lookups

void TFrameClientiPagina1Edit2::EditSDIExit()
{
    CheckSDI();
}

// The length is a warning and not a condition: a code of 6 characters brings up the message, yet
// leaving the field and saving both go on. An empty code passes without a message.
bool TFrameClientiPagina1Edit2::CheckSDI()
{
    const QString sdi = ui->EditSDI->text();
    if (!sdi.isEmpty() && sdi.size() != 7)
        Avvisa("SDI deve essere di 7 caratteri");
    return true;
}

// The search starts from the zone now chosen and gives back a DESCRIZIONE, the key by which the
// list selects the entry. If the search returns nothing, the combo stays as it was.
void TFrameClientiPagina1Edit2::ButtonZonaClick()
{
    const QString attuale = Zone.Valore(*ui->ComboZona).toString();
    const auto risposta = Ricerca("ZONE", cliFor_.CodiceProgetto, 19, cliFor_.CodiceProgetto, 20, "DESCRIZIONE", attuale,
        {{"CODICE", "Codice"}, {"DESCRIZIONE", "Descrizione"}, {"DESCRIZIONE1", "Descrizione 1"}});
    if (risposta)
        Zone.Seleziona(*ui->ComboZona, *risposta);
}

void TFrameClientiPagina1Edit2::ButtonIntestatarioFatturaClick()
{
    const auto risposta = Ricerca("CLIENTI", 505, 1, 505, 2, "CODICE", ui->EditIntestatarioFattura->text(), CampiClienti);
    if (risposta) {
        // Setting the text also starts the delayed look-up of the name, so the name need not be
        // filled here. Without an answer neither text nor focus changes.
        ui->EditIntestatarioFattura->setText(*risposta);
        ui->EditIntestatarioFattura->setFocus();
    }
}

// Works as the search for the invoice holder does, but on the other subject's own control.
void TFrameClientiPagina1Edit2::ButtonAltroSoggettoClick()
{
    const auto risposta = Ricerca("CLIENTI", 505, 1, 505, 2, "CODICE", ui->EditAltroSoggetto->text(), CampiClienti);
    if (risposta) {
        ui->EditAltroSoggetto->setText(*risposta);
        ui->EditAltroSoggetto->setFocus();
    }
}

void TFrameClientiPagina1Edit2::ButtonSDIClick()
{
    // The dialog works on a copy, so the control changes only when the dialog confirms. The focus
    // returns to the field in both cases.
    QString sdi = ui->EditSDI->text();
    if (ChiediSDI(sdi))
        ui->EditSDI->setText(sdi);
    ui->EditSDI->setFocus();
}

// ---------------------------------------------------------------- save

bool TFrameClientiPagina1Edit2::Memorizza(PezzoSet& pezzo)
{
    CompletaDecodifiche();
    // The shared checks are skipped when the discount is not a valid number, so the user corrects
    // that first.
    const bool ok = ControllaNumero(ui->EditPercSconto, "% Sconto") && ControllaPagina1();
    // Kept out of the condition, so the warning on the length appears even when another check has
    // failed.
    CheckSDI();
    if (!ok)
        return false;
    // Reached only after the checks have passed; on a false return this page has written nothing
    // into pezzo.
    ScriviPezzo(pezzo);
    return true;
}
