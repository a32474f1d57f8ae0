/*
 * Builds a set of small modal dialogs in code and checks what the user typed before it counts as
 * accepted. The constructors put their controls together with the helpers at the top, which name
 * the controls, line up the buttons and connect OK and Annulla. A dialog with a check of its own
 * tells the helper not to connect OK and runs its own click handler instead. That handler either
 * closes the dialog with accept or reject, or leaves it open for another try. The result stays in
 * the public controls, to be read once the dialog has closed.
 */
#include "query/editing/DialoghiQuery.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/format/Formats.h"
#include "platform/ui/Dialogs.h"
#include "session/EditData.h"
#include "session/Utilita.h"

namespace {

QPushButton* PulsanteQuery(QWidget* owner, const char* nome, const QString& testo)
{
    auto* pulsante = new QPushButton(testo, owner);
    pulsante->setObjectName(nome);
    // Qt makes push buttons in a dialog auto-default, so one with the focus would answer Enter.
    // Switching that off leaves Enter to the button explicitly marked with setDefault, if the
    // dialog has one.
    pulsante->setAutoDefault(false);
    return pulsante;
}

// T needs a constructor that takes the parent widget. The parent owns the control, so the dialogs
// keep plain pointers and delete nothing themselves.
template <class T> T* ControlloQuery(QWidget* owner, const char* nome)
{
    auto* controllo = new T(owner);
    controllo->setObjectName(nome);
    return controllo;
}

// The row comes back without a parent: the caller must add it to a layout, which then owns it. The
// stretch in front pushes the buttons to the right, in the order given.
QHBoxLayout* RigaPulsantiQuery(std::initializer_list<QPushButton*> pulsanti)
{
    auto* riga = new QHBoxLayout;
    riga->addStretch();
    for (QPushButton* pulsante : pulsanti)
        riga->addWidget(pulsante);
    return riga;
}

// OK and Annulla at the bottom; OK accepts unless the dialog connects its
// own check.
void PulsantiOkAnnullaQuery(QDialog* dialogo, QVBoxLayout* layout, QPushButton*& ok, QPushButton*& annulla, bool okAccetta = true)
{
    // The new buttons go back to the caller through the two reference parameters, so the dialog's
    // fields are unset until this call. Call it after the other rows have been added, because it
    // appends to the end of the layout.
    ok = PulsanteQuery(dialogo, "BitBtnOk", QStringLiteral("OK"));
    annulla = PulsanteQuery(dialogo, "BitBtnAnnulla", QStringLiteral("Annulla"));
    ok->setDefault(true);
    layout->addLayout(RigaPulsantiQuery({ok, annulla}));
    // With okAccetta false the OK button does nothing yet. The caller must connect it, after this
    // call, to a handler that calls accept itself.
    if (okAccetta)
        QObject::connect(ok, &QPushButton::clicked, dialogo, &QDialog::accept);
    QObject::connect(annulla, &QPushButton::clicked, dialogo, &QDialog::reject);
}

void AvvisoQuery(const QString& testo)
{
    Dialogs().ShowMessage(MessageKind::Warning, testo);
}

// A date in the short date format when the text is one; the text as it
// stands otherwise.
QString DataRangeFormattata(const QString& testo, bool* valida = nullptr)
{
    // Blanks around the text are ignored only for the parsing: a text that is no date comes back
    // untrimmed. The flag is written in both cases, so callers need not preset it.
    QDate data;
    const bool ok = TryStrToDate(testo.trimmed(), data);
    if (valida)
        *valida = ok;
    return ok ? DateToStr(data) : testo;
}

} // namespace

// ---- TRangeForm

