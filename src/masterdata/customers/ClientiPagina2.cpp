#include "masterdata/customers/ClientiPagina2.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>

#include "dataservices/LibreriaDazeda.h"
#include "dataservices/RichiestaDADUdev.h"
#include "framework/DecodificaRitardata.h"
#include "masterdata/common/CliForForm.h"
#include "masterdata/common/HelpTagNoteTec.h"
#include "platform/data/DataSet.h"
#include "platform/format/Formats.h"
#include "platform/ui/Dialogs.h"
#include "session/EditData.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"
#include "ui_ClientiPagina2.h"

namespace {

// How a control's value is written.
enum class Scrittura {
    Libero, // text, apostrophes as the acute accent
    Testo,  // text as typed
    Data,
    Numero, // decimal comma
    Lista,  // the code of the selected entry
    Flag,   // "1" or "0"
};

struct CampoPagina2 {
    const char* Colonna;
    const char* Controllo;
    Scrittura Modo;
};

// The page's columns in the order the save writes them.
const CampoPagina2 CampiPagina2[] = {
    {"NUMPROTLETTESIVA", "EditNumProtLettEsIva", Scrittura::Libero},
    {"DATALETTESIVA", "EditDataLettEsIva", Scrittura::Data},
    {"NUMPROTINTLETTESIVA", "EditNumProtIntLettEsIva", Scrittura::Testo},
    {"DATAREGLETTESIVA", "EditDataRegLettEsIva", Scrittura::Data},
    {"DATAFINEESENZIONE", "EditDataFineEsenzione", Scrittura::Data},
    {"PLAFOND", "EditPlafond", Scrittura::Numero},
    {"DATAPROTESAGENZIAENTRATE", "EditDataProtEsAgenziaEntrate", Scrittura::Data},
    {"PROTOCOLLOESAGENZIAENTRATE", "EditProtocolloEsAgenziaEntrate", Scrittura::Testo},
    {"VETTOREABITUALE", "ComboVettoreAbituale", Scrittura::Lista},
    {"CODIVAABITUALE", "EditCodIvaAbituale", Scrittura::Testo},
    {"ALLEGATOIVA", "CheckAllegatoIva", Scrittura::Flag},
    {"DRAGSOC1", "MemoDRagSoc1", Scrittura::Libero},
    {"DINDIRIZZO1", "EditDIndirizzo1", Scrittura::Libero},
    {"DCAP1", "EditDCap1", Scrittura::Testo},
    {"DCITTA1", "EditDCitta1", Scrittura::Libero},
    {"DPROVINCIA1", "EditDProvincia1", Scrittura::Testo},
    {"DNAZIONE1", "EditDNazione1", Scrittura::Testo},
    {"DCODICEPAESE1", "EditDCodicePaese1", Scrittura::Testo},
    {"DTIPOPAESE1", "ComboTipoPaese1", Scrittura::Lista},
    {"TIPOIVA", "ComboTipoIva", Scrittura::Lista},
    {"AGENTE", "ComboAgente", Scrittura::Lista},
    {"TIPOPREZZO", "ComboTipiPrezzi", Scrittura::Lista},
    {"DRAGSOC2", "MemoDRagSoc2", Scrittura::Libero},
    {"DINDIRIZZO2", "EditDIndirizzo2", Scrittura::Libero},
    {"DCAP2", "EditDCap2", Scrittura::Testo},
    {"DCITTA2", "EditDCitta2", Scrittura::Libero},
    {"DPROVINCIA2", "EditDProvincia2", Scrittura::Testo},
    {"DNAZIONE2", "EditDNazione2", Scrittura::Testo},
    {"DCODICEPAESE2", "EditDCodicePaese2", Scrittura::Testo},
    {"DTIPOPAESE2", "ComboTipoPaese2", Scrittura::Lista},
    {"CLASSIFICAZIONE1", "ComboClassificazione1", Scrittura::Lista},
    {"CLASSIFICAZIONE2", "ComboClassificazione2", Scrittura::Lista},
    {"INFO1", "EditInfo1", Scrittura::Libero},
    {"INFO2", "EditInfo2", Scrittura::Numero},
    {"PORTO", "ComboPorto", Scrittura::Lista},
    {"NOTETECNICHE", "MemoNoteTecniche", Scrittura::Testo},
    {"AGENTEB2B", "ComboAgenteB2B", Scrittura::Lista},
};

// The agents' lists tell the additional agent apart, unless the company
// runs the customised model that predates it.
bool AgenteAggiuntivo(TTabXForm& hub)
{
    return hub.ValoreTabX("ModelloPersonalizzazioni", false) != "ZODO2012" && hub.ValoreTabX("AbilitaAgenteAggiuntivo", false) == "1";
}

QString TestoDi(QWidget* controllo)
{
    if (auto* memo = qobject_cast<QPlainTextEdit*>(controllo))
        return memo->toPlainText();
    if (auto* combo = qobject_cast<QComboBox*>(controllo))
        return combo->currentText();
    if (auto* edit = qobject_cast<QLineEdit*>(controllo))
        return edit->text();
    return {};
}

} // namespace

