/*
 * Builds a fixed-size confirmation window in code and, separately, splits a charge into rounded
 * shares. The constructor leaves the causal, customer and summary fields empty and public, for the
 * code that opens the window to fill; the date is the one value typed here. Si closes the window
 * only once the date field holds a valid date, while No rejects it without checks. The accepted
 * date is not copied anywhere, so it has to be read from the window while that still exists.
 */
#include "duedates/posting/ContabInsolut.h"

#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "session/EditData.h"
#include "session/Utilita.h"

namespace {

// Read-only and without focus, so the Tab key passes over it; the owner deletes it as its Qt
// parent.
QPlainTextEdit* RiquadroInsoluto(QWidget* owner, const char* nome, const QRect& posizione)
{
    auto* memo = new QPlainTextEdit(owner);
    memo->setTabChangesFocus(true);
    memo->setObjectName(nome);
    memo->setGeometry(posizione);
    memo->setReadOnly(true);
    memo->setFocusPolicy(Qt::NoFocus);
    memo->setBackgroundRole(QPalette::Window);
    return memo;
}

// Plain captions leave the name empty; the labels that are filled or shown later pass one.
QLabel* EtichettaInsoluto(QWidget* owner, const QString& testo, const QRect& posizione, const char* nome = "")
{
    auto* etichetta = new QLabel(testo, owner);
    etichetta->setObjectName(nome);
    etichetta->setGeometry(posizione);
    return etichetta;
}

} // namespace

TContabInsolutForm::TContabInsolutForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowTitleHint)
{
    setObjectName("ContabInsolutForm");
    setWindowTitle("Contabilizzazione insoluto");
    const QString icona = ProgramFolder() + "Grafica/VIDUROZ.ICO";
    // A missing icon file is no error: the window then keeps the icon it would have had anyway.
    if (QFile::exists(icona))
        setWindowIcon(QIcon(icona));
    setFixedSize(660, 520);

    EtichettaInsoluto(this, "Causale:", { 12, 12, 70, 22 });
    StaticCausaleCodice = EtichettaInsoluto(this, {}, { 90, 12, 60, 22 }, "StaticCausaleCodice");
    StaticCausaleDescrizione = EtichettaInsoluto(this, {}, { 156, 12, 490, 22 }, "StaticCausaleDescrizione");
    for (QLabel* campo : { StaticCausaleCodice, StaticCausaleDescrizione })
        campo->setFrameShape(QFrame::Panel);
    EtichettaInsoluto(this, "Cliente:", { 12, 42, 70, 22 });
    StaticClienteCodice = EtichettaInsoluto(this, {}, { 90, 42, 60, 22 }, "StaticClienteCodice");
    StaticClienteCodice->setFrameShape(QFrame::Panel);
    StaticClienteRagSoc = RiquadroInsoluto(this, "StaticClienteRagSoc", { 156, 42, 490, 40 });

    EtichettaInsoluto(this, "Riepilogo scadenze e dati di contabilizzazione:", { 12, 92, 400, 22 });
    MemoRiepilogo = RiquadroInsoluto(this, "MemoRiepilogo", { 12, 116, 634, 300 });
    // A fixed-pitch font without wrapping keeps columns that are aligned with spaces in line; long
    // rows scroll sideways instead.
    MemoRiepilogo->setFont(QFont("Courier New"));
    MemoRiepilogo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoRiepilogo->setLineWrapMode(QPlainTextEdit::NoWrap);

    ImageNotaCred = EtichettaInsoluto(this, {}, { 12, 424, 24, 24 }, "ImageNotaCred");
    ImageNotaCred->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(24, 24));
    LabelNotaCred = EtichettaInsoluto(this, "Rilevata nota di credito nel riepilogo", { 42, 424, 400, 24 }, "LabelNotaCred");
    LabelNotaCred->setStyleSheet("color: red; font-weight: bold");
    // Both stay hidden until SegnalaNotaCredito shows them, and no method here hides them again.
    ImageNotaCred->hide();
    LabelNotaCred->hide();

    ButtonDataRegistraz = new QPushButton("Data registraz.", this);
    ButtonDataRegistraz->setObjectName("ButtonDataRegistraz");
    ButtonDataRegistraz->setFlat(true);
    ButtonDataRegistraz->setGeometry(12, 470, 100, 25);
    EditDataRegistraz = new TEditData(this);
    EditDataRegistraz->setObjectName("EditDataRegistraz");
    EditDataRegistraz->setGeometry(116, 470, 100, 25);
    EtichettaInsoluto(this, "Avviare la contabilizzazione?", { 300, 470, 180, 25 });
    ButtonSi = new QPushButton("Si", this);
    ButtonSi->setObjectName("ButtonSi");
    ButtonSi->setDefault(true);
    ButtonSi->setGeometry(490, 470, 75, 25);
    ButtonNo = new QPushButton("No", this);
    ButtonNo->setObjectName("ButtonNo");
    ButtonNo->setGeometry(571, 470, 75, 25);
    setTabOrder(EditDataRegistraz, ButtonSi);
    setTabOrder(ButtonSi, ButtonNo);
    EditDataRegistraz->setFocus();

    connect(ButtonDataRegistraz, &QPushButton::clicked, this, &TContabInsolutForm::ButtonDataRegistrazClick);
    connect(ButtonSi, &QPushButton::clicked, this, &TContabInsolutForm::ButtonSiClick);
    connect(ButtonNo, &QPushButton::clicked, this, &TContabInsolutForm::ButtonNoClick);
}

QDate TContabInsolutForm::LeggiDataRegistrazione() const
{
    return EditDataRegistraz->Data();
}

void TContabInsolutForm::ImpostaDataRegistrazione(const QDate& data)
{
    EditDataRegistraz->SetData(data);
}

void TContabInsolutForm::SegnalaNotaCredito()
{
    ImageNotaCred->show();
    LabelNotaCred->show();
}

void TContabInsolutForm::ButtonDataRegistrazClick()
{
    EditDataRegistraz->setFocus();
}

void TContabInsolutForm::ButtonSiClick()
{
    // The blank field is tested first, on its text: it gives an invalid date too, and would
    // otherwise get the less precise second message.
    if (EditDataRegistraz->text().trimmed().isEmpty())
        Dialogs().ShowMessage(MessageKind::Warning, "E' necessario indicare una data");
    else if (!LeggiDataRegistrazione().isValid())
        Dialogs().ShowMessage(MessageKind::Warning, "E' necessario indicare una data valida");
    else
        accept();
}

void TContabInsolutForm::ButtonNoClick()
{
    reject();
}

void RipartisciSpeseInsoluto(double spese, int n, double& quota, double& resto)
{
    if (n <= 1) {
        quota = spese;
        resto = 0;
        return;
    }
    quota = Arrotonda(static_cast<long double>(spese) / n, 2);
    // The remainder comes from the share already rounded, so that n shares plus the remainder give
    // the charge again; rounding it as well drops the binary residue of the subtraction.
    resto = Arrotonda(static_cast<long double>(spese) - static_cast<long double>(n) * quota, 2);
}
