/*
 * Builds the customer search page in code: four rows, each with a button, a search field and a
 * read-only mirror, beside a column of command buttons. The constructor creates the controls and
 * then registers the four search fields with the base class, each with its column. RecordCorrente
 * copies the same four columns of the current row into the mirrors, so the criteria being typed
 * and the row found stay side by side.
 */
#include "masterdata/customers/ClientiRicerche.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/data/DataSet.h"

TFrameClientiRicerche::TFrameClientiRicerche(QWidget* parent)
    : TFrameRicercheAnagrafica(parent)
{
    auto* criteri = new QGridLayout;
    // Builds one row and stores the new controls through references to the members. The header
    // gives those pointers no initial value, so each must be set here before other code uses it.
    const auto criterio = [&](int row, QPushButton*& button, const char* buttonName, const QString& caption, QLineEdit*& edit,
                              const char* name, QLineEdit*& mirror, const char* mirrorName) {
        button = new QPushButton(caption, this);
        button->setObjectName(buttonName);
        edit = new QLineEdit(this);
        edit->setObjectName(name);
        mirror = new QLineEdit(this);
        mirror->setObjectName(mirrorName);
        mirror->setReadOnly(true);
        // Keeps the mirror out of the Tab order and of mouse focus, so the keyboard stays on the
        // search fields.
        mirror->setFocusPolicy(Qt::NoFocus);
        // Captures a copy of the pointer, which remains valid after the lambda's parameters are
        // gone. The caption's mnemonic clicks the button too, so Alt+1 moves to EditCodice.
        connect(button, &QPushButton::clicked, edit, [edit] { edit->setFocus(); });
        criteri->addWidget(button, row, 0);
        criteri->addWidget(edit, row, 1);
        criteri->addWidget(mirror, row, 2);
    };
    criterio(0, ButtonCodice, "ButtonCodice", "&1. Codice", EditCodice, "EditCodice", EditCodice2, "EditCodice2");
    criterio(1, ButtonConto, "ButtonConto", "&2. Conto", EditConto, "EditConto", EditConto2, "EditConto2");
    criterio(2, ButtonRagSoc, "ButtonRagSoc", "&3. RagSoc", MemoRagSoc, "MemoRagSoc", MemoRagSoc2, "MemoRagSoc2");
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
    // The grid was created without a parent; this call hands it to the page's layout.
    layout->addLayout(criteri, 1);
    layout->addWidget(PanelPulsantiC);

    // Comes after the rows are built, since it needs the finished edits. The column names must
    // match those read in RecordCorrente.
    AggiungiCriterio(EditCodice, "CODICE", true);
    AggiungiCriterio(EditConto, "CONTO", false);
    AggiungiCriterio(MemoRagSoc, "RAGSOC", false);
    AggiungiCriterio(EditPI, "PI", false);
}

void TFrameClientiRicerche::AbilitaControlli(bool on)
{
    for (QPushButton* button :
        {ButtonCodice, ButtonConto, ButtonRagSoc, ButtonPI, ButtonAttivaSel, ButtonAnnullaSel, ButtonRitorna, ButtonChiudi})
        button->setEnabled(on);
}

void TFrameClientiRicerche::RecordCorrente()
{
    // Tests the pointer before using it. With no source, a closed one or an empty one, the mirrors
    // are cleared instead of keeping the previous row's values.
    const bool riga = Sorgente && Sorgente->Active() && !Sorgente->IsEmpty();
    EditCodice2->setText(riga ? Sorgente->FieldText("CODICE") : QString());
    EditConto2->setText(riga ? Sorgente->FieldText("CONTO") : QString());
    MemoRagSoc2->setText(riga ? Sorgente->FieldText("RAGSOC") : QString());
    EditPI2->setText(riga ? Sorgente->FieldText("PI") : QString());
}