TRangeForm::TRangeForm(QWidget* owner, bool date)
    : QDialog(owner)
    , date_(date)
{
    setWindowTitle(QStringLiteral("Range Valori"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Inserisci i valori dell' intervallo"), this));
    auto* griglia = new QGridLayout;
    // Both kinds of edit are kept in the same QLineEdit pointers, so the rest of the dialog
    // handles dates and plain texts alike. This relies on TEditData deriving from QLineEdit.
    if (date) {
        EditValoreIniziale = ControlloQuery<TEditData>(this, "EditValoreIniziale");
        EditValoreFinale = ControlloQuery<TEditData>(this, "EditValoreFinale");
        // Leaving a field rewrites a recognised date in the short format. Anything else stays as
        // typed, without a warning, until OK checks it. The lambda copies the pointer because the
        // loop variable is gone when the signal arrives.
        for (QLineEdit* edit : {EditValoreIniziale, EditValoreFinale})
            connect(edit, &QLineEdit::editingFinished, this, [edit] { edit->setText(DataRangeFormattata(edit->text())); });
    } else {
        EditValoreIniziale = ControlloQuery<QLineEdit>(this, "EditValoreIniziale");
        EditValoreFinale = ControlloQuery<QLineEdit>(this, "EditValoreFinale");
    }
    griglia->addWidget(new QLabel(QStringLiteral("iniziale:"), this), 0, 0);
    griglia->addWidget(EditValoreIniziale, 0, 1);
    griglia->addWidget(new QLabel(QStringLiteral("finale  :"), this), 1, 0);
    griglia->addWidget(EditValoreFinale, 1, 1);
    layout->addLayout(griglia);
    // False because OK must first pass through BitBtnOkClick.
    PulsantiOkAnnullaQuery(this, layout, BitBtnOk, BitBtnAnnulla, false);
    connect(BitBtnOk, &QPushButton::clicked, this, [this] { RunHandler([this] { BitBtnOkClick(); }); });
    EditValoreIniziale->setFocus();
}

QString TRangeForm::Iniziale() const
{
    return EditValoreIniziale->text();
}

QString TRangeForm::Finale() const
{
    return EditValoreFinale->text();
}

// Checks the two ends according to the kind of range. Dates are parsed one by one, and an empty
// end is allowed. Plain texts are compared only when both ends are filled, by character code and
// not by numeric value: "100" and "20" pass, since "1" sorts before "2", while "B" and "A" are
// refused.
void TRangeForm::BitBtnOkClick()
{
    bool corretto = true;
    if (date_) {
        for (QLineEdit* edit : {EditValoreIniziale, EditValoreFinale}) {
            if (edit->text().trimmed().isEmpty())
                continue;
            bool valida = false;
            // Formatted again here so that the accepted text has the short format however OK was
            // reached.
            edit->setText(DataRangeFormattata(edit->text(), &valida));
            // One wrong end is enough to refuse the range, but the loop goes on so that the other
            // end is formatted too.
            corretto = corretto && valida;
        }
    } else if (!Iniziale().isEmpty() && !Finale().isEmpty()) {
        // Compared as texts, character by character.
        corretto = Iniziale() <= Finale();
    }
    // A refused range closes the dialog after the warning. The caller gets Rejected, the same as
    // for Annulla, and has to open the dialog again for another try.
    if (!corretto) {
        AvvisoQuery(QStringLiteral("Impostare correttamente i valori del range"));
        reject();
        return;
    }
    accept();
}

// ---- TZurIn1Form, TZurDataForm

TZurIn1Form::TZurIn1Form(QWidget* owner)
    : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Dialog"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Inserisci il valore:"), this));
    Edit1 = ControlloQuery<QLineEdit>(this, "Edit1");
    layout->addWidget(Edit1);
    // OK accepts directly, so an empty value can reach the caller.
    PulsantiOkAnnullaQuery(this, layout, BitBtnOk, BitBtnAnnulla);
    Edit1->setFocus();
}

TZurDataForm::TZurDataForm(QWidget* owner)
    : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Dialog"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Inserisci la data:"), this));
    EditData1 = ControlloQuery<TEditData>(this, "EditData1");
    layout->addWidget(EditData1);
    PulsantiOkAnnullaQuery(this, layout, BitBtnOk, BitBtnAnnulla);
    EditData1->setFocus();
}

// The text is formatted when it is read, not when OK is pressed. The validity flag is not asked
// for, so a text that is no date is returned without any sign of it and the caller has to test the
// result.
QString TZurDataForm::Valore() const
{
    return DataRangeFormattata(EditData1->text());
}

