// The field list of the query form: the keys and commands that select
// fields, write conditions and add or remove linked tables.
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QTableView>
#include <functional>

#include "platform/data/TableDataSet.h"
#include "platform/ui/Dialogs.h"
#include "query/editing/DialoghiQuery.h"
#include "query/editing/IBAGG.h"
#include "query/editing/ScrittureCondizione.h"
#include "query/engine/IBFquer.h"
#include "query/form/IBLquery.h"
#include "query/form/ModelloDefinizione.h"
#include "ui_IBLquery.h"

namespace {

const QString MessaggioQueryBloccata = QStringLiteral("Attenzione: operazione non possibile, la Query è bloccata!");

// Names come in definition order, with duplicates kept. Only hidden and plainly shown fields are
// offered to `scelta`; headers, lock rows, chain markers and fields marked for a union are passed
// over.
QStringList NomiCampiDefinizione(const DefinizioneQuery& definizione, const std::function<bool(const RigaQuery&)>& scelta)
{
    QStringList nomi;
    for (const RigaQuery& riga : definizione)
        if ((riga.Mostra == TipoRiga::CampoNascosto || riga.Mostra == TipoRiga::CampoMostrato) && scelta(riga))
            nomi << riga.Nome;
    return nomi;
}

} // namespace

// The pointer leads into the definition's own vector, so it must not be used after rows are added
// or removed. Without a current cell the row is -1 and the result is null.
RigaQuery* TIBLQueryForm::RigaCorrente()
{
    const int riga = ui->DBGrid1->currentIndex().row();
    if (riga < 0 || riga >= int(definizione_.size()))
        return nullptr;
    return &definizione_[size_t(riga)];
}

// Writing through the model rather than into the row lets the model refuse. Callers with a further
// step, such as opening the editor or deselecting the fields, take it only on true.
bool TIBLQueryForm::ScriviCondizione(const QString& condizione)
{
    const int riga = ui->DBGrid1->currentIndex().row();
    return modelloDefinizione_->setData(modelloDefinizione_->index(riga, ModelloDefinizione::ColonnaCondizione), condizione);
}

void TIBLQueryForm::ApriEditorCondizione()
{
    const QModelIndex cella = modelloDefinizione_->index(ui->DBGrid1->currentIndex().row(), ModelloDefinizione::ColonnaCondizione);
    // The cursor may stand in another column, so it is moved to the condition before editing
    // starts.
    ui->DBGrid1->setCurrentIndex(cella);
    ui->DBGrid1->edit(cella);
    // The caret after the text, as typing goes on from there.
    if (auto* editor = qobject_cast<QLineEdit*>(ui->DBGrid1->indexWidget(cella))) {
        // A cell editor opens with its text selected, and the first key typed would replace the
        // whole condition.
        editor->deselect();
        editor->end(false);
    }
}

// To be called after a change to definizione_ made outside the model. The cursor position is taken
// before the reload and then held within the new size: with the cursor on row index 9 and six rows
// left it lands on index 5. Without a cursor it goes to the first row and column.
void TIBLQueryForm::RiportaDefinizione()
{
    const QModelIndex corrente = ui->DBGrid1->currentIndex();
    modelloDefinizione_->Ricarica();
    const int riga = std::min(corrente.row(), int(definizione_.size()) - 1);
    ui->DBGrid1->setCurrentIndex(modelloDefinizione_->index(std::max(riga, 0), std::max(corrente.column(), 0)));
}

// For commands that tell the user why they do nothing; the function keys and the double click test
// Bloccata themselves and stay silent.
bool TIBLQueryForm::RifiutaSeBloccata()
{
    if (Bloccata)
        Dialogs().ShowMessage(MessageKind::Warning, MessaggioQueryBloccata);
    return Bloccata;
}

