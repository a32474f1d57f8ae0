#include "masterdata/customers/ClientiPagina1Edit1.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "dataservices/DataModuleCliForF.h"
#include "documents/SelDavPhoto.h"
#include "framework/DEDUzEvar.h"
#include "framework/DecodificaRitardata.h"
#include "framework/FormAnagrafica.h"
#include "framework/FormaXFScript.h"
#include "masterdata/common/RecordClipboard.h"
#include "masterdata/customers/ControlliScheda.h"
#include "platform/data/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "session/DataModuleDittaF.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"
#include "ui_ClientiPagina1Edit1.h"

namespace {

// Every control that shows a column of the current row (the hidden ones
// only to tell their handlers of a change).
std::vector<CampoPagina> CampiVistaClientiPagina1()
{
    const char* const campi[][2] = {{"CODICE", "EditCodice"}, {"RAGSOC", "MemoRagSoc"},
        {"NATURAGIURIDICA", "EditNaturaGiuridica"}, {"PFCOGNOME", "EditCognome"}, {"PFNOME", "EditNome"},
        {"DESCRIZIONESINTETICA", "EditDescrizioneSintetica"}, {"PIESTERA", "EditPiEstera"}, {"PI", "EditPi"},
        {"CF", "EditCf"}, {"INDIRIZZO", "EditIndirizzo"}, {"NUMEROCIVICO", "EditCivico"}, {"CAP", "EditCap"},
        {"CITTA", "EditCitta"}, {"PROVINCIA", "EditProvincia"}, {"CODICEPAESE", "EditCodicePaese"},
        {"TIPOPAESE", "EditTipoPaese"}, {"NAZIONE", "EditNazione"}, {"TELEFONO1", "EditTelefono"},
        {"TELEFONO2", "EditTelefono2"}, {"FAX", "EditFax"}, {"EMAIL", "EditEmail"}, {"CONTO", "EditConto"},
        {"CONTROPARTITAABITUALE", "EditControPartitaAbituale"}, {"CODICEPAGAMENTO", "EditCodicePagamento"},
        {"PERCSCONTO", "EditPercSconto"}, {"SPESEINCASSO", "EditCodSpeseIncasso"}, {"CODICEBANCA", "EditCodiceBanca"},
        {"DESCRIZIONEBANCA", "EditDescrizioneBanca"}, {"CODICEBANCAABI", "EditCodiceBancaABI"},
        {"CODICESPORTELLOCAB", "EditCodiceSportelloCAB"}, {"CIN", "EditCIN"}, {"NCONTOCORRENTE", "EditNContoCorrente"},
        {"SWIFT", "EditSwift"}, {"CODICEIBAN", "EditCodIBAN"}, {"NSBANCA", "EditCodiceNsBanca"}, {"NOTE", "EditNote"},
        {"TESTOSEGNALAZIONE", "EditTestoSegnalazione"}, {"ZONA", "EditZona"},
        {"INTESTATARIOFATTURA", "EditIntestatarioFattura"}, {"ALTROSOGGETTO", "EditAltroSoggetto"},
        {"DATACREAZIONE", "EditDataCreazione"}, {"DATAULTIMOAGGIORNAMENTO", "EditDataUltimoAgg"},
        {"TIPOPERSONA_RITACC", "EditTipoPersonaRitAcc"}, {"PEC_PERFATTURAELETTRONICA", "EditPEC"},
        {"SDI_PERFATTURAELETTRONICA", "EditSDI"}, {"UKCOMPANYREGNUM", "EditUKRegNum"},
        {"SEGNALAZIONE", "EditSegnalazione"}, {"OP1", "EditOp1"}, {"OP2", "EditOp2"}, {"BLOCCO", "CheckBlocco"},
        {"SEGNALAZIONE", "CheckSegnalazione"}, {"SEDEDIDESTINAZIONEMERCE", "CheckSedeDiDestinazioneMerce"}};
    std::vector<CampoPagina> vista;
    for (const auto& [colonna, controllo] : campi)
        vista.push_back({colonna, controllo, Scrittura::Testo});
    return vista;
}

// The columns a pasted customer is written with, the code first.
const std::vector<ColonnaIncollata>& ColonneIncollate()
{
    using V = ValoreIncollato;
    static const std::vector<ColonnaIncollata> colonne {{"CODICE"}, {"CONTO"}, {"RAGSOC"}, {"DESCRIZIONESINTETICA"},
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
    return colonne;
}

} // namespace

TFrameClientiPagina1Edit1::TFrameClientiPagina1Edit1(QWidget* parent, std::shared_ptr<TTabXForm> hub,
    TDataModuleCliForF& cliFor)
    : TFrameCampi(parent, std::move(hub), false)
    , Copiaclienteinritaglio1(new QAction("Copia cliente in ritaglio", this))
    , Incollaclientedaritaglio1(new QAction("Incolla cliente da ritaglio", this))
    , ui(std::make_unique<Ui::FrameClientiPagina1Edit1>())
    , cliFor_(cliFor)
{
    ui->setupUi(this);
    // The controls keep the places the layout script knows: the page is never squeezed.
    setMinimumSize(size());
    ImpostaCampi(CampiVistaClientiPagina1());
    Copiaclienteinritaglio1->setObjectName("Copiaclienteinritaglio1");
    Incollaclientedaritaglio1->setObjectName("Incollaclientedaritaglio1");
    // The frame's pop-up menu serves every control on it.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    addActions({Copiaclienteinritaglio1, Incollaclientedaritaglio1});
    for (QWidget* controllo : findChildren<QWidget*>())
        controllo->setContextMenuPolicy(Qt::NoContextMenu);

    // Nothing on this page changes the row.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        ComeCampoSolaLettura(*edit, false);
    for (QPlainTextEdit* memo : findChildren<QPlainTextEdit*>())
        ComeCampoSolaLettura(*memo);
    for (QPushButton* didascalia : findChildren<QPushButton*>())
        didascalia->setFocusPolicy(Qt::NoFocus);
    for (QWidget* nascosto : {static_cast<QWidget*>(ui->EditCodSpeseIncasso), static_cast<QWidget*>(ui->EditTipoPersonaRitAcc),
             static_cast<QWidget*>(ui->EditSegnalazione), static_cast<QWidget*>(ui->EditOp1),
             static_cast<QWidget*>(ui->EditOp2), static_cast<QWidget*>(ui->ButtonTestoSegnalazione),
             static_cast<QWidget*>(ui->EditTestoSegnalazione), static_cast<QWidget*>(ui->PanelQR),
             static_cast<QWidget*>(ui->ButtonDavPhoto)})
        nascosto->hide();
    for (QLineEdit* indirizzo : {ui->EditIndirizzo, ui->EditCap, ui->EditCitta})
        indirizzo->setToolTip("F3 per ricercare CAP");
    ui->EditCodiceBancaABI->setToolTip("Click su pulsante ABI per ricerca su tutte le banche");
    ui->EditCodiceSportelloCAB->setToolTip("Click su pulsante CAB per ricerca su tutte le banche");
    CollegaEventi();
}

TFrameClientiPagina1Edit1::~TFrameClientiPagina1Edit1() = default;

TDataModuleDittaF& TFrameClientiPagina1Edit1::Ditta() const
{
    return DataModuleDittaCliente(cliFor_);
}

void TFrameClientiPagina1Edit1::CollegaEventi()
{
    connect(Copiaclienteinritaglio1, &QAction::triggered, this, [this] { RunHandler([this] { Copiaclienteinritaglio1Click(); }); });
    connect(Incollaclientedaritaglio1, &QAction::triggered, this, [this] { RunHandler([this] { Incollaclientedaritaglio1Click(); }); });
    connect(ui->ButtonDavPhoto, &QPushButton::clicked, this, [this] { RunHandler([this] { ButtonDavPhotoClick(); }); });

    // A code's description is cleared with the row and read again once the
    // user stopped moving through the list: only the last row is read.
    auto decodifica = [this](QLineEdit* codice, QWidget* descrizione, int intervallo, std::function<QString()> leggi) {
        connect(codice, &QLineEdit::textChanged, descrizione, [descrizione] { ImpostaTesto(*descrizione, {}); });
        new DecodificaRitardata(codice, intervallo, [descrizione, leggi] { ImpostaTesto(*descrizione, leggi()); });
    };
    decodifica(ui->EditNaturaGiuridica, ui->StaticNaturaGiuridica, 400, [this] {
        return DescrizioneCodice(QueryAux2, "SELECT DESCRIZIONE\nFROM NATGIU WHERE CODICE=:CODICE", ui->EditNaturaGiuridica->text());
    });
    decodifica(ui->EditConto, ui->StaticConto, 400, [this] { return DecodificaConto(ui->EditConto->text()); });
    decodifica(ui->EditControPartitaAbituale, ui->StaticControPartita, 400,
        [this] { return DecodificaConto(ui->EditControPartitaAbituale->text()); });
    decodifica(ui->EditCodicePagamento, ui->StaticPagamento, 400,
        [this] { return DecodificaPagamento(); });
    decodifica(ui->EditCodiceNsBanca, ui->StaticDescrizioneNsBanca, 400, [this] {
        return DescrizioneCodice(QueryAux2, "SELECT DESCRIZIONE\nFROM BANCHE WHERE CODICE=:CODICE", CodiceIntero(ui->EditCodiceNsBanca->text()));
    });
    decodifica(ui->EditIntestatarioFattura, ui->MemoRagSocIntestatario, 1000, [this] {
        return DescrizioneCodice(QueryAux2, "SELECT RAGSOC FROM CLIENTI\nWHERE CODICE=:CODICE", ui->EditIntestatarioFattura->text());
    });
    decodifica(ui->EditAltroSoggetto, ui->MemoRagSocAltroSoggetto, 400, [this] {
        return DescrizioneCodice(QueryAux2, "SELECT RAGSOC FROM CLIENTI\nWHERE CODICE=:CODICE", ui->EditAltroSoggetto->text());
    });

    // Descriptions from the lists of Inizializza, at once.
    connect(ui->EditCodSpeseIncasso, &QLineEdit::textChanged, this,
        [this](const QString& codice) { ui->EditSpeseIncasso->setText(SpeseIncasso.Descrizione(codice)); });
    connect(ui->EditZona, &QLineEdit::textChanged, this,
        [this](const QString& codice) { ui->StaticZona->setText(Zone.Descrizione(codice)); });
    connect(ui->EditSegnalazione, &QLineEdit::textChanged, this, [this](const QString& valore) {
        ui->ButtonTestoSegnalazione->setVisible(valore == "1");
        ui->EditTestoSegnalazione->setVisible(valore == "1");
    });
    connect(ui->EditOp1, &QLineEdit::textChanged, this,
        [this](const QString& numero) { ui->StaticOpCreazione->setText(Operatori.Descrizione(numero)); });
    connect(ui->EditOp2, &QLineEdit::textChanged, this,
        [this](const QString& numero) { ui->StaticOpUltimoAgg->setText(Operatori.Descrizione(numero)); });
    connect(ui->EditTipoPersonaRitAcc, &QLineEdit::textChanged, this, [this](const QString& tipo) {
        ui->StaticTipoPersonaRitAcc->setText(tipo == "RT01" ? "Persona fisica" : tipo == "RT02" ? "Persona giuridica" : QString());
    });
}

void TFrameClientiPagina1Edit1::Inizializza()
{
    Incollaclientedaritaglio1->setEnabled(true);
    QueryAux2.SetDatabase(&hub_->IBDatabase1);
    QueryAux2.SetTransaction(&hub_->IBTransaction1);
    SpeseIncasso.Carica(QueryAux1, {"SELECT CODICE,DESCRIZIONE FROM SPESEIN ORDER BY DESCRIZIONE"}, false);
    Zone.Carica(QueryAux1, {"SELECT DESCRIZIONE,DESCRIZIONE1 FROM ZONE", "ORDER BY DESCRIZIONE"}, false);
    CaricaOperatori(*hub_, Operatori);

    script_ = std::make_unique<TFormaXFScript>(this, ProgramFolder() + "Script/ClientiPagina1Edit1.txt");
    script_->ApplicaScriptMostrandoErrori();

    qr_ = hub_->ValoreTabX("AbilitaQRCliFor", false) == "1";
    ui->PanelQR->setVisible(qr_);
    ui->ButtonDavPhoto->setVisible(qr_);
    if (qr_) {
        new DecodificaRitardata(ui->EditCodice, 200, [this] { TimerCodiceTimer(); });
        FrameResize();
    }
}

void TFrameClientiPagina1Edit1::DisabilitaEditazione()
{
    Incollaclientedaritaglio1->setEnabled(false);
}

void TFrameClientiPagina1Edit1::RecordCorrente()
{
    MostraRiga();
}

QString TFrameClientiPagina1Edit1::DecodificaConto(const QString& codice)
{
    return DecodificaContoCliente(*hub_, Ditta(), codice);
}

QString TFrameClientiPagina1Edit1::DecodificaPagamento()
{
    return DecodificaPagamentoCliente(*hub_, Ditta(), QueryAux2, ui->EditCodicePagamento->text());
}

void TFrameClientiPagina1Edit1::TimerCodiceTimer()
{
    const QString codice = ui->EditCodice->text();
    immagineQR_ = codice.isEmpty() ? QImage() : CreaBitmapQR("CLI" + codice, 10);
    FrameResize();
}

void TFrameClientiPagina1Edit1::resizeEvent(QResizeEvent* event)
{
    TFrameAnagrafica::resizeEvent(event);
    if (qr_)
        FrameResize();
}

void TFrameClientiPagina1Edit1::FrameResize()
{
    const int lato = ui->StaticZona->geometry().bottom() + 1;
    const int sinistra = ui->StaticOpCreazione->geometry().right() + 1 + 8;
    const int spazio = width() - sinistra;
    const int dimensione = lato < spazio ? lato : std::max(spazio, 48);
    ui->PanelQR->setGeometry(sinistra, 0, dimensione, dimensione);
    ui->ImageQR->setGeometry(0, 0, dimensione, dimensione);
    ui->ImageQR->setPixmap(immagineQR_.isNull() ? QPixmap()
                                                : QPixmap::fromImage(immagineQR_).scaled(dimensione, dimensione,
                                                      Qt::KeepAspectRatio, Qt::SmoothTransformation));
    ui->ButtonDavPhoto->move(sinistra, dimensione + 1);
}

void TFrameClientiPagina1Edit1::ButtonDavPhotoClick()
{
    const QString codice = ui->EditCodice->text();
    if (codice.isEmpty())
        return;
    TSelDavPhoto foto;
    foto.ImpostaTabX(hub_);
    foto.CodiceItem = "CLI" + codice;
    foto.SelezionaFoto();
}

void TFrameClientiPagina1Edit1::Copiaclienteinritaglio1Click()
{
    if (Sorgente && Sorgente->Active() && !Sorgente->IsEmpty())
        QGuiApplication::clipboard()->setText(TestoRecordClipboard(*Sorgente));
}

void TFrameClientiPagina1Edit1::Incollaclientedaritaglio1Click()
{
    QStringList nomi, valori;
    bool vuoto = true;
    for (int campo = 0; Sorgente && campo < Sorgente->FieldCount(); ++campo) {
        QString valore;
        nomi << Sorgente->Fields(campo).FieldName;
        cliFor_.CopiaValoreDaClipboard(nomi.last(), valore);
        valori << valore;
        vuoto = vuoto && valore.isEmpty();
    }
    if (vuoto) {
        Dialogs().ShowMessage(MessageKind::Warning, "Nessuna informazione rilevata");
        return;
    }
    QString codice;
    cliFor_.ChiediNuovoCodiceCliente(codice);
    // An empty code names no customer: it ends the paste like Cancel.
    if (!Dialogs().InputQuery("Nuovo cliente", "Codice", codice) || codice.isEmpty())
        return;
    if (cliFor_.CodiceClienteGiaInUso(codice)) {
        Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: il codice inserito è già in uso");
        return;
    }
    QString avviso;
    if (!PreparaInserimentoIncollato(QueryAux1, "CLIENTI", ColonneIncollate(), codice, nomi, valori, avviso)) {
        Dialogs().ShowMessage(MessageKind::Warning, avviso);
        return;
    }
    try {
        QueryAux1.ExecQuery();
        hub_->IBTransaction1.CommitRetaining();
    } catch (const DbError& errore) {
        SalvaSqlErrato("Errore.sql", QueryAux1);
        Dialogs().ShowMessage(MessageKind::Error, "Errore interno durante il salvataggio dei dati\r" + errore.Message());
        return;
    }
    Sorgente->Close();
    Sorgente->Open();
    for (QWidget* antenato = parentWidget(); antenato; antenato = antenato->parentWidget()) {
        if (auto* form = dynamic_cast<TFormAnagrafica*>(antenato)) {
            form->Posiziona(codice);
            return;
        }
    }
    Sorgente->Locate("CODICE", {codice});
    RecordCorrente();
}