// ---- TFormuleForm

TFormuleForm::TFormuleForm(QWidget* owner, const QStringList& campi, const QString& corrente)
    : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Inserisci Formule"));
    auto* layout = new QVBoxLayout(this);
    auto* griglia = new QGridLayout;
    ComboBoxCampi = ControlloQuery<QComboBox>(this, "ComboBoxCampi");
    ComboBoxCampi->addItems(campi);
    // indexOf gives -1 for a field that is not in the list, and max turns that into 0. With fields
    // A, B, C the current field C selects index 2, while an unknown D selects A. The explicit
    // qsizetype is needed because indexOf does not return an int, and max wants both arguments of
    // one type.
    ComboBoxCampi->setCurrentIndex(std::max<qsizetype>(campi.indexOf(corrente), 0));
    ButtonAggiungiCampo = PulsanteQuery(this, "ButtonAggiungiCampo", QStringLiteral("Aggiungi campo alla formula"));
    EditFormula = ControlloQuery<QLineEdit>(this, "EditFormula");
    EditNomeRisposta = ControlloQuery<QLineEdit>(this, "EditNomeRisposta");
    griglia->addWidget(new QLabel(QStringLiteral("Campi:"), this), 0, 0);
    griglia->addWidget(ComboBoxCampi, 0, 1);
    griglia->addWidget(ButtonAggiungiCampo, 0, 2);
    griglia->addWidget(new QLabel(QStringLiteral("Formula:"), this), 1, 0);
    griglia->addWidget(EditFormula, 1, 1, 1, 2);
    griglia->addWidget(new QLabel(QStringLiteral("Nome campo risposta:"), this), 2, 0);
    griglia->addWidget(EditNomeRisposta, 2, 1, 1, 2);
    layout->addLayout(griglia);
    auto* aiuto = new QLabel(QStringLiteral(
        "Operatori tra numeri: x+y, x-y, x/y, x*y\n"
        "Operatori tra date: x+n, x-n\n"
        "Operatori tra stringhe: x+y\n"
        "Funzioni: SUM, COUNT, MIN, MAX, AVG, UPPER()\n"
        "Funzioni procedurali: SUMNOGROUP, SOMMAPROG, INTEROKRV\n"
        "  non sono eseguite dal solo motore SQL, non si possono combinare con altre funzioni,\n"
        "  richiedono che il campo sia selezionato; meglio usarle da sole in una query\n"
        "  e le altre funzioni nelle query successive.\n"
        "Parametri SOMMAPROG: (CampoDaSommare,CampoOrdinamento1,..CampoOrdinamentoN)"), this);
    aiuto->setObjectName("PanelAiuto");
    aiuto->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(aiuto);
    // OK is left unconnected here because an empty formula has to be caught first.
    PulsantiOkAnnullaQuery(this, layout, BitBtnOk, BitBtnAnnulla, false);
    connect(ButtonAggiungiCampo, &QPushButton::clicked, this, [this] { ButtonAggiungiCampoClick(); });
    connect(BitBtnOk, &QPushButton::clicked, this, [this] { RunHandler([this] { BitBtnOkClick(); }); });
}

// Adds the name at the end of the formula, wherever the cursor stands, and puts no operator or
// blank in between. With "A+" typed and B chosen the formula becomes "A+B"; a second click gives
// "A+BB".
void TFormuleForm::ButtonAggiungiCampoClick()
{
    EditFormula->setText(EditFormula->text() + ComboBoxCampi->currentText());
}

// Only the presence of a formula is tested; its syntax and the answer name are left to the caller.
// As in the range dialog, the warning is followed by reject, so the dialog does not stay open.
void TFormuleForm::BitBtnOkClick()
{
    if (EditFormula->text().isEmpty()) {
        AvvisoQuery(QStringLiteral("Formula non impostata!"));
        reject();
        return;
    }
    accept();
}

// ---- TRaggMesiForm