// Acts on key release and consumes the keys it handles. F3 to F10 belong to the definition grid or
// a line editor inside it, F3 to F7 to the answer grid; everything else goes on to the dialog.
bool TIBLQueryForm::eventFilter(QObject* oggetto, QEvent* evento)
{
    if (evento->type() == QEvent::KeyRelease) {
        const int tasto = static_cast<QKeyEvent*>(evento)->key();
        // The keys work in the cell editor too, on the text typed so far.
        const bool editor = qobject_cast<QLineEdit*>(oggetto) && ui->DBGrid1->isAncestorOf(static_cast<QWidget*>(oggetto));
        if ((oggetto == ui->DBGrid1 || editor) && tasto >= Qt::Key_F3 && tasto <= Qt::Key_F10) {
            // Done before the command runs, because the commands read the condition from the
            // definition and would miss the text still in the editor.
            if (editor)
                PostaModifica();
            RunHandler([&] { DBGrid1KeyUp(tasto); });
            return true;
        }
        if (oggetto == ui->DBGrid2 && tasto >= Qt::Key_F3 && tasto <= Qt::Key_F7) {
            RunHandler([&] { DBGrid2KeyUp(tasto); });
            return true;
        }
    }
    return QDialog::eventFilter(oggetto, evento);
}

// On a locked query F4, F5, F6 and F10 still work, as they only write a condition; F3, F7, F8 and
// F9 do nothing.
void TIBLQueryForm::DBGrid1KeyUp(int key)
{
    const RigaQuery* riga = RigaCorrente();
    if (!riga)
        return;
    // Handled before the test on the row kind, so the condition editor also opens on rows that are
    // not fields, such as table headers.
    if (key == Qt::Key_F9) {
        if (!Bloccata)
            EditorCondizione();
        return;
    }
    if (!RigaCampo(riga->Mostra))
        return;
    switch (key) {
    case Qt::Key_F3:
        if (!Bloccata)
            SelezionaRigaInt();
        break;
    case Qt::Key_F4: MettiParentesi(); break;
    case Qt::Key_F5: InserisciNomeCampo(); break;
    case Qt::Key_F6: InserisciRange(); break;
    case Qt::Key_F7:
        if (!Bloccata)
            InserisciFormule();
        break;
    case Qt::Key_F8:
        if (!Bloccata)
            RaggruppaMesi();
        break;
    case Qt::Key_F10: InserisciValore(); break;
    default: break;
    }
}

void TIBLQueryForm::DBGrid1DblClick()
{
    if (!Bloccata)
        SelezionaRigaInt();
}

void TIBLQueryForm::SelezionaRigaInt()
{
    RigaQuery* riga = RigaCorrente();
    // The grid is reloaded only when SelezionaRiga reports a change.
    if (riga && SelezionaRiga(*riga))
        RiportaDefinizione();
}

void TIBLQueryForm::ButtonSelezionaTuttoClick()
{
    if (RifiutaSeBloccata())
        return;
    SelezionaTutto(definizione_);
    RiportaDefinizione();
}

void TIBLQueryForm::ButtonDeselezionaTuttoClick()
{
    if (RifiutaSeBloccata())
        return;
    DeselezionaTutto(definizione_);
    modelloDefinizione_->Ricarica();
    // The cursor goes back to the first row, where RiportaDefinizione would have left it in place.
    ui->DBGrid1->setCurrentIndex(modelloDefinizione_->index(0, ModelloDefinizione::ColonnaCondizione));
}

void TIBLQueryForm::MettiParentesi()
{
    const RigaQuery* riga = RigaCorrente();
    if (!riga)
        return;
    // The leading :: reaches the free function, which the method of the same name hides. It only
    // computes the new text and whether typing should go on; the condition changes in the next
    // step, and the editor opens only if the model took it.
    const EsitoParentesi esito = ::MettiParentesi(riga->Condizione);
    if (ScriviCondizione(esito.Condizione) && esito.ApriEditor)
        ApriEditorCondizione();
}

void TIBLQueryForm::InserisciNomeCampo()
{
    // The name goes after the existing text with no space added: "> 5 AND " on field IMPORTO
    // becomes "> 5 AND IMPORTO".
    if (const RigaQuery* riga = RigaCorrente())
        ScriviCondizione(riga->Condizione + riga->Nome);
}

