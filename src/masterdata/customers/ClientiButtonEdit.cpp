/*
 * Builds the customer form's two vertical button bars, one for consultation and one for editing,
 * and switches their buttons on and off. It holds no command logic: the buttons are public, and
 * their clicks are connected elsewhere. In the consultation bar one flag, editazioneDisabilitata_,
 * decides whether AbilitaControlli may touch the new, edit and delete buttons.
 */
#include "masterdata/customers/ClientiButtonEdit.h"

#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

// The bar must already have its layout, since the button is added to it without a check. Buttons
// appear from top to bottom in the order of the calls, and the bar owns them.
QPushButton* PulsanteBarra(QWidget& barra, const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption, &barra);
    button->setObjectName(name);
    button->setFixedHeight(28);
    barra.layout()->addWidget(button);
    return button;
}

TFrameClientiButtonEdit1::TFrameClientiButtonEdit1(QWidget* parent)
    : TFrameAnagrafica(parent)
{
    setFixedWidth(100);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    ButtonNuovo = PulsanteBarra(*this, "ButtonNuovo", "&Nuovo");
    ButtonEdit = PulsanteBarra(*this, "ButtonEdit", "Edit &X");
    ButtonElimina = PulsanteBarra(*this, "ButtonElimina", "&Elimina");
    ButtonRicerche = PulsanteBarra(*this, "ButtonRicerche", "&Ricerche");
    ButtonQRCode = PulsanteBarra(*this, "ButtonQRCode", "Qr Code");
    ButtonFileCliente = PulsanteBarra(*this, "ButtonFileCliente", "File Cliente");
    ButtonRitorna = PulsanteBarra(*this, "ButtonRitorna", "Ritorna &Z");
    ButtonChiudi = PulsanteBarra(*this, "ButtonChiudi", "Ch&iudi");
    ButtonRefresh = PulsanteBarra(*this, "ButtonRefresh", {});
    ButtonRefresh->setFixedWidth(28);
    ButtonRefresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    ButtonRefresh->setToolTip("Alt + (+)");
    layout->addStretch();
    // These two stay hidden until AbilitaRitorno and AbilitaRefresh show them.
    ButtonRitorna->hide();
    ButtonRefresh->hide();
}

// Lifts the lock set by DisabilitaEditazione but enables nothing itself; the buttons come back
// with the next AbilitaControlli(true).
void TFrameClientiButtonEdit1::Inizializza()
{
    editazioneDisabilitata_ = false;
}

void TFrameClientiButtonEdit1::AbilitaControlli(bool on)
{
    // Under the lock the three buttons are skipped even when on is true, so a change of mode
    // cannot bring them back.
    if (!editazioneDisabilitata_)
        for (QPushButton* button : {ButtonNuovo, ButtonEdit, ButtonElimina})
            button->setEnabled(on);
    for (QPushButton* button : {ButtonRicerche, ButtonRitorna, ButtonChiudi, ButtonFileCliente})
        button->setEnabled(on);
}

void TFrameClientiButtonEdit1::AbilitaRefresh(bool visible)
{
    ButtonRefresh->setVisible(visible);
}

void TFrameClientiButtonEdit1::AbilitaRitorno(bool visible)
{
    ButtonRitorna->setVisible(visible);
}

// Unlike DisabilitaEditazione this sets no flag, so a later AbilitaControlli(true) enables these
// buttons again.
void TFrameClientiButtonEdit1::SettaPerConsultazione()
{
    for (QPushButton* button : {ButtonNuovo, ButtonEdit, ButtonElimina, ButtonRicerche})
        button->setEnabled(false);
}

void TFrameClientiButtonEdit1::DisabilitaEditazione()
{
    editazioneDisabilitata_ = true;
    for (QPushButton* button : {ButtonNuovo, ButtonEdit, ButtonElimina})
        button->setEnabled(false);
}

TFrameClientiButtonEdit2::TFrameClientiButtonEdit2(QWidget* parent)
    : TFrameBarraEditazione(parent)
{
    setFixedWidth(100);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    ButtonMemorizza = PulsanteBarra(*this, "ButtonMemorizza", "&Memorizza");
    ButtonAnnulla = PulsanteBarra(*this, "ButtonAnnulla", "&Annulla");
    ButtonAcqDaForn = PulsanteBarra(*this, "ButtonAcqDaForn", "&Acq. da &Forn.");
    layout->addStretch();
    // The bar starts without the supplier button, which appears only after
    // AbilitaControlliNuovo(true).
    AbilitaControlliNuovo(false);
}

// ButtonAcqDaForn is left out because it depends on whether the customer is new, not on the
// editing mode.
void TFrameClientiButtonEdit2::AbilitaControlli(bool on)
{
    ButtonMemorizza->setEnabled(on);
    ButtonAnnulla->setEnabled(on);
}

void TFrameClientiButtonEdit2::AbilitaControlliNuovo(bool on)
{
    ButtonAcqDaForn->setEnabled(on);
    ButtonAcqDaForn->setVisible(on);
}
