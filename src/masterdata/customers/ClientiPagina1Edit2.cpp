#include "masterdata/customers/ClientiPagina1Edit2.h"

#include <QCheckBox>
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
#include "framework/FormaXFScript.h"
#include "masterdata/common/Iban.h"
#include "masterdata/common/RSottoContoForm.h"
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

// The page's columns in the order the save writes them: the free texts with
// the acute accent for the apostrophe, codes and bank data as typed.
std::vector<CampoPagina> CampiClientiPagina1()
{
    using S = Scrittura;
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

void AvvisaPagina1(const QString& testo)
{
    Dialogs().ShowMessage(MessageKind::Warning, testo);
}

} // namespace

TFrameClientiPagina1Edit2::TFrameClientiPagina1Edit2(QWidget* parent, std::shared_ptr<TTabXForm> hub,
    TDataModuleCliForF& cliFor)
    : TFrameCampi(parent, std::move(hub), true)
    , ui(std::make_unique<Ui::FrameClientiPagina1Edit2>())
    , cliFor_(cliFor)
{
    ui->setupUi(this);
    // The controls keep the places the layout script knows: the page is never squeezed.
    setMinimumSize(size());
    ImpostaCampi(CampiClientiPagina1());
    TipiPaese.Codici = TipiPaese.Descrizioni = QStringList {"", "C", "E"};
    TipiPersona.Codici = {"", "RT01", "RT02"};
    TipiPersona.Descrizioni = {"", "Persona fisica", "Persona giuridica"};
    TipiPaese.Mostra(*ui->ComboTipo);
    TipiPersona.Mostra(*ui->ComboTipoPersonaRitAcc);
    const std::pair<QComboBox*, ListaCodificata*> liste[] = {{ui->ComboTipo, &TipiPaese},
        {ui->ComboSpeseIncasso, &SpeseIncasso}, {ui->ComboTipoPersonaRitAcc, &TipiPersona}, {ui->ComboZona, &Zone}};
    for (const auto& [combo, lista] : liste)
        CollegaLista(combo, lista);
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

void TFrameClientiPagina1Edit2::CollegaEventi()
{
    // The captions with a lookup or a dialog: after the focus, their own work.
    const std::pair<QPushButton*, void (TFrameClientiPagina1Edit2::*)()> azioni[] = {
        {ui->ButtonDescrizioneSintetica, &TFrameClientiPagina1Edit2::ButtonDescrizioneSinteticaClick},
        {ui->ButtonControPartitaAbituale, &TFrameClientiPagina1Edit2::ButtonControPartitaAbitualeClick},
        {ui->ButtonCodicePagamento, &TFrameClientiPagina1Edit2::ButtonCodicePagamentoClick},
        {ui->ButtonCodiceBanca, &TFrameClientiPagina1Edit2::ButtonBancaClick},
        {ui->ButtonCodiceNsBanca, &TFrameClientiPagina1Edit2::ButtonNsBancaClick},
        {ui->ButtonZona, &TFrameClientiPagina1Edit2::ButtonZonaClick},
        {ui->ButtonIntestatarioFattura, &TFrameClientiPagina1Edit2::ButtonIntestatarioFatturaClick},
        {ui->ButtonAltroSoggetto, &TFrameClientiPagina1Edit2::ButtonAltroSoggettoClick},
        {ui->ButtonIBAN, &TFrameClientiPagina1Edit2::ButtonIBANClick},
        {ui->ButtonSDI, &TFrameClientiPagina1Edit2::ButtonSDIClick},
    };
    for (const auto& [bottone, azione] : azioni)
        connect(bottone, &QPushButton::clicked, this, [this, azione = azione] { RunHandler([this, azione] { (this->*azione)(); }); });
    connect(ui->ButtonTesto1, &QPushButton::clicked, this, [this] { ui->EditTestoSegnalazione->setText(hub_->GetV("TestoClienti1")); });
    connect(ui->ButtonTesto2, &QPushButton::clicked, this, [this] { ui->EditTestoSegnalazione->setText(hub_->GetV("TestoClienti2")); });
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
    QueryAux2.SetDatabase(&hub_->IBDatabase1);
    QueryAux2.SetTransaction(&hub_->IBTransaction1);
    SpeseIncasso.Carica(QueryAux1, {"SELECT CODICE,DESCRIZIONE FROM SPESEIN ORDER BY DESCRIZIONE"}, true);
    SpeseIncasso.Mostra(*ui->ComboSpeseIncasso);
    // A zone's code is its DESCRIZIONE.
    Zone.Carica(QueryAux1, {"SELECT DESCRIZIONE,DESCRIZIONE1 FROM ZONE", "ORDER BY DESCRIZIONE"}, true);
    Zone.MostraClassificazioni(*ui->ComboZona);
    CaricaOperatori(*hub_, Operatori);

    script_ = std::make_unique<TFormaXFScript>(this, ProgramFolder() + "Script/ClientiPagina1Edit2.txt");
    script_->ApplicaScriptMostrandoErrori();
}

void TFrameClientiPagina1Edit2::AbilitaControlli(bool abilita)
{
    for (QPushButton* bottone : {ui->ButtonNaturaGiuridica, ui->ButtonDescrizioneSintetica, ui->ButtonConto,
             ui->ButtonControPartitaAbituale, ui->ButtonCodicePagamento, ui->ButtonCodiceBanca, ui->ButtonZona,
             ui->ButtonTesto1, ui->ButtonTesto2, ui->ButtonCodiceNsBanca, ui->ButtonIBAN})
        bottone->setEnabled(abilita);
    // The form switches its edit frames off when it leaves the edit: the
    // exit checks belong to modes 1 and 2 only.
    if (!abilita)
        inEditazione_ = false;
}

void TFrameClientiPagina1Edit2::MostraTestata(const QString& codice, const QString& creazione,
    const QString& aggiornamento, const QVariant& op1, const QVariant& op2)
{
    ui->EditCodice->setText(codice);
    ui->EditDataCreazione->setText(creazione);
    ui->EditDataUltimoAgg->setText(aggiornamento);
    ui->StaticOpCreazione->setText(Operatori.Descrizione(op1));
    ui->StaticOpUltimoAgg->setText(Operatori.Descrizione(op2));
}

void TFrameClientiPagina1Edit2::SettaPerInserimento(const QVariant& codice)
{
    avvisoCFPartitaIva_ = false;
    Svuota(false);
    QueryAux1.Close();
    QueryAux1.SetSQL(QStringList {"SELECT", "  OP1", "FROM", "  CLIENTI", "WHERE", "  CODICE=:CODICE"});
    QueryAux1.ParamByName("CODICE").SetString(codice.toString());
    QueryAux1.Open();
    const QVariant op1 = QueryAux1.Eof() ? QVariant() : QueryAux1.FieldByName("OP1").Value();
    QueryAux1.Close();
    MostraTestata(codice.toString(), DateToStr(QDate::currentDate()), {}, op1, {});
    BloccaCampiFiscali(false);
    // The form may have filled the new row already (a new customer from a VAT-number search).
    if (Sorgente && Sorgente->Active() && !Sorgente->IsEmpty()) {
        const CampoColonna campi[] = {{"MemoRagSoc", "RAGSOC"}, {"EditCognome", "PFCOGNOME"}, {"EditNome", "PFNOME"},
            {"EditPi", "PI"}, {"EditCf", "CF"}, {"EditIndirizzo", "INDIRIZZO"}, {"EditCivico", "NUMEROCIVICO"},
            {"EditCap", "CAP"}, {"EditCitta", "CITTA"}, {"EditProvincia", "PROVINCIA"}, {"EditCodicePaese", "CODICEPAESE"}};
        for (const CampoColonna& campo : campi)
            ImpostaTesto(*Controllo(campo.Controllo), Sorgente->FieldText(campo.Colonna));
    }
    inEditazione_ = true;
}

void TFrameClientiPagina1Edit2::SettaPerEditazione()
{
    avvisoCFPartitaIva_ = false;
    MostraRiga();
    DataSet& riga = *Sorgente;
    MostraTestata(riga.FieldText("CODICE"), riga.FieldText("DATACREAZIONE"), riga.FieldText("DATAULTIMOAGGIORNAMENTO"),
        riga.FieldValue("OP1"), riga.FieldValue("OP2"));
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
    QLineEdit* campo = ui->EditControPartitaAbituale;
    campo->setFocus();
    if (FunzioneEsterna(Ditta().IdRicercaPConti)) {
        campo->setText(Ditta().RicercaPContiEst(campo->text()));
        return;
    }
    QString codice;
    RicercaSottoconto(this, std::make_shared<TDataModuleContabF>(hub_), campo->text(), codice);
    if (!codice.isEmpty())
        campo->setText(codice);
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
    const QString attuale = Zone.Valore(*ui->ComboZona).toString();
    const auto risposta = Ricerca("ZONE", cliFor_.CodiceProgetto, 19, cliFor_.CodiceProgetto, 20, "DESCRIZIONE", attuale, false);
    if (risposta)
        Zone.Seleziona(*ui->ComboZona, *risposta);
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
    if (InteroOVuoto(edit->text()))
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

    ScriviPezzo(pezzo);
    return true;
}
