/*
 * Builds a supplier's second page and Info page, each with a read-only variant that shows the
 * current row and an editing variant that checks and writes it. Both pages work from a table of
 * columns and controls set in the constructor; Inizializza then loads the lists of one and the
 * captions of the other. One company setting, read through Info7Libero, decides which of the two
 * pages owns INFO7, and the tables, the currency combo and the visible Info fields all follow it.
 */
#include "masterdata/suppliers/FornitoPagina2.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "framework/DecodificaRitardata.h"
#include "masterdata/common/HelpTagNoteTec.h"
#include "masterdata/common/RicercheAnagrafiche.h"
#include "platform/ui/Dialogs.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"
#include "ui_FornitoInfo.h"
#include "ui_FornitoPagina2.h"

namespace {

// INFO7 is a free Info field instead of the supplier's currency.
bool Info7Libero(TTabXForm& hub)
{
    // Any text other than "1" leaves INFO7 to the currency.
    return hub.ValoreTabX("ForDisabilitaAssValutaDoc", false) == "1";
}

std::vector<CampoPagina> CampiFornitoPagina2(bool info7Libero)
{
    std::vector<CampoPagina> campi {
        {"CODIVAABITUALE", "EditCodIvaAbituale", Scrittura::Testo},
        {"CODICIIVAPRIORITARI", "EditCodIvaPrioritari", Scrittura::Testo},
        {"ALLEGATOIVA", "CheckAllegatoIVA", Scrittura::Flag},
        {"BLOCCO", "CheckBoxBlocco", Scrittura::Flag},
    };
    // The two destinations differ by the digit at the end of their names: with n = "2",
    // nome("DCAP") gives DCAP2 and nome("EditDCap") gives EditDCap2. A control added to one
    // destination therefore needs its twin in the form.
    for (const char* n : {"1", "2"}) {
        const auto nome = [n](const char* base) { return QByteArray(base) + n; };
        campi.push_back({nome("DRAGSOC"), nome("MemoDRagSoc"), Scrittura::Libero});
        campi.push_back({nome("DINDIRIZZO"), nome("EditDIndirizzo"), Scrittura::Libero});
        campi.push_back({nome("DCAP"), nome("EditDCap"), Scrittura::Testo});
        campi.push_back({nome("DCITTA"), nome("EditDCitta"), Scrittura::Libero});
        campi.push_back({nome("DPROVINCIA"), nome("EditDProvincia"), Scrittura::Testo});
        campi.push_back({nome("DNAZIONE"), nome("EditDNazione"), Scrittura::Testo});
        campi.push_back({nome("DCODICEPAESE"), nome("EditDCodicePaese"), Scrittura::Testo});
        campi.push_back({nome("DTIPOPAESE"), nome("ComboTipoPaese"), Scrittura::Lista});
    }
    campi.push_back({"CLASSIFICAZIONE1", "ComboClassificazione1", Scrittura::Lista});
    campi.push_back({"CLASSIFICAZIONE2", "ComboClassificazione2", Scrittura::Lista});
    campi.push_back({"INFO1", "EditInfo1", Scrittura::Libero});
    campi.push_back({"INFO2", "EditInfo2", Scrittura::Numero});
    // CampiFornitoInfo takes INFO7 under the opposite condition, so exactly one of the two pages
    // writes it. Changing one test without the other would have the column written twice or not at
    // all.
    if (!info7Libero)
        campi.push_back({"INFO7", "ComboValuta", Scrittura::Lista});
    campi.push_back({"NOTETECNICHE", "MemoNoteTecniche", Scrittura::Testo});
    campi.push_back({"TIPOPREZZO", "ComboTipiPrezzi", Scrittura::Lista});
    return campi;
}

std::vector<CampoPagina> CampiFornitoInfo(bool info7Libero)
{
    std::vector<CampoPagina> campi {
        {"INFO3", "CheckInfo3", Scrittura::Spunta},
        {"INFO4", "CheckInfo4", Scrittura::Spunta},
        {"INFO5", "CheckInfo5", Scrittura::Spunta},
        {"INFO6", "EditInfo6", Scrittura::Numero},
    };
    if (info7Libero)
        campi.push_back({"INFO7", "EditInfo7", Scrittura::Punto});
    // These follow in a second step because the optional INFO7 has its place between INFO6 and
    // INFO8.
    for (const CampoPagina& campo : std::initializer_list<CampoPagina> {{"INFO8", "EditInfo8", Scrittura::Numero},
             {"INFO9", "EditInfo9", Scrittura::Libero}, {"INFO10", "EditInfo10", Scrittura::Libero},
             {"INFO11", "EditInfo11", Scrittura::Libero}, {"MAILFATTURAZIONE", "EditMailFt", Scrittura::Libero},
             {"MAILORDINI", "EditMailOrd", Scrittura::Libero}, {"PEC_PERFATTURAELETTRONICA", "EditPEC", Scrittura::Libero},
             {"SDI_PERFATTURAELETTRONICA", "EditSDI", Scrittura::Libero}})
        campi.push_back(campo);
    return campi;
}

// The result is false in every case, so a Memorizza can warn and refuse the save in one return
// statement.
bool AvvisoNumerico(const QString& caption)
{
    Dialogs().ShowMessage(MessageKind::Warning, "Specificare un valore numerico valido per " + QM + caption + QM);
    return false;
}

} // namespace