TRaggMesiForm::TRaggMesiForm(QWidget* owner, const QStringList& campiData)
    : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Estrazione anni e mesi"));
    auto* layout = new QVBoxLayout(this);
    ComboBoxCampiData = ControlloQuery<QComboBox>(this, "ComboBoxCampiData");
    ComboBoxCampiData->addItems(campiData);
    layout->addWidget(new QLabel(QStringLiteral("Campo data:"), this));
    layout->addWidget(ComboBoxCampiData);
    auto* dato = new QGroupBox(QStringLiteral("Dato da estrarre:"), this);
    // The object name belongs to the group box. The two radio buttons are its children, which
    // makes them exclude each other. Neither is checked at the start, so the user has to make a
    // choice before OK passes.
    dato->setObjectName("RadioDato");
    auto* scelte = new QHBoxLayout(dato);
    RadioAnno = new QRadioButton(QStringLiteral("Anno"), dato);
    RadioAnno->setObjectName("RadioAnno");
    RadioMese = new QRadioButton(QStringLiteral("Mese"), dato);
    RadioMese->setObjectName("RadioMese");
    scelte->addWidget(RadioAnno);
    scelte->addWidget(RadioMese);
    layout->addWidget(dato);
    EditNomeRisposta = ControlloQuery<QLineEdit>(this, "EditNomeRisposta");
    layout->addWidget(new QLabel(QStringLiteral("Nome campo risposta:"), this));
    layout->addWidget(EditNomeRisposta);
    PulsantiOkAnnullaQuery(this, layout, BitBtnOk, BitBtnAnnulla, false);
    for (QRadioButton* scelta : {RadioAnno, RadioMese})
        connect(scelta, &QRadioButton::toggled, this, [this, scelta](bool scelto) {
            // Changing the choice fires toggled twice, once for the button switched off and once
            // for the one switched on; only the latter counts. The caption is proposed as the
            // answer name only while the field is empty. Choosing Anno fills in "Anno", and a
            // later change to Mese leaves that text, just as it leaves a name typed by the user.
            if (scelto && EditNomeRisposta->text().isEmpty())
                EditNomeRisposta->setText(scelta->text());
        });
    connect(BitBtnOk, &QPushButton::clicked, this, [this] { RunHandler([this] { BitBtnOkClick(); }); });
}

// The tests run from top to bottom and only the first one that fails is reported. No branch calls
// reject, so after a warning the dialog stays open with its entries and the user can complete
// them. The combo text is empty when no date fields were passed in.
void TRaggMesiForm::BitBtnOkClick()
{
    if (ComboBoxCampiData->currentText().isEmpty())
        AvvisoQuery(QStringLiteral("Selezionare un campo data!"));
    else if (!RadioAnno->isChecked() && !RadioMese->isChecked())
        AvvisoQuery(QStringLiteral("Selezionare il dato da estrarre!"));
    else if (EditNomeRisposta->text().isEmpty())
        AvvisoQuery(QStringLiteral("Impostare il nome del campo di risposta!"));
    else
        accept();
}

// ---- TEditCondForm

TEditCondForm::TEditCondForm(QWidget* owner, const QString& condizione)
    : QDialog(owner)
{
    setWindowTitle(QStringLiteral("EDITAZIONE CONDIZIONE QUERY"));
    auto* layout = new QVBoxLayout(this);
    Memo1 = ControlloQuery<QPlainTextEdit>(this, "Memo1");
    // Tab moves on to the buttons instead of going into the condition as a character.
    Memo1->setTabChangesFocus(true);
    // Set before the signal is connected, so the limit below acts on later changes only.
    Memo1->setPlainText(condizione);
    // The field list holds at most 1024 characters.
    connect(Memo1, &QPlainTextEdit::textChanged, this, [this] {
        // Cutting the text fires textChanged again from inside this handler. The nested call finds
        // exactly 1024 characters and stops, so the size test also ends the recursion.
        const QString testo = Memo1->toPlainText();
        if (testo.size() > 1024) {
            // The excess is taken from the end, wherever the typing happened: ten characters
            // pasted into the middle of a full text push out its last ten. Replacing the text also
            // puts the cursor back at the start, hence the move that follows.
            Memo1->setPlainText(testo.left(1024));
            Memo1->moveCursor(QTextCursor::End);
        }
    });
    layout->addWidget(Memo1);
    PulsantiOkAnnullaQuery(this, layout, BitBtnOk, BitBtnAnnulla);
    // Takes back the default set by the helper. Enter belongs to the text here, as a condition may
    // run over several lines.
    BitBtnOk->setDefault(false);
    resize(520, 260);
}

