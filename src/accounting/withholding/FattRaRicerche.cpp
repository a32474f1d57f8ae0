/*
 * Lays out the search criteria beside the values of the current row, and turns the filled criteria
 * into SQL conditions with named parameters. A search takes two steps in a fixed order: the
 * conditions are first added to the statement, which also records their values in valori_, and
 * those values are then bound to the query prepared from it. Enter in a criterion runs the
 * AttivaSelezione callback, and the current-row side is refreshed by RecordCorrente from Sorgente.
 */
#include "accounting/withholding/FattRaRicerche.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "accounting/withholding/FattRaEdit1.h"
#include "dataservices/DataModuleContabF.h"
#include "framework/DecodificaRitardata.h"
#include "platform/data/QueryDataSet.h"
#include "platform/ui/Dialogs.h"
#include "session/EditData.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"

TFattRaRicercheFrame::TFattRaRicercheFrame(QWidget* parent)
    : TFrameAnagrafica(parent)
{
    auto* griglia = new QGridLayout(this);
    // A flat button stands as the label of a field and stays out of the Tab order; the others are
    // the page's commands and can take the focus.
    const auto pulsante = [this](const char* nome, const QString& testo, bool piatto) {
        auto* button = new QPushButton(testo, this);
        button->setObjectName(nome);
        button->setFlat(piatto);
        if (piatto)
            button->setFocusPolicy(Qt::NoFocus);
        return button;
    };
    // Sets up both kinds of field: those of the current row are read-only and take no focus, while
    // the criteria get this frame as event filter, which is how Enter reaches eventFilter.
    const auto edit = [this](QLineEdit* nuovo, const char* nome, bool corrente) {
        nuovo->setObjectName(nome);
        nuovo->setReadOnly(corrente);
        if (corrente)
            nuovo->setFocusPolicy(Qt::NoFocus);
        else
            nuovo->installEventFilter(this);
        return nuovo;
    };
    EditID = edit(new QLineEdit(this), "EditID", false);
    // The helper returns the base pointer; the cast back is valid because the object passed in is
    // created as a TEditData in this same line.
    EditDataFattura = static_cast<TEditData*>(edit(new TEditData(this), "EditDataFattura", false));
    EditNumeroFattura = edit(new QLineEdit(this), "EditNumeroFattura", false);
    EditFornitore = edit(new QLineEdit(this), "EditFornitore", false);
    EditScadenzaVers = static_cast<TEditData*>(edit(new TEditData(this), "EditScadenzaVers", false));
    EditIDCorrente = edit(new QLineEdit(this), "EditIDCorrente", true);
    EditNumeroFatturaCorrente = edit(new QLineEdit(this), "EditNumeroFatturaCorrente", true);
    EditFornitoreCorrente = edit(new QLineEdit(this), "EditFornitoreCorrente", true);
    EditScadenzaVersCorrente = edit(new QLineEdit(this), "EditScadenzaVersCorrente", true);
    StaticFornitore = new QLabel(this);
    StaticFornitore->setObjectName("StaticFornitore");
    StaticFornitore2 = new QLabel(this);
    StaticFornitore2->setObjectName("StaticFornitore2");

    // One entry per criterion, in display order. The invoice date has no field for the current
    // row, hence the null that the loop tests before placing it.
    const struct {
        const char* Nome;
        const char* Testo;
        QLineEdit* Criterio;
        QWidget* Corrente;
    } righe[] = {{"ButtonID", "ID", EditID, EditIDCorrente}, {"ButtonDataFattura", "Data fattura", EditDataFattura, nullptr},
        {"ButtonNumeroFattura", "Numero fattura", EditNumeroFattura, EditNumeroFatturaCorrente},
        {"ButtonFornitore", "&Fornitore", EditFornitore, EditFornitoreCorrente},
        {"ButtonScadenzaVers", "Scad. Vers.", EditScadenzaVers, EditScadenzaVersCorrente}};
    int riga = 0;
    for (const auto& r : righe) {
        QPushButton* button = pulsante(r.Nome, r.Testo, true);
        griglia->addWidget(button, riga, 0);
        griglia->addWidget(r.Criterio, riga, 1);
        if (r.Corrente)
            griglia->addWidget(r.Corrente, riga, 3);
        // The supplier takes two grid rows, the second for the decoded names, hence the extra
        // increment. ID, date and number stand on rows 0 to 2, the supplier on 3 with its names on
        // 4, the deadline on 5 and the commands on 6.
        if (r.Criterio == EditFornitore) {
            griglia->addWidget(StaticFornitore, riga + 1, 1);
            griglia->addWidget(StaticFornitore2, riga + 1, 3);
            ++riga;
            connect(button, &QPushButton::clicked, this, [this] {
                RunHandler([this] {
                    QString codice;
                    Modulo->RicercaFornitore(EditFornitore->text(), codice);
                    // With no code chosen, the criterion already typed is kept.
                    if (codice.isEmpty())
                        return;
                    EditFornitore->setText(codice);
                    EditFornitore->setFocus();
                });
            });
        } else {
            // The pointer is copied out of the table because the click comes long after the local
            // array is gone.
            QLineEdit* criterio = r.Criterio;
            connect(button, &QPushButton::clicked, criterio, [criterio] { criterio->setFocus(); });
        }
        ++riga;
    }
    ButtonAttivaSel = pulsante("ButtonAttivaSel", "Attiva &Selez.", false);
    ButtonAnnullaSel = pulsante("ButtonAnnullaSel", "&Annulla Selez.", false);
    ButtonRitorna = pulsante("ButtonRitorna", "&Ritorna", false);
    ButtonChiudi = pulsante("ButtonChiudi", "Ch&iudi", false);
    auto* comandi = new QHBoxLayout;
    for (QPushButton* button : {ButtonAttivaSel, ButtonAnnullaSel, ButtonRitorna, ButtonChiudi})
        comandi->addWidget(button);
    comandi->addStretch();
    griglia->addLayout(comandi, riga, 0, 1, 4);
    // Column 2 holds no widget of its own: it is the gap between the criteria and the current row.
    griglia->setColumnMinimumWidth(2, 24);

    // The search's supplier is looked up as it is stored: apostrophes as "´".
    TimerFornitore = std::make_unique<DecodificaRitardata>(EditFornitore, 200,
        [this] { StaticFornitore->setText(RagSocFornitore(*Hub, ApiceInAccento(EditFornitore->text().trimmed()))); });
    // The name is cleared at each change of the code, so the old supplier's name does not stand
    // beside a new code until the delayed lookup has run.
    connect(EditFornitore, &QLineEdit::textChanged, StaticFornitore, &QLabel::clear);
    TimerFornitore2 = DecodificaFornitore(Hub, EditFornitoreCorrente, [this](const QString& nome) { StaticFornitore2->setText(nome); });
}

