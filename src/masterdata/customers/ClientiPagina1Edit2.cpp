#include "masterdata/customers/ClientiPagina1Edit2.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

#include "dataservices/DataModuleCliForF.h"
#include "dataservices/DataModuleContabF.h"
#include "dataservices/LibreriaDazeda.h"
#include "dataservices/RichiestaDADUdev.h"
#include "framework/DecodificaRitardata.h"
#include "framework/FormaXFScript.h"
#include "masterdata/common/Iban.h"
#include "masterdata/customers/InsSDIForm.h"
#include "masterdata/customers/ControlliScheda.h"
#include "platform/data/DataSet.h"
#include "platform/db/PrivateTransaction.h"
#include "platform/format/Formats.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "session/DataModuleDittaF.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"
#include "ui_ClientiPagina1Edit2.h"

namespace {

const QString Pagina1PersonaFisica = QStringLiteral("Persona fisica");
const QString Pagina1PersonaGiuridica = QStringLiteral("Persona giuridica");

// The fields SettaPerEditazione fills with their column's text.
const CampoColonna CampiPagina1Edit2[] = {{"EditCodice", "CODICE"}, {"MemoRagSoc", "RAGSOC"},
    {"EditNaturaGiuridica", "NATURAGIURIDICA"}, {"EditCognome", "PFCOGNOME"}, {"EditNome", "PFNOME"},
    {"EditDescrizioneSintetica", "DESCRIZIONESINTETICA"}, {"EditPiEstera", "PIESTERA"}, {"EditPi", "PI"},
    {"EditCf", "CF"}, {"EditIndirizzo", "INDIRIZZO"}, {"EditCivico", "NUMEROCIVICO"}, {"EditCap", "CAP"},
    {"EditCitta", "CITTA"}, {"EditProvincia", "PROVINCIA"}, {"EditCodicePaese", "CODICEPAESE"},
    {"EditNazione", "NAZIONE"}, {"EditTelefono", "TELEFONO1"}, {"EditTelefono2", "TELEFONO2"}, {"EditFax", "FAX"},
    {"EditEmail", "EMAIL"}, {"EditConto", "CONTO"}, {"EditControPartitaAbituale", "CONTROPARTITAABITUALE"},
    {"EditCodicePagamento", "CODICEPAGAMENTO"}, {"EditPercSconto", "PERCSCONTO"}, {"EditCodiceBanca", "CODICEBANCA"},
    {"EditDescrizioneBanca", "DESCRIZIONEBANCA"}, {"EditCodiceBancaABI", "CODICEBANCAABI"},
    {"EditCodiceSportelloCAB", "CODICESPORTELLOCAB"}, {"EditCIN", "CIN"}, {"EditNContoCorrente", "NCONTOCORRENTE"},
    {"EditSwift", "SWIFT"}, {"EditCodIBAN", "CODICEIBAN"}, {"EditCodiceNsBanca", "NSBANCA"}, {"MemoNote", "NOTE"},
    {"EditTestoSegnalazione", "TESTOSEGNALAZIONE"}, {"EditIntestatarioFattura", "INTESTATARIOFATTURA"},
    {"EditAltroSoggetto", "ALTROSOGGETTO"}, {"EditDataCreazione", "DATACREAZIONE"},
    {"EditDataUltimoAgg", "DATAULTIMOAGGIORNAMENTO"}, {"EditPEC", "PEC_PERFATTURAELETTRONICA"},
    {"EditSDI", "SDI_PERFATTURAELETTRONICA"}, {"EditUKRegNum", "UKCOMPANYREGNUM"}};

// The first columns of the piece, in its order: free texts, stored with the
// acute accent for the apostrophe.
const CampoColonna CampiLiberiPagina1[] = {{"MemoRagSoc", "RAGSOC"}, {"EditNaturaGiuridica", "NATURAGIURIDICA"},
    {"EditCognome", "PFCOGNOME"}, {"EditNome", "PFNOME"}, {"EditDescrizioneSintetica", "DESCRIZIONESINTETICA"},
    {"EditPiEstera", "PIESTERA"}, {"EditPi", "PI"}, {"EditCf", "CF"}, {"EditIndirizzo", "INDIRIZZO"},
    {"EditCivico", "NUMEROCIVICO"}, {"EditCap", "CAP"}, {"EditCitta", "CITTA"}, {"EditProvincia", "PROVINCIA"},
    {"EditCodicePaese", "CODICEPAESE"}, {"ComboTipo", "TIPOPAESE"}, {"EditNazione", "NAZIONE"},
    {"EditTelefono", "TELEFONO1"}, {"EditTelefono2", "TELEFONO2"}, {"EditFax", "FAX"}, {"EditEmail", "EMAIL"},
    {"EditConto", "CONTO"}, {"EditControPartitaAbituale", "CONTROPARTITAABITUALE"},
    {"EditCodicePagamento", "CODICEPAGAMENTO"}};

void AvvisaPagina1(const QString& testo)
{
    Dialogs().ShowMessage(MessageKind::Warning, testo);
}

} // namespace