// ---- TCalcSommaForm

TCalcSommaForm::TCalcSommaForm(QWidget* owner, const QStringList& campi)
    : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Inserimento somma"));
    auto* layout = new QVBoxLayout(this);
    auto* spiegazione = new QLabel(QStringLiteral(
        "Viene prodotta una somma per ogni riga di raggruppamento;\n"
        "il raggruppamento è dato dai campi visualizzati."), this);
    layout->addWidget(spiegazione);
    ListBoxCampi = ControlloQuery<QListWidget>(this, "ListBoxCampi");
    // Sorts a copy, as the caller's list is const. Rows therefore need not match positions in
    // campi, so the choice must be read as text and not as an index. The sort is case-sensitive:
    // "Zeta" comes before "alfa".
    QStringList ordinati = campi;
    ordinati.sort();
    ListBoxCampi->addItems(ordinati);
    layout->addWidget(ListBoxCampi);
    EditNomeRisposta = ControlloQuery<QLineEdit>(this, "EditNomeRisposta");
    EditNomeRisposta->setText(QStringLiteral("Tot"));
    layout->addWidget(new QLabel(QStringLiteral("Nome campo risposta:"), this));
    layout->addWidget(EditNomeRisposta);
    PulsantiOkAnnullaQuery(this, layout, BitBtnOk, BitBtnAnnulla, false);
    connect(BitBtnOk, &QPushButton::clicked, this, [this] { BitBtnOkClick(); });
}

// Without a current field or an answer name the click has no effect: no message appears and the
// dialog stays open. Accepted therefore guarantees that both are there.
void TCalcSommaForm::BitBtnOkClick()
{
    if (ListBoxCampi->currentItem() && !EditNomeRisposta->text().isEmpty())
        accept();
}

// ---- TEliminaForm

TEliminaForm::TEliminaForm(QWidget* owner, const QStringList& testate)
    : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Elimina tabella collegata"));
    auto* layout = new QVBoxLayout(this);
    ComboBoxTabelle = ControlloQuery<QComboBox>(this, "ComboBoxTabelle");
    ComboBoxTabelle->addItems(testate);
    // Filling an empty combo box selects its first entry. Clearing the selection means that no
    // table is offered for deletion unless the user picks it. OK does not check this, so the
    // caller must expect index -1 and an empty text.
    ComboBoxTabelle->setCurrentIndex(-1);
    layout->addWidget(new QLabel(QStringLiteral("Tabella da eliminare:"), this));
    layout->addWidget(ComboBoxTabelle);
    PulsantiOkAnnullaQuery(this, layout, BitBtnOk, BitBtnAnnulla);
}

// ---- TQRaggruppamentiForm

