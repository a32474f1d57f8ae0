// The answer view of the query form: keys, number formats, column layout,
// order and totals, sum, record count, record view, long texts and the copy
// of the statement.
#include <QAction>
#include <algorithm>
#include <QHeaderView>
#include <QListWidget>
#include <QRadioButton>
#include <QTableView>

#include "platform/data/DataSetModel.h"
#include "platform/data/MemoryDataSet.h"
#include "platform/data/QueryDataSet.h"
#include "platform/format/Formats.h"
#include "platform/ui/Dialogs.h"
#include "query/editing/DialoghiQuery.h"
#include "query/engine/IBFquer.h"
#include "query/form/IBLquery.h"
#include "session/Utilita.h"
#include "ui_IBLquery.h"

namespace {

bool CampoNumericoRisposta(FieldType tipo)
{
    return tipo == FieldType::Smallint || tipo == FieldType::Integer || tipo == FieldType::Float || tipo == FieldType::BCD;
}

// These fields get special treatment throughout: split into lines in the record view, kept out of
// the fields offered for sorting, and given a menu entry of their own.
bool CampoTestoLungo(FieldType tipo)
{
    return tipo == FieldType::Blob || tipo == FieldType::Memo;
}

// Every row of the data set read.
int LeggiTuttaRisposta(DataSet& dati)
{
    // The loop also ends when a fetch brings no rows, so a data set that never reports itself
    // complete cannot keep it running forever.
    while (!dati.AllRowsKnown() && dati.FetchMore(QueryDataSet::ChunkRows) > 0) {
    }
    return dati.RowsKnown();
}

} // namespace

// Returns false and leaves testo untouched when no special format applies, and the caller then
// writes the value its usual way. Format 1 has two decimals and 2 has none; 0 falls through to
// false.
bool TIBLQueryForm::TestoNumeroRisposta(FieldType tipo, int visualizzazione, const QVariant& valore, QString& testo)
{
    if ((tipo != FieldType::Float && tipo != FieldType::BCD) || (visualizzazione != 1 && visualizzazione != 2))
        return false;
    testo = visualizzazione == 1 ? FormattaNumeroDueDecimali(valore.toDouble()) : FormattaNumeroSenzaDecimali(valore.toDouble());
    return true;
}

// Counts how many lines the long texts of the current record take when wrapped to their column
// width, and returns the largest count, or 0 if there is no long field.
int TIBLQueryForm::DeterminaNumeroMassimoRighe(DataSet& dati)
{
    int massimo = 0;
    for (int campo = 0; campo < dati.FieldCount(); ++campo) {
        const DataField& definizione = dati.Fields(campo);
        // The record view's values are the lines of every field.
        if (!CampoTestoLungo(definizione.DataType) && !(&dati == vistaRecord_.get() && campo == 1))
            continue;
        // In the record view the width is the longest value MostraUnRecord put there. For the
        // answer it is the layout's Dim, read by field number, which is why aspetto_ must stay in
        // field order.
        int larghezza = &dati == vistaRecord_.get() ? LunghezzaMassimaValore : DimensioneIniziale(definizione);
        if (&dati != vistaRecord_.get() && campo < int(aspetto_.size()))
            larghezza = aspetto_[size_t(campo)].Dim;
        larghezza = std::max(larghezza, int(definizione.FieldName.size()));
        const QString testo = dati.FieldText(definizione.FieldName);
        int righe = 0;
        for (int posizione = 0; posizione < testo.size();) {
            QString linea;
            const int letti = EstraiRigaTesto(testo, linea, posizione, larghezza);
            // A step that consumes no characters would leave posizione where it is and repeat
            // forever.
            if (letti <= 0)
                break;
            // Blank lines are not counted, but posizione still moves past them.
            if (!linea.isEmpty())
                ++righe;
            posizione += letti;
        }
        massimo = std::max(massimo, righe);
    }
    return massimo;
}

