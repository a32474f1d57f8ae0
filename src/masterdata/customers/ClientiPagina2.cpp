/*
 * Fills, shows, checks and saves page 2 of a customer through one table that pairs each column
 * with a control. The base constructor binds that table and the coded lists to the controls, and
 * Inizializza then loads the lists. After that the view frame shows each current row, while the
 * edit frame starts from an empty page or from the current row. Memorizza runs Controlla first and
 * builds the save piece only when it returns true. QueryAux1 is shared by the list loading, the
 * delayed VAT description and the VAT code check, so its result must not be relied on from one use
 * to the next.
 */
#include "masterdata/customers/ClientiPagina2.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include "framework/DecodificaRitardata.h"
#include "masterdata/common/HelpTagNoteTec.h"
#include "masterdata/common/RicercheAnagrafiche.h"
#include "platform/format/Formats.h"
#include "platform/ui/Dialogs.h"
#include "session/EditData.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"
#include "ui_ClientiPagina2.h"

namespace {

// The page's columns in the order the save writes them.
std::vector<CampoPagina> CampiClientiPagina2()
{
    // Each entry holds the column, the control's name and the way its value is written. The names
    // are plain strings that the compiler does not check, so a control renamed in the layout must
    // be renamed here too. The way of writing goes together with the tests in Controlla: INFO2,
    // for example, is written as a number and must pass the decimal test there.
    return {
        {"NUMPROTLETTESIVA", "EditNumProtLettEsIva", Scrittura::Libero},
        {"DATALETTESIVA", "EditDataLettEsIva", Scrittura::Data},
        {"NUMPROTINTLETTESIVA", "EditNumProtIntLettEsIva", Scrittura::Testo},
        {"DATAREGLETTESIVA", "EditDataRegLettEsIva", Scrittura::Data},
        {"DATAFINEESENZIONE", "EditDataFineEsenzione", Scrittura::Data},
        {"PLAFOND", "EditPlafond", Scrittura::Importo},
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
}

// The agents' lists tell the additional agent apart, unless the company
// runs the customised model that predates it.
bool AgenteAggiuntivo(TTabXForm& hub)
{
    // The model test wins: with that model the answer is false even when AbilitaAgenteAggiuntivo
    // is "1". For other models only the exact text "1" turns the additional agent on.
    return hub.ValoreTabX("ModelloPersonalizzazioni", false) != "ZODO2012" && hub.ValoreTabX("AbilitaAgenteAggiuntivo", false) == "1";
}

} // namespace

TFrameClientiPagina2::TFrameClientiPagina2(QWidget* parent, std::shared_ptr<TTabXForm> hub, bool editazione)
    : TFrameCampi(parent, std::move(hub), editazione)
    , ui(std::make_unique<Ui::FrameClientiPagina2>())
{
    // Must come first, because the code below takes pointers to the controls that setupUi creates.
    ui->setupUi(this);
    ImpostaCampi(CampiClientiPagina2());
    // Ties each drop-down list to the member that holds its codes. The two country-type lists are
    // also written as Lista in the column table, but they have no coded list here.
    const std::pair<QComboBox*, ListaCodificata*> liste[] = {{ui->ComboVettoreAbituale, &Vettori}, {ui->ComboTipoIva, &TipiIva},
        {ui->ComboAgente, &Agenti}, {ui->ComboAgenteB2B, &AgentiB2B}, {ui->ComboTipiPrezzi, &TipiPrezzi}, {ui->ComboPorto, &Porti},
        {ui->ComboClassificazione1, &Classificazioni1}, {ui->ComboClassificazione2, &Classificazioni2}};
    for (const auto& [combo, lista] : liste)
        CollegaLista(combo, lista);
    connect(ui->ButtonNoteTecnicheHelp, &QPushButton::clicked, this, [this] { RunHandler([this] { ButtonNoteTecnicheHelpClick(); }); });
    // The lookup waits for a 400 ms pause, so typing a code of several digits does not run a query
    // for each key.
    TimerCodIvaAbituale = new DecodificaRitardata(ui->EditCodIvaAbituale, 400,
        [this] { ui->EditDescrCodIvaAbituale->setText(DescrizioneCodiceIva(QueryAux1, ui->EditCodIvaAbituale->text())); });
    // Empties the description at the first change, so that during the wait the old text does not
    // stand beside a new code. textChanged is also emitted by setText, so codes set by the program
    // clear it as well.
    connect(ui->EditCodIvaAbituale, &QLineEdit::textChanged, ui->EditDescrCodIvaAbituale, &QLineEdit::clear);
}

// Defined here rather than in the header because unique_ptr needs the complete Ui class to delete
// it, and the header only declares that class.
TFrameClientiPagina2::~TFrameClientiPagina2() = default;

void TFrameClientiPagina2::Inizializza()
{
    // One flag for all eight lists, so the view and the edit frame each load them in a uniform
    // way.
    const bool vuota = Editazione();
    const bool aggiuntivo = AgenteAggiuntivo(*hub_);
    Vettori.Carica(QueryAux1, {"SELECT CODICE,DESCRIZIONE FROM VETTORI ORDER BY DESCRIZIONE"}, vuota);
    TipiIva.Carica(QueryAux1, {"SELECT CODICE,DESCRIZIONE FROM TIPIIVA ORDER BY DESCRIZIONE"}, vuota);
    QStringList agenti {"SELECT", "  CODICE,", "  DESCRIZIONE", "FROM", "  AGENTI"};
    // IS DISTINCT FROM also keeps the agents whose CLASSIFICAZIONE1 is null. With a plain <> the
    // comparison would be unknown for them and they would vanish from the list.
    if (aggiuntivo)
        agenti << "WHERE" << "  CLASSIFICAZIONE1 IS DISTINCT FROM 'AGGIUNTIVO'";
    // ORDER BY is appended only now, since the optional WHERE has to precede it.
    Agenti.Carica(QueryAux1, agenti << "ORDER BY" << "  DESCRIZIONE", vuota);
    TipiPrezzi.Carica(QueryAux1, {"SELECT CODICE,DESCRIZIONE FROM TIPIPR ORDER BY DESCRIZIONE"}, vuota);
    Porti.Carica(QueryAux1, {"SELECT CODICE,DESCRIZIONE FROM PORTO ORDER BY DESCRIZIONE"}, vuota);
    // Here DESCRIZIONE stands where the other queries have CODICE: the classification's own text
    // is its key, and DESCRIZIONE1 is the text that explains it. That is why these two lists are
    // shown by a separate call below.
    Classificazioni1.Carica(QueryAux1, {"SELECT DESCRIZIONE,DESCRIZIONE1 FROM CLASS1", "ORDER BY DESCRIZIONE"}, vuota);
    Classificazioni2.Carica(QueryAux1, {"SELECT DESCRIZIONE,DESCRIZIONE1 FROM CLASS2", "ORDER BY DESCRIZIONE"}, vuota);
    // With the additional agent on, this list takes exactly the agents left out of Agenti, so no
    // agent is in both. With it off, Agenti is unfiltered and a B2B agent appears in both lists.
    AgentiB2B.Carica(QueryAux1,
        {"SELECT", "  CODICE,", "  DESCRIZIONE", "FROM", "  AGENTI", "WHERE",
            aggiuntivo ? "  CLASSIFICAZIONE1='AGGIUNTIVO'" : "  CLASSIFICAZIONE1='B2B'", "ORDER BY", "  DESCRIZIONE"},
        vuota);
    if (aggiuntivo)
        ui->ButtonAgenteB2B->setText("Agente Aggiuntivo (B2B)");
    for (auto [lista, combo] : {std::pair {&Vettori, ui->ComboVettoreAbituale}, {&TipiIva, ui->ComboTipoIva},
             {&Agenti, ui->ComboAgente}, {&AgentiB2B, ui->ComboAgenteB2B}, {&TipiPrezzi, ui->ComboTipiPrezzi}, {&Porti, ui->ComboPorto}})
        lista->Mostra(*combo);
    for (auto [lista, combo] : {std::pair {&Classificazioni1, ui->ComboClassificazione1}, {&Classificazioni2, ui->ComboClassificazione2}})
        lista->MostraClassificazioni(*combo);
}

void TFrameClientiPagina2::ButtonNoteTecnicheHelpClick()
{
    THelpTagNoteTecCliForm help(this);
    Dialogs().ExecModal(help);
}

TFrameClientiPagina2Edit1::TFrameClientiPagina2Edit1(QWidget* parent, std::shared_ptr<TTabXForm> hub)
    : TFrameClientiPagina2(parent, std::move(hub), false)
{
    // The VAT code and classification buttons have their clicks connected only by the edit frame,
    // so in the view they stay disabled.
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

// The new customer's code goes unused: no column of this page holds it, so the page is only
// emptied.
void TFrameClientiPagina2Edit2::SettaPerInserimento(const QVariant&)
{
    Svuota(true);
}

void TFrameClientiPagina2Edit2::SettaPerEditazione()
{
    MostraRiga();
}

void TFrameClientiPagina2Edit2::ButtonCodIvaAbitualeClick()
{
    QString risposta;
    // When the search returns false the field keeps its code and the focus does not move.
    // Otherwise setText triggers the same clearing and delayed description as typing.
    if (!RicercaCodiceIva(hub_->GetNumUser(), ui->EditCodIvaAbituale->text(), risposta))
        return;
    ui->EditCodIvaAbituale->setFocus();
    ui->EditCodIvaAbituale->setText(risposta);
}

// Serves both classifications: 1 picks the first, any other number the second. With 2, for
// example, it searches CLASS2 with situation 23, starting from the value selected in
// ComboClassificazione2, and selects the answer there.
void TFrameClientiPagina2Edit2::ButtonClassificazioneClick(int numero)
{
    QComboBox* combo = numero == 1 ? ui->ComboClassificazione1 : ui->ComboClassificazione2;
    ListaCodificata& lista = numero == 1 ? Classificazioni1 : Classificazioni2;
    QString risposta;
    const int situazione = numero == 1 ? 21 : 23;
    if (!RicercaClassificazione(hub_->GetNumUser(), numero == 1 ? "CLASS1" : "CLASS2", situazione, situazione,
            lista.Valore(*combo).toString(), risposta))
        return;
    combo->setFocus();
    lista.Seleziona(*combo, risposta);
}

// Tests the fields in a fixed order and stops at the first that fails, so the user sees one
// warning at a time. The format tests come before the database lookup. It can also change the
// usual VAT code, when the user accepts the default exemption code.
bool TFrameClientiPagina2Edit2::Controlla()
{
    // Returns false every time, so a failed test can warn and refuse the save in a single
    // statement.
    const auto avviso = [](const QString& testo) {
        Dialogs().ShowMessage(MessageKind::Warning, testo);
        return false;
    };
    if (!InteroOVuoto(ui->EditNumProtLettEsIva->text()))
        return avviso("Specificare un valore numerico valido per " + QM + "Num.Lett." + QM);
    if (!DataOVuota(ui->EditDataLettEsIva->text()))
        return avviso("Specificare una data valida per " + QM + "Data Lett." + QM);
    if (!InteroOVuoto(ui->EditNumProtIntLettEsIva->text()))
        return avviso("Specificare un valore numerico valido per " + QM + "N.Prot.I." + QM);
    if (!DataOVuota(ui->EditDataRegLettEsIva->text()))
        return avviso("Specificare una data valida per " + QM + "Data Reg" + QM);
    // Quotes the button's current caption, so the message names the field as the user sees it on
    // the page.
    if (!DecimaleOVuoto(ui->EditInfo2->text()))
        return avviso("Specificare un valore numerico valido per " + QM + ui->ButtonInfo2->text() + QM);
    if (!DecimaleOVuoto(ui->EditPlafond->text()))
        return avviso("Specificare un valore numerico valido per Plafond");
    if (!DataOVuota(ui->EditDataProtEsAgenziaEntrate->text()))
        return avviso("Specificare una data valida per Data Agenzia Entrate");
    // Not checked on its own before, but never written unless it is a date.
    if (!DataOVuota(ui->EditDataFineEsenzione->text()))
        return avviso("Specificare una data valida per " + QM + "Data fine es." + QM);
    // The code is optional. Without one there is no rate to compare, so the exemption letter is
    // not examined either.
    const QString codiceIva = ui->EditCodIvaAbituale->text();
    if (codiceIva.isEmpty())
        return true;
    qint64 codice = 0;
    QString aliquota;
    // Text that does not convert to a whole number skips the query and is reported as a
    // nonexistent code, like a number with no row in CODIVA.
    bool esiste = ChiaveIntera(codiceIva, codice);
    if (esiste) {
        // Closes whatever an earlier use left open before the SQL is replaced. The rate is copied
        // into a local string because the query is closed again before the rate is used.
        QueryAux1.Close();
        QueryAux1.SetSQL(QStringList {"SELECT * FROM CODIVA", "WHERE CODICE=:CODICE"});
        QueryAux1.ParamByName("CODICE").SetInt64(codice);
        QueryAux1.Open();
        esiste = !QueryAux1.Eof();
        if (esiste)
            aliquota = QueryAux1.FieldByName("ALIQUOTA").AsString();
        QueryAux1.Close();
    }
    // The result of avviso is ignored here, because the focus has to return to the field after the
    // message and before the refusal.
    if (!esiste) {
        avviso("Impostato per Codice iva abituale un valore inesistente");
        ui->EditCodIvaAbituale->setFocus();
        return false;
    }
    // An exemption letter goes with a VAT code that exempts.
    if (ui->EditNumProtLettEsIva->text().isEmpty() || aliquota.isEmpty() || StrToFloatDef(aliquota, 0) < 1)
        return true;
    // Reached only with a letter number and a rate of at least 1. A rate of "22" gets here, while
    // "0", an empty rate or one that is not a number, read as 0, has already been accepted.
    const QString esenzione = hub_->ValoreTabX("CodiceIVAEsenzione", false);
    // With no default exemption code to offer, the mismatch refuses the save. With one, the user
    // decides, and either answer lets the save go on.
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
    // The check precedes the writing because it may replace the VAT code that goes into the piece.
    // On a refusal pezzo is left untouched.
    if (!Controlla())
        return false;
    ScriviPezzo(pezzo);
    return true;
}