TFrameClientiPagina1Edit2::TFrameClientiPagina1Edit2(QWidget* parent, std::shared_ptr<TTabXForm> hub,
    TDataModuleCliForF& cliFor)
    : TFrameAnagrafica(parent)
    , ui(std::make_unique<Ui::FrameClientiPagina1Edit2>())
    , hub_(std::move(hub))
    , cliFor_(cliFor)
{
    ui->setupUi(this);
    // The controls keep the places the layout script knows: the page is never squeezed.
    setMinimumSize(size());
    ui->ComboTipo->addItems({"", "C", "E"});
    ui->ComboTipoPersonaRitAcc->addItems({"", Pagina1PersonaFisica, Pagina1PersonaGiuridica});
    for (QLineEdit* edit : {ui->EditCodice, ui->StaticNaturaGiuridica, ui->StaticConto, ui->StaticControPartita,
             ui->StaticPagamento, ui->EditDataCreazione, ui->EditDataUltimoAgg, ui->StaticOpCreazione,
             ui->StaticOpUltimoAgg})
        ComeCampoSolaLettura(*edit, false);
    ComeCampoSolaLettura(*ui->StaticDescrizioneNsBanca, true);
    for (QPlainTextEdit* memo : {ui->MemoRagSocIntestatario, ui->MemoRagSocAltroSoggetto})
        ComeCampoSolaLettura(*memo);
    LimitaMemo(*ui->MemoRagSoc, 64);
    for (QWidget* segnalazione : {static_cast<QWidget*>(ui->ButtonTestoSegnalazione), static_cast<QWidget*>(ui->ButtonTesto1),
             static_cast<QWidget*>(ui->ButtonTesto2), static_cast<QWidget*>(ui->EditTestoSegnalazione)})
        segnalazione->hide();
    CollegaEventi();
}

TFrameClientiPagina1Edit2::~TFrameClientiPagina1Edit2() = default;

TDataModuleDittaF& TFrameClientiPagina1Edit2::Ditta() const
{
    return DataModuleDittaCliente(cliFor_);
}

template <class T> T* TFrameClientiPagina1Edit2::Controllo(const char* nome) const
{
    return findChild<T*>(QLatin1String(nome));
}

