/*
 * Lets the user lock or unlock a query, with or without a key. The lock is kept as a row of type
 * RigaBlocco in the definition: an empty condition is a simple lock, a filled one holds the
 * encoded key. The constructor reads the present state from those rows, the check boxes express
 * the wanted one, and OK applies the single change that leads from one to the other. Until OK
 * neither the definition nor the flag is touched, and Cancel just closes the form.
 */
#include "query/editing/BloccaQ.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/Dialogs.h"

namespace {

const QString Semplice = QStringLiteral("Semplice");
const QString ConChiave = QStringLiteral("ConChiave");
const QString ChiaveNonValida = QStringLiteral("Impossibile proseguire: Chiave non valida");

} // namespace

TBloccaQForm::TBloccaQForm(QWidget* owner, bool& bloccata, const QString& sezione, DefinizioneQuery& definizione,
    int maschera1, int maschera2)
    : QDialog(owner)
    , bloccata_(bloccata)
    , definizione_(definizione)
    , maschera1_(maschera1)
    , maschera2_(maschera2)
{
    setObjectName("BloccaQForm");
    setWindowTitle(QStringLiteral("Elaborazione Blocco/Sblocco query - Ditta: ") + sezione);
    CheckBoxBloccata = new QCheckBox(QStringLiteral("Query bloccata"), this);
    CheckBoxBloccata->setObjectName("CheckBoxBloccata");
    CheckBoxChiave = new QCheckBox(QStringLiteral("Blocco con chiave"), this);
    CheckBoxChiave->setObjectName("CheckBoxChiave");
    PanelChiave = new QWidget(this);
    PanelChiave->setObjectName("PanelChiave");
    EditChiave = new QLineEdit(PanelChiave);
    EditChiave->setObjectName("EditChiave");
    EditChiave->setMaxLength(6);
    EditChiave->setEchoMode(QLineEdit::Password);
    EditChiave->setFixedWidth(EditChiave->fontMetrics().horizontalAdvance(QString(10, u'W')));
    ButtonAccettaChiave = new QPushButton(QStringLiteral("&Accetta chiave"), PanelChiave);
    ButtonAccettaChiave->setObjectName("ButtonAccettaChiave");
    auto* chiave = new QHBoxLayout(PanelChiave);
    chiave->setContentsMargins(0, 0, 0, 0);
    chiave->addWidget(new QLabel(QStringLiteral("Chiave:"), PanelChiave));
    chiave->addWidget(EditChiave);
    chiave->addWidget(ButtonAccettaChiave);
    chiave->addStretch();
    ButtonOK = new QPushButton(QStringLiteral("OK"), this);
    ButtonOK->setObjectName("ButtonOK");
    ButtonCancel = new QPushButton(QStringLiteral("Cancel"), this);
    ButtonCancel->setObjectName("ButtonCancel");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CheckBoxBloccata);
    layout->addWidget(CheckBoxChiave);
    layout->addWidget(PanelChiave);
    layout->addStretch();
    auto* pulsanti = new QHBoxLayout;
    pulsanti->addStretch();
    pulsanti->addWidget(ButtonOK);
    pulsanti->addWidget(ButtonCancel);
    layout->addLayout(pulsanti);
    resize(360, 170);

    // The first lock row decides the state, and only when the flag says the query is locked.
    // Otherwise stato_ stays empty, meaning no lock.
    for (const RigaQuery& riga : definizione_)
        if (bloccata_ && riga.Mostra == TipoRiga::RigaBlocco) {
            stato_ = riga.Condizione.isEmpty() ? Semplice : ConChiave;
            chiaveMemorizzata_ = riga.Condizione;
            break;
        }
    CheckBoxBloccata->setChecked(!stato_.isEmpty());
    CheckBoxChiave->setVisible(!stato_.isEmpty());
    CheckBoxChiave->setChecked(stato_ == ConChiave);
    // Under a key lock both boxes start disabled. Accepting the right key enables this one, and
    // clearing it then enables the other through its toggled handler.
    CheckBoxChiave->setEnabled(stato_ != ConChiave);
    CheckBoxBloccata->setEnabled(stato_ != ConChiave);
    PanelChiave->setVisible(stato_ == ConChiave);

    // Connected after the initial state is set, so setting it does not run these handlers.
    connect(CheckBoxBloccata, &QCheckBox::toggled, this, [this](bool spuntata) {
        CheckBoxChiave->setVisible(spuntata);
        // A key cannot stand without a lock, so clearing the lock clears the key choice too.
        if (!spuntata)
            CheckBoxChiave->setChecked(false);
    });
    connect(CheckBoxChiave, &QCheckBox::toggled, this, [this](bool spuntata) {
        PanelChiave->setVisible(spuntata);
        // While a key is asked for, the lock box is held checked; the key box has to be cleared
        // first.
        CheckBoxBloccata->setEnabled(!spuntata);
    });
    connect(ButtonAccettaChiave, &QPushButton::clicked, this, [this] { RunHandler([this] { ButtonAccettaChiaveClick(); }); });
    connect(ButtonOK, &QPushButton::clicked, this, [this] { RunHandler([this] { ButtonOKClick(); }); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Turns each character into a number from 0 to 255, joined by blanks. A number mixes the bits of
// the previous character chosen by the first mask with those of the current one chosen by the
// second, then inverts the low byte. With masks 0xF0 and 0x0F, the first number of "ABCDEF" takes
// 0x40 from F and 0x01 from A: 0x41 inverted is 0xBE, so 190.
QString TBloccaQForm::CriptaChiave(const QString& chiave, int maschera1, int maschera2)
{
    QStringList numeri;
    for (qsizetype i = 0; i < chiave.size(); ++i) {
        // The first character has none before it and takes the last one, so the key is treated as
        // a ring.
        const int prima = chiave[i == 0 ? chiave.size() - 1 : i - 1].unicode() & 0xFF;
        const int seconda = chiave[i].unicode() & 0xFF;
        numeri << QString::number(~((prima & maschera1) | (seconda & maschera2)) & 0xFF);
    }
    return numeri.join(u' ');
}

bool TBloccaQForm::ValidaChiave(const QString& chiave) const
{
    // The stored text is not decoded: the typed key is encoded and the results compared. The form
    // therefore needs the same masks that were in use when the key was set.
    return CriptaChiave(chiave, maschera1_, maschera2_) == chiaveMemorizzata_;
}

bool TBloccaQForm::ChiaveAccettabile(const QString& chiave)
{
    // The length test comes first, so chiave[0] is not read from an empty text. "AAAAAA" counts
    // six and is refused, "AAAAAB" counts five and passes; letter case makes a difference.
    return chiave.size() == 6 && chiave.count(chiave[0]) != 6;
}

// Checks the typed key and tells the user the result, without changing the definition.
// ButtonOKClick later acts on the outcome.
void TBloccaQForm::ButtonAccettaChiaveClick()
{
    const QString chiave = EditChiave->text();
    if (chiave.isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, QStringLiteral("Inserire una chiave"));
        return;
    }
    if (chiave.size() != 6) {
        Dialogs().ShowMessage(MessageKind::Warning, QStringLiteral("La chiave inserita deve essere composta da sei caratteri!"));
        return;
    }
    if (!ChiaveAccettabile(chiave)) {
        Dialogs().ShowMessage(MessageKind::Warning, QStringLiteral("Impossibile inserire una chiave con tutti i caratteri uguali!"));
        return;
    }
    // No key is stored yet, so there is nothing to compare with. The field stays editable, and OK
    // checks its text again when it sets the lock.
    if (stato_ != ConChiave) {
        chiaveValida_ = true;
        Dialogs().ShowMessage(MessageKind::Information, QStringLiteral("Nuova chiave corretta"));
        return;
    }
    if (!ValidaChiave(chiave)) {
        Dialogs().ShowMessage(MessageKind::Warning, QStringLiteral("Chiave Errata"));
        return;
    }
    // Allows the key lock to be removed or made simple on OK. The field is frozen because the key
    // has done its work; the key box becomes usable.
    chiaveValida_ = true;
    CheckBoxChiave->setEnabled(true);
    EditChiave->setReadOnly(true);
    EditChiave->setStyleSheet(QStringLiteral("background-color: #ffffc0"));
    ButtonAccettaChiave->setEnabled(false);
}

void TBloccaQForm::AccodaBlocco(const QString& condizione)
{
    // The new row goes last and continues the numbering: after a row numbered 7 it gets 8, in an
    // empty definition 1.
    definizione_.push_back({definizione_.empty() ? 1 : definizione_.back().Numero + 1, NomeRigaBlocco, TipoRiga::RigaBlocco, condizione});
}

// Removes lock rows; with soloConChiave set, those with an empty condition stay. The remaining
// rows are renumbered from 1 to close the gaps: 1, 2, 3 without row 2 becomes 1, 2.
void TBloccaQForm::TogliRigheBlocco(bool soloConChiave)
{
    std::erase_if(definizione_, [&](const RigaQuery& riga) {
        return riga.Mostra == TipoRiga::RigaBlocco && (!soloConChiave || !riga.Condizione.isEmpty());
    });
    for (size_t i = 0; i < definizione_.size(); ++i)
        definizione_[i].Numero = int(i) + 1;
}

void TBloccaQForm::MettiBloccoSemplice()
{
    AccodaBlocco({});
    bloccata_ = true;
}

void TBloccaQForm::TogliBloccoSemplice()
{
    TogliRigheBlocco(false);
    bloccata_ = false;
}

bool TBloccaQForm::MettiBloccoConChiave()
{
    // Tested before the row is added, so a refused key leaves definition and flag unchanged.
    if (!ChiaveAccettabile(EditChiave->text()))
        return false;
    AccodaBlocco(CriptaChiave(EditChiave->text(), maschera1_, maschera2_));
    bloccata_ = true;
    return true;
}

bool TBloccaQForm::TogliBloccoConChiave()
{
    // True only once the stored key has been typed correctly, since this runs from the key-locked
    // state.
    if (!chiaveValida_)
        return false;
    TogliRigheBlocco(true);
    bloccata_ = false;
    return true;
}

// Adds a key to a simple lock by filling the condition of the last row, which keeps its place and
// number.
bool TBloccaQForm::TraformaBloccoSemplice()
{
    if (!ChiaveAccettabile(EditChiave->text()))
        return false;
    if (!definizione_.empty() && definizione_.back().Mostra == TipoRiga::RigaBlocco && definizione_.back().Condizione.isEmpty())
        definizione_.back().Condizione = CriptaChiave(EditChiave->text(), maschera1_, maschera2_);
    bloccata_ = true;
    return true;
}

// The reverse step: clearing the condition drops the key but leaves the query locked.
bool TBloccaQForm::TraformaBloccoConChiave()
{
    if (!chiaveValida_)
        return false;
    if (!definizione_.empty() && definizione_.back().Mostra == TipoRiga::RigaBlocco && !definizione_.back().Condizione.isEmpty())
        definizione_.back().Condizione.clear();
    bloccata_ = true;
    return true;
}

void TBloccaQForm::ButtonOKClick()
{
    // The key box is looked at first because it implies a lock; an empty text stands for no lock,
    // as in stato_.
    const QString voluto = CheckBoxChiave->isChecked() ? ConChiave : CheckBoxBloccata->isChecked() ? Semplice : QString();
    bool riuscito = true;
    // If the wanted state is the one found at opening, nothing is written and the form simply
    // closes.
    if (voluto != stato_) {
        if (stato_.isEmpty() && voluto == Semplice)
            MettiBloccoSemplice();
        else if (stato_.isEmpty())
            riuscito = MettiBloccoConChiave();
        else if (stato_ == Semplice && voluto.isEmpty())
            TogliBloccoSemplice();
        else if (stato_ == Semplice)
            riuscito = TraformaBloccoSemplice();
        else if (voluto == Semplice)
            riuscito = TraformaBloccoConChiave();
        else
            riuscito = TogliBloccoConChiave();
    }
    // The steps that can fail check the key before changing anything, so the form stays open on an
    // intact definition and the user can try again.
    if (!riuscito) {
        Dialogs().ShowMessage(MessageKind::Warning, ChiaveNonValida);
        return;
    }
    accept();
}