// Widths are in characters, not pixels. They leave room for the longest text of the type where it
// is fixed: 6 for "-32768", 11 for "-2147483648".
int TIBLQueryForm::DimensioneIniziale(const DataField& campo)
{
    switch (campo.DataType) {
    // A declared size of 200 is cut to 60, and a size of 0 still gives 1.
    case FieldType::String: return std::clamp(campo.Size, 1, 60);
    case FieldType::Smallint: return 6;
    case FieldType::Integer: return 11;
    case FieldType::Largeint: return 15;
    case FieldType::Float:
    case FieldType::BCD: return 10;
    case FieldType::Date: return 10;
    case FieldType::Time: return 8;
    case FieldType::DateTime: return 18;
    case FieldType::Boolean: return 5;
    default: return 10;
    }
}

// Translates the grid's current column into the field's number, or -1 when there is no current
// cell. Dragging columns does not matter here, because the index keeps the model's column and not
// the place on screen.
int TIBLQueryForm::CampoCorrenteRisposta() const
{
    const int colonna = ui->DBGrid2->currentIndex().column();
    if (colonna < 0 || colonna >= modelloRisposta_->ColumnCount())
        return -1;
    return modelloRisposta_->ColumnAt(colonna).Field;
}

void TIBLQueryForm::DBGrid2KeyUp(int key)
{
    // F7 is handled before the check on the record view because the same key has to close it; the
    // other keys do nothing while that view is open.
    if (key == Qt::Key_F7) {
        MostraUnRecord();
        return;
    }
    if (vistaRecordAttiva_)
        return;
    const int campo = CampoCorrenteRisposta();
    QHeaderView* titoli = ui->DBGrid2->horizontalHeader();
    switch (key) {
    case Qt::Key_F3: {
        // The last visible column cannot be hidden, since no column would be left to select.
        if (campo < 0 || titoli->count() - titoli->hiddenSectionCount() <= 1)
            return;
        ui->DBGrid2->setColumnHidden(ui->DBGrid2->currentIndex().column(), true);
        break;
    }
    case Qt::Key_F4: AspettoBase(); break;
    case Qt::Key_F5:
        if (campo < 0)
            return;
        // Each press moves to the next format: 0, 1, 2, then 0 again.
        motore_->AggTipoRaggruppamento(campo, QString::number((motore_->TipoRaggruppamento(campo) + 1) % 3));
        ui->DBGrid2->viewport()->update();
        break;
    default: return;
    }
    // Reached only when a key has really changed the view; the cases with nothing to do return
    // earlier and leave the flag as it is.
    FileLSTGenerato = false;
}

// Rebuilds the layout from the answer's fields: all visible, in field order, at their initial
// width. The codes in Raggruppa are copied and not reset, so sorting, totals and number formats
// survive F4.
void TIBLQueryForm::AspettoBase()
{
    DataSet& dati = motore_->Risposta();
    aspetto_.clear();
    // Each column at least as wide as its title, the field's name.
    for (int i = 0; i < dati.FieldCount(); ++i)
        aspetto_.push_back({i, dati.Fields(i).FieldName,
            std::max(DimensioneIniziale(dati.Fields(i)), int(dati.Fields(i).FieldName.size())), 1, i,
            i < int(motore_->Raggruppa.size()) ? motore_->Raggruppa[size_t(i)] : 0});
    ApplicaAspetto();
}

// Reads widths, visibility and positions back from the grid into aspetto_, the reverse of
// ApplicaAspetto.
void TIBLQueryForm::SalvaAspetto()
{
    // In the record view the grid's columns are name and value, and saving them would replace the
    // answer's layout.
    if (vistaRecordAttiva_)
        return;
    DataSet& dati = motore_->Risposta();
    QHeaderView* titoli = ui->DBGrid2->horizontalHeader();
    const int carattere = ui->DBGrid2->fontMetrics().horizontalAdvance(u'0');
    std::vector<RigaAspetto> aspetto;
    for (int colonna = 0; colonna < modelloRisposta_->ColumnCount(); ++colonna) {
        const int campo = modelloRisposta_->ColumnAt(colonna).Field;
        // Undoes the width set by ApplicaAspetto, rounding to the nearest character. With digits 7
        // pixels wide, Dim 10 gives 78 pixels, and (78 - 8 + 3) / 7 gives 10 again.
        aspetto.push_back({campo, dati.Fields(campo).FieldName, std::max(1, (titoli->sectionSize(colonna) - 8 + carattere / 2) / carattere),
            ui->DBGrid2->isColumnHidden(colonna) ? 0 : 1, titoli->visualIndex(colonna),
            campo < int(motore_->Raggruppa.size()) ? motore_->Raggruppa[size_t(campo)] : 0});
    }
    // Other methods use the field number as an index into aspetto_, so that order has to be kept
    // here.
    std::sort(aspetto.begin(), aspetto.end(), [](const RigaAspetto& a, const RigaAspetto& b) { return a.NCampo < b.NCampo; });
    aspetto_ = std::move(aspetto);
}