void TFrameClientiPagina1Edit2::CollegaEventi()
{
    // A caption moves the focus to its field; the ones with a lookup or a
    // dialog do that first and then their own work.
    const std::pair<QToolButton*, QWidget*> didascalie[] = {
        {ui->ButtonRagSoc, ui->MemoRagSoc}, {ui->ButtonNaturaGiuridica, ui->EditNaturaGiuridica},
        {ui->ButtonCognome, ui->EditCognome}, {ui->ButtonNome, ui->EditNome},
        {ui->ButtonPiEstera, ui->EditPiEstera}, {ui->ButtonPi, ui->EditPi}, {ui->ButtonCf, ui->EditCf},
        {ui->ButtonCap, ui->EditCap}, {ui->ButtonCitta, ui->EditCitta}, {ui->ButtonProvincia, ui->EditProvincia},
        {ui->ButtonCodicePaese, ui->EditCodicePaese}, {ui->ButtonTipo, ui->ComboTipo},
        {ui->ButtonNazione, ui->EditNazione}, {ui->ButtonTelefono, ui->EditTelefono},
        {ui->ButtonTelefono2, ui->EditTelefono2}, {ui->ButtonFax, ui->EditFax}, {ui->ButtonEmail, ui->EditEmail},
        {ui->ButtonPercSconto, ui->EditPercSconto}, {ui->ButtonSpeseIncasso, ui->ComboSpeseIncasso},
        {ui->ButtonABI, ui->EditCodiceBancaABI}, {ui->ButtonCAB, ui->EditCodiceSportelloCAB},
        {ui->ButtonCIN, ui->EditCIN}, {ui->ButtonCC, ui->EditNContoCorrente}, {ui->ButtonSwift, ui->EditSwift},
        {ui->ButtonNote, ui->MemoNote}, {ui->ButtonTestoSegnalazione, ui->EditTestoSegnalazione},
        {ui->ButtonTipoPersonaRitAcc, ui->ComboTipoPersonaRitAcc}, {ui->ButtonPEC, ui->EditPEC},
    };
    for (const auto& [bottone, campo] : didascalie)
        connect(bottone, &QToolButton::clicked, campo, [campo] { campo->setFocus(); });

    const std::pair<QToolButton*, void (TFrameClientiPagina1Edit2::*)()> azioni[] = {
        {ui->ButtonDescrizioneSintetica, &TFrameClientiPagina1Edit2::ButtonDescrizioneSinteticaClick},
        {ui->ButtonControPartitaAbituale, &TFrameClientiPagina1Edit2::ButtonControPartitaAbitualeClick},
        {ui->ButtonCodicePagamento, &TFrameClientiPagina1Edit2::ButtonCodicePagamentoClick},
        {ui->ButtonBanca, &TFrameClientiPagina1Edit2::ButtonBancaClick},
        {ui->ButtonNsBanca, &TFrameClientiPagina1Edit2::ButtonNsBancaClick},
        {ui->ButtonZona, &TFrameClientiPagina1Edit2::ButtonZonaClick},
        {ui->ButtonIntestatarioFattura, &TFrameClientiPagina1Edit2::ButtonIntestatarioFatturaClick},
        {ui->ButtonAltroSoggetto, &TFrameClientiPagina1Edit2::ButtonAltroSoggettoClick},
        {ui->ButtonIBAN, &TFrameClientiPagina1Edit2::ButtonIBANClick},
        {ui->ButtonSDI, &TFrameClientiPagina1Edit2::ButtonSDIClick},
    };
    for (const auto& [bottone, azione] : azioni)
        connect(bottone, &QToolButton::clicked, this, [this, azione = azione] { RunHandler([this, azione] { (this->*azione)(); }); });
    connect(ui->ButtonTesto1, &QToolButton::clicked, this, [this] { ui->EditTestoSegnalazione->setText(hub_->GetV("TestoClienti1")); });
    connect(ui->ButtonTesto2, &QToolButton::clicked, this, [this] { ui->EditTestoSegnalazione->setText(hub_->GetV("TestoClienti2")); });
    connect(ui->CheckSegnalazione, &QCheckBox::toggled, this, [this] { CheckSegnalazioneClick(); });

    // The descriptions beside the codes: cleared at once, read again when
    // the user stopped typing.
    auto decodifica = [this](QLineEdit* codice, QWidget* descrizione, int intervallo, std::function<void()> leggi) {
        connect(codice, &QLineEdit::textChanged, descrizione, [descrizione] { ImpostaTesto(*descrizione, {}); });
        decodifiche_.push_back(new DecodificaRitardata(codice, intervallo, std::move(leggi)));
    };
    decodifica(ui->EditNaturaGiuridica, ui->StaticNaturaGiuridica, 400, [this] {
        if (!ui->EditNaturaGiuridica->text().isEmpty())
            ui->StaticNaturaGiuridica->setText(
                Descrizione("SELECT DESCRIZIONE\nFROM NATGIU WHERE CODICE=:CODICE", ui->EditNaturaGiuridica->text()));
    });
    decodifica(ui->EditConto, ui->StaticConto, 400, [this] { ui->StaticConto->setText(DecodificaConto(ui->EditConto->text())); });
    decodifica(ui->EditControPartitaAbituale, ui->StaticControPartita, 400,
        [this] { ui->StaticControPartita->setText(DecodificaConto(ui->EditControPartitaAbituale->text())); });
    decodifica(ui->EditCodicePagamento, ui->StaticPagamento, 400, [this] { DecodificaPagamento(); });
    decodifica(ui->EditCodiceNsBanca, ui->StaticDescrizioneNsBanca, 400, [this] {
        ui->StaticDescrizioneNsBanca->setText(
            Descrizione("SELECT DESCRIZIONE\nFROM BANCHE WHERE CODICE=:CODICE", CodiceIntero(ui->EditCodiceNsBanca->text())));
    });
    decodifica(ui->EditIntestatarioFattura, ui->MemoRagSocIntestatario, 1000, [this] {
        ui->MemoRagSocIntestatario->setPlainText(
            Descrizione("SELECT RAGSOC FROM CLIENTI\nWHERE CODICE=:CODICE", ui->EditIntestatarioFattura->text()));
    });
    decodifica(ui->EditAltroSoggetto, ui->MemoRagSocAltroSoggetto, 400, [this] {
        ui->MemoRagSocAltroSoggetto->setPlainText(
            Descrizione("SELECT RAGSOC FROM CLIENTI\nWHERE CODICE=:CODICE", ui->EditAltroSoggetto->text()));
    });

    for (QLineEdit* edit : {ui->EditPi, ui->EditCf, ui->EditCodIBAN, ui->EditSDI, ui->EditConto,
             ui->EditControPartitaAbituale, ui->EditCodiceBanca})
        edit->installEventFilter(this);
}

bool TFrameClientiPagina1Edit2::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->EditCodiceBanca && event->type() == QEvent::KeyPress) {
        const int tasto = static_cast<QKeyEvent*>(event)->key();
        if (tasto == Qt::Key_Return || tasto == Qt::Key_Enter) {
            ui->EditDescrizioneBanca->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    // Leaving the field for another control of the window is an exit;
    // another window taking the focus (a message box among them) is not.
    if (event->type() == QEvent::FocusOut && !inUscita_) {
        const Qt::FocusReason motivo = static_cast<QFocusEvent*>(event)->reason();
        if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason) {
            inUscita_ = true;
            RunHandler([this, watched] {
                if (watched == ui->EditPi)
                    EditPiExit();
                else if (watched == ui->EditCf)
                    EditCfExit();
                else if (watched == ui->EditCodIBAN)
                    EditCodIBANExit();
                else if (watched == ui->EditSDI)
                    EditSDIExit();
                else if (watched == ui->EditConto || watched == ui->EditControPartitaAbituale)
                    EditContoExit(*static_cast<QLineEdit*>(watched));
                else if (watched == ui->EditCodiceBanca)
                    DecodificaBanca();
            });
            inUscita_ = false;
        }
    }
    return TFrameAnagrafica::eventFilter(watched, event);
}

