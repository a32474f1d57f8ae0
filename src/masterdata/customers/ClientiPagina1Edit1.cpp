/*
 * Shows the first page of a customer read-only, adding the customer's own columns and descriptions
 * to what the shared base page does. The constructor hands the base the table name, labels and
 * paste columns, builds the widgets, ties columns to them and connects the look-ups.
 * InizializzaSoggetto later loads the two lists from which charges and zones are described, then
 * applies the company script. Descriptions thus follow the text of the code controls: from the
 * lists in memory for charges and zones, from a query for the two linked customers.
 */
#include "masterdata/customers/ClientiPagina1Edit1.h"

#include <QLineEdit>
#include <QPushButton>

#include "framework/FormaXFScript.h"
#include "masterdata/common/ControlliScheda.h"
#include "platform/sys/ProgramFolder.h"
#include "ui_ClientiPagina1Edit1.h"

namespace {

// The columns a pasted customer is written with, the code first.
std::vector<ColonnaIncollata> ColonneIncollateClienti()
{
    using V = ValoreIncollato;
    // An entry with only a name uses the default kind. Amounts and dates must carry V::Decimale or
    // V::Data, so a new column of either sort needs its mark here too.
    return {{"CODICE"}, {"CONTO"}, {"RAGSOC"}, {"DESCRIZIONESINTETICA"},
        {"NATURAGIURIDICA"}, {"INDIRIZZO"}, {"CAP"}, {"CITTA"}, {"PROVINCIA"}, {"NAZIONE"}, {"CODICEPAESE"},
        {"TIPOPAESE"}, {"TELEFONO1"}, {"TELEFONO2"}, {"FAX"}, {"PI"}, {"CF"}, {"PIESTERA"}, {"CODICEPAGAMENTO"},
        {"CODICEBANCA"}, {"AGENTE"}, {"TIPOPREZZO"}, {"PERCSCONTO", V::Decimale}, {"ALLEGATOIVA"}, {"MODELLO101"},
        {"NUMPROTLETTESIVA"}, {"DATALETTESIVA", V::Data}, {"NUMPROTINTLETTESIVA"}, {"DATAREGLETTESIVA", V::Data},
        {"TIPOIVA"}, {"CODIVAABITUALE"}, {"SPESEINCASSO"}, {"NOTE"}, {"NUMEROFATTURE"}, {"SALDO", V::Decimale},
        {"CONTROPARTITAABITUALE"}, {"DATAULTIMOAGGIORNAMENTO", V::Data}, {"DESCRIZIONEBANCA"}, {"CODICEBANCAABI"},
        {"CODICESPORTELLOCAB"}, {"NCONTOCORRENTE"}, {"CLASSIFICAZIONE1"}, {"CLASSIFICAZIONE2"}, {"DRAGSOC1"},
        {"DINDIRIZZO1"}, {"DCAP1"}, {"DCITTA1"}, {"DPROVINCIA1"}, {"DNAZIONE1"}, {"DCODICEPAESE1"}, {"DTIPOPAESE1"},
        {"DRAGSOC2"}, {"DINDIRIZZO2"}, {"DCAP2"}, {"DCITTA2"}, {"DPROVINCIA2"}, {"DNAZIONE2"}, {"DCODICEPAESE2"},
        {"DTIPOPAESE2"}, {"VETTOREABITUALE"}, {"INFO1"}, {"INFO2", V::Decimale}, {"INFO3"}, {"INFO4"}, {"INFO5"},
        {"INFO6", V::Decimale}, {"INFO7", V::Decimale}, {"INFO8", V::Decimale}, {"INFO9"}, {"INFO10"}, {"INFO11"},
        {"INFO12"}, {"INFO13"}, {"CIN"}, {"EMAIL"}, {"CODICEIBAN"}, {"MAILFATTURAZIONE"}, {"MAILORDINI"}, {"NSBANCA"},
        {"CLIENTEDISABILITATO"}, {"FIDOCONCESSO", V::Decimale}, {"ZONA"}};
}

} // namespace