void TIBLQueryForm::InserisciRange()
{
    const RigaQuery* riga = RigaCorrente();
    if (!riga)
        return;
    const QString nome = riga->Nome;
    // The field's type decides whether the dialog asks for dates or plain text, and then how
    // TestoRange writes the two limits.
    const int tipo = motore_->DeterminaTipoCampo(nome);
    TRangeForm range(this, InserimentoComeData(tipo));
    if (Dialogs().ExecModal(range) != QDialog::Accepted)
        return;
    const QString testo = TestoRange(nome, tipo, range.Iniziale(), range.Finale());
    // An empty text leaves the present condition as it was instead of erasing it.
    if (!testo.isEmpty())
        ScriviCondizione(testo);
}

// Replaces the condition with one on a single value. The type selects one of two dialogs, and both
// hand over a string that TestoValore turns into the condition. Cancelling either leaves the row
// unchanged.
void TIBLQueryForm::InserisciValore()
{
    const RigaQuery* riga = RigaCorrente();
    if (!riga)
        return;
    const QString nome = riga->Nome;
    const int tipo = motore_->DeterminaTipoCampo(nome);
    QString valore;
    if (InserimentoComeData(tipo)) {
        TZurDataForm data(this);
        if (Dialogs().ExecModal(data) != QDialog::Accepted)
            return;
        valore = data.Valore();
    } else {
        TZurIn1Form testo(this);
        if (Dialogs().ExecModal(testo) != QDialog::Accepted)
            return;
        valore = testo.Edit1->text();
    }
    ScriviCondizione(TestoValore(nome, tipo, valore));
}

void TIBLQueryForm::InserisciFormule()
{
    const RigaQuery* riga = RigaCorrente();
    if (!riga)
        return;
    // The filter accepts everything, so every hidden or plainly shown field can be used in the
    // formula, whatever its type; the current one is passed as well.
    TFormuleForm formule(this, NomiCampiDefinizione(definizione_, [](const RigaQuery&) { return true; }), riga->Nome);
    if (Dialogs().ExecModal(formule) == QDialog::Accepted)
        ScriviCondizione(TestoFormula(formule.EditFormula->text(), formule.EditNomeRisposta->text()));
}

// Offers only the fields with type code 9 or 11. The condition is written on the current row, even
// when the field picked in the dialog is another one.
void TIBLQueryForm::RaggruppaMesi()
{
    const QStringList date = NomiCampiDefinizione(definizione_, [this](const RigaQuery& riga) {
        const int tipo = motore_->DeterminaTipoCampo(riga.Nome);
        return tipo == 9 || tipo == 11;
    });
    TRaggMesiForm mesi(this, date);
    if (Dialogs().ExecModal(mesi) == QDialog::Accepted)
        ScriviCondizione(TestoEstrazione(mesi.ComboBoxCampiData->currentText(), mesi.RadioAnno->isChecked(),
            mesi.EditNomeRisposta->text()));
}

void TIBLQueryForm::EditorCondizione()
{
    const RigaQuery* riga = RigaCorrente();
    if (!riga)
        return;
    TEditCondForm editor(this, riga->Condizione);
    // The memo can hold several lines, so its text passes through EliminaInvio2 before it is
    // stored.
    if (Dialogs().ExecModal(editor) == QDialog::Accepted)
        ScriviCondizione(EliminaInvio2(editor.Memo1->toPlainText()));
}

void TIBLQueryForm::ButtonAggiungiTClick()
{
    if (RifiutaSeBloccata())
        return;
    // Keeps modificaInterna_ raised while the dialog works on the definition, and puts it back
    // when the method ends.
    const QScopedValueRollback interna(modificaInterna_, true);
    TIBAggForm aggiungi(this, sezione_, definizione_, *dati_, TransazioneDati());
    if (Dialogs().ExecModal(aggiungi) == QDialog::Accepted)
        RiportaDefinizione();
}

