/*
 * Edits the FORNRA row of one supplier. The constructor takes the supplier's code from the current
 * row, sees to the causal's column and loads the stored data into the edits; OK checks what was
 * typed, writes the whole row, commits and closes as Accepted. Loading and saving share QueryAux1
 * and the dialog's own transaction, so each closes the query and sets its SQL anew. The supplier's
 * data set is only read, for the heading and for the address that can be copied into the fiscal
 * domicile.
 */
#include "masterdata/suppliers/DaRitAcc.h"

#include <QComboBox>
#include <QFileInfo>
#include <QIcon>
#include <QPushButton>

#include "dataservices/LibreriaDazeda.h"
#include "dataservices/RichiestaDADUdev.h"
#include "masterdata/common/CliForForm.h"
#include "masterdata/common/ColonneMancanti.h"
#include "masterdata/common/FrameCampi.h"
#include "platform/data/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/format/Formats.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "session/EditData.h"
#include "session/NumeroDigitato.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"
#include "ui_DaRitAcc.h"

// `hub` is moved into hub_ first, so the later initialisers go through hub_. They run in the order
// of the header's declarations: the transaction has to stay declared before QueryAux1, which is
// given its address. `fornitore` is kept as a reference and must outlive the dialog.
TDaRitAccForm::TDaRitAccForm(QWidget* owner, std::shared_ptr<TTabXForm> hub, DataSet& fornitore)
    : QDialog(owner)
    , ui(std::make_unique<Ui::DaRitAccForm>())
    , hub_(std::move(hub))
    , fornitore_(fornitore)
    , codice_(fornitore.FieldText("CODICE"))
    , transazione_(&hub_->IBDatabase1)
    , QueryAux1(&hub_->IBDatabase1, &transazione_)
{
    // Read committed lets the dialog see what others have committed meanwhile, the new column
    // included; rec_version reads the last committed version of a row that someone is changing.
    // With nowait a locked row fails at once, and the save reports it, instead of hanging the
    // dialog.
    transazione_.SetParams({"isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_nowait"});
    ui->setupUi(this);
    setWindowTitle("Dati per ritenute d'acconto - Utente: " + hub_->GetNomeUser() + " - Ditta: " + hub_->GetDitta());
    const QString icon = ProgramFolder() + "Grafica/DIDIDEVA.ICO";
    if (QFileInfo::exists(icon))
        setWindowIcon(QIcon(icon));
    // The heading is a copy taken at opening; it is not part of what OK writes.
    const std::pair<QLineEdit*, const char*> intestazione[] = {{ui->DBEditCodice, "CODICE"}, {ui->DBEditRagSoc, "RAGSOC"},
        {ui->DBEditDescrizioneSintetica, "DESCRIZIONESINTETICA"}, {ui->DBEditNaturaGiuridica, "NATURAGIURIDICA"},
        {ui->DBEditPI, "PI"}, {ui->DBEditCF, "CF"}};
    for (const auto& [edit, colonna] : intestazione)
        edit->setText(fornitore_.FieldText(colonna));
    // Pairs buttons and edits by name: "ButtonCausaleRitenuta" without its first six letters gives
    // "EditCausaleRitenuta", which gets the focus on a click. A button without such a partner is
    // skipped. Renaming one widget of a pair breaks the link without any error.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        if (auto* edit = findChild<QWidget*>("Edit" + button->objectName().mid(int(qstrlen("Button")))))
            connect(button, &QPushButton::clicked, edit, [edit] { edit->setFocus(); });
    }
    // The combo's name does not start with "Edit", so the loop above cannot find it.
    connect(ui->ButtonSesso, &QPushButton::clicked, ui->ComboSesso, [this] { ui->ComboSesso->setFocus(); });
    CampoNumerico(ui->EditPercImponibile, FloatToStr, ColonnaImporto);
    connect(ui->ButtonOk, &QPushButton::clicked, this, [this] { RunHandler([this] { ButtonOkClick(); }); });
    connect(ui->ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->ButtonCausaleRitenuta, &QPushButton::clicked, this, [this] { RunHandler([this] { ButtonCausaleRitenutaClick(); }); });
    connect(ui->ButtonRiportaIntestazione, &QPushButton::clicked, this, [this] { ButtonRiportaIntestazioneClick(); });
    // Has to come before Carica, which reads CAUSALERITENUTA by name; the save writes the same
    // column.
    AggiungiColonnaMancante(*hub_, "FORNRA", "CAUSALERITENUTA", "INTEGER");
    Carica();
    setFixedSize(sizeHint());
}