void TIBLQueryForm::ApplicaAspetto()
{
    QHeaderView* titoli = ui->DBGrid2->horizontalHeader();
    const int carattere = ui->DBGrid2->fontMetrics().horizontalAdvance(u'0');
    // The columns follow the fields; the layout moves and hides sections.
    for (int colonna = 0; colonna < modelloRisposta_->ColumnCount(); ++colonna) {
        // Everything is first shown and put back in field order, so the result depends on aspetto_
        // alone and not on earlier moves.
        ui->DBGrid2->setColumnHidden(colonna, false);
        titoli->moveSection(titoli->visualIndex(colonna), colonna);
    }
    // A copy is sorted, leaving aspetto_ in field order. Placing sections from left to right keeps
    // those already placed still: for A, B, C with Pos 2, 0, 1, B goes to 0, C to 1 and A to 2.
    std::vector<RigaAspetto> perPosizione = aspetto_;
    std::sort(perPosizione.begin(), perPosizione.end(), [](const RigaAspetto& a, const RigaAspetto& b) { return a.Pos < b.Pos; });
    for (const RigaAspetto& riga : perPosizione) {
        // A layout may name fields the current answer does not have; they are passed over.
        if (riga.NCampo < 0 || riga.NCampo >= modelloRisposta_->ColumnCount())
            continue;
        const QString& nome = riga.NomeCampo;
        modelloRisposta_->SetColumnTitle(riga.NCampo, nome.size() > riga.Dim ? nome.left(riga.Dim) : nome);
        // Capitals are wider than digits: the title shows whole.
        ui->DBGrid2->setColumnWidth(riga.NCampo, std::max(riga.Dim * carattere + 8, titoli->sectionSizeHint(riga.NCampo)));
        ui->DBGrid2->setColumnHidden(riga.NCampo, riga.Vis != 1);
        // A position outside the grid is brought to the nearest end.
        titoli->moveSection(titoli->visualIndex(riga.NCampo), std::clamp(riga.Pos, 0, modelloRisposta_->ColumnCount() - 1));
    }
    ui->DBGrid2->viewport()->update();
}

void TIBLQueryForm::ButtonSommaClick()
{
    DataSet& dati = motore_->Risposta();
    QStringList campi;
    for (int i = 0; i < dati.FieldCount(); ++i)
        if (CampoNumericoRisposta(dati.Fields(i).DataType))
            campi << dati.Fields(i).FieldName;
    // The total is worked out only when the form asks for a field, and reads the remaining rows
    // first so that it covers more than those already shown. The reference to dati holds because
    // the form is modal and ends before this method does.
    TSommaForm somma(this, campi, [&dati](const QString& nome) {
        const int campo = dati.FieldIndex(nome);
        const int righe = LeggiTuttaRisposta(dati);
        double totale = 0;
        for (int riga = 0; riga < righe; ++riga)
            totale += dati.Value(riga, campo).toDouble();
        return totale;
    });
    somma.setFont(font());
    Dialogs().ExecModal(somma);
}

