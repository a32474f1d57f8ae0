/*
 * Asks for a registration date and a payment causal, and turns the causal into the accounts, signs
 * and extra charges that the journal entries need. While the user types, a short timer delays the
 * lookup that shows the causal's title and description; that path is only informative. Si runs
 * Controlla, which reads the causal again from the database, follows it to its accounting causal
 * and checks the accounts of both. The results are left in public members, which are complete only
 * after the dialog has been accepted. The lookups share the hub's database connection and
 * transaction.
 */
#include "duedates/posting/PagInsolut.h"

#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

#include "dataservices/DataModuleContabF.h"
#include "duedates/posting/ContPag.h"
#include "platform/db/Query.h"
#include "platform/format/Formats.h"
#include "platform/format/NumeroDigitato.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "session/EditData.h"
#include "session/TabXForm.h"

namespace {

// The quotes make an empty value visible in a message, as with a missing sign for the extra
// charges.
QString QuotaCausale(const QString& testo)
{
    return "\"" + testo + "\"";
}

// T needs a constructor that takes just the parent widget; the parent then owns the field.
template <class T>
T* CampoPagIns(QWidget* owner, const char* nome, const QRect& posizione)
{
    auto* campo = new T(owner);
    campo->setObjectName(nome);
    campo->setGeometry(posizione);
    return campo;
}

QLabel* EtichettaPagIns(QWidget* owner, const QString& testo, const QRect& posizione)
{
    auto* etichetta = new QLabel(testo, owner);
    etichetta->setGeometry(posizione);
    return etichetta;
}

} // namespace