// Defined here, where ui_DaRitAcc.h makes the Ui class complete: the unique_ptr needs that to
// delete it, and the header only declares the class.
TDaRitAccForm::~TDaRitAccForm() = default;

void TDaRitAccForm::Carica()
{
    QueryAux1.Close();
    QueryAux1.SetSQL(QStringList {"SELECT * FROM FORNRA", "WHERE CODICE=:CODICE"});
    QueryAux1.ParamByName("CODICE").SetString(codice_);
    QueryAux1.Open();
    // A supplier without a row is a normal case: the edits stay as they are and the first OK
    // inserts the row.
    if (!QueryAux1.Eof()) {
        const auto testo = [this](const char* colonna) { return QueryAux1.FieldByName(colonna).AsString(); };
        ui->EditDataNascita->setText(testo("DATADINASCITA"));
        // A value that is not in the list gives index -1, which leaves the combo without a
        // selection; OK then stores null.
        ui->ComboSesso->setCurrentIndex(ui->ComboSesso->findText(testo("SESSO")));
        ui->EditCittaNascita->setText(testo("CITTADINASCITA"));
        ui->EditProvinciaNascita->setText(testo("PROVINCIADINASCITA"));
        ui->EditIndirizzoDomFisc->setText(testo("INDIRIZZODOMFISC"));
        ui->EditCapDomFisc->setText(testo("CAPDOMFISC"));
        ui->EditCittaDomFisc->setText(testo("CITTADOMFISC"));
        ui->EditProvinciaDomFisc->setText(testo("PROVINCIADOMFISC"));
        ui->EditPercImponibile->setText(testo("PERCIMPONIBILE"));
        ui->EditCausaleRitenuta->setText(testo("CAUSALERITENUTA"));
    }
    QueryAux1.Close();
}