void TFrameClientiPagina1Edit2::Inizializza()
{
    QueryAux1.SetDatabase(&hub_->IBDatabase1);
    QueryAux1.SetTransaction(&hub_->IBTransaction1);
    QueryAux2.SetDatabase(&hub_->IBDatabase1);
    QueryAux2.SetTransaction(&hub_->IBTransaction1);

    ui->ComboSpeseIncasso->clear();
    ui->ComboSpeseIncasso->addItem({});
    ComboCodiceSpeseIncasso = QStringList {QString()};
    QueryAux1.Close();
    QueryAux1.SetSQL("SELECT CODICE,DESCRIZIONE FROM SPESEIN ORDER BY DESCRIZIONE");
    for (QueryAux1.Open(); !QueryAux1.Eof(); QueryAux1.Next()) {
        ui->ComboSpeseIncasso->addItem(QueryAux1.FieldByName("DESCRIZIONE").AsString());
        ComboCodiceSpeseIncasso << QueryAux1.FieldByName("CODICE").AsString();
    }
    QueryAux1.Close();

    ui->ComboZona->clear();
    ui->ComboZona->addItem({});
    ComboDescrZone = QStringList {QString()};
    QueryAux1.SetSQL(QStringList {"SELECT DESCRIZIONE,DESCRIZIONE1 FROM ZONE", "ORDER BY DESCRIZIONE"});
    for (QueryAux1.Open(); !QueryAux1.Eof(); QueryAux1.Next()) {
        const QString zona = QueryAux1.FieldByName("DESCRIZIONE").AsString();
        ui->ComboZona->addItem(AllineaASinistra(zona, 10) + " - " + QueryAux1.FieldByName("DESCRIZIONE1").AsString());
        ComboDescrZone << zona;
    }
    QueryAux1.Close();

    CaricaOperatori(*hub_, ComboUtenteCodice, ComboUtenteNome);

    script_ = std::make_unique<TFormaXFScript>(this, ProgramFolder() + "Script/ClientiPagina1Edit2.txt");
    script_->ApplicaScriptMostrandoErrori();
}

void TFrameClientiPagina1Edit2::AbilitaControlli(bool abilita)
{
    for (QToolButton* bottone : {ui->ButtonNaturaGiuridica, ui->ButtonDescrizioneSintetica, ui->ButtonConto,
             ui->ButtonControPartitaAbituale, ui->ButtonCodicePagamento, ui->ButtonBanca, ui->ButtonZona,
             ui->ButtonTesto1, ui->ButtonTesto2, ui->ButtonNsBanca, ui->ButtonIBAN})
        bottone->setEnabled(abilita);
    // The form switches its edit frames off when it leaves the edit: the
    // exit checks belong to modes 1 and 2 only.
    if (!abilita)
        inEditazione_ = false;
}

void TFrameClientiPagina1Edit2::Svuota()
{
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        edit->clear();
    for (QPlainTextEdit* memo : findChildren<QPlainTextEdit*>())
        memo->clear();
    for (QComboBox* combo : findChildren<QComboBox*>())
        combo->setCurrentIndex(0);
    for (QCheckBox* casella : findChildren<QCheckBox*>())
        casella->setChecked(false);
}

QString TFrameClientiPagina1Edit2::NomeOperatore(const QVariant& numero) const
{
    const int posizione = ComboUtenteCodice.indexOf(numero.toString());
    return posizione < 0 ? QString() : ComboUtenteNome.value(posizione);
}

void TFrameClientiPagina1Edit2::SettaPerInserimento(const QVariant& codice)
{
    avvisoCFPartitaIva_ = false;
    Svuota();
    fuoriLista_ = {};
    codice_ = codice.toString();
    ui->EditCodice->setText(codice_);
    ui->EditDataCreazione->setText(DateToStr(QDate::currentDate()));

    QueryAux1.Close();
    QueryAux1.SetSQL(QStringList {"SELECT", "  OP1", "FROM", "  CLIENTI", "WHERE", "  CODICE=:CODICE"});
    QueryAux1.ParamByName("CODICE").SetString(codice_);
    QueryAux1.Open();
    if (!QueryAux1.Eof())
        ui->StaticOpCreazione->setText(NomeOperatore(QueryAux1.FieldByName("OP1").Value()));
    QueryAux1.Close();

    BloccaCampiFiscali(false);
    // The form may have filled the new row already (a new customer from a VAT-number search).
    if (Sorgente && Sorgente->Active() && !Sorgente->IsEmpty()) {
        const std::pair<QWidget*, const char*> campi[] = {{ui->MemoRagSoc, "RAGSOC"}, {ui->EditCognome, "PFCOGNOME"},
            {ui->EditNome, "PFNOME"}, {ui->EditPi, "PI"}, {ui->EditCf, "CF"}, {ui->EditIndirizzo, "INDIRIZZO"},
            {ui->EditCivico, "NUMEROCIVICO"}, {ui->EditCap, "CAP"}, {ui->EditCitta, "CITTA"},
            {ui->EditProvincia, "PROVINCIA"}, {ui->EditCodicePaese, "CODICEPAESE"}};
        for (const auto& [campo, colonna] : campi)
            ImpostaTesto(*campo, Sorgente->FieldText(colonna));
    }
    inEditazione_ = true;
}