TFrameFornitoPagina2::TFrameFornitoPagina2(QWidget* parent, std::shared_ptr<TTabXForm> hub, bool editazione)
    : TFrameCampi(parent, std::move(hub), editazione)
    , ui(std::make_unique<Ui::FrameFornitoPagina2>())
{
    ui->setupUi(this);
    // The parameter hub has been moved into the base class by now, so the setting is read through
    // hub_.
    ImpostaCampi(CampiFornitoPagina2(Info7Libero(*hub_)));
    // The lists are linked while still empty; Inizializza loads them later. Their addresses are
    // handed over, so they have to stay members of the frame.
    CollegaLista(ui->ComboValuta, &Valute);
    CollegaLista(ui->ComboTipiPrezzi, &TipiPrezzi);
    CollegaLista(ui->ComboClassificazione1, &Classificazioni1);
    CollegaLista(ui->ComboClassificazione2, &Classificazioni2);
    connect(ui->ButtonNoteTecnicheHelp, &QPushButton::clicked, this, [this] {
        THelpTagNoteTecForForm help(this);
        Dialogs().ExecModal(help);
    });
    connect(ui->ButtonValutaHelp, &QPushButton::clicked, this, [] {
        Dialogs().ShowMessage(MessageKind::Information, "La sezione di assegnazione valuta può essere abilitata o disabilitata in base "
                                                        "ad un check abbinato ad info7 nelle personalizzazioni dei fornitori");
    });
    // The look-up uses the usual VAT code, whichever of the two fields started the timer.
    TimerCodIvaAbituale = new DecodificaRitardata(ui->EditCodIvaAbituale, 400,
        [this] { ui->StaticCodIvaAbituale->setText(DescrizioneCodiceIva(QueryAux1, ui->EditCodIvaAbituale->text())); });
    // The priority codes restart the description too.
    connect(ui->EditCodIvaPrioritari, &QLineEdit::textChanged, &TimerCodIvaAbituale->Timer, qOverload<>(&QTimer::start));
    // A change clears the description at once, so the old one does not stand beside a new code
    // until the timer fires. The priority codes clear it as well, which is why they must also
    // restart the timer: otherwise the description of the unchanged usual code would stay blank.
    for (QLineEdit* codice : {ui->EditCodIvaAbituale, ui->EditCodIvaPrioritari})
        connect(codice, &QLineEdit::textChanged, ui->StaticCodIvaAbituale, &QLineEdit::clear);
}

TFrameFornitoPagina2::~TFrameFornitoPagina2() = default;

