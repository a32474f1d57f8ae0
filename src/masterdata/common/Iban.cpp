/*
 * Validates an IBAN against a country table and its check digits, then cuts the bank codes out of
 * it. ModificaIban copies the caller's fields into the dialog and copies them back only after Ok.
 * Within the dialog, both leaving the IBAN field and pressing Ok lead to ControllaIban, which
 * tests country, length and remainder in that order and stops at the first failure. The bank code
 * fields change only once all three tests have passed and the user has agreed to replace any
 * differing codes.
 */
#include "masterdata/common/Iban.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

#include "dataservices/NuovoDaPIParamForm.h"
#include "platform/ui/Dialogs.h"

namespace {

// Character positions in the whole IBAN, from 1, both ends included; 0 to 0
// where the country has no such part.
struct IntervalloIban {
    int da = 0;
    int a = 0;
};

// The length counts the whole IBAN, country letters and check digits included.
struct NazioneIban {
    const char* sigla;
    int lunghezza;
    IntervalloIban banca, sportello, cin;
};

// The length check and the split both read this table, so a wrong row either refuses good codes or
// yields wrong bank codes. A range left as {} makes that part empty; only AL, IT and SM have a
// CIN.
const NazioneIban nazioniIban[] = {
    { "AD", 24, { 5, 8 }, { 9, 12 }, {} },
    { "AE", 23, { 5, 7 }, {}, {} },
    { "AL", 28, { 5, 7 }, { 8, 11 }, { 12, 12 } },
    { "AT", 20, { 5, 9 }, {}, {} },
    { "AZ", 28, { 5, 8 }, {}, {} },
    { "BA", 20, { 5, 7 }, { 8, 10 }, {} },
    { "BE", 16, { 5, 7 }, {}, {} },
    { "BG", 22, { 5, 8 }, { 9, 12 }, {} },
    { "BH", 22, { 5, 8 }, {}, {} },
    { "BR", 29, { 5, 12 }, { 13, 17 }, {} },
    { "CH", 21, { 5, 9 }, {}, {} },
    { "CR", 21, { 5, 7 }, {}, {} },
    { "CY", 28, { 5, 7 }, { 8, 12 }, {} },
    { "CZ", 24, { 5, 8 }, { 9, 14 }, {} },
    { "DE", 22, { 5, 12 }, {}, {} },
    { "DK", 18, { 5, 8 }, {}, {} },
    { "DO", 28, { 5, 8 }, {}, {} },
    { "EE", 20, { 5, 6 }, { 7, 8 }, {} },
    { "ES", 24, { 5, 8 }, { 9, 12 }, {} },
    { "FI", 18, { 5, 10 }, {}, {} },
    { "FO", 18, { 5, 8 }, {}, {} },
    { "FR", 27, { 5, 9 }, { 10, 14 }, {} },
    { "GB", 22, { 5, 8 }, { 9, 14 }, {} },
    { "GE", 22, { 5, 6 }, {}, {} },
    { "GI", 23, { 5, 8 }, {}, {} },
    { "GL", 18, { 5, 8 }, {}, {} },
    { "GR", 27, { 5, 7 }, { 8, 11 }, {} },
    { "GT", 28, { 5, 8 }, {}, {} },
    { "HR", 21, { 5, 11 }, {}, {} },
    { "HU", 28, { 5, 7 }, { 8, 11 }, {} },
    { "IE", 22, { 5, 8 }, { 9, 14 }, {} },
    { "IL", 23, { 5, 7 }, { 8, 10 }, {} },
    { "IS", 26, { 5, 8 }, { 9, 10 }, {} },
    { "IT", 27, { 6, 10 }, { 11, 15 }, { 5, 5 } },
    { "JO", 30, { 5, 8 }, {}, {} },
    { "KW", 30, { 5, 8 }, {}, {} },
    { "KZ", 20, { 5, 7 }, {}, {} },
    { "LB", 28, { 5, 8 }, {}, {} },
    { "LI", 21, { 5, 9 }, {}, {} },
    { "LT", 20, { 5, 9 }, {}, {} },
    { "LU", 20, { 5, 7 }, {}, {} },
    { "LV", 21, { 5, 8 }, {}, {} },
    { "MC", 27, { 5, 9 }, { 10, 14 }, {} },
    { "MD", 24, { 5, 6 }, {}, {} },
    { "ME", 22, { 5, 7 }, {}, {} },
    { "MK", 19, { 5, 7 }, {}, {} },
    { "MR", 27, { 5, 9 }, { 10, 14 }, {} },
    { "MT", 31, { 5, 8 }, { 9, 13 }, {} },
    { "MU", 30, { 5, 8 }, { 9, 10 }, {} },
    { "NL", 18, { 5, 8 }, {}, {} },
    { "NO", 15, { 5, 8 }, {}, {} },
    { "PK", 24, { 5, 8 }, {}, {} },
    { "PL", 28, { 5, 7 }, { 8, 11 }, {} },
    { "PS", 29, { 5, 8 }, {}, {} },
    { "PT", 25, { 5, 12 }, {}, {} },
    { "QA", 29, { 5, 8 }, {}, {} },
    { "RO", 24, { 5, 8 }, {}, {} },
    { "RS", 22, { 5, 7 }, {}, {} },
    { "SA", 24, { 5, 6 }, {}, {} },
    { "SE", 24, { 5, 7 }, {}, {} },
    { "SI", 19, { 5, 6 }, { 7, 9 }, {} },
    { "SK", 24, { 5, 8 }, {}, {} },
    { "SM", 27, { 6, 10 }, { 11, 15 }, { 5, 5 } },
    { "TL", 23, { 5, 7 }, {}, {} },
    { "TN", 24, { 5, 6 }, { 7, 9 }, {} },
    { "TR", 26, { 5, 9 }, {}, {} },
    { "VG", 24, { 5, 8 }, {}, {} },
    { "XK", 20, { 5, 8 }, {}, {} },
};
// Adding or removing a row stops the build until this count is changed too.
static_assert(std::size(nazioniIban) == 68);

// The result points into the constant table, so it stays valid and nobody frees it. It is null for
// an unknown country and for a text shorter than two characters; lower-case letters do not match.
const NazioneIban* NazioneDi(const QString& iban)
{
    const QString sigla = iban.left(2);
    for (const NazioneIban& nazione : nazioniIban)
        if (sigla == QLatin1String(nazione.sigla))
            return &nazione;
    return nullptr;
}

// Turns positions counted from 1, both ends included, into a start from 0 and a length: the
// Italian bank code at 6 to 10 becomes mid(5, 5). The range 0 to 0 must be caught first, or it
// would ask for one character from position -1.
QString Parte(const QString& iban, IntervalloIban intervallo)
{
    if (intervallo.da == 0)
        return {};
    return iban.mid(intervallo.da - 1, intervallo.a - intervallo.da + 1);
}

// Plain A to Z only. QChar's own test would also accept accented capitals, which the conversion to
// numbers in ControllaModulo97 cannot handle.
bool IsMaiuscola(QChar carattere)
{
    return carattere >= u'A' && carattere <= u'Z';
}

// The field can still be clicked to select and copy its text, but Tab skips it; the window's
// background colour marks it as not editable.
void ComeCampoDiSolaLettura(QLineEdit& edit)
{
    edit.setReadOnly(true);
    edit.setFocusPolicy(Qt::ClickFocus);
    QPalette palette = edit.palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    edit.setPalette(palette);
}

} // namespace