// contab_ is built from the member hub_, because the parameter has already been moved from. This
// relies on hub_ being declared before contab_ in the class: members are initialised in
// declaration order, not in the order of this list.
TContPagInsForm::TContPagInsForm(QWidget* owner, std::shared_ptr<TTabXForm> hub)
    : QDialog(owner, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowTitleHint)
    , hub_(std::move(hub))
    , contab_(std::make_unique<TDataModuleContabF>(hub_))
{
    setObjectName("ContPagInsForm");
    setWindowTitle("Contabilizza pagamento insoluto - Utente: " + hub_->GetNomeUser() + " - Ditta: " + hub_->GetDitta());
    const QString icona = ProgramFolder() + "Grafica/VIDUROZ.ICO";
    if (QFile::exists(icona))
        setWindowIcon(QIcon(icona));
    setFixedSize(660, 540);

    EtichettaPagIns(this, "Cliente:", { 12, 12, 70, 22 });
    StaticClienteCodice = CampoPagIns<QLineEdit>(this, "StaticClienteCodice", { 90, 12, 80, 22 });
    StaticClienteCodice->setReadOnly(true);
    StaticClienteRagSoc = CampoPagIns<QPlainTextEdit>(this, "StaticClienteRagSoc", { 176, 12, 470, 40 });
    StaticClienteRagSoc->setTabChangesFocus(true);
    StaticClienteRagSoc->setReadOnly(true);
    // The list type is spelled out because the two pointers have different classes, from which the
    // loop could not deduce a common element type.
    for (QWidget* campo : std::initializer_list<QWidget*> { StaticClienteCodice, StaticClienteRagSoc }) {
        campo->setFocusPolicy(Qt::NoFocus);
        campo->setBackgroundRole(QPalette::Window);
        campo->setStyleSheet("background: palette(window)");
    }

    EtichettaPagIns(this, "Riepilogo scadenze:", { 12, 60, 400, 22 });
    MemoRiepilogo = CampoPagIns<QPlainTextEdit>(this, "MemoRiepilogo", { 12, 84, 634, 300 });
    MemoRiepilogo->setTabChangesFocus(true);
    MemoRiepilogo->setReadOnly(true);
    MemoRiepilogo->setFocusPolicy(Qt::NoFocus);
    // Fixed pitch and no wrapping, so that columns aligned with spaces stay aligned.
    MemoRiepilogo->setFont(QFont("Courier New"));
    MemoRiepilogo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoRiepilogo->setLineWrapMode(QPlainTextEdit::NoWrap);

    ButtonCausalePag = CampoPagIns<QPushButton>(this, "ButtonCausalePag", { 12, 394, 170, 25 });
    ButtonCausalePag->setText("C&ausale contabilizzazione");
    ButtonCausalePag->setFlat(true);
    EditCausalePag = CampoPagIns<QLineEdit>(this, "EditCausalePag", { 186, 394, 60, 25 });
    StaticCausalePagTitolo = CampoPagIns<QLabel>(this, "StaticCausalePagTitolo", { 252, 394, 150, 25 });
    StaticCausalePagDescrizione = CampoPagIns<QLabel>(this, "StaticCausalePagDescrizione", { 408, 394, 238, 25 });
    for (QLabel* campo : { StaticCausalePagTitolo, StaticCausalePagDescrizione })
        campo->setFrameShape(QFrame::Panel);

    ImageNotaCred = CampoPagIns<QLabel>(this, "ImageNotaCred", { 12, 430, 24, 24 });
    ImageNotaCred->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(24, 24));
    LabelNotaCred = CampoPagIns<QLabel>(this, "LabelNotaCred", { 42, 430, 400, 24 });
    LabelNotaCred->setText("Rilevata nota di credito nel riepilogo");
    LabelNotaCred->setStyleSheet("color: red; font-weight: bold");
    ImageNotaCred->hide();
    LabelNotaCred->hide();

    ButtonDataRegistraz = CampoPagIns<QPushButton>(this, "ButtonDataRegistraz", { 12, 490, 100, 25 });
    ButtonDataRegistraz->setText("Data registraz.");
    ButtonDataRegistraz->setFlat(true);
    EditDataRegistraz = CampoPagIns<TEditData>(this, "EditDataRegistraz", { 116, 490, 100, 25 });
    EtichettaPagIns(this, "Avviare la contabilizzazione?", { 300, 490, 180, 25 });
    ButtonSi = CampoPagIns<QPushButton>(this, "ButtonSi", { 490, 490, 75, 25 });
    ButtonSi->setText("Si");
    ButtonSi->setDefault(true);
    ButtonNo = CampoPagIns<QPushButton>(this, "ButtonNo", { 571, 490, 75, 25 });
    ButtonNo->setText("No");
    setTabOrder(EditDataRegistraz, EditCausalePag);
    setTabOrder(EditCausalePag, ButtonSi);
    setTabOrder(ButtonSi, ButtonNo);
    EditDataRegistraz->setFocus();

    // Single shot: the lookup runs once, 200 ms after the last change, rather than at each key.
    TimerCausalePag.setInterval(200);
    TimerCausalePag.setSingleShot(true);
    // Only a starting value: it is not written into the edit field, and Controlla replaces it with
    // the date found there.
    DataRegistraz = QDate::currentDate();

    // The date button, as in the posting of the unpaid bill, leads to its field.
    connect(ButtonDataRegistraz, &QPushButton::clicked, this, [this] { EditDataRegistraz->setFocus(); });
    connect(ButtonCausalePag, &QPushButton::clicked, this, [this] { ButtonCausalePagClick(); });
    // Connected to textChanged, which also fires when the text is set by code, so a causal chosen
    // from the search takes the same path as a typed one.
    connect(EditCausalePag, &QLineEdit::textChanged, this, [this] { EditCausalePagChange(); });
    connect(&TimerCausalePag, &QTimer::timeout, this, [this] { TimerCausalePagTimer(); });
    connect(ButtonSi, &QPushButton::clicked, this, [this] { ButtonSiClick(); });
    connect(ButtonNo, &QPushButton::clicked, this, [this] { ButtonNoClick(); });
}

TContPagInsForm::~TContPagInsForm() = default;

void TContPagInsForm::SegnalaNotaCredito()
{
    ImageNotaCred->show();
    LabelNotaCred->show();
}

// The search starts from the text now in the field. An empty answer leaves the field and its
// description as they were.
void TContPagInsForm::ButtonCausalePagClick()
{
    QString risposta;
    contab_->RicercaCauPagC(EditCausalePag->text(), risposta);
    if (risposta.isEmpty())
        return;
    EditCausalePag->setFocus();
    EditCausalePag->setText(risposta);
}