// Decodes the fields' codes into the dialog's lists, then encodes the lists again once the user
// accepts. Raggruppa is the stored form, and aspetto_ keeps a copy of each code.
void TIBLQueryForm::ButtonOrdinaClick()
{
    // The widths and moves made by hand are saved first, because ApplicaAspetto at the end sets
    // the grid again from aspetto_.
    SalvaAspetto();
    DataSet& dati = motore_->Risposta();
    QStringList disponibili, numerici, totali;
    std::vector<std::pair<int, QString>> chiave;
    bool decrescente = false;
    // The codes cover the first 256 fields.
    const int campi = std::min(dati.FieldCount(), int(motore_->Raggruppa.size()));
    for (int i = 0; i < campi; ++i) {
        const int codice = motore_->Raggruppa[size_t(i)];
        const DataField& campo = dati.Fields(i);
        // The direction belongs to the whole key: one code above 9999 makes the dialog open as
        // descending.
        decrescente = decrescente || codice > 9999;
        const int posizione = TIBFQuerForm::EstraiPosizioneOrdinamento(codice);
        // A field already in the key is not offered again among the available ones, and a long
        // text appears in neither list.
        if (codice >= 100 && posizione > 0)
            chiave.emplace_back(posizione, campo.FieldName);
        else if (!CampoTestoLungo(campo.DataType))
            disponibili << campo.FieldName;
        if (motore_->ControlloSuTotali(i))
            totali << campo.FieldName;
        else if (CampoNumericoRisposta(campo.DataType))
            numerici << campo.FieldName;
    }
    // The fields were met in field order; sorting by position restores the order of the key.
    std::stable_sort(chiave.begin(), chiave.end());
    QStringList nomiChiave;
    for (const auto& voce : chiave)
        nomiChiave << voce.second;
    TOrdETotForm ordina(this, disponibili, nomiChiave, numerici, totali, decrescente);
    ordina.setFont(font());
    if (Dialogs().ExecModal(ordina) != QDialog::Accepted)
        return;

    auto voci = [](QListWidget* lista) {
        QStringList nomi;
        for (int i = 0; i < lista->count(); ++i)
            nomi << lista->item(i)->text();
        return nomi;
    };
    nomiChiave = voci(ordina.ListBoxChiave);
    totali = voci(ordina.ListBoxTotali);
    decrescente = ordina.RadioDecrescente->isChecked();
    for (int i = 0; i < campi; ++i) {
        const QString& nome = dati.Fields(i).FieldName;
        // A name that is not in the key has index -1, hence position 0, which adds nothing to the
        // code.
        const int posizione = int(nomiChiave.indexOf(nome)) + 1;
        // The code packs four choices. A field second in a descending key, with a total and format
        // 1, gives 10000 + 200 + 10 + 1 = 10211.
        const int codice = (posizione > 0 && decrescente ? 10000 : 0) + posizione * 100 + (totali.contains(nome) ? 10 : 0)
            + motore_->TipoRaggruppamento(i);
        motore_->Raggruppa[size_t(i)] = codice;
        if (i < int(aspetto_.size()))
            aspetto_[size_t(i)].Raggruppa = codice;
    }
    std::vector<int> colonne;
    // OrdinaRisposta receives column numbers counted from 1, as ORDER BY does, while FieldIndex
    // counts from 0.
    for (const QString& nome : nomiChiave)
        colonne.push_back(dati.FieldIndex(nome) + 1);
    // An empty key is still passed on when an order is in force, so that it can be taken away;
    // with neither there is nothing to do again.
    if (!colonne.empty() || motore_->OrdineApplicato)
        motore_->OrdinaRisposta(colonne, decrescente);
    ApplicaAspetto();
    FileLSTGenerato = false;
}

void TIBLQueryForm::MostraComandiRisposta(bool vistaRecord)
{
    // The casts give the list a single type, since the widgets are of different classes.
    for (QWidget* comando : {static_cast<QWidget*>(ui->ButtonSomma), static_cast<QWidget*>(ui->ButtonOrdina),
             static_cast<QWidget*>(ui->ButtonEsporta), static_cast<QWidget*>(ui->ButtonGrafico),
             static_cast<QWidget*>(ui->ButtonRitornaQuery), static_cast<QWidget*>(ui->PanelTastiRisposta)}) {
        comando->setVisible(!vistaRecord);
        comando->setEnabled(!vistaRecord);
    }
    ui->ButtonChiudiRisposta->setVisible(vistaRecord);
    ui->ButtonChiudiRisposta->setEnabled(vistaRecord);
}