TIbanForm::TIbanForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , EditCodiceBancaABI(new QLineEdit(this))
    , EditCodiceSportelloCAB(new QLineEdit(this))
    , EditCIN(new QLineEdit(this))
    , ButtonIBAN(new QPushButton("IBAN", this))
    , EditCodIBAN(new QLineEdit(this))
    , ButtonOk(new QPushButton("Ok", this))
    , ButtonCancel(new QPushButton("Cancel", this))
{
    setWindowTitle("IBAN");
    ImpostaIconaDididevaForm(*this);
    EditCodiceBancaABI->setObjectName("EditCodiceBancaABI");
    EditCodiceSportelloCAB->setObjectName("EditCodiceSportelloCAB");
    EditCIN->setObjectName("EditCIN");
    ButtonIBAN->setObjectName("ButtonIBAN");
    EditCodIBAN->setObjectName("EditCodIBAN");
    ButtonOk->setObjectName("ButtonOk");
    ButtonCancel->setObjectName("ButtonCancel");
    // No typing limits on the three codes: they are read-only, and a limit
    // would cut what the caller hands over.
    for (QLineEdit* edit : { EditCodiceBancaABI, EditCodiceSportelloCAB, EditCIN })
        ComeCampoDiSolaLettura(*edit);
    // Without auto-default, neither button takes the default role away from Ok when it receives
    // the focus.
    ButtonIBAN->setAutoDefault(false);
    ButtonOk->setDefault(true);
    ButtonCancel->setAutoDefault(false);

    const int cifra = fontMetrics().horizontalAdvance('0');
    EditCodiceBancaABI->setFixedWidth(cifra * 8);
    EditCodiceSportelloCAB->setFixedWidth(cifra * 8);
    EditCIN->setFixedWidth(cifra * 4);
    EditCodIBAN->setMinimumWidth(cifra * 44);

    auto* codici = new QHBoxLayout;
    codici->addWidget(new QLabel("ABI", this));
    codici->addWidget(EditCodiceBancaABI);
    codici->addSpacing(cifra * 2);
    codici->addWidget(new QLabel("CAB", this));
    codici->addWidget(EditCodiceSportelloCAB);
    codici->addSpacing(cifra * 2);
    codici->addWidget(new QLabel("CIN", this));
    codici->addWidget(EditCIN);
    codici->addStretch();
    auto* iban = new QHBoxLayout;
    iban->addWidget(ButtonIBAN);
    iban->addWidget(EditCodIBAN, 1);
    auto* bottoni = new QHBoxLayout;
    bottoni->addStretch();
    bottoni->addWidget(ButtonOk);
    bottoni->addWidget(ButtonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(codici);
    layout->addLayout(iban);
    layout->addSpacing(cifra);
    layout->addLayout(bottoni);
    // The window keeps the size of its layout.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    // The move needs the final size, hence the adjustSize before it.
    if (auto* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    setTabOrder(ButtonIBAN, EditCodIBAN);
    setTabOrder(EditCodIBAN, ButtonOk);
    setTabOrder(ButtonOk, ButtonCancel);
    EditCodIBAN->setFocus();
    // FocusOut is delivered to the line edit, not to the dialog, so a filter is needed to see it.
    EditCodIBAN->installEventFilter(this);

    connect(ButtonIBAN, &QPushButton::clicked, this, &TIbanForm::ButtonIBANClick);
    connect(ButtonOk, &QPushButton::clicked, this, &TIbanForm::ButtonOkClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &TIbanForm::ButtonCancelClick);
    // textChanged also fires on setText, so an IBAN handed over by the caller is put in capitals
    // as well.
    connect(EditCodIBAN, &QLineEdit::textChanged, this, &TIbanForm::MostraMaiuscolo);
}

// Setting the text emits textChanged again and re-enters this method; the comparison ends that
// second pass. setText also sends the cursor to the end, so its position is restored to let the
// user type in the middle of the code.
void TIbanForm::MostraMaiuscolo()
{
    const QString maiuscolo = EditCodIBAN->text().toUpper();
    if (maiuscolo == EditCodIBAN->text())
        return;
    const int cursore = EditCodIBAN->cursorPosition();
    EditCodIBAN->setText(maiuscolo);
    EditCodIBAN->setCursorPosition(cursore);
}

bool TIbanForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == EditCodIBAN && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason motivo = static_cast<QFocusEvent*>(event)->reason();
        // Qt records the new focus widget before it sends FocusOut, so this is already the widget
        // that receives the focus.
        const QWidget* verso = QApplication::focusWidget();
        // Leaving for another window (a message box among them) is no exit
        // of the field; a click on Ok checks by itself and one on Cancel
        // throws the text away, so neither is preceded by a check here.
        const bool altraFinestra = motivo == Qt::ActiveWindowFocusReason || motivo == Qt::PopupFocusReason;
        // Only the mouse is exempt: reaching Ok or Cancel with Tab still runs the check.
        const bool bottone = motivo == Qt::MouseFocusReason && (verso == ButtonOk || verso == ButtonCancel);
        if (!altraFinestra && !bottone)
            EditCodIBANExit();
    }
    // The event is passed on, since the line edit needs its own FocusOut handling.
    return QDialog::eventFilter(watched, event);
}