TFrameClientiPagina2::TFrameClientiPagina2(QWidget* parent, std::shared_ptr<TTabXForm> hub, bool editazione)
    : TFrameAnagrafica(parent)
    , ui(std::make_unique<Ui::FrameClientiPagina2>())
    , hub_(std::move(hub))
    , QueryAux1(&hub_->IBDatabase1, &hub_->IBTransaction1)
    , editazione_(editazione)
{
    ui->setupUi(this);
    // The captions move the focus to their control.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        const QString nome = button->objectName().mid(int(qstrlen("Button")));
        for (const char* prefisso : {"Edit", "Memo", "Combo"})
            if (QWidget* controllo = findChild<QWidget*>(prefisso + nome))
                connect(button, &QPushButton::clicked, controllo, [controllo] { controllo->setFocus(); });
    }
    connect(ui->ButtonNoteTecnicheHelp, &QPushButton::clicked, this, [this] { RunHandler([this] { ButtonNoteTecnicheHelpClick(); }); });
    TimerCodIvaAbituale = new DecodificaRitardata(ui->EditCodIvaAbituale, 400, [this] { DecodificaCodIvaAbituale(); });
    connect(ui->EditCodIvaAbituale, &QLineEdit::textChanged, ui->EditDescrCodIvaAbituale, &QLineEdit::clear);
}

TFrameClientiPagina2::~TFrameClientiPagina2() = default;

ListaCodificata* TFrameClientiPagina2::ListaDi(const QComboBox* combo)
{
    const std::pair<const QComboBox*, ListaCodificata*> liste[] = {{ui->ComboVettoreAbituale, &Vettori},
        {ui->ComboTipoIva, &TipiIva}, {ui->ComboAgente, &Agenti}, {ui->ComboAgenteB2B, &AgentiB2B},
        {ui->ComboTipiPrezzi, &TipiPrezzi}, {ui->ComboPorto, &Porti}, {ui->ComboClassificazione1, &Classificazioni1},
        {ui->ComboClassificazione2, &Classificazioni2}};
    for (const auto& [controllo, lista] : liste)
        if (controllo == combo)
            return lista;
    return nullptr;
}

void TFrameClientiPagina2::Inizializza()
{
    const bool aggiuntivo = AgenteAggiuntivo(*hub_);
    Vettori.Carica(QueryAux1, {"SELECT CODICE,DESCRIZIONE FROM VETTORI ORDER BY DESCRIZIONE"}, editazione_);
    TipiIva.Carica(QueryAux1, {"SELECT CODICE,DESCRIZIONE FROM TIPIIVA ORDER BY DESCRIZIONE"}, editazione_);
    QStringList agenti {"SELECT", "  CODICE,", "  DESCRIZIONE", "FROM", "  AGENTI"};
    if (aggiuntivo)
        agenti << "WHERE" << "  CLASSIFICAZIONE1 IS DISTINCT FROM 'AGGIUNTIVO'";
    Agenti.Carica(QueryAux1, agenti << "ORDER BY" << "  DESCRIZIONE", editazione_);
    TipiPrezzi.Carica(QueryAux1, {"SELECT CODICE,DESCRIZIONE FROM TIPIPR ORDER BY DESCRIZIONE"}, editazione_);
    Porti.Carica(QueryAux1, {"SELECT CODICE,DESCRIZIONE FROM PORTO ORDER BY DESCRIZIONE"}, editazione_);
    Classificazioni1.Carica(QueryAux1, {"SELECT DESCRIZIONE,DESCRIZIONE1 FROM CLASS1", "ORDER BY DESCRIZIONE"}, editazione_);
    Classificazioni2.Carica(QueryAux1, {"SELECT DESCRIZIONE,DESCRIZIONE1 FROM CLASS2", "ORDER BY DESCRIZIONE"}, editazione_);
    AgentiB2B.Carica(QueryAux1,
        {"SELECT", "  CODICE,", "  DESCRIZIONE", "FROM", "  AGENTI", "WHERE",
            aggiuntivo ? "  CLASSIFICAZIONE1='AGGIUNTIVO'" : "  CLASSIFICAZIONE1='B2B'", "ORDER BY", "  DESCRIZIONE"},
        editazione_);
    if (aggiuntivo)
        ui->ButtonAgenteB2B->setText("Agente Aggiuntivo (B2B)");
    for (QComboBox* combo : findChildren<QComboBox*>()) {
        ListaCodificata* lista = ListaDi(combo);
        if (!lista)
            continue;
        if (lista == &Classificazioni1 || lista == &Classificazioni2) {
            const ListaCodificata& classi = *lista;
            lista->Mostra(*combo, [&classi](int i) {
                return classi.Codici[i].isEmpty() ? QString() : AllineaASinistra(classi.Codici[i], 10) + " - " + classi.Descrizioni[i];
            });
        } else {
            lista->Mostra(*combo);
        }
    }
}