void TFrameClientiPagina1Edit2::SettaPerEditazione()
{
    avvisoCFPartitaIva_ = false;
    Svuota();
    DataSet& riga = *Sorgente;
    codice_ = riga.FieldText("CODICE");
    for (const CampoColonna& campo : CampiPagina1Edit2)
        ImpostaTesto(*Controllo<QWidget>(campo.Controllo), riga.FieldText(campo.Colonna));
    fuoriLista_ = {riga.FieldText("TIPOPAESE"), riga.FieldText("SPESEINCASSO"), riga.FieldText("ZONA")};
    ui->ComboTipo->setCurrentIndex(ui->ComboTipo->findText(fuoriLista_.TipoPaese));
    ui->ComboSpeseIncasso->setCurrentIndex(ComboCodiceSpeseIncasso.indexOf(fuoriLista_.SpeseIncasso));
    ui->CheckBlocco->setChecked(riga.FieldText("BLOCCO") == "1");
    ui->CheckSegnalazione->setChecked(riga.FieldText("SEGNALAZIONE") == "1");
    ui->CheckSedeDiDestinazioneMerce->setChecked(riga.FieldText("SEDEDIDESTINAZIONEMERCE") == "1");
    const QString tipoPersona = riga.FieldText("TIPOPERSONA_RITACC");
    ui->ComboTipoPersonaRitAcc->setCurrentIndex(tipoPersona == "RT01" ? 1 : tipoPersona == "RT02" ? 2 : 0);
    ui->ComboZona->setCurrentIndex(ComboDescrZone.indexOf(fuoriLista_.Zona));
    ui->StaticOpCreazione->setText(NomeOperatore(riga.FieldValue("OP1")));
    ui->StaticOpUltimoAgg->setText(NomeOperatore(riga.FieldValue("OP2")));
    BloccaCampiFiscali(ClienteHaFatture());
    inEditazione_ = true;
}

bool TFrameClientiPagina1Edit2::ClienteHaFatture()
{
    QString blocco;
    cliFor_.ValoreTabX("BloccoPICFCliConFatt", false, blocco);
    if (blocco != "1")
        return false;
    PrivateTransaction transazione(&hub_->IBDatabase1);
    Query fatture(&hub_->IBDatabase1, &*transazione);
    fatture.SetSQL("SELECT FIRST 1 ID FROM FATTURE WHERE CODICECLIENTE=:CODICE");
    fatture.ParamByName("CODICE").SetString(ui->EditCodice->text());
    fatture.Open();
    return !fatture.Eof();
}

void TFrameClientiPagina1Edit2::BloccaCampiFiscali(bool blocca)
{
    for (QLineEdit* edit : {ui->EditPi, ui->EditPiEstera, ui->EditCf}) {
        const bool solaLettura = blocca && !edit->text().isEmpty();
        edit->setReadOnly(solaLettura);
        QPalette tavolozza = edit->palette();
        tavolozza.setColor(QPalette::Base, palette().color(solaLettura ? QPalette::Window : QPalette::Base));
        edit->setPalette(tavolozza);
    }
}

void TFrameClientiPagina1Edit2::CheckSegnalazioneClick()
{
    const bool visibile = ui->CheckSegnalazione->isChecked();
    for (QWidget* controllo : {static_cast<QWidget*>(ui->ButtonTestoSegnalazione), static_cast<QWidget*>(ui->ButtonTesto1),
             static_cast<QWidget*>(ui->ButtonTesto2), static_cast<QWidget*>(ui->EditTestoSegnalazione)})
        controllo->setVisible(visibile);
}

void TFrameClientiPagina1Edit2::ButtonDescrizioneSinteticaClick()
{
    ui->EditDescrizioneSintetica->setFocus();
    if (ui->EditDescrizioneSintetica->text().isEmpty())
        ui->EditDescrizioneSintetica->setText(ui->MemoRagSoc->toPlainText().left(20));
}

// ---------------------------------------------------------------- decodings

QString TFrameClientiPagina1Edit2::Descrizione(const QString& sql, const QVariant& codice)
{
    return DescrizioneCodice(QueryAux2, sql, codice);
}

bool TFrameClientiPagina1Edit2::FunzioneEsterna(int id)
{
    return FunzioneEsternaAttiva(*hub_, Ditta(), id);
}

QString TFrameClientiPagina1Edit2::DecodificaConto(const QString& codice)
{
    return DecodificaContoCliente(*hub_, Ditta(), codice);
}

void TFrameClientiPagina1Edit2::DecodificaPagamento()
{
    const QString codice = ui->EditCodicePagamento->text();
    if (!codice.isEmpty())
        ui->StaticPagamento->setText(DecodificaPagamentoCliente(*hub_, Ditta(), QueryAux2, codice));
}

void TFrameClientiPagina1Edit2::DecodificaBanca()
{
    const QVariant codice = CodiceIntero(ui->EditCodiceBanca->text());
    if (codice.isNull())
        return;
    QueryAux1.Close();
    QueryAux1.SetSQL(QStringList {"SELECT DESCRIZIONE,AGENZIA,CODICEBANCAABI,", "CODICESPORTELLOCAB,CONTO,CODICENSBANCACOLL",
        "FROM BANCHE", "WHERE CODICE=:CODICE"});
    QueryAux1.ParamByName("CODICE").SetValue(codice);
    QueryAux1.Open();
    if (!QueryAux1.Eof()) {
        if (ui->EditDescrizioneBanca->text().isEmpty()) {
            const QString agenzia = QueryAux1.FieldByName("AGENZIA").AsString();
            ui->EditDescrizioneBanca->setText(
                QueryAux1.FieldByName("DESCRIZIONE").AsString() + (agenzia.isEmpty() ? QString() : " Ag. " + agenzia));
        }
        ui->EditDescrizioneBanca->setText(ui->EditDescrizioneBanca->text().left(55));
        const std::pair<QLineEdit*, const char*> campi[] = {{ui->EditCodiceBancaABI, "CODICEBANCAABI"},
            {ui->EditCodiceSportelloCAB, "CODICESPORTELLOCAB"}, {ui->EditNContoCorrente, "CONTO"},
            {ui->EditCodiceNsBanca, "CODICENSBANCACOLL"}};
        for (const auto& [campo, colonna] : campi)
            if (campo->text().isEmpty())
                campo->setText(QueryAux1.FieldByName(colonna).AsString());
    }
    QueryAux1.Close();
}