void TIbanForm::ButtonIBANClick()
{
    EditCodIBAN->setFocus();
}

// The result is ignored: a wrong code is reported, but the user is free to leave the field. Ok
// repeats the check before closing.
void TIbanForm::EditCodIBANExit()
{
    ControllaIban();
}

void TIbanForm::ButtonOkClick()
{
    if (ControllaIban())
        accept();
}

void TIbanForm::ButtonCancelClick()
{
    reject();
}

bool TIbanForm::ControllaIban()
{
    // An empty field fails without a message, so passing through it is silent, and Ok leaves the
    // dialog open.
    if (EditCodIBAN->text().isEmpty())
        return false;
    QString iban = EditCodIBAN->text();
    // IBANs are often written in groups of four. The compact form goes back into the field because
    // that is what the caller receives and what the length is counted on.
    iban.remove(u' ');
    EditCodIBAN->setText(iban);

    QString messaggio;
    // The order matters: the length can be judged only for a known country, and the message shown
    // is that of the first test that failed.
    if (!ControllaNazione(iban, messaggio) || !ControllaLunghezza(iban, messaggio)
        || !ControllaModulo97(iban, messaggio)) {
        Dialogs().ShowMessage(MessageKind::Warning, messaggio);
        return false;
    }

    const TPartiIban parti = ScomponiIban(iban);
    // An empty field never counts as different, so a first entry is filled in without a question.
    // A CAB of 11101 against a country without a branch part does count, because accepting would
    // erase it.
    const auto diverso = [](const QLineEdit* campo, const QString& parte) {
        return !campo->text().isEmpty() && campo->text() != parte;
    };
    if (diverso(EditCodiceBancaABI, parti.abi) || diverso(EditCodiceSportelloCAB, parti.cab)
        || diverso(EditCIN, parti.cin)) {
        if (!Dialogs().Confirm("Vuoi sostituire i dati di ABI, CAB e CIN ricavati dal codice IBAN inserito?")) {
            // Refusing keeps the old bank codes and drops the IBAN that contradicts them; the
            // dialog stays open.
            EditCodIBAN->clear();
            return false;
        }
    }
    // Parts the country lacks are written as empty: a German IBAN clears CAB and CIN. As the
    // fields now match the IBAN, checking it again on Ok asks nothing.
    EditCodiceBancaABI->setText(parti.abi);
    EditCodiceSportelloCAB->setText(parti.cab);
    EditCIN->setText(parti.cin);
    return true;
}