// Removes a linked table in guarded steps: lock, choice, use by others, confirmation. Nothing in
// the definition changes before the last one is passed.
void TIBLQueryForm::ButtonEliminaTClick()
{
    if (RifiutaSeBloccata())
        return;
    TEliminaForm elimina(this, TestateRimovibili(definizione_));
    if (Dialogs().ExecModal(elimina) != QDialog::Accepted || elimina.ComboBoxTabelle->currentText().isEmpty())
        return;
    const QString testata = elimina.ComboBoxTabelle->currentText();
    // Another table's link that names this alias would be left pointing at a table no longer in
    // the query, so such a table is refused before the user is asked to confirm.
    if (AliasUsato(definizione_, AliasTestata(definizione_, testata))) {
        Dialogs().ShowMessage(MessageKind::Warning, QStringLiteral("Cancellazione Impossibile: la tabella da eliminare")
                + u'\r' + QStringLiteral("ha un collegamento con una tabella presente nella query!"));
        return;
    }
    // The result is the position of the chosen button, so 0 is OK and anything else leaves the
    // definition alone.
    if (Dialogs().Question(QStringLiteral("Elimino la tabella e gli elementi ad essa collegata?"),
            {QStringLiteral("OK"), QStringLiteral("Annulla")}) != 0)
        return;
    EliminaTabellaCollegata(definizione_, testata);
    RiportaDefinizione();
}

void TIBLQueryForm::Inseriscisommaconraggruppamentocorrente1Click()
{
    QStringList numerici;
    // Candidates come from the columns of the main table, not from the definition, and only the
    // numeric types listed here can be summed.
    for (const auto& [nome, tipo] : motore_->ColonneTabella(nomeTabella_).Tipi)
        if (tipo == FieldType::Smallint || tipo == FieldType::Integer || tipo == FieldType::Float
            || tipo == FieldType::BCD || tipo == FieldType::Largeint)
            numerici << nome;
    TCalcSommaForm somma(this, numerici);
    if (Dialogs().ExecModal(somma) != QDialog::Accepted)
        return;
    const QString campo = somma.ListBoxCampi->currentItem()->text();
    // Only the first row with that name gets the sum; later rows of the same name, as in a
    // repeated block, stay as they are. If no row has it, nothing is written.
    for (int i = 0; i < int(definizione_.size()); ++i) {
        if (definizione_[size_t(i)].Nome != campo)
            continue;
        // ScriviCondizione writes on the current row, so the cursor has to move there first.
        ui->DBGrid1->setCurrentIndex(modelloDefinizione_->index(i, ModelloDefinizione::ColonnaCondizione));
        ScriviCondizione(TestoSommaRaggruppamento(campo, somma.EditNomeRisposta->text()));
        return;
    }
}

// Shared by the count and sum buttons: `conteggio` picks the proposed column name, TOT or VALORE,
// and the kind of condition TestoConteggio builds for the current field.
void TIBLQueryForm::ConteggioOSomma(bool conteggio)
{
    const RigaQuery* riga = RigaCorrente();
    if (!riga)
        return;
    TQRaggruppamentiForm raggruppamenti(this, riga->Nome, conteggio ? QStringLiteral("TOT") : QStringLiteral("VALORE"));
    if (Dialogs().ExecModal(raggruppamenti) != QDialog::Accepted)
        return;
    // A row that cannot be edited takes no condition, and nothing follows.
    if (!ScriviCondizione(TestoConteggio(conteggio, riga->Nome, raggruppamenti.EditNomeColonna->text())))
        return;
    // Deselecting comes after the write, since `riga` and the cursor must still refer to the
    // chosen field when its condition is built and stored.
    if (raggruppamenti.CheckBoxDeseleziona->isChecked()) {
        DeselezionaTutto(definizione_);
        modelloDefinizione_->Ricarica();
        ui->DBGrid1->setCurrentIndex(modelloDefinizione_->index(0, ModelloDefinizione::ColonnaCondizione));
    }
}

void TIBLQueryForm::ButtonCountClick()
{
    ConteggioOSomma(true);
}

void TIBLQueryForm::ButtonSumClick()
{
    ConteggioOSomma(false);
}