void TDaRitAccForm::ButtonOkClick()
{
    const auto avviso = [](const QString& testo) { Dialogs().ShowMessage(MessageKind::Warning, testo); };
    // Typed numbers and dates are checked here: a value the database cannot
    // take must not close the dialog as if it were saved.
    if (!DataOVuota(ui->EditDataNascita->text()))
        return avviso("Specificare una data valida di nascita");
    if (!DecimaleOVuoto(ui->EditPercImponibile->text()))
        return avviso("Specificare un valore numerico valido per " + QM + "% Imponibile" + QM);
    if (!InteroOVuoto(ui->EditCausaleRitenuta->text()))
        return avviso("Specificare un valore numerico valido per " + QM + "Causale Ritenuta" + QM);
    // An empty edit is stored as null, not as an empty string.
    const auto testo = [](QLineEdit* edit) { return edit->text().isEmpty() ? QVariant() : QVariant(ApiceInAccento(edit->text())); };
    QueryAux1.Close();
    // One statement serves both the first save and the later ones: MATCHING looks for the
    // supplier's code, updates the row found or inserts a new one. All the columns listed are
    // written, so an edit that was emptied also clears its stored value.
    QueryAux1.SetSQL(QStringList {"UPDATE OR INSERT INTO FORNRA(CODICE,DATADINASCITA,SESSO,CITTADINASCITA,PROVINCIADINASCITA,",
        "INDIRIZZODOMFISC,CAPDOMFISC,CITTADOMFISC,PROVINCIADOMFISC,PERCIMPONIBILE,CAUSALERITENUTA) VALUES (",
        ":CODICE,:DATADINASCITA,:SESSO,:CITTADINASCITA,:PROVINCIADINASCITA,",
        ":INDIRIZZODOMFISC,:CAPDOMFISC,:CITTADOMFISC,:PROVINCIADOMFISC,:PERCIMPONIBILE,:CAUSALERITENUTA)", "MATCHING (CODICE)"});
    QueryAux1.ParamByName("CODICE").SetString(codice_);
    QueryAux1.ParamByName("DATADINASCITA").SetDate(ui->EditDataNascita->Data());
    QueryAux1.ParamByName("SESSO").SetValue(ui->ComboSesso->currentText().isEmpty() ? QVariant() : QVariant(ui->ComboSesso->currentText()));
    QueryAux1.ParamByName("CITTADINASCITA").SetValue(testo(ui->EditCittaNascita));
    QueryAux1.ParamByName("PROVINCIADINASCITA").SetValue(testo(ui->EditProvinciaNascita));
    QueryAux1.ParamByName("INDIRIZZODOMFISC").SetValue(testo(ui->EditIndirizzoDomFisc));
    QueryAux1.ParamByName("CAPDOMFISC").SetValue(testo(ui->EditCapDomFisc));
    QueryAux1.ParamByName("CITTADOMFISC").SetValue(testo(ui->EditCittaDomFisc));
    QueryAux1.ParamByName("PROVINCIADOMFISC").SetValue(testo(ui->EditProvinciaDomFisc));
    double percentuale = 0;
    // The condition is evaluated first and fills `percentuale`, so the QVariant beside it already
    // holds the number typed. When no number is read, null is stored.
    QueryAux1.ParamByName("PERCIMPONIBILE")
        .SetValue(LeggiNumeroDigitato(ui->EditPercImponibile->text(), percentuale, ColonnaImporto) ? QVariant(percentuale) : QVariant());
    const QString causale = ui->EditCausaleRitenuta->text();
    // The text is converted only when there is some; the check at the top has already turned away
    // what is not an integer.
    QueryAux1.ParamByName("CAUSALERITENUTA").SetValue(causale.isEmpty() ? QVariant() : QVariant(StrToInt(causale)));
    try {
        QueryAux1.ExecQuery();
        // The commit is inside the try as well, so an error at that point is reported like one of
        // the statement.
        transazione_.Commit();
    } catch (const DbError& error) {
        // Ends the failed transaction; the dialog stays open with the data typed, and OK can be
        // tried again.
        transazione_.Rollback();
        // The caller marks the supplier as subject to withholding on OK.
        Dialogs().ShowMessage(MessageKind::Error, "Errore interno durante il salvataggio dei dati:\n" + error.Message());
        return;
    }
    accept();
}

// Looks up the withholding causal in CAURITA. The request carries the code now in the edit and
// asks for CODICE alone in return, so the answer can go into the edit as it is.
void TDaRitAccForm::ButtonCausaleRitenutaClick()
{
    ui->EditCausaleRitenuta->setFocus();
    TRichiestaDADUdev richiesta;
    richiesta.NomeTabella = "CAURITA";
    richiesta.IBDatabase = true;
    richiesta.CodiceProgettoForm = ProgettoAnagrafiche;
    richiesta.SituazioneForm = 40;
    richiesta.CodiceProgetto = ProgettoAnagrafiche;
    richiesta.SituazioneRIVAvod = 41;
    richiesta.CampiRic = {{"CODICE", "Codice"}, {"DESCRIZIONE", "Descrizione"}, {"CODICETRIBUTO", "Cod. Tributo"}};
    richiesta.CampiRitorno = {"CODICE"};
    richiesta.PosizionaCampo = {{"CODICE", ui->EditCausaleRitenuta->text()}};
    QString risposta;
    // On false the edit is left as it was.
    if (!RicercaDazeda(hub_->GetNumUser(), 0, richiesta.Testo(), risposta))
        return;
    ui->EditCausaleRitenuta->setFocus();
    // An empty answer does not wipe the code already there.
    if (!risposta.isEmpty())
        ui->EditCausaleRitenuta->setText(risposta);
}

// Copies the supplier's own address over the four edits of the fiscal domicile, replacing what was
// typed even where the supplier's field is empty. Nothing is stored until OK.
void TDaRitAccForm::ButtonRiportaIntestazioneClick()
{
    ui->EditIndirizzoDomFisc->setText(fornitore_.FieldText("INDIRIZZO"));
    ui->EditCapDomFisc->setText(fornitore_.FieldText("CAP"));
    ui->EditCittaDomFisc->setText(fornitore_.FieldText("CITTA"));
    ui->EditProvinciaDomFisc->setText(fornitore_.FieldText("PROVINCIA"));
}