void TFrameClientiPagina2::DecodificaCodIvaAbituale()
{
    const QString codice = ui->EditCodIvaAbituale->text();
    qint64 numero = 0;
    if (!ChiaveIntera(codice, numero))
        return;
    QueryAux1.Close();
    QueryAux1.SetSQL(QStringList {"SELECT DESCRIZIONERIDOTTA FROM CODIVA", "WHERE CODICE=:CODICE"});
    QueryAux1.ParamByName("CODICE").SetInt64(numero);
    QueryAux1.Open();
    if (!QueryAux1.Eof())
        ui->EditDescrCodIvaAbituale->setText(QueryAux1.Fields(0).AsString());
    QueryAux1.Close();
}

void TFrameClientiPagina2::ButtonNoteTecnicheHelpClick()
{
    THelpTagNoteTecCliForm help(this);
    Dialogs().ExecModal(help);
}

void TFrameClientiPagina2::MostraRiga()
{
    const bool riga = Sorgente && Sorgente->Active() && !Sorgente->IsEmpty();
    for (const CampoPagina2& campo : CampiPagina2) {
        const QString valore = riga ? Sorgente->FieldText(campo.Colonna) : QString();
        QWidget* controllo = findChild<QWidget*>(campo.Controllo);
        if (auto* combo = qobject_cast<QComboBox*>(controllo)) {
            if (ListaCodificata* lista = ListaDi(combo))
                lista->Seleziona(*combo, valore);
            else
                combo->setCurrentText(valore);
        } else if (auto* casella = qobject_cast<QCheckBox*>(controllo)) {
            casella->setChecked(valore == "1");
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(controllo)) {
            memo->setPlainText(valore);
        } else {
            static_cast<QLineEdit*>(controllo)->setText(valore);
        }
    }
}

TFrameClientiPagina2Edit1::TFrameClientiPagina2Edit1(QWidget* parent, std::shared_ptr<TTabXForm> hub)
    : TFrameClientiPagina2(parent, std::move(hub), false)
{
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        edit->setReadOnly(true);
    ui->MemoNoteTecniche->setReadOnly(true);
    for (QWidget* scelta : std::initializer_list<QWidget*> {ui->CheckAllegatoIva, ui->ComboTipoPaese1, ui->ComboTipoPaese2})
        scelta->setEnabled(false);
    for (QComboBox* combo : findChildren<QComboBox*>())
        combo->setEnabled(false);
    for (QWidget* comando : std::initializer_list<QWidget*> {ui->ButtonDuplica, ui->ButtonCodIvaAbituale,
             ui->ButtonClassificazione1, ui->ButtonClassificazione2})
        comando->setEnabled(false);
}

void TFrameClientiPagina2Edit1::RecordCorrente()
{
    MostraRiga();
}

TFrameClientiPagina2Edit2::TFrameClientiPagina2Edit2(QWidget* parent, std::shared_ptr<TTabXForm> hub)
    : TFrameClientiPagina2(parent, std::move(hub), true)
{
    // The decimal point typed on the numeric pad is the decimal comma.
    connect(ui->EditPlafond, &QLineEdit::textEdited, this, [this](const QString& testo) {
        if (testo.contains('.'))
            ui->EditPlafond->setText(QString(testo).replace('.', ','));
    });
    connect(ui->ButtonCodIvaAbituale, &QPushButton::clicked, this, [this] { RunHandler([this] { ButtonCodIvaAbitualeClick(); }); });
    connect(ui->ButtonClassificazione1, &QPushButton::clicked, this, [this] { RunHandler([this] { ButtonClassificazioneClick(1); }); });
    connect(ui->ButtonClassificazione2, &QPushButton::clicked, this, [this] { RunHandler([this] { ButtonClassificazioneClick(2); }); });
}