void TFrameFornitoPagina2::Inizializza()
{
    const bool vuota = Editazione();
    Valute.Carica(QueryAux1, {"SELECT CODICE,DESCRIZIONE FROM DIVISE ORDER BY DESCRIZIONE"}, vuota);
    TipiPrezzi.Carica(QueryAux1, {"SELECT CODICE,DESCRIZIONE FROM TIPIPR ORDER BY DESCRIZIONE"}, vuota);
    // The classification queries give DESCRIZIONE in the place where the two above give CODICE,
    // and are shown through a method of their own.
    Classificazioni1.Carica(QueryAux1, {"SELECT DESCRIZIONE,DESCRIZIONE1 FROM CLASSF1", "ORDER BY DESCRIZIONE"}, vuota);
    Classificazioni2.Carica(QueryAux1, {"SELECT DESCRIZIONE,DESCRIZIONE1 FROM CLASSF2", "ORDER BY DESCRIZIONE"}, vuota);
    // The combos are filled from the lists, so this has to follow the four loads.
    Valute.Mostra(*ui->ComboValuta);
    TipiPrezzi.Mostra(*ui->ComboTipiPrezzi);
    Classificazioni1.MostraClassificazioni(*ui->ComboClassificazione1);
    Classificazioni2.MostraClassificazioni(*ui->ComboClassificazione2);
    // With INFO7 kept as a free field, this page's table has no column for the combo, and a choice
    // made in it would not be saved.
    if (Info7Libero(*hub_))
        ui->ComboValuta->setEnabled(false);
}

TFrameFornitoPagina2Edit1::TFrameFornitoPagina2Edit1(QWidget* parent, std::shared_ptr<TTabXForm> hub)
    : TFrameFornitoPagina2(parent, std::move(hub), false)
{
    // The handlers of the VAT code and classification buttons are connected in the editing
    // variant, so here those buttons would do nothing.
    for (QPushButton* comando : {ui->ButtonDuplica, ui->ButtonCodIvaAbituale, ui->ButtonCodIvaPrioritari,
             ui->ButtonClassificazione1, ui->ButtonClassificazione2})
        comando->setEnabled(false);
}

void TFrameFornitoPagina2Edit1::RecordCorrente()
{
    MostraRiga();
}

TFrameFornitoPagina2Edit2::TFrameFornitoPagina2Edit2(QWidget* parent, std::shared_ptr<TTabXForm> hub)
    : TFrameFornitoPagina2(parent, std::move(hub), true)
{
    // The two classification buttons share one handler and are told apart by the number passed.
    connect(ui->ButtonCodIvaAbituale, &QPushButton::clicked, this, [this] { RunHandler([this] { ButtonCodIvaAbitualeClick(); }); });
    connect(ui->ButtonCodIvaPrioritari, &QPushButton::clicked, this, [this] { RunHandler([this] { ButtonCodIvaPrioritariClick(); }); });
    connect(ui->ButtonClassificazione1, &QPushButton::clicked, this, [this] { RunHandler([this] { ButtonClassificazioneClick(1); }); });
    connect(ui->ButtonClassificazione2, &QPushButton::clicked, this, [this] { RunHandler([this] { ButtonClassificazioneClick(2); }); });
}

void TFrameFornitoPagina2Edit2::AbilitaControlli(bool on)
{
    ui->ButtonDuplica->setEnabled(on);
    ui->ButtonCodIvaAbituale->setEnabled(on);
}

void TFrameFornitoPagina2Edit2::SettaPerInserimento(const QVariant&)
{
    // The new supplier's code is ignored, as this page's table has no column for it.
    Svuota(true);
}

void TFrameFornitoPagina2Edit2::SettaPerEditazione()
{
    MostraRiga();
}

void TFrameFornitoPagina2Edit2::ButtonCodIvaAbitualeClick()
{
    QString risposta;
    // The search starts from the code in the field, and a false result leaves that field alone.
    // Setting the text below also fires textChanged, which clears the description and starts its
    // look-up again.
    if (!RicercaCodiceIva(hub_->GetNumUser(), ui->EditCodIvaAbituale->text(), risposta))
        return;
    ui->EditCodIvaAbituale->setFocus();
    ui->EditCodIvaAbituale->setText(risposta);
}