// The old title and description go at once, so that they never stand beside a different code while
// the lookup is pending. Typing 1 and then 12 within 200 ms looks up 12 only.
void TContPagInsForm::EditCausalePagChange()
{
    TimerCausalePag.stop();
    StaticCausalePagTitolo->clear();
    StaticCausalePagDescrizione->clear();
    TimerCausalePag.start();
}

// Text that is no whole number, or an ID that is not in the table, just leaves the labels blank,
// as EditCausalePagChange left them. No message appears here, since the code may be half typed;
// Controlla does the refusing.
void TContPagInsForm::TimerCausalePagTimer()
{
    TimerCausalePag.stop();
    int id = 0;
    if (!LeggiInteroDigitato(EditCausalePag->text(), id))
        return;
    Query query(&hub_->IBDatabase1, &hub_->IBTransaction1);
    query.SetSQL({ "SELECT", "  TITOLO,", "  DESCRIZIONE", "FROM", "  CAUPAGC", "WHERE", "  ID=:ID" });
    query.ParamByName("ID").SetInteger(id);
    query.Open();
    if (query.Eof())
        return;
    StaticCausalePagTitolo->setText(query.FieldByName("TITOLO").AsString());
    StaticCausalePagDescrizione->setText(query.FieldByName("DESCRIZIONE").AsString());
}