// Switches between the answer and a view of one record, with a row for each field or each line of
// a long text. The grid is the same in both, and only the model's source changes.
void TIBLQueryForm::MostraUnRecord()
{
    if (vistaRecordAttiva_) {
        vistaRecordAttiva_ = false;
        modelloRisposta_->SetSource(&motore_->Risposta());
        ApplicaAspetto();
        MostraComandiRisposta(false);
        FileLSTGenerato = false;
        return;
    }
    // Must come before vistaRecordAttiva_ is set, because SalvaAspetto does nothing once it is
    // true; leaving the view relies on the layout saved here.
    SalvaAspetto();
    DataSet& dati = motore_->Risposta();
    // With no current cell the row is -1, and the first record is shown.
    const int riga = std::max(ui->DBGrid2->currentIndex().row(), 0);
    dati.MoveTo(riga);
    vistaRecord_->Close();
    vistaRecord_->EmptyTable();
    int piuLungo = 0;
    auto aggiungi = [&](const QString& nome, const QString& dato) {
        vistaRecord_->AppendRecord({nome, dato});
        piuLungo = std::max(piuLungo, int(dato.size()));
    };
    // Hidden columns are left out, and the rest follow the order of aspetto_, not the order on
    // screen.
    for (const RigaAspetto& colonna : aspetto_) {
        if (colonna.Vis != 1)
            continue;
        const DataField& campo = dati.Fields(colonna.NCampo);
        const QVariant valore = dati.Value(riga, colonna.NCampo);
        const int tipo = motore_->TipoRaggruppamento(colonna.NCampo);
        QString numero;
        if (TestoNumeroRisposta(campo.DataType, tipo, valore, numero)) {
            aggiungi(campo.FieldName, numero);
        } else if (CampoTestoLungo(campo.DataType)) {
            const QString testo = DataSet::DisplayText(valore);
            // Each piece, of at most 100 characters, becomes a row under the same field name. An
            // empty text adds no row at all.
            for (int posizione = 0; posizione < testo.size();) {
                QString linea;
                const int letti = EstraiRigaTesto(testo, linea, posizione, 100);
                if (letti <= 0)
                    break;
                aggiungi(campo.FieldName, linea);
                posizione += letti;
            }
        } else {
            // Other values fit on one row: they are cut to 100 characters and their line breaks
            // become spaces.
            QString testo = DataSet::DisplayText(valore).left(100);
            testo.replace(u'\r', u' ').replace(u'\n', u' ');
            aggiungi(campo.FieldName, testo);
        }
    }
    // Kept for DeterminaNumeroMassimoRighe, which wraps this view's values to that width.
    LunghezzaMassimaValore = piuLungo;
    vistaRecord_->Open();
    vistaRecordAttiva_ = true;
    modelloRisposta_->SetSource(vistaRecord_.get());
    for (int colonna = 0; colonna < modelloRisposta_->ColumnCount(); ++colonna) {
        // The header still carries what was hidden or moved for the answer, by column number;
        // without this reset a hidden second column would hide the values.
        ui->DBGrid2->setColumnHidden(colonna, false);
        ui->DBGrid2->horizontalHeader()->moveSection(ui->DBGrid2->horizontalHeader()->visualIndex(colonna), colonna);
    }
    const int carattere = ui->DBGrid2->fontMetrics().horizontalAdvance(u'0');
    ui->DBGrid2->setColumnWidth(0, 40 * carattere / 2 + 8);
    // The value column takes what the grid has left, in characters. A grid 1070 pixels wide gives
    // 101 characters, which with 7-pixel digits is 715 pixels.
    ui->DBGrid2->setColumnWidth(1, ((ui->DBGrid2->width() - 270) / 8 + 1) * carattere + 8);
    MostraComandiRisposta(true);
    FileLSTGenerato = false;
}

void TIBLQueryForm::ButtonNumeroRecordClick()
{
    DataSet& dati = motore_->Risposta();
    // The statement's rows are counted by the server; a work table's are
    // all in memory.
    const int numero = &dati == risposta_.get() ? risposta_->ContaRecord() : LeggiTuttaRisposta(dati);
    Dialogs().ShowMessage(MessageKind::Information, QStringLiteral("Numero record presenti: ") + FormatFloat(QStringLiteral(",#"), numero));
}

