/*
 * Shows a list of note tags with their explanations in a small dialog that closes with Ok. The
 * base class lays out a grid from whatever pairs it receives, while the customer and supplier
 * classes supply just an object name and their own pairs. The tags are only displayed, never
 * interpreted, so their wording has to be kept in step by hand with the code that recognises them.
 */
#include "masterdata/common/HelpTagNoteTec.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/sys/ProgramFolder.h"

// The window flags ask for a title bar without a close button. The pairs are read only while the
// constructor runs, so a temporary list is enough.
THelpTagNoteTecForm::THelpTagNoteTecForm(QWidget* owner, const char* name, const std::vector<std::pair<QString, QString>>& tags)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(name);
    setWindowTitle("Help tag note tecniche");
    const QString icon = ProgramFolder() + "Grafica/DIDIDEVA.ICO";
    if (QFileInfo::exists(icon))
        setWindowIcon(QIcon(icon));
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel("Tag riconosciuti nelle note tecniche:", this), 0, 0, 1, 2);
    // Row 0 holds the heading, so the tags start at 1 and the loop leaves `row` on the first free
    // line: 12 after the eleven customer tags, 2 after the single supplier tag. The button goes
    // there.
    int row = 1;
    for (const auto& [tag, spiegazione] : tags) {
        auto* edit = new QLineEdit(tag, this);
        edit->setReadOnly(true);
        // Keeps the keyboard focus off the tag fields.
        edit->setFocusPolicy(Qt::NoFocus);
        // A line edit does not size itself to its content, so the text is measured, with 12 pixels
        // added for the frame and margins.
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(edit->text()) + 12);
        layout->addWidget(edit, row, 0);
        layout->addWidget(new QLabel(spiegazione, this), row, 1);
        ++row;
    }
    ButtonOk = new QPushButton("Ok", this);
    ButtonOk->setObjectName("ButtonOk");
    ButtonOk->setDefault(true);
    layout->addWidget(ButtonOk, row, 0, 1, 2, Qt::AlignCenter);
    connect(ButtonOk, &QPushButton::clicked, this, &QDialog::accept);
}

THelpTagNoteTecCliForm::THelpTagNoteTecCliForm(QWidget* owner)
    : THelpTagNoteTecForm(owner, "HelpTagNoteTecCliForm",
          {
              {"<PREZZIINDDT=SI>", ": Propone in automatico i prezzi nella stampa DDT"},
              {"<PREZZIINDDT=NO>", ": Toglie in automatico i prezzi nella stampa DDT"},
              {"<PARTENZA=Codice>", ": Agganciando un cliente nei DDT riporta automaticamente la partenza"},
              {"<ASPETTOBENI=Codice>", ": Agganciando un cliente nei DDT riporta automaticamente l'aspetto beni"},
              {"<CAUSALETRASPORTO=Codice>", ": Agganciando un cliente nei DDT riporta automaticamente la causale"},
              {"<TIPODOCUMENTO=TipoDoc>", ": Agganciando un cliente nei DDT riporta automaticamente il tipo documento"},
              {"<RIBALT. DDT FATTURE=Tutto / Righe con articoli / Righe con articoli e desc. agg. / Righe con quantità>",
                  ": Questa opzione setta\nautomaticamente l'opzione di ribaltamento nella generazione fatture da DDT"},
              {"<TRASPORTO A CURA DEL=Mittente / Destinatario / Vettore>",
                  ": Agganciando un cliente nei DDT riporta automaticamente il tipo trasporto"},
              {"<DESCRIZIONE2 NEI DOC=SI>",
                  ": Agganciando un articolo nel testo di un documento associato a questo cliente verrà riportata la descrizione 2"},
              {"<TIPO ESPLOSIONE DISTINTA=1 / 2 / 3 / 4 / 5 / 6 / 7 / 8>",
                  ": Agganciando un articolo con distinta nel testo di un documento associato a questo\ncliente verrà proposto di "
                  "default il tipo riporto articolo"},
              {"<NOTECONSEGNA=...>", ": Agganciando un cliente nei DDT riporta automaticamente le note di consegna"},
          })
{
}

THelpTagNoteTecForForm::THelpTagNoteTecForForm(QWidget* owner)
    : THelpTagNoteTecForm(owner, "HelpTagNoteTecForForm",
          {{"<DESCRIZIONE2 NEI DOC=SI>",
              ": Agganciando un articolo nel testo di un documento associato a questo fornitore verrà riportata la descrizione 2"}})
{
}