// ---------------------------------------------------------------- exits

void TFrameClientiPagina1Edit2::EditPiExit()
{
    if (!inEditazione_ || ui->EditPi->text().isEmpty())
        return;
    QString messaggio;
    if (!ControllaPartitaIva(ui->EditPi->text(), messaggio)) {
        AvvisaPagina1(messaggio);
        ui->EditPi->setFocus();
    }
}

void TFrameClientiPagina1Edit2::EditCfExit()
{
    const QString cf = ui->EditCf->text();
    if (!inEditazione_ || cf.isEmpty())
        return;
    QString messaggio, messaggioPI;
    if (ControllaCodiceFiscale(cf, true, messaggio))
        return;
    if (!ControllaPartitaIva(cf, messaggioPI)) {
        AvvisaPagina1(messaggio);
        ui->EditCf->setFocus();
        return;
    }
    // A VAT number as fiscal code is allowed: the user confirms it by leaving twice.
    if (avvisoCFPartitaIva_) {
        avvisoCFPartitaIva_ = false;
        return;
    }
    AvvisaPagina1("Attenzione: il codice fiscale è una partita iva (tab per proseguire)");
    ui->EditCf->setFocus();
    avvisoCFPartitaIva_ = true;
}

void TFrameClientiPagina1Edit2::EditCodIBANExit()
{
    if (!inEditazione_ || ui->EditCodIBAN->text().isEmpty())
        return;
    const QString messaggio = ControllaIBAN(ui->EditCodIBAN->text());
    if (!messaggio.isEmpty()) {
        ui->EditCodIBAN->setFocus();
        AvvisaPagina1(messaggio);
    }
}

void TFrameClientiPagina1Edit2::EditSDIExit()
{
    CheckSDI();
}

bool TFrameClientiPagina1Edit2::CheckSDI()
{
    const QString sdi = ui->EditSDI->text();
    if (!sdi.isEmpty() && sdi.size() != 7)
        AvvisaPagina1("SDI deve essere di 7 caratteri");
    return true;
}

void TFrameClientiPagina1Edit2::EditContoExit(QLineEdit& edit)
{
    QString codice = edit.text();
    if (codice.isEmpty())
        return;
    if (FunzioneEsterna(Ditta().IdNormalizzaPConti)) {
        codice = Ditta().NormalizzaPContiEst(codice);
        if (codice != edit.text())
            edit.setText(codice);
        return;
    }
    TDataModuleContabF contab(hub_);
    QString descrizione;
    if (contab.DecodificaConto(codice, descrizione) && codice != edit.text())
        edit.setText(codice);
}

// ---------------------------------------------------------------- lookups

std::optional<QString> TFrameClientiPagina1Edit2::Ricerca(const QString& tabella, int progettoForm, int situazioneForm, int progetto,
    int situazione, const QString& campoPosizione, const QString& valorePosizione, bool banche, const QString& filtro)
{
    TRichiestaDADUdev richiesta;
    richiesta.NomeTabella = tabella;
    richiesta.IBDatabase = true;
    richiesta.CodiceProgettoForm = progettoForm;
    richiesta.SituazioneForm = situazioneForm;
    richiesta.CodiceProgetto = progetto;
    richiesta.SituazioneRIVAvod = situazione;
    if (banche)
        richiesta.CampiRic = {{"CODICE", "Codice"}, {"CONTO", "Conto"}, {"DESCRIZIONEESTESA", "Descr. Est."},
            {"CODICEBANCAABI", "Cod. Banca ABI"}, {"CODICESPORTELLOCAB", "Cod. Sport. CAB"}};
    else if (tabella == "CLIENTI")
        richiesta.CampiRic = {{"CODICE", "Codice"}, {"CONTO", "Conto"}, {"RAGSOC", "Rag. Soc."}};
    else if (tabella == "ZONE")
        richiesta.CampiRic = {{"CODICE", "Codice"}, {"DESCRIZIONE", "Descrizione"}, {"DESCRIZIONE1", "Descrizione 1"}};
    else
        richiesta.CampiRic = {{"CODICE", "Codice"}, {"DESCRIZIONE", "Descrizione"}};
    richiesta.CampiRitorno = {campoPosizione};
    if (!filtro.isEmpty())
        richiesta.Filtro = TRichiestaDADUdev::TFiltro {filtro, "CODICE"};
    richiesta.PosizionaCampo = {{campoPosizione, valorePosizione}};
    QString risposta;
    if (!RicercaDazeda(hub_->GetNumUser(), qintptr(window()->winId()), richiesta.Testo(), risposta))
        return std::nullopt;
    return risposta;
}