void TIBLQueryForm::CopiaSqlnelclipboard1Click()
{
    // An edit still pending is posted first, so that the copied statement includes it.
    PostaModifica();
    // The flag covers both the check and the building of the statement, and goes down before the
    // dialog opens. If the check fails, EseguiInterrogazione is not called.
    motore_->ModoCopia = true;
    const bool riuscito = motore_->TestQueryCollegate(QString()) && motore_->EseguiInterrogazione(0, nomeTabella_, *risposta_, false);
    motore_->ModoCopia = false;
    if (riuscito && Dialogs().ExecModal(*motore_) == QDialog::Accepted)
        Dialogs().ShowMessage(MessageKind::Information, QStringLiteral("Script SQL copiato!"));
}

// Gives the grid one entry for each long text field. The entries hold field numbers, so the menu
// has to be rebuilt whenever the answer's fields change.
void TIBLQueryForm::AggiornaMenuRisposta()
{
    for (QAction* voce : ui->DBGrid2->actions()) {
        ui->DBGrid2->removeAction(voce);
        // Deletion waits for the event loop, so an action whose signal is still being handled is
        // not destroyed under it.
        voce->deleteLater();
    }
    DataSet& dati = motore_->Risposta();
    for (int i = 0; i < dati.FieldCount(); ++i) {
        if (!CampoTestoLungo(dati.Fields(i).DataType))
            continue;
        auto* voce = new QAction(QStringLiteral("Mostra campo ") + dati.Fields(i).FieldName, ui->DBGrid2);
        voce->setData(i);
        connect(voce, &QAction::triggered, this, [this, i] { RunHandler([&] { PopupMostraClick(i); }); });
        ui->DBGrid2->addAction(voce);
    }
}

// Shows the whole text of the field for the grid's current row, or for the first row when no cell
// is current.
void TIBLQueryForm::PopupMostraClick(int campo)
{
    DataSet& dati = motore_->Risposta();
    const int riga = std::max(ui->DBGrid2->currentIndex().row(), 0);
    TMostraMemoForm memo(this, dati.Fields(campo).FieldName, DataSet::DisplayText(dati.Value(riga, campo)));
    Dialogs().ExecModal(memo);
}

QString TIBLQueryForm::MostraBoolean(int valore)
{
    if (valore == 1)
        return QStringLiteral("True");
    if (valore == 0)
        return QStringLiteral("False");
    return QStringLiteral("Valore sconosciuto");
}

// Applies a saved layout if one matches the current answer; otherwise returns false with the grid
// untouched.
bool TIBLQueryForm::ApplicaAspettoStorico(int gruppo, double numero)
{
    const QString tabella = QStringLiteral("STOASP");
    if (!motore_->EsisteAspettoCompatibile(gruppo, tabella, motore_->Risposta(), numero))
        return false;
    const std::vector<AspettoColonna> storico = motore_->RecuperaAspettodaStorico(gruppo, tabella, numero);
    // The default layout comes first, so fields the saved one does not mention still have an
    // entry, and entries for fields outside the answer can be skipped.
    AspettoBase();
    for (const AspettoColonna& colonna : storico)
        if (colonna.NCampo >= 0 && colonna.NCampo < int(aspetto_.size()))
            aspetto_[size_t(colonna.NCampo)] = colonna;
    ApplicaAspetto();
    FileLSTGenerato = false;
    return true;
}

// Opens the answer page with the close button in the place of the return button, taking over its
// geometry, so that closing is offered instead of going back to the query.
void TIBLQueryForm::VRVisualizza()
{
    ui->Pagine->setCurrentWidget(ui->PaginaRisposta);
    ui->ButtonRitornaQuery->hide();
    ui->ButtonRitornaQuery->setEnabled(false);
    ui->ButtonChiudiRisposta->setGeometry(ui->ButtonRitornaQuery->geometry());
    ui->ButtonChiudiRisposta->show();
    ui->ButtonChiudiRisposta->setEnabled(true);
    ui->PanelTastiRisposta->show();
    ui->PanelComandiRisposta->show();
}