// The base constructor runs before this frame's widgets exist, so it receives only names and data.
// Whatever touches a control has to follow setupUi in the body.
TFrameClientiPagina1Edit1::TFrameClientiPagina1Edit1(QWidget* parent, std::shared_ptr<TTabXForm> hub,
    TDataModuleCliForF& cliFor)
    : TFrameCliForPagina1Edit1(parent, std::move(hub), cliFor,
          {"CLIENTI", "cliente", "CLI", "StaticZona", ColonneIncollateClienti()})
    , ui(std::make_unique<Ui::FrameClientiPagina1Edit1>())
{
    ui->setupUi(this);
    // SEGNALAZIONE is tied to two controls on purpose: the check box shows the state, while the
    // text of EditSegnalazione drives the visibility of the notice further down.
    ImpostaCampi(CampiVistaPagina1({{"PERCSCONTO", "EditPercSconto"}, {"SPESEINCASSO", "EditCodSpeseIncasso"},
        {"NOTE", "EditNote"}, {"TESTOSEGNALAZIONE", "EditTestoSegnalazione"}, {"ZONA", "EditZona"},
        {"INTESTATARIOFATTURA", "EditIntestatarioFattura"}, {"ALTROSOGGETTO", "EditAltroSoggetto"},
        {"PEC_PERFATTURAELETTRONICA", "EditPEC"}, {"SDI_PERFATTURAELETTRONICA", "EditSDI"},
        {"SEGNALAZIONE", "EditSegnalazione"}, {"BLOCCO", "CheckBlocco"}, {"SEGNALAZIONE", "CheckSegnalazione"},
        {"SEDEDIDESTINAZIONEMERCE", "CheckSedeDiDestinazioneMerce"}}));
    CollegaPagina1({ui->EditCodSpeseIncasso, ui->EditSegnalazione, ui->ButtonTestoSegnalazione, ui->EditTestoSegnalazione});

    // The code is read from the control when the look-up runs, not when it is set up, so the name
    // belongs to the text present at that moment.
    Decodifica(ui->EditIntestatarioFattura, ui->MemoRagSocIntestatario, 1000, [this] {
        return DescrizioneCodice(QueryAux2, "SELECT RAGSOC FROM CLIENTI\nWHERE CODICE=:CODICE", ui->EditIntestatarioFattura->text());
    });
    Decodifica(ui->EditAltroSoggetto, ui->MemoRagSocAltroSoggetto, 400, [this] {
        return DescrizioneCodice(QueryAux2, "SELECT RAGSOC FROM CLIENTI\nWHERE CODICE=:CODICE", ui->EditAltroSoggetto->text());
    });
    // Descriptions from the lists of Inizializza, at once.
    connect(ui->EditCodSpeseIncasso, &QLineEdit::textChanged, this,
        [this](const QString& codice) { ui->EditSpeseIncasso->setText(SpeseIncasso.Descrizione(codice)); });
    // The zone list is keyed by DESCRIZIONE, which is what the customer row stores; the text shown
    // comes from DESCRIZIONE1.
    connect(ui->EditZona, &QLineEdit::textChanged, this,
        [this](const QString& codice) { ui->StaticZona->setText(Zone.Descrizione(codice)); });
    // Only "1" shows the notice and its caption; an empty value or any other text hides both.
    connect(ui->EditSegnalazione, &QLineEdit::textChanged, this, [this](const QString& valore) {
        ui->ButtonTestoSegnalazione->setVisible(valore == "1");
        ui->EditTestoSegnalazione->setVisible(valore == "1");
    });
}

// Placed here because the unique_ptr members need the complete Ui and script classes to delete
// them.
TFrameClientiPagina1Edit1::~TFrameClientiPagina1Edit1() = default;

// Until this has run the two lists are empty and charges and zones have nothing to be described
// from. The script comes last, so it works on a page whose lists are loaded.
void TFrameClientiPagina1Edit1::InizializzaSoggetto()
{
    SpeseIncasso.Carica(QueryAux1, {"SELECT CODICE,DESCRIZIONE FROM SPESEIN ORDER BY DESCRIZIONE"}, false);
    Zone.Carica(QueryAux1, {"SELECT DESCRIZIONE,DESCRIZIONE1 FROM ZONE", "ORDER BY DESCRIZIONE"}, false);
    script_ = std::make_unique<TFormaXFScript>(this, ProgramFolder() + "Script/ClientiPagina1Edit1.txt");
    script_->ApplicaScriptMostrandoErrori();
}