void TFrameClientiPagina1Edit2::ButtonControPartitaAbitualeClick()
{
    ui->EditControPartitaAbituale->setFocus();
    if (FunzioneEsterna(Ditta().IdRicercaPConti))
        ui->EditControPartitaAbituale->setText(Ditta().RicercaPContiEst(ui->EditControPartitaAbituale->text()));
}

void TFrameClientiPagina1Edit2::ButtonCodicePagamentoClick()
{
    QLineEdit* campo = ui->EditCodicePagamento;
    campo->setFocus();
    if (FunzioneEsterna(Ditta().IdRicercaPagament)) {
        campo->setText(Ditta().RicercaPagamentEst(campo->text()));
        return;
    }
    const auto risposta = Ricerca("PAGAMENT", 201, 26, 201, 27, "CODICE", campo->text(), false);
    if (risposta && !risposta->isEmpty())
        campo->setText(*risposta);
    campo->setFocus();
}

void TFrameClientiPagina1Edit2::ButtonBancaClick()
{
    const auto risposta = Ricerca("BANCHE", 202, 41, 202, 42, "CODICE", ui->EditCodiceBanca->text(), true);
    if (!risposta || risposta->isEmpty())
        return;
    for (QLineEdit* campo : {ui->EditDescrizioneBanca, ui->EditCodiceBancaABI, ui->EditCodiceSportelloCAB,
             ui->EditNContoCorrente, ui->EditSwift})
        campo->clear();
    ui->EditCodiceBanca->setText(*risposta);
    DecodificaBanca();
    ui->EditCodiceBanca->setFocus();
}

void TFrameClientiPagina1Edit2::ButtonNsBancaClick()
{
    const auto risposta = Ricerca("BANCHE", 202, 41, 202, 42, "CODICE", ui->EditCodiceNsBanca->text(), true,
        "SELECT CODICE FROM BANCHE WHERE COALESCE(NSBANCA,0)>0");
    if (risposta && !risposta->isEmpty()) {
        ui->EditCodiceNsBanca->setText(*risposta);
        ui->EditCodiceNsBanca->setFocus();
    }
}

void TFrameClientiPagina1Edit2::ButtonZonaClick()
{
    const QString attuale = ComboDescrZone.value(ui->ComboZona->currentIndex());
    const auto risposta = Ricerca("ZONE", cliFor_.CodiceProgetto, 19, cliFor_.CodiceProgetto, 20, "DESCRIZIONE", attuale, false);
    if (risposta)
        ui->ComboZona->setCurrentIndex(std::max(0, int(ComboDescrZone.indexOf(*risposta))));
}

void TFrameClientiPagina1Edit2::ButtonIntestatarioFatturaClick()
{
    const auto risposta = Ricerca("CLIENTI", 505, 1, 505, 2, "CODICE", ui->EditIntestatarioFattura->text(), false);
    if (risposta) {
        ui->EditIntestatarioFattura->setText(*risposta);
        ui->EditIntestatarioFattura->setFocus();
    }
}

void TFrameClientiPagina1Edit2::ButtonAltroSoggettoClick()
{
    const auto risposta = Ricerca("CLIENTI", 505, 1, 505, 2, "CODICE", ui->EditAltroSoggetto->text(), false);
    if (risposta) {
        ui->EditAltroSoggetto->setText(*risposta);
        ui->EditAltroSoggetto->setFocus();
    }
}

void TFrameClientiPagina1Edit2::ButtonIBANClick()
{
    ModificaIban(this, *ui->EditCodiceBancaABI, *ui->EditCodiceSportelloCAB, *ui->EditCIN, *ui->EditCodIBAN);
}

void TFrameClientiPagina1Edit2::ButtonSDIClick()
{
    QString sdi = ui->EditSDI->text();
    if (ChiediSDI(sdi))
        ui->EditSDI->setText(sdi);
    ui->EditSDI->setFocus();
}

// ---------------------------------------------------------------- save

bool TFrameClientiPagina1Edit2::ControllaNumero(QLineEdit* edit, const QString& etichetta)
{
    int valore = 0;
    if (edit->text().isEmpty() || TryStrToInt(edit->text(), valore))
        return true;
    AvvisaPagina1("Specificare un valore numerico valido per " + QM + etichetta + QM);
    return false;
}