void TFrameClientiPagina2Edit2::AbilitaControlli(bool on)
{
    for (QWidget* comando : std::initializer_list<QWidget*> {ui->ButtonDuplica, ui->ButtonCodIvaAbituale,
             ui->ButtonClassificazione1, ui->ButtonClassificazione2})
        comando->setEnabled(on);
}

void TFrameClientiPagina2Edit2::SettaPerInserimento(const QVariant&)
{
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        edit->clear();
    ui->MemoNoteTecniche->clear();
    for (QComboBox* combo : findChildren<QComboBox*>()) {
        if (ListaCodificata* lista = ListaDi(combo))
            lista->Seleziona(*combo, {});
        else
            combo->setCurrentIndex(0);
    }
}

void TFrameClientiPagina2Edit2::SettaPerEditazione()
{
    MostraRiga();
}

void TFrameClientiPagina2Edit2::ButtonCodIvaAbitualeClick()
{
    TRichiestaDADUdev richiesta;
    richiesta.NomeTabella = "CODIVA";
    richiesta.IBDatabase = true;
    richiesta.CodiceProgettoForm = ProgettoAnagrafiche;
    richiesta.SituazioneForm = 6;
    richiesta.CodiceProgetto = ProgettoAnagrafiche;
    richiesta.SituazioneRIVAvod = 7;
    richiesta.CampiRic = {{"CODICE", "Codice"}, {"ALIQUOTA", "Aliquota"}, {"DESCRIZIONERIDOTTA", "Descr. Ridotta"},
        {"DESCRIZIONEESTESA", "Descr. Estesa"}};
    richiesta.CampiRitorno = {"CODICE"};
    richiesta.PosizionaCampo = {{"CODICE", ui->EditCodIvaAbituale->text()}};
    QString risposta;
    if (!RicercaDazeda(hub_->GetNumUser(), 0, richiesta.Testo(), risposta))
        return;
    ui->EditCodIvaAbituale->setFocus();
    ui->EditCodIvaAbituale->setText(risposta);
}

void TFrameClientiPagina2Edit2::ButtonClassificazioneClick(int numero)
{
    QComboBox* combo = numero == 1 ? ui->ComboClassificazione1 : ui->ComboClassificazione2;
    ListaCodificata& lista = *ListaDi(combo);
    TRichiestaDADUdev richiesta;
    richiesta.NomeTabella = numero == 1 ? "CLASS1" : "CLASS2";
    richiesta.IBDatabase = true;
    richiesta.CodiceProgettoForm = ProgettoAnagrafiche;
    richiesta.SituazioneForm = numero == 1 ? 21 : 23;
    richiesta.CodiceProgetto = ProgettoAnagrafiche;
    richiesta.SituazioneRIVAvod = richiesta.SituazioneForm;
    richiesta.CampiRic = {{"CODICE", "Codice"}, {"DESCRIZIONE", "Descrizione"}, {"DESCRIZIONE1", "Descrizione 1"}};
    richiesta.CampiRitorno = {"DESCRIZIONE"};
    richiesta.PosizionaCampo = {{"DESCRIZIONE", lista.Valore(*combo).toString()}};
    QString risposta;
    if (!RicercaDazeda(hub_->GetNumUser(), 0, richiesta.Testo(), risposta))
        return;
    combo->setFocus();
    lista.Seleziona(*combo, risposta);
}

