/*
 * Builds the search page of customers or suppliers in code: one line for each criterion, with a
 * button, a field to type in and a read-only mirror of the current row, and a column of command
 * buttons beside them. The constructor creates the controls and registers the typed fields with
 * the base class under their columns. RecordCorrente then refreshes the mirrors and
 * AbilitaControlli switches the buttons. The VAT number line is optional, so its three pointers
 * are tested before use.
 */
#include "masterdata/common/CliForRicerche.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/data/DataSet.h"

TFrameCliForRicerche::TFrameCliForRicerche(QWidget* parent, bool partitaIva)
    : TFrameRicercheAnagrafica(parent)
{
    auto* criteri = new QGridLayout;
    // The pointers are taken by reference, so one call both creates the three widgets and sets the
    // members that hold them.
    const auto criterio = [&](int row, QPushButton*& button, const char* buttonName, const QString& caption, QLineEdit*& edit,
                              const char* name, QLineEdit*& mirror, const char* mirrorName) {
        button = new QPushButton(caption, this);
        button->setObjectName(buttonName);
        edit = new QLineEdit(this);
        edit->setObjectName(name);
        mirror = new QLineEdit(this);
        mirror->setObjectName(mirrorName);
        mirror->setReadOnly(true);
        // With no focus policy the mirror is passed over by Tab, which goes from one typed field
        // to the next.
        mirror->setFocusPolicy(Qt::NoFocus);
        // The "&" in the caption makes a shortcut, so Alt+1 clicks the first button and puts the
        // cursor in its field.
        connect(button, &QPushButton::clicked, edit, [edit] { edit->setFocus(); });
        criteri->addWidget(button, row, 0);
        criteri->addWidget(edit, row, 1);
        criteri->addWidget(mirror, row, 2);
    };
    criterio(0, ButtonCodice, "ButtonCodice", "&1. Codice", EditCodice, "EditCodice", EditCodice2, "EditCodice2");
    criterio(1, ButtonConto, "ButtonConto", "&2. Conto", EditConto, "EditConto", EditConto2, "EditConto2");
    criterio(2, ButtonRagSoc, "ButtonRagSoc", "&3. RagSoc", MemoRagSoc, "MemoRagSoc", MemoRagSoc2, "MemoRagSoc2");
    if (partitaIva)
        criterio(3, ButtonPI, "ButtonPI", "&4. PI", EditPI, "EditPI", EditPI2, "EditPI2");
    criteri->setColumnStretch(1, 1);
    criteri->setColumnStretch(2, 1);

    auto* PanelPulsantiC = new QWidget(this);
    PanelPulsantiC->setObjectName("PanelPulsantiC");
    auto* comandi = new QVBoxLayout(PanelPulsantiC);
    comandi->setContentsMargins(0, 0, 0, 0);
    const auto pulsante = [&](QPushButton*& button, const char* name, const QString& caption) {
        button = new QPushButton(caption, PanelPulsantiC);
        button->setObjectName(name);
        comandi->addWidget(button);
    };
    pulsante(ButtonAttivaSel, "ButtonAttivaSel", "Attiva &Selez.");
    pulsante(ButtonAnnullaSel, "ButtonAnnullaSel", "&Annulla Selez.");
    pulsante(ButtonRitorna, "ButtonRitorna", "&Ritorna");
    pulsante(ButtonChiudi, "ButtonChiudi", "Ch&iudi");
    comandi->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(criteri, 1);
    layout->addWidget(PanelPulsantiC);

    // Registration has to follow the creation of the fields above, since it passes their pointers.
    AggiungiCriterio(EditCodice, "CODICE", true);
    AggiungiCriterio(EditConto, "CONTO", false);
    AggiungiCriterio(MemoRagSoc, "RAGSOC", false);
    if (EditPI)
        AggiungiCriterio(EditPI, "PI", false);
}

void TFrameCliForRicerche::AbilitaControlli(bool on)
{
    // ButtonPI is in the list even when its line was not built, hence the test on each pointer.
    for (QPushButton* button :
        {ButtonCodice, ButtonConto, ButtonRagSoc, ButtonPI, ButtonAttivaSel, ButtonAnnullaSel, ButtonRitorna, ButtonChiudi})
        if (button)
            button->setEnabled(on);
}

void TFrameCliForRicerche::RecordCorrente()
{
    // Without an open source standing on a row the mirrors are blanked, so they do not go on
    // showing the previous subject.
    const bool riga = Sorgente && Sorgente->Active() && !Sorgente->IsEmpty();
    const auto mostra = [&](QLineEdit* mirror, const char* campo) {
        if (mirror)
            mirror->setText(riga ? Sorgente->FieldText(campo) : QString());
    };
    mostra(EditCodice2, "CODICE");
    mostra(EditConto2, "CONTO");
    mostra(MemoRagSoc2, "RAGSOC");
    mostra(EditPI2, "PI");
}