bool TFrameClientiPagina1Edit2::Memorizza(PezzoSet& pezzo)
{
    for (DecodificaRitardata* decodifica : decodifiche_)
        decodifica->Completa();
    const bool primaPagina = isVisible();
    QString messaggio;
    bool ok = ControllaNumero(ui->EditPercSconto, "% Sconto");
    // Codes of whole-number columns: a typed letter is told here, not by a failed write.
    ok = ok && ControllaNumero(ui->EditCodicePagamento, "Pagamento") && ControllaNumero(ui->EditCodiceBanca, "Banca")
        && ControllaNumero(ui->EditCodiceNsBanca, "Ns. Banca");
    if (ok && !ui->EditPi->text().isEmpty() && !ControllaPartitaIva(ui->EditPi->text(), messaggio)) {
        AvvisaPagina1(messaggio);
        if (primaPagina)
            ui->EditPi->setFocus();
        ok = false;
    }
    if (ok && !ui->EditCf->text().isEmpty() && !ControllaCodiceFiscale(ui->EditCf->text(), true, messaggio)) {
        QString messaggioPI;
        if (!ControllaPartitaIva(ui->EditCf->text(), messaggioPI)) {
            AvvisaPagina1(messaggio);
            if (primaPagina)
                ui->EditCf->setFocus();
            ok = false;
        }
    }
    if (ok && !ui->EditPi->text().isEmpty()) {
        PrivateTransaction transazione(&hub_->IBDatabase1, {"isc_tpb_concurrency", "isc_tpb_nowait"});
        Query doppia(&hub_->IBDatabase1, &*transazione);
        doppia.SetSQL(QStringList {"SELECT * FROM CLIENTI", "WHERE (CODICE<>:CODICE)", "AND(PI=:PI)"});
        doppia.ParamByName("CODICE").SetString(ui->EditCodice->text());
        doppia.ParamByName("PI").SetString(ui->EditPi->text());
        doppia.Open();
        if (!doppia.Eof())
            AvvisaPagina1("Attenzione si sta inserendo un cliente con una Partita IVA appartenente ad un altro cliente");
    }
    if (ok && !ui->EditCodIBAN->text().isEmpty()) {
        messaggio = ControllaIBAN(ui->EditCodIBAN->text());
        if (!messaggio.isEmpty()) {
            AvvisaPagina1(messaggio);
            if (primaPagina)
                ui->EditCodIBAN->setFocus();
            ok = false;
        }
    }
    CheckSDI();
    if (!ok)
        return false;

    // A stored code that the lists do not hold (a row deleted from its table
    // since) shows no choice: it is kept as it was until the user chooses.
    const auto scelta = [](const QComboBox* lista, const QString& scelto, const QString& memorizzato) {
        return lista->currentIndex() < 0 ? memorizzato : scelto;
    };
    for (const CampoColonna& campo : CampiLiberiPagina1) {
        const QString testo = TestoDi(*Controllo<QWidget>(campo.Controllo));
        pezzo.TestoLibero(campo.Colonna,
            campo.Colonna == QLatin1String("TIPOPAESE") ? scelta(ui->ComboTipo, testo, fuoriLista_.TipoPaese) : testo);
    }
    pezzo.Testo("PERCSCONTO", ui->EditPercSconto->text());
    pezzo.TestoLibero("SPESEINCASSO",
        scelta(ui->ComboSpeseIncasso,
            ui->ComboSpeseIncasso->currentText().isEmpty() ? QString() : ComboCodiceSpeseIncasso.value(ui->ComboSpeseIncasso->currentIndex()),
            fuoriLista_.SpeseIncasso));
    pezzo.Testo("CODICEBANCA", ui->EditCodiceBanca->text());
    pezzo.TestoLibero("DESCRIZIONEBANCA", ui->EditDescrizioneBanca->text());
    pezzo.Testo("CODICEBANCAABI", ui->EditCodiceBancaABI->text());
    pezzo.Testo("CODICESPORTELLOCAB", ui->EditCodiceSportelloCAB->text());
    pezzo.Testo("CIN", ui->EditCIN->text());
    pezzo.Testo("NCONTOCORRENTE", ui->EditNContoCorrente->text());
    pezzo.Testo("SWIFT", ui->EditSwift->text());
    pezzo.Testo("CODICEIBAN", ui->EditCodIBAN->text());
    pezzo.Testo("NSBANCA", ui->EditCodiceNsBanca->text());
    pezzo.Valore("BLOCCO", ui->CheckBlocco->isChecked() ? "1" : "0");
    pezzo.Valore("SEGNALAZIONE", ui->CheckSegnalazione->isChecked() ? "1" : "0");
    pezzo.Testo("TESTOSEGNALAZIONE", ui->EditTestoSegnalazione->text());
    const int tipoPersona = ui->ComboTipoPersonaRitAcc->currentIndex();
    pezzo.Testo("TIPOPERSONA_RITACC", tipoPersona == 1 ? "RT01" : tipoPersona == 2 ? "RT02" : QString());
    pezzo.Testo("ZONA", scelta(ui->ComboZona,
                            ui->ComboZona->currentText().isEmpty() ? QString() : ComboDescrZone.value(ui->ComboZona->currentIndex()),
                            fuoriLista_.Zona));
    pezzo.Testo("INTESTATARIOFATTURA", ui->EditIntestatarioFattura->text());
    pezzo.Testo("ALTROSOGGETTO", ui->EditAltroSoggetto->text());
    pezzo.TestoLibero("NOTE", ui->MemoNote->toPlainText());
    pezzo.TestoLibero("PEC_PERFATTURAELETTRONICA", ui->EditPEC->text());
    pezzo.TestoLibero("SDI_PERFATTURAELETTRONICA", ui->EditSDI->text());
    pezzo.Valore("SEDEDIDESTINAZIONEMERCE", ui->CheckSedeDiDestinazioneMerce->isChecked() ? 1 : 0);
    pezzo.TestoLibero("UKCOMPANYREGNUM", ui->EditUKRegNum->text());
    return true;
}