// Stops at the first failed check, with one message, and returns true only when all of them pass.
// The order matters: date, causal, accounting causal, its default accounts, then the extra
// charges, each step using what the one before has read. The result members are filled along the
// way, so after a refusal they can hold a mix of values; the dialog stays open and the next Si
// fills them again.
bool TContPagInsForm::Controlla()
{
    // Returns false itself, so that each check can show its message and leave in a single return.
    const auto rifiuta = [](const QString& testo) {
        Dialogs().ShowMessage(MessageKind::Warning, testo);
        return false;
    };
    if (EditDataRegistraz->text().trimmed().isEmpty())
        return rifiuta("E' necessario indicare una data");
    if (!EditDataRegistraz->Data().isValid())
        return rifiuta("E' necessario indicare una data valida");
    DataRegistraz = EditDataRegistraz->Data();
    const QString codice = EditCausalePag->text().trimmed();
    if (codice.isEmpty())
        return rifiuta("Impostare una causale pagamento");

    // The common start of the messages about the causal; each refusal adds its own ending.
    const QString H = "Attenzione: la causale pagamento " + QuotaCausale(codice);
    // The causal is an ID: a text that is no whole number names no causal.
    int id = 0;
    if (!LeggiInteroDigitato(codice, id))
        return rifiuta(H + " non è codificata");
    Query query(&hub_->IBDatabase1, &hub_->IBTransaction1);
    query.SetSQL({ "SELECT", "  CAUSALECONTABILE,", "  SPESEAGGIUNTIVEDA,", "  CONTOSPESEAGGIUNTIVE,",
        "  IMPORTOSPESEAGGIUNTIVE,", "  RIPDATANUM,", "  RIPDATANUMDESC", "FROM", "  CAUPAGC", "WHERE", "  ID=:ID" });
    query.ParamByName("ID").SetInteger(id);
    query.Open();
    if (query.Eof())
        return rifiuta(H + " non è codificata");
    const QString K = query.FieldByName("CAUSALECONTABILE").AsString();
    if (K.isEmpty())
        return rifiuta(H + " non ha la causale contabile assegnata");
    // The values are copied into members before the query is closed, but judged only at the end,
    // after the accounting causal has been checked.
    SpeseAggiuntiveDa = query.FieldByName("SPESEAGGIUNTIVEDA").AsString();
    ContoSpeseAggiuntive = query.FieldByName("CONTOSPESEAGGIUNTIVE").AsString();
    // A NULL amount becomes 0, which the checks below treat as no amount.
    ImportoSpeseAggiuntive
        = query.FieldByName("IMPORTOSPESEAGGIUNTIVE").IsNull() ? 0 : query.FieldByName("IMPORTOSPESEAGGIUNTIVE").AsFloat();
    RipDataNum = query.FieldByName("RIPDATANUM").AsInteger() == 1;
    RipDataNumDesc = query.FieldByName("RIPDATANUMDESC").AsInteger() == 1;
    query.Close();

    const QString conCausale = H + " ha la causale contabile " + QuotaCausale(K);
    // Fills CausaleContabile, whose account slots are read just below.
    if (!contab_->DecodificaCausale(K, CausaleContabile))
        return rifiuta(conCausale + " che non è " + "codificata");
    // Needed because the dialog survives a refusal: a causal with one account, tried after one
    // with two, would otherwise keep the second account of the earlier attempt.
    ContoPredefinito1.clear();
    SegnoPredefinito1.clear();
    ContoPredefinito2.clear();
    SegnoPredefinito2.clear();
    int trovati = 0;
    for (const TContoCausale& slot : CausaleContabile.Conti) {
        // Blank slots are skipped without being counted, so the accounts need not be in the first
        // two slots: with the first and third blank, the second slot becomes account 1 and the
        // fourth account 2.
        if (slot.Conto.isEmpty())
            continue;
        (++trovati == 1 ? ContoPredefinito1 : ContoPredefinito2) = slot.Conto;
        (trovati == 1 ? SegnoPredefinito1 : SegnoPredefinito2) = slot.Da;
        // Slots after the second filled one are not looked at.
        if (trovati == 2)
            break;
    }
    // One account is enough. The second account and sign then stay empty, which whoever reads the
    // result must expect.
    if (trovati == 0)
        return rifiuta(conCausale + " che non ha nessun " + "conto predefinito configurato");
    if (SegnoPredefinito1.isEmpty() || (trovati == 2 && SegnoPredefinito2.isEmpty()))
        return rifiuta(conCausale + " con i segni " + "incompleti per i conti predefiniti");
    // Two accounts must have different signs, so that they fall on opposite sides of the entry.
    if (trovati == 2 && SegnoPredefinito1 == SegnoPredefinito2)
        return rifiuta(conCausale + " con i conti " + "predefiniti aventi lo stesso segno");
    // The second account is empty when only one was found, hence the test before the lookup.
    for (const QString& conto : { ContoPredefinito1, ContoPredefinito2 })
        if (!conto.isEmpty() && !ContPagContoEsiste(hub_->IBDatabase1, conto))
            return rifiuta(conCausale + " con un conto " + "predefinito " + QuotaCausale(conto) + " che non è codificato");

    // Extra charges are optional as a whole: with no sign, no account and no positive amount there
    // is nothing more to check. If any of the three is set, all must be valid. A sign of D with no
    // account and an amount of 0, for instance, gets past this line and the sign check, and is
    // refused for its amount.
    if (SpeseAggiuntiveDa.isEmpty() && ContoSpeseAggiuntive.isEmpty() && !(ImportoSpeseAggiuntive > 0))
        return true;
    if (SpeseAggiuntiveDa != "D" && SpeseAggiuntiveDa != "A")
        return rifiuta(H + " ha le spese aggiuntive con segno " + QuotaCausale(SpeseAggiuntiveDa) + " non valido");
    // Written as a negated comparison, so that zero, negative amounts and NaN are all refused.
    if (!(ImportoSpeseAggiuntive > 0))
        return rifiuta(H + " ha le spese aggiuntive con importo "
            + QuotaCausale(FormatFloat("###,###,##0", ImportoSpeseAggiuntive)) + " non valido");
    if (ContoSpeseAggiuntive.isEmpty())
        return rifiuta(H + " ha le spese aggiuntive senza conto " + "di appoggio");
    if (!ContPagContoEsiste(hub_->IBDatabase1, ContoSpeseAggiuntive))
        return rifiuta(H + " ha le spese aggiuntive con il conto " + QuotaCausale(ContoSpeseAggiuntive) + " che non è codificato");
    return true;
}

// After a refusal the dialog stays open with what was typed, ready to be corrected.
void TContPagInsForm::ButtonSiClick()
{
    if (Controlla())
        accept();
}

void TContPagInsForm::ButtonNoClick()
{
    reject();
}
