/*
 * Builds the two vertical button bars of a register, one for consultation and one for insertion
 * and editing, and switches their buttons on and off. The bars run no command themselves: the form
 * that holds them connects the buttons. In the first bar a flag keeps the editing buttons off
 * across later calls of AbilitaControlli, until Inizializza clears it.
 */
#include "masterdata/common/CliForButtonEdit.h"

#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// A vertical bar 100 pixels wide of buttons 28 pixels high.
QVBoxLayout* Barra(QWidget& barra)
{
    barra.setFixedWidth(100);
    auto* layout = new QVBoxLayout(&barra);
    layout->setContentsMargins(2, 2, 2, 2);
    return layout;
}

QPushButton* PulsanteBarra(QWidget& barra, const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption, &barra);
    button->setObjectName(name);
    button->setFixedHeight(28);
    // The layout is the one Barra installs, so Barra has to run on the widget before its first
    // button; the buttons then stand in the order of creation.
    barra.layout()->addWidget(button);
    return button;
}

} // namespace

TFrameCliForButtonEdit1::TFrameCliForButtonEdit1(QWidget* parent, const QString& captionQR, bool fileCliente)
    : TFrameAnagrafica(parent)
{
    QVBoxLayout* layout = Barra(*this);
    ButtonNuovo = PulsanteBarra(*this, "ButtonNuovo", "&Nuovo");
    ButtonEdit = PulsanteBarra(*this, "ButtonEdit", "Edit &X");
    ButtonElimina = PulsanteBarra(*this, "ButtonElimina", "&Elimina");
    ButtonRicerche = PulsanteBarra(*this, "ButtonRicerche", "&Ricerche");
    ButtonQRCode = PulsanteBarra(*this, "ButtonQRCode", captionQR);
    // Without fileCliente the pointer stays null, and whoever uses it has to test it, as
    // AbilitaControlli does.
    if (fileCliente)
        ButtonFileCliente = PulsanteBarra(*this, "ButtonFileCliente", "File Cliente");
    ButtonRitorna = PulsanteBarra(*this, "ButtonRitorna", "Ritorna &Z");
    ButtonChiudi = PulsanteBarra(*this, "ButtonChiudi", "Ch&iudi");
    ButtonRefresh = PulsanteBarra(*this, "ButtonRefresh", {});
    ButtonRefresh->setFixedWidth(28);
    layout->addStretch();
    ButtonRitorna->hide();
    ButtonRefresh->hide();
}

// Only the flag is cleared here; the buttons themselves come back on with the next
// AbilitaControlli(true).
void TFrameCliForButtonEdit1::Inizializza()
{
    editazioneDisabilitata_ = false;
}

// ButtonQRCode and ButtonRefresh are left out, so they keep their state in both modes.
void TFrameCliForButtonEdit1::AbilitaControlli(bool on)
{
    if (!editazioneDisabilitata_)
        for (QPushButton* button : {ButtonNuovo, ButtonEdit, ButtonElimina})
            button->setEnabled(on);
    for (QPushButton* button : {ButtonRicerche, ButtonRitorna, ButtonChiudi, ButtonFileCliente})
        if (button)
            button->setEnabled(on);
}

void TFrameCliForButtonEdit1::AbilitaRefresh(bool visible)
{
    // The style reads its icon from image files: a register that never
    // shows the button does not wait for them as it opens.
    if (visible && ButtonRefresh->icon().isNull())
        ButtonRefresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    ButtonRefresh->setVisible(visible);
}

void TFrameCliForButtonEdit1::AbilitaRitorno(bool visible)
{
    ButtonRitorna->setVisible(visible);
}

// Unlike DisabilitaEditazione this sets no flag: it switches the buttons off once, and a later
// AbilitaControlli(true) switches them on again.
void TFrameCliForButtonEdit1::SettaPerConsultazione()
{
    for (QPushButton* button : {ButtonNuovo, ButtonEdit, ButtonElimina, ButtonRicerche})
        button->setEnabled(false);
}

void TFrameCliForButtonEdit1::DisabilitaEditazione()
{
    editazioneDisabilitata_ = true;
    for (QPushButton* button : {ButtonNuovo, ButtonEdit, ButtonElimina})
        button->setEnabled(false);
}

TFrameCliForButtonEdit2::TFrameCliForButtonEdit2(QWidget* parent, const char* nomeAcquisizione, const QString& captionAcquisizione)
    : TFrameBarraEditazione(parent)
{
    QVBoxLayout* layout = Barra(*this);
    ButtonMemorizza = PulsanteBarra(*this, "ButtonMemorizza", "&Memorizza");
    ButtonAnnulla = PulsanteBarra(*this, "ButtonAnnulla", "&Annulla");
    ButtonAcquisizione = PulsanteBarra(*this, nomeAcquisizione, captionAcquisizione);
    layout->addStretch();
    // The acquisition button starts hidden and off. AbilitaControlli does not touch it, so that
    // enabling the bar for an ordinary edit does not offer it.
    AbilitaControlliNuovo(false);
}

void TFrameCliForButtonEdit2::AbilitaControlli(bool on)
{
    ButtonMemorizza->setEnabled(on);
    ButtonAnnulla->setEnabled(on);
}

void TFrameCliForButtonEdit2::AbilitaControlliNuovo(bool on)
{
    ButtonAcquisizione->setEnabled(on);
    ButtonAcquisizione->setVisible(on);
}