void TFrameFornitoPagina2Edit2::ButtonCodIvaPrioritariClick()
{
    QString risposta;
    // No starting code is passed, because the field holds a list of codes rather than one.
    if (!RicercaCodiceIva(hub_->GetNumUser(), std::nullopt, risposta))
        return;
    ui->EditCodIvaPrioritari->setFocus();
    // Nothing chosen adds nothing; a code already listed is not repeated.
    QStringList codici = ui->EditCodIvaPrioritari->text().split(',', Qt::SkipEmptyParts);
    if (risposta.isEmpty() || codici.contains(risposta))
        return;
    // With "22,10" in the field, an answer of "4" gives "22,10,4". Empty items were dropped by the
    // split, so "22,,10" would become "22,10,4" too.
    codici << risposta;
    ui->EditCodIvaPrioritari->setText(codici.join(','));
}

void TFrameFornitoPagina2Edit2::ButtonClassificazioneClick(int numero)
{
    // The number 1 picks the first classification and any other number the second. Combo, list,
    // table name and the two numbers of the search must all be chosen for the same classification.
    QComboBox* combo = numero == 1 ? ui->ComboClassificazione1 : ui->ComboClassificazione2;
    ListaCodificata& lista = numero == 1 ? Classificazioni1 : Classificazioni2;
    QString risposta;
    if (!RicercaClassificazione(hub_->GetNumUser(), numero == 1 ? "CLASSF1" : "CLASSF2", numero == 1 ? 32 : 34,
            numero == 1 ? 33 : 35, lista.Valore(*combo).toString(), risposta))
        return;
    combo->setFocus();
    // The answer is selected through the list, the same way the current value was read from the
    // combo for the search.
    lista.Seleziona(*combo, risposta);
}

bool TFrameFornitoPagina2Edit2::Memorizza(PezzoSet& pezzo)
{
    // INFO2 is the one column of this page written as Numero, hence the one text checked. The
    // button's caption names the field in the warning, and pezzo is still untouched when the save
    // is refused.
    if (!DecimaleOVuoto(ui->EditInfo2->text()))
        return AvvisoNumerico(ui->ButtonInfo2->text());
    ScriviPezzo(pezzo);
    return true;
}

TFrameFornitoInfo::TFrameFornitoInfo(QWidget* parent, std::shared_ptr<TTabXForm> hub, bool editazione)
    : TFrameCampi(parent, std::move(hub), editazione)
    , ui(std::make_unique<Ui::FrameFornitoInfo>())
{
    ui->setupUi(this);
    ImpostaCampi(CampiFornitoInfo(Info7Libero(*hub_)));
}

TFrameFornitoInfo::~TFrameFornitoInfo() = default;

void TFrameFornitoInfo::Inizializza()
{
    // Captions come from the settings For_Info3 to For_Info11, and an empty one keeps the text of
    // the form. Number 3 finds CheckInfo3, while 6 has an edit field instead of a check box and so
    // goes to ButtonInfo6. Every number in the range needs one of the two controls, because the
    // button found is used without a test.
    for (int numero = 3; numero <= 11; ++numero) {
        const QString caption = hub_->ValoreTabX(QString("For_Info%1").arg(numero), false);
        if (caption.isEmpty())
            continue;
        if (auto* casella = findChild<QCheckBox*>(QString("CheckInfo%1").arg(numero)))
            casella->setText(caption);
        else
            findChild<QPushButton*>(QString("ButtonInfo%1").arg(numero))->setText(caption);
    }
    // The field shows under the same condition that put INFO7 in this page's table.
    const bool libero = Info7Libero(*hub_);
    ui->ButtonInfo7->setVisible(libero);
    ui->EditInfo7->setVisible(libero);
}

bool TFrameFornitoInfoEdit2::Memorizza(PezzoSet& pezzo)
{
    // INFO6 and INFO8 are the two columns of this page written as Numero. The first one refused
    // ends the check, so the user gets one warning at a time.
    if (!DecimaleOVuoto(ui->EditInfo6->text()))
        return AvvisoNumerico(ui->ButtonInfo6->text());
    if (!DecimaleOVuoto(ui->EditInfo8->text()))
        return AvvisoNumerico(ui->ButtonInfo8->text());
    ScriviPezzo(pezzo);
    return true;
}