TFattRaRicercheFrame::~TFattRaRicercheFrame() = default;

// Appends each condition with a leading AND, so the statement must already have a WHERE with a
// condition in it. Returns the description of the search, empty when no criterion applies: ID 12
// with supplier 7 gives "ID=12;FORNITORE=7;". The description keeps the text as typed, while the
// bound values have their apostrophes converted.
QString TFattRaRicercheFrame::AggiungiSQLCriteriDiRicerca(QStringList& sql)
{
    // Values of the previous search must go, or the binding would look for parameters that the new
    // statement does not have.
    valori_.clear();
    QString descrizione;
    // The parameter name must be the one after the colon in the condition, since
    // LegaCriteriDiRicerca finds it by that name.
    const auto aggiungi = [&](const QString& condizione, const QString& parametro, const QVariant& valore, const QString& parte) {
        sql << "  AND" << condizione;
        valori_[parametro] = valore;
        descrizione += parte + ";";
    };
    qint64 id = 0;
    // An ID that ChiaveIntera does not accept, like a date that is not valid, adds no condition
    // and gives no warning.
    if (ChiaveIntera(EditID->text(), id))
        aggiungi("  ID=:RICERCAID", "RICERCAID", id, "ID=" + EditID->text());
    if (EditDataFattura->Data().isValid())
        aggiungi("  DATAFATTURA=:RICERCADATAFATTURA", "RICERCADATAFATTURA", EditDataFattura->Data(),
            "DATAFATTURA=" + EditDataFattura->text());
    // CONTAINING matches any part of the number without regard to case, so "12" also finds
    // "A/123"; the supplier below must match exactly.
    if (!EditNumeroFattura->text().isEmpty())
        aggiungi("  NUMEROFATTURA CONTAINING :RICERCANUMEROFATTURA", "RICERCANUMEROFATTURA",
            ApiceInAccento(EditNumeroFattura->text()), "NUMEROFATTURA CONTAINING " + EditNumeroFattura->text());
    if (!EditFornitore->text().isEmpty())
        aggiungi("  FORNITORE=:RICERCAFORNITORE", "RICERCAFORNITORE", ApiceInAccento(EditFornitore->text()),
            "FORNITORE=" + EditFornitore->text());
    if (EditScadenzaVers->Data().isValid())
        aggiungi("  DATASCADENZAVERS=:RICERCASCADENZAVERS", "RICERCASCADENZAVERS", EditScadenzaVers->Data(),
            "DATASCADENZAVERS=" + EditScadenzaVers->text());
    return descrizione;
}

// Binds the values as they stood when the conditions were built, whatever has been typed since.
// The query must carry the conditions of that same call.
void TFattRaRicercheFrame::LegaCriteriDiRicerca(QueryDataSet& query) const
{
    for (const auto& [parametro, valore] : valori_)
        query.ParamByName(parametro).SetValue(valore);
}

// Forgets the recorded values with the texts, so a statement built earlier with conditions can no
// longer be bound from here and has to be built again.
void TFattRaRicercheFrame::AnnullaCriteriDiRicerca()
{
    // The casts give the list a single element type, which its deduction requires.
    for (QLineEdit* edit : {EditID, static_cast<QLineEdit*>(EditDataFattura), EditNumeroFattura, EditFornitore,
             static_cast<QLineEdit*>(EditScadenzaVers)})
        edit->clear();
    valori_.clear();
}

// Without a source, or with one closed or empty, all four fields are blanked so that they do not
// go on showing a row that is gone.
void TFattRaRicercheFrame::RecordCorrente()
{
    const bool riga = Sorgente && Sorgente->Active() && !Sorgente->IsEmpty();
    EditIDCorrente->setText(riga ? Sorgente->FieldText("ID") : QString());
    EditNumeroFatturaCorrente->setText(riga ? Sorgente->FieldText("NUMEROFATTURA") : QString());
    EditFornitoreCorrente->setText(riga ? Sorgente->FieldText("FORNITORE") : QString());
    // An invalid date formats as empty text, so a row without a deadline shows a blank field.
    EditScadenzaVersCorrente->setText(riga ? Sorgente->FieldValue("DATASCADENZAVERS").toDate().toString("dd/MM/yyyy") : QString());
}

// Both the main Enter key and the keypad one start the search, and the key is consumed so that it
// goes no further. Other keys, and Enter while no callback is set, pass to the base class.
bool TFattRaRicercheFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && AttivaSelezione) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            RunHandler(AttivaSelezione);
            return true;
        }
    }
    return TFrameAnagrafica::eventFilter(watched, event);
}