bool TIbanForm::ControllaNazione(const QString& iban, QString& messaggio)
{
    // The size test comes first because the two characters are then read by index.
    if (iban.size() >= 2 && IsMaiuscola(iban[0]) && IsMaiuscola(iban[1]) && NazioneDi(iban))
        return true;
    messaggio = "Non riconosciuta la sigla nazione";
    return false;
}

bool TIbanForm::ControllaLunghezza(const QString& iban, QString& messaggio)
{
    const NazioneIban* nazione = NazioneDi(iban);
    if (nazione && iban.size() == nazione->lunghezza)
        return true;
    // The 0 is for a call with an unknown country; after ControllaNazione has passed, the row is
    // there.
    messaggio = QString("Non rispettata la lunghezza corretta (%1)").arg(nazione ? nazione->lunghezza : 0);
    return false;
}

// The first four characters move to the end and letters become two-digit numbers, A (code 65)
// giving 10 and Z (code 90) giving 35. The whole number must leave 1 when divided by 97.
bool TIbanForm::ControllaModulo97(const QString& iban, QString& messaggio)
{
    QString cifre;
    for (QChar carattere : iban.mid(4) + iban.left(4))
        cifre += IsMaiuscola(carattere) ? QString::number(carattere.unicode() - 55) : QString(carattere);

    // Piece by piece, so that no number has more than nine digits. Any
    // character but a digit or a capital letter makes the code invalid
    // outright: a remainder restarted from 0 could still end on 1.
    QString resto;
    qsizetype posizione = 0;
    qsizetype larghezza = 9;
    // Each remainder is put in front of the next digits. If the digits begin 321428291, that piece
    // leaves 70, so seven more digits follow: 702345698 leaves 29, and so on. A one-digit
    // remainder makes room for eight.
    while (posizione < cifre.size()) {
        const QString pezzo = resto + cifre.mid(posizione, larghezza);
        if (!std::all_of(pezzo.begin(), pezzo.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
            resto.clear();
            break;
        }
        resto = QString::number(pezzo.toLongLong() % 97);
        posizione += larghezza;
        larghezza = 9 - resto.size();
    }
    if (resto == "1")
        return true;
    messaggio = "Codice non valido";
    return false;
}

// A code starting IT60X0542811101 gives ABI 05428, CAB 11101 and CIN X. An unknown country gives
// three empty parts.
TPartiIban TIbanForm::ScomponiIban(const QString& iban)
{
    const NazioneIban* nazione = NazioneDi(iban);
    if (!nazione)
        return {};
    return { Parte(iban, nazione->banca), Parte(iban, nazione->sportello), Parte(iban, nazione->cin) };
}

bool ModificaIban(QWidget* owner, QLineEdit& abi, QLineEdit& cab, QLineEdit& cin, QLineEdit& iban)
{
    TIbanForm form(owner);
    form.EditCodiceBancaABI->setText(abi.text());
    form.EditCodiceSportelloCAB->setText(cab.text());
    form.EditCIN->setText(cin.text());
    // The IBAN is only put in capitals here; it is not checked until the user leaves the field or
    // presses Ok.
    form.EditCodIBAN->setText(iban.text());
    const bool ok = Dialogs().ExecModal(form) == QDialog::Accepted;
    // Leaving the field may already have changed the dialog's bank codes, so after Cancel nothing
    // is copied and the caller's fields stay as they were.
    if (ok) {
        abi.setText(form.EditCodiceBancaABI->text());
        cab.setText(form.EditCodiceSportelloCAB->text());
        cin.setText(form.EditCIN->text());
        iban.setText(form.EditCodIBAN->text());
    }
    iban.setFocus();
    return ok;
}