bool TFrameClientiPagina2Edit2::Controlla()
{
    const auto avviso = [](const QString& testo) {
        Dialogs().ShowMessage(MessageKind::Warning, testo);
        return false;
    };
    const auto intero = [](QLineEdit* edit) {
        int numero = 0;
        return edit->text().isEmpty() || TryStrToInt(edit->text(), numero);
    };
    const auto decimale = [](QLineEdit* edit) {
        double numero = 0;
        return edit->text().isEmpty() || TryStrToFloat(edit->text(), numero);
    };
    const auto data = [](QLineEdit* edit) {
        QDate giorno;
        return edit->text().isEmpty() || TryStrToDate(edit->text(), giorno);
    };
    if (!intero(ui->EditNumProtLettEsIva))
        return avviso("Specificare un valore numerico valido per " + QM + "Num.Lett." + QM);
    if (!data(ui->EditDataLettEsIva))
        return avviso("Specificare una data valida per " + QM + "Data Lett." + QM);
    if (!intero(ui->EditNumProtIntLettEsIva))
        return avviso("Specificare un valore numerico valido per " + QM + "N.Prot.I." + QM);
    if (!data(ui->EditDataRegLettEsIva))
        return avviso("Specificare una data valida per " + QM + "Data Reg" + QM);
    if (!decimale(ui->EditInfo2))
        return avviso("Specificare un valore numerico valido per " + QM + ui->ButtonInfo2->text() + QM);
    if (!decimale(ui->EditPlafond))
        return avviso("Specificare un valore numerico valido per Plafond");
    if (!data(ui->EditDataProtEsAgenziaEntrate))
        return avviso("Specificare una data valida per Data Agenzia Entrate");
    // Not checked on its own before, but never written unless it is a date.
    if (!data(ui->EditDataFineEsenzione))
        return avviso("Specificare una data valida per " + QM + "Data fine es." + QM);
    const QString codiceIva = ui->EditCodIvaAbituale->text();
    if (codiceIva.isEmpty())
        return true;
    qint64 codice = 0;
    QString aliquota;
    bool esiste = ChiaveIntera(codiceIva, codice);
    if (esiste) {
        QueryAux1.Close();
        QueryAux1.SetSQL(QStringList {"SELECT * FROM CODIVA", "WHERE CODICE=:CODICE"});
        QueryAux1.ParamByName("CODICE").SetInt64(codice);
        QueryAux1.Open();
        esiste = !QueryAux1.Eof();
        if (esiste)
            aliquota = QueryAux1.FieldByName("ALIQUOTA").AsString();
        QueryAux1.Close();
    }
    if (!esiste) {
        avviso("Impostato per Codice iva abituale un valore inesistente");
        ui->EditCodIvaAbituale->setFocus();
        return false;
    }
    // An exemption letter goes with a VAT code that exempts.
    if (ui->EditNumProtLettEsIva->text().isEmpty() || aliquota.isEmpty() || StrToFloatDef(aliquota, 0) < 1)
        return true;
    const QString esenzione = hub_->ValoreTabX("CodiceIVAEsenzione", false);
    if (esenzione.isEmpty())
        return avviso("Attenzione: è stato settato un Codice IVA abituale con un'aliquota che non implica l'esenzione");
    if (Dialogs().Confirm("Attenzione: è stato settato un Codice IVA abituale con un'aliquota che non implica l'esenzione.\n"
                          "Assegnare il codice IVA esenzione di default?\n"
                          "(Yes: assegna il codice IVA esenzione di default, No: continua lo stesso)"))
        ui->EditCodIvaAbituale->setText(esenzione);
    return true;
}

bool TFrameClientiPagina2Edit2::Memorizza(PezzoSet& pezzo)
{
    if (!Controlla())
        return false;
    for (const CampoPagina2& campo : CampiPagina2) {
        QWidget* controllo = findChild<QWidget*>(campo.Controllo);
        const QString testo = TestoDi(controllo);
        switch (campo.Modo) {
        case Scrittura::Libero:
            pezzo.TestoLibero(campo.Colonna, testo);
            break;
        case Scrittura::Testo:
            pezzo.Testo(campo.Colonna, testo);
            break;
        case Scrittura::Data:
            pezzo.Valore(campo.Colonna, testo.isEmpty() ? QVariant() : QVariant(StrToDate(testo)));
            break;
        case Scrittura::Numero:
            pezzo.Valore(campo.Colonna, testo.isEmpty() ? QVariant() : QVariant(StrToFloat(testo)));
            break;
        case Scrittura::Lista: {
            auto* combo = static_cast<QComboBox*>(controllo);
            const ListaCodificata* lista = ListaDi(combo);
            pezzo.Valore(campo.Colonna, lista ? lista->Valore(*combo) : testo.isEmpty() ? QVariant() : QVariant(testo));
            break;
        }
        case Scrittura::Flag:
            pezzo.Valore(campo.Colonna, static_cast<QCheckBox*>(controllo)->isChecked() ? "1" : "0");
            break;
        }
    }
    return true;
}