TQRaggruppamentiForm::TQRaggruppamentiForm(QWidget* owner, const QString& campo, const QString& nomeColonna)
    : QDialog(owner)
{
    setWindowTitle(QStringLiteral("QRaggruppamentiForm"));
    auto* layout = new QVBoxLayout(this);
    auto* testo = new QLabel(QStringLiteral("Conteggia i valori sul campo con il fuoco corrente per ogni combinazione "
                                            "di valori differenti sui campi selezionati"), this);
    testo->setWordWrap(true);
    layout->addWidget(testo);
    EditCampo = ControlloQuery<QLineEdit>(this, "EditCampo");
    EditCampo->setText(campo);
    // The field only shows what will be counted; the user can change just the column name and the
    // check box.
    EditCampo->setReadOnly(true);
    EditNomeColonna = ControlloQuery<QLineEdit>(this, "EditNomeColonna");
    EditNomeColonna->setText(nomeColonna);
    CheckBoxDeseleziona = ControlloQuery<QCheckBox>(this, "CheckBoxDeseleziona");
    CheckBoxDeseleziona->setText(QStringLiteral("Deseleziona tutti i campi"));
    layout->addWidget(new QLabel(QStringLiteral("Campo con il fuoco corrente"), this));
    layout->addWidget(EditCampo);
    layout->addWidget(new QLabel(QStringLiteral("Nome colonna con conteggi"), this));
    layout->addWidget(EditNomeColonna);
    layout->addWidget(CheckBoxDeseleziona);
    // Built without the OK/Annulla helper because the names and captions differ. Neither button is
    // made the default, so Enter does not close the dialog.
    ButtonOk = PulsanteQuery(this, "ButtonOk", QStringLiteral("Ok"));
    ButtonCancel = PulsanteQuery(this, "ButtonCancel", QStringLiteral("Cancel"));
    layout->addLayout(RigaPulsantiQuery({ButtonOk, ButtonCancel}));
    // Accepts without a check: an empty column name is passed on to the caller.
    connect(ButtonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// ---- TSommaForm

TSommaForm::TSommaForm(QWidget* owner, const QStringList& campi, std::function<double(const QString&)> somma)
    : QDialog(owner)
    , somma_(std::move(somma))
{
    setWindowTitle(QStringLiteral("Calcolo somma"));
    auto* layout = new QVBoxLayout(this);
    ComboBoxCampi = ControlloQuery<QComboBox>(this, "ComboBoxCampi");
    ComboBoxCampi->addItems(campi);
    layout->addWidget(new QLabel(QStringLiteral("Campo da sommare:"), this));
    layout->addWidget(ComboBoxCampi);
    ButtonCalcolaSomma = PulsanteQuery(this, "ButtonCalcolaSomma", QStringLiteral("&Calcola somma"));
    ButtonChiudi = PulsanteQuery(this, "ButtonChiudi", QStringLiteral("Ch&iudi"));
    layout->addLayout(RigaPulsantiQuery({ButtonCalcolaSomma, ButtonChiudi}));
    // The callback is kept and called at each click, so whatever it refers to must live as long as
    // the dialog.
    connect(ButtonCalcolaSomma, &QPushButton::clicked, this, [this] { RunHandler([this] { ButtonCalcolaSommaClick(); }); });
    // Closing is the only way out and gives Rejected. This dialog returns no result, so that value
    // does not mean a failure.
    connect(ButtonChiudi, &QPushButton::clicked, this, &QDialog::reject);
}

void TSommaForm::ButtonCalcolaSommaClick()
{
    // The text is empty when there are no fields to choose from; the callback is then never
    // called.
    if (ComboBoxCampi->currentText().isEmpty())
        return;
    // The dialog stays open after the message, so several fields can be summed one after the
    // other.
    Dialogs().ShowMessage(MessageKind::Information, FormattaNumeroDueDecimali(somma_(ComboBoxCampi->currentText())));
}

// ---- TOrdETotForm

TOrdETotForm::TOrdETotForm(QWidget* owner, const QStringList& disponibili, const QStringList& chiave,
    const QStringList& numerici, const QStringList& totali, bool decrescente)
    : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Ordinamento e Totali"));
    auto* layout = new QVBoxLayout(this);
    auto* griglia = new QGridLayout;
    // Fills the list pointer through the reference and puts the title in row 0 and the list in row
    // 1 of the given column. The four calls below thus stand side by side.
    auto lista = [&](QListWidget*& campo, const char* nome, const QString& titolo, const QStringList& voci, int colonna) {
        campo = ControlloQuery<QListWidget>(this, nome);
        campo->addItems(voci);
        griglia->addWidget(new QLabel(titolo, this), 0, colonna);
        griglia->addWidget(campo, 1, colonna);
    };
    lista(ListBoxDisponibili, "ListBoxDisponibili", QStringLiteral("Campi disponibili:"), disponibili, 0);
    lista(ListBoxChiave, "ListBoxChiave", QStringLiteral("Chiave:"), chiave, 1);
    lista(ListBoxNumerici, "ListBoxNumerici", QStringLiteral("Campi numerici:"), numerici, 2);
    lista(ListBoxTotali, "ListBoxTotali", QStringLiteral("Campi con totali:"), totali, 3);
    layout->addLayout(griglia);
    auto* criterio = new QGroupBox(QStringLiteral("Criterio di ordinamento:"), this);
    criterio->setObjectName("RadioCriterio");
    auto* scelte = new QHBoxLayout(criterio);
    RadioCrescente = new QRadioButton(QStringLiteral("Crescente"), criterio);
    RadioCrescente->setObjectName("RadioCrescente");
    RadioDecrescente = new QRadioButton(QStringLiteral("Decrescente"), criterio);
    RadioDecrescente->setObjectName("RadioDecrescente");
    (decrescente ? RadioDecrescente : RadioCrescente)->setChecked(true);
    scelte->addWidget(RadioCrescente);
    scelte->addWidget(RadioDecrescente);
    layout->addWidget(criterio);
    ButtonAggiorna = PulsanteQuery(this, "ButtonAggiorna", QStringLiteral("&Aggiorna"));
    ButtonChiudi = PulsanteQuery(this, "ButtonChiudi", QStringLiteral("Ch&iudi"));
    layout->addLayout(RigaPulsantiQuery({ButtonAggiorna, ButtonChiudi}));
    // Nothing is applied here. Aggiorna only accepts, and the four lists and the radio buttons
    // hold the new state for the caller. Chiudi rejects, but the moves already made remain visible
    // in the lists.
    connect(ButtonAggiorna, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonChiudi, &QPushButton::clicked, this, &QDialog::reject);
    // The lists form two separate pairs, available with key and numeric with totals, and a double
    // click moves an entry to the partner list. Only the move into the key passes true, as only
    // the key has a maximum length.
    connect(ListBoxDisponibili, &QListWidget::itemDoubleClicked, this, [this] { Sposta(ListBoxDisponibili, ListBoxChiave, true); });
    connect(ListBoxChiave, &QListWidget::itemDoubleClicked, this, [this] { Sposta(ListBoxChiave, ListBoxDisponibili, false); });
    connect(ListBoxNumerici, &QListWidget::itemDoubleClicked, this, [this] { Sposta(ListBoxNumerici, ListBoxTotali, false); });
    connect(ListBoxTotali, &QListWidget::itemDoubleClicked, this, [this] { Sposta(ListBoxTotali, ListBoxNumerici, false); });
}

// Moves the current entry, which after a double click is the one clicked, to the end of the other
// list. The key therefore grows in the order of the clicks, and an entry sent back goes last
// instead of to its former place.
void TOrdETotForm::Sposta(QListWidget* da, QListWidget* a, bool chiave)
{
    QListWidgetItem* voce = da->currentItem();
    if (!voce)
        return;
    // Tested before the move: with 30 entries in the key one more is let in, giving 31, and the
    // next is refused and stays where it was.
    if (chiave && a->count() >= MassimoChiave) {
        AvvisoQuery(QStringLiteral("Attenzione: Troppi campi in Chiave di ordinamento"));
        return;
    }
    // takeItem removes the entry without deleting it and addItem hands it to the other list, so
    // ownership passes on and no copy is made.
    a->addItem(da->takeItem(da->row(voce)));
}

// ---- TMostraMemoForm

TMostraMemoForm::TMostraMemoForm(QWidget* owner, const QString& campo, const QString& testo)
    : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Campo ") + campo);
    // The owner may be null; the dialog then keeps its default icon.
    if (owner)
        setWindowIcon(owner->windowIcon());
    auto* layout = new QVBoxLayout(this);
    Memo1 = ControlloQuery<QPlainTextEdit>(this, "Memo1");
    Memo1->setTabChangesFocus(true);
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setPlainText(testo);
    layout->addWidget(Memo1);
    ButtonChiudi = PulsanteQuery(this, "ButtonChiudi", QStringLiteral("Chiudi"));
    layout->addLayout(RigaPulsantiQuery({ButtonChiudi}));
    // Chiudi accepts here, whereas closing the window by other means rejects. There is nothing to
    // save, so both mean the same.
    connect(ButtonChiudi, &QPushButton::clicked, this, &QDialog::accept);
    resize(480, 320);
}
