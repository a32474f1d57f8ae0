/*
 * Asks for the date, number, instalment and supplier of a new invoice and lets OK close the dialog
 * only when they pass every check. The fields are checked first without the database, then the
 * supplier is read with the percentages of its causal, and last the references are looked for
 * among the existing rows. Nothing is written here: after acceptance the caller reads the
 * accessors, which go back to the fields, and the three percentages, which the OK handler has
 * stored.
 */
#include "accounting/withholding/FattRaIns.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "accounting/withholding/FattRaEdit1.h"
#include "dataservices/DataModuleContabF.h"
#include "framework/DecodificaRitardata.h"
#include "platform/format/NumeroDigitato.h"
#include "platform/ui/Dialogs.h"
#include "session/EditData.h"
#include "session/RUDIVEvediro.h"
#include "session/TabXForm.h"

// hub_ is taken from modulo_ because the parameter has already been moved from; this relies on
// modulo_ being declared before hub_ in the class.
TFattRaInsForm::TFattRaInsForm(QWidget* owner, std::shared_ptr<TDataModuleContabF> modulo)
    : QDialog(owner)
    , modulo_(std::move(modulo))
    , hub_(modulo_->HubCell())
{
    setObjectName("FattRaInsForm");
    setWindowTitle("Inserimento nuova fattura con ritenuta d'acconto");
    auto* griglia = new QGridLayout(this);
    // Lays out one row with a flat button serving as the label. The button refuses the focus so
    // that Tab passes from edit to edit, and it is returned so that its click can be connected
    // below.
    const auto campo = [this, griglia](int riga, const char* nomeButton, const QString& testo, QLineEdit* edit,
                           const char* nomeEdit) {
        auto* button = new QPushButton(testo, this);
        button->setObjectName(nomeButton);
        button->setFlat(true);
        button->setFocusPolicy(Qt::NoFocus);
        edit->setObjectName(nomeEdit);
        griglia->addWidget(button, riga, 0);
        griglia->addWidget(edit, riga, 1);
        return button;
    };
    EditDataFattura = new TEditData(this);
    EditNumeroFattura = new QLineEdit(this);
    EditNumeroFattura->setMaxLength(20);
    EditRata = new QLineEdit("1", this);
    EditFornitore = new QLineEdit(this);
    EditFornitore->setMaxLength(10);
    const QPushButton* data = campo(0, "ButtonDataFattura", "Data fattura", EditDataFattura, "EditDataFattura");
    const QPushButton* numero = campo(1, "ButtonNumeroFattura", "Numero fattura", EditNumeroFattura, "EditNumeroFattura");
    const QPushButton* rata = campo(2, "ButtonRata", "N° rata", EditRata, "EditRata");
    const QPushButton* fornitore = campo(3, "ButtonFornitore", "Cod. &Fornitore", EditFornitore, "EditFornitore");
    MemoRagSoc = new QPlainTextEdit(this);
    MemoRagSoc->setTabChangesFocus(true);
    MemoRagSoc->setObjectName("MemoRagSoc");
    MemoRagSoc->setReadOnly(true);
    MemoRagSoc->setFocusPolicy(Qt::NoFocus);
    MemoRagSoc->setMaximumHeight(44);
    griglia->addWidget(MemoRagSoc, 4, 1);
    auto* pulsanti = new QHBoxLayout;
    ButtonOk = new QPushButton("Ok", this);
    ButtonOk->setObjectName("ButtonOk");
    // As the default button it also answers Enter pressed in one of the edits, so the keyboard
    // goes through the same checks as a click.
    ButtonOk->setDefault(true);
    ButtonCancel = new QPushButton("Cancel", this);
    ButtonCancel->setObjectName("ButtonCancel");
    pulsanti->addStretch();
    pulsanti->addWidget(ButtonOk);
    pulsanti->addWidget(ButtonCancel);
    griglia->addLayout(pulsanti, 5, 0, 1, 2);

    connect(data, &QPushButton::clicked, EditDataFattura, [this] { EditDataFattura->setFocus(); });
    connect(numero, &QPushButton::clicked, EditNumeroFattura, [this] { EditNumeroFattura->setFocus(); });
    connect(rata, &QPushButton::clicked, EditRata, [this] { EditRata->setFocus(); });
    connect(fornitore, &QPushButton::clicked, this, [this] { RunHandler([this] { ButtonFornitoreClick(); }); });
    connect(ButtonOk, &QPushButton::clicked, this, [this] { RunHandler([this] { ButtonOkClick(); }); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    TimerFornitore = DecodificaFornitore(hub_, EditFornitore, [this](const QString& nome) { MemoRagSoc->setPlainText(nome); });
}

// Defined here, where DecodificaRitardata is a complete type: the header only declares it, and the
// unique_ptr needs the full type to delete it.
TFattRaInsForm::~TFattRaInsForm() = default;

QDate TFattRaInsForm::DataFattura() const
{
    return EditDataFattura->Data();
}

QString TFattRaInsForm::NumeroFattura() const
{
    return EditNumeroFattura->text();
}

// Parses the field again at each call, so it follows the text and not a stored number; the 0 is
// just the starting value.
int TFattRaInsForm::Rata() const
{
    int rata = 0;
    LeggiInteroDigitato(EditRata->text(), rata); // checked before the form closes
    return rata;
}

QString TFattRaInsForm::Fornitore() const
{
    return EditFornitore->text();
}

// The search starts from the code typed so far. An empty result leaves the field as it was;
// otherwise Completa() comes after setText, so that it works on the chosen code.
void TFattRaInsForm::ButtonFornitoreClick()
{
    QString codice;
    modulo_->RicercaFornitore(EditFornitore->text(), codice);
    if (codice.isEmpty())
        return;
    EditFornitore->setText(codice);
    EditFornitore->setFocus();
    TimerFornitore->Completa();
}

// Shows the warning before moving the focus, so that the user returns to the field at fault; a
// null field leaves the focus alone. The result is always false, and the callers here return by
// themselves.
bool TFattRaInsForm::Rifiuta(const QString& avviso, QWidget* campo)
{
    Dialogs().ShowMessage(MessageKind::Warning, avviso);
    if (campo)
        campo->setFocus();
    return false;
}

// Each refusal returns before accept(), so the dialog stays open with what was typed. The
// percentages are stored before the check for duplicates, so they count only once the dialog has
// been accepted.
void TFattRaInsForm::ButtonOkClick()
{
    // Blank text is tested apart from an invalid date only to give a more precise warning; the
    // validity test alone would stop both.
    if (EditDataFattura->text().trimmed().isEmpty()) {
        Rifiuta("E' necessario impostare una data fattura", EditDataFattura);
        return;
    }
    if (!DataFattura().isValid()) {
        Rifiuta("E' necessario impostare una data fattura valida", EditDataFattura);
        return;
    }
    if (EditNumeroFattura->text().isEmpty()) {
        Rifiuta("E' necessario impostare un numero fattura", EditNumeroFattura);
        return;
    }
    if (EditRata->text().trimmed().isEmpty()) {
        Rifiuta("E' necessario impostare una rata", EditRata);
        return;
    }
    int rata = 0;
    // This local only receives the parsed number for the test; the query below reads it again
    // through Rata().
    if (!LeggiInteroDigitato(EditRata->text(), rata)) {
        Rifiuta("E' necessario impostare una rata valida", EditRata);
        return;
    }

    Database& database = hub_->IBDatabase1;
    // Declared before the query, so it outlives it on every path, including the early returns that
    // leave without reaching Commit.
    std::unique_ptr<Transaction> transazione = NuovaTransazione(database, 0);
    Query query(&database, transazione.get());
    // The left joins keep a supplier that has no withholding data or no causal, so an empty result
    // means just one thing: the code is not in FORNITO.
    query.SetSQL(QStringList {"SELECT", "  A.ESISTERITENUTAACC,", "  C.PERCIMPDAASSARIT,", "  C.PERCENTUALERITACC,", "  C.ENASARCO,",
        "  C.PERCENASARCO", "FROM", "  FORNITO A", "  LEFT JOIN FORNRA B ON", "  A.CODICE=B.CODICE", "  LEFT JOIN CAURITA C ON",
        "  B.CAUSALERITENUTA=C.CODICE", "WHERE", "  A.CODICE=:CODICE"});
    query.ParamByName("CODICE").SetString(Fornitore());
    query.Open();
    if (query.Eof()) {
        Rifiuta("Attenzione: il fornitore inserito non è codificato", EditFornitore);
        return;
    }
    // The flag is read as text, and whatever does not convert to a number counts as 0. With "1" no
    // question is asked; with "0" or an empty text the user must confirm to go on.
    if (query.FieldByName("ESISTERITENUTAACC").AsString().trimmed().toInt() == 0
        && !Dialogs().Confirm("Attenzione: il fornitore selezionato non ha ritenuta d'acconto. Continuare comunque?"))
        return;
    PercDaAssaRitenuta = query.FieldByName("PERCIMPDAASSARIT").AsFloat();
    PercRitenuta = query.FieldByName("PERCENTUALERITACC").AsFloat();
    // The percentage counts only when the causal's flag is set: a PERCENASARCO of 8 with ENASARCO
    // at 0 gives 0.
    PercEnasarco = query.FieldByName("ENASARCO").AsInteger() != 0 ? query.FieldByName("PERCENASARCO").AsFloat() : 0;
    query.Close();

    // The references are the invoice's, whoever the supplier.
    query.SetSQL(QStringList {"SELECT", "  COUNT(*) AS TOT", "FROM", "  FATTRA", "WHERE", "  DATAFATTURA=:DATA", "  AND",
        "  NUMEROFATTURA=:NUMERO", "  AND", "  RATA=:RATA"});
    query.ParamByName("DATA").SetDate(DataFattura());
    query.ParamByName("NUMERO").SetString(NumeroFattura());
    query.ParamByName("RATA").SetInteger(Rata());
    query.Open();
    // COUNT returns one row even when nothing matches, so no test for the end of the data is
    // needed.
    const bool esiste = query.FieldByName("TOT").AsInteger() > 0;
    query.Close();
    // The answer is already in esiste, so the transaction is closed before the warning and does
    // not stay open while the user reads it.
    transazione->Commit();
    if (esiste) {
        // No field gets the focus, since it is the combination of date, number and instalment that
        // is taken.
        Rifiuta("Attenzione: esiste già una ritenuta d'acconto con questi riferimenti", nullptr);
        return;
    }
    accept();
}
