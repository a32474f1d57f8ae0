// The print of the query form: the settings dialog, the project written for
// the answer, the text pages and the runs of the two list kinds.
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QTableView>

#include "platform/data/MemoryDataSet.h"
#include "platform/report/ReportEngine.h"
#include "platform/ui/Dialogs.h"
#include "query/engine/IBFquer.h"
#include "query/form/IBLquery.h"
#include "query/print/Gentabst.h"
#include "query/print/MotoreStampaQuery.h"
#include "query/print/ProgettoStampa.h"
#include "query/print/TitSt.h"
#include "session/Utilita.h"
#include "ui_IBLquery.h"

namespace {

// Base name used in the print and in the report editor when the user gives no project name;
// PercorsoReport combines it with the folder and the ".lst" extension.
const QString ProgettoTemporaneo = QStringLiteral("DEZTemp");

bool CampoTestoLungoStampa(FieldType tipo)
{
    return tipo == FieldType::Memo || tipo == FieldType::Blob;
}

// Follows the right-alignment rule of the LST writer, so a type added there is also summed in the
// text pages and handed to the report designer as a number.
bool CampoSommabile(FieldType tipo)
{
    return AllineatoADestraLST(tipo);
}

// The k-th line (from 1) of a long text wrapped at the width; empty past its end.
QString RigaTestoLungo(const QString& testo, int larghezza, int k)
{
    QString linea;
    for (int posizione = 0, numero = 0; posizione < testo.size();) {
        const int letti = EstraiRigaTesto(testo, linea, posizione, larghezza);
        // Without this exit a call that consumes nothing would leave the position where it is and
        // the loop would never end.
        if (letti <= 0)
            break;
        if (++numero == k)
            return linea;
        posizione += letti;
    }
    return {};
}

} // namespace

// Picks the data set for every kind of print: the record view while it is active, the query's
// answer otherwise. Field indexes used by the other print methods refer to this set, so they take
// it from here rather than from the engine.
DataSet& TIBLQueryForm::DatiDaStampare()
{
    return vistaRecordAttiva_ ? static_cast<DataSet&>(*vistaRecord_) : motore_->Risposta();
}

// Takes a snapshot of what the print needs, combining field definitions, saved column layout,
// grouping and total choices, grid order and page options. Campi keeps one entry per field, hidden
// ones included, so its index is also the field index of the data set.
InsiemeStampa TIBLQueryForm::InsiemeDaStampare()
{
    // Stays ahead of the loop, which takes widths and visibility from aspetto_.
    SalvaAspetto();
    InsiemeStampa insieme;
    DataSet& dati = DatiDaStampare();
    insieme.VistaRecord = vistaRecordAttiva_;
    for (int i = 0; i < dati.FieldCount(); ++i) {
        CampoStampa campo;
        campo.Nome = dati.Fields(i).FieldName;
        campo.Tipo = dati.Fields(i).DataType;
        if (vistaRecordAttiva_) {
            // In the record view just the column at index 1 gets the configurable width, which
            // ButtonStampaClick holds between 45 and 100; the others keep their field size.
            // Visibility, grouping and totals are left at the defaults of CampoStampa.
            campo.Dimensione = i == 1 ? LunghezzaMassimaValore : dati.Fields(i).Size;
        } else {
            // The saved layout may have fewer entries than the answer has fields. With 5 fields
            // and 3 entries, fields 3 and 4 get their initial width and count as visible.
            campo.Dimensione = i < int(aspetto_.size()) ? aspetto_[size_t(i)].Dim : DimensioneIniziale(dati.Fields(i));
            campo.Visibile = i >= int(aspetto_.size()) || aspetto_[size_t(i)].Vis == 1;
            campo.TipoRaggruppamento = motore_->TipoRaggruppamento(i);
            campo.Totalizzato = motore_->ControlloSuTotali(i);
        }
        insieme.Campi.push_back(campo);
    }
    // The grid's visible columns, left to right.
    QHeaderView* titoli = ui->DBGrid2->horizontalHeader();
    for (int posizione = 0; posizione < titoli->count(); ++posizione) {
        // The header knows both the position on screen and the model column, so columns the user
        // has dragged are recorded in the order seen, as field indexes.
        const int colonna = titoli->logicalIndex(posizione);
        if (colonna >= 0 && colonna < dati.FieldCount() && !ui->DBGrid2->isColumnHidden(colonna))
            insieme.OrdineGriglia.push_back(colonna);
    }
    insieme.NumeraPagine = NumeraPagineStampa;
    insieme.MemoEstesi = MemoEstesiStampa;
    insieme.Font = FontStampa;
    insieme.ColoreFont = ColoreFontStampa;
    // The orientation lives in the print dialog alone; with no dialog open the print is upright.
    insieme.Orizzontale = dialogoStampa_ && dialogoStampa_->Orientamento() == 1;
    return insieme;
}

// Writes the project for the advanced print, then records its state: whether it has totals, that
// it is up to date and that the current type is 0. The flag lets a later print with no name reuse
// the project instead of writing it again.
void TIBLQueryForm::CreaFileLSTAvanzato(const QString& file)
{
    ConTotali = ::CreaFileLSTAvanzato(file, InsiemeDaStampare());
    FileLSTGenerato = true;
    TipoStampaCorrente = 0;
}

void TIBLQueryForm::CreaFileLSTStandard(const QString& file)
{
    ::CreaFileLSTStandard(file, FontStampa, ColoreFontStampa);
    FileLSTGenerato = true;
    TipoStampaCorrente = 1;
}

// Lays out the answer as fixed-width lines in two passes over the fields: the first fixes columns,
// widths and heading, the second runs through the records and accumulates the sums. The caller
// owns the returned builder, whose tables stay open as long as it lives.
std::unique_ptr<TGenTabStForm> TIBLQueryForm::CostruisciPagineTesto(bool memoEstesi)
{
    const InsiemeStampa insieme = InsiemeDaStampare();
    DataSet& dati = DatiDaStampare();
    // Columns: the visible fields in field order, never narrower than their name.
    std::vector<int> colonne, larghezze;
    bool totali = false;
    QString intestazione = QStringLiteral("|");
    for (int i = 0; i < int(insieme.Campi.size()); ++i) {
        const CampoStampa& campo = insieme.Campi[size_t(i)];
        if (!campo.Visibile)
            continue;
        // A field 3 wide named "Codice" gets 6 characters, so the heading is not cut by its own
        // column.
        const int larghezza = std::max(campo.Dimensione, int(campo.Nome.size()));
        colonne.push_back(i);
        larghezze.push_back(larghezza);
        AggiungiColonnaRiga(intestazione, AllineaASinistra(campo.Nome, larghezza));
        // Hidden fields were skipped above, so a total on a hidden field does not by itself
        // produce the totals line.
        totali = totali || campo.Totalizzato;
    }
    ConTotali = totali;
    // The order matters to TGenTabStForm: it reads entry 3 as the pattern for blank lines and
    // entry 4 as the dash line above the footer.
    const QStringList testata{TitoloStampaQuery, NoteStampaQuery, QString(), intestazione,
        QString(intestazione.size(), u'-')};
    auto pagine = std::make_unique<TGenTabStForm>(dirLavoro_, FileIniStrumento(), sezione_, NumeraPagineStampa, testata);
    // One slot per field, not per printed column, so sums are addressed by field index even when
    // some fields are hidden.
    SommeColonne.assign(size_t(dati.FieldCount()), 0.0);

    const int salvata = dati.RecNo();
    // MoveTo ends the loop by returning false past the last record; with an empty answer no detail
    // line is written.
    for (int riga = 0; dati.MoveTo(riga); ++riga) {
        int righeRecord = 1;
        // An extended record takes as many lines as its longest text needs, and at least one, so a
        // record whose long texts are empty still prints.
        if (memoEstesi)
            righeRecord = std::max(1, DeterminaNumeroMassimoRighe(dati));
        for (int k = 1; k <= righeRecord; ++k) {
            QString linea = QStringLiteral("|");
            for (size_t c = 0; c < colonne.size(); ++c) {
                const CampoStampa& campo = insieme.Campi[size_t(colonne[c])];
                const int larghezza = larghezze[c];
                const QVariant valore = dati.Value(riga, colonne[c]);
                QString testo;
                // The grouping type picks the number format for these two types alone: 1 gives two
                // decimals, 2 gives none. Other types print their display text, cut to the column
                // width.
                const bool numero = campo.Tipo == FieldType::Float || campo.Tipo == FieldType::BCD;
                if (k == 1 && numero && campo.TipoRaggruppamento == 1)
                    testo = AllineaADestra(FormattaNumeroDueDecimali(valore.toDouble()), larghezza);
                else if (k == 1 && numero && campo.TipoRaggruppamento == 2)
                    testo = AllineaADestra(FormattaNumeroSenzaDecimali(valore.toDouble()), larghezza);
                else if (memoEstesi && CampoTestoLungoStampa(campo.Tipo))
                    testo = RigaTestoLungo(DataSet::DisplayText(valore), larghezza, k);
                else if (k == 1)
                    testo = SostituisciACapoConSpazio(DataSet::DisplayText(valore).left(larghezza));
                // On the continuation lines of a record, columns without a long text have an empty
                // string here; padding it to the full width keeps the bars aligned.
                AggiungiColonnaRiga(linea, AllineaASinistra(testo, larghezza));
            }
            // Summing on the first line alone counts each record once: a record spread over 3
            // lines with the value 10 adds 10, not 30.
            if (k == 1 && totali)
                for (size_t campo = 0; campo < insieme.Campi.size(); ++campo)
                    if (insieme.Campi[campo].Totalizzato && CampoSommabile(insieme.Campi[campo].Tipo))
                        SommeColonne[campo] += dati.Value(riga, int(campo)).toDouble();
            pagine->AggiungiRiga(linea);
        }
    }
    if (totali) {
        pagine->AggiungiRiga(QString(intestazione.size(), u'-'));
        QString linea = QStringLiteral("|");
        for (size_t c = 0; c < colonne.size(); ++c) {
            const CampoStampa& campo = insieme.Campi[size_t(colonne[c])];
            // The sum is looked up through the field index: if field 0 is hidden, printed column 0
            // is field 1 and reads slot 1.
            const double somma = SommeColonne[size_t(colonne[c])];
            const bool numero = campo.Tipo == FieldType::Float || campo.Tipo == FieldType::BCD;
            QString testo;
            if (numero && campo.TipoRaggruppamento == 1)
                testo = AllineaADestra(FormattaNumeroDueDecimali(somma), larghezze[c]);
            else if (numero && campo.TipoRaggruppamento == 2)
                testo = AllineaADestra(FormattaNumeroSenzaDecimali(somma), larghezze[c]);
            else
                testo = FormattaNumeroSenzaDecimali(somma).left(larghezze[c]);
            AggiungiColonnaRiga(linea, AllineaASinistra(testo, larghezze[c]));
        }
        pagine->AggiungiRiga(linea);
    }
    // Must follow the last line, totals included, because it fills the rest of the page and writes
    // the closing footer.
    pagine->TerminaUltimaPagina();
    dati.MoveTo(salvata);
    return pagine;
}

// Runs the whole print: prepares title and dialog, waits for the user's choices, then takes one of
// two routes. Types 1 and 2 print the text pages; the remaining type prints from a list project,
// which is a named one, or the temporary one written on demand.
void TIBLQueryForm::ButtonStampaClick()
{
    if (binDir_.isEmpty() || binDir_ == QStringLiteral("C:\\WINDOWS"))
        binDir_ = QDir::currentPath() + u'/';
    LunghezzaMassimaValore = std::clamp(LunghezzaMassimaValore, 45, 100);

    TitoloStampaQuery = QStringLiteral("Ditta: ") + sezione_ + QStringLiteral(" Tabella: ") + nomeTabella_
        + QStringLiteral("  Data: ") + QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    NoteStampaQuery.clear();
    bool numeraPagine = true;

    TTitStForm dialogo(this, TitoloStampaQuery, numeraPagine, sezione_, NoteStampaQuery, FileIniStrumento());
    dialogo.setFont(font());
    // Other handlers reach the dialog through this pointer while it is open. The guard is declared
    // after the dialog and so is destroyed before it, which restores the pointer on every return
    // and exception before the dialog goes away.
    const QScopedValueRollback aperto(dialogoStampa_, &dialogo);
    connect(dialogo.ButtonEditReport, &QPushButton::clicked, this, [this] { RunHandler([this] { ButtonEditReportClick(); }); });
    connect(dialogo.ButtonFontStampa, &QPushButton::clicked, this, [this] { RunHandler([this] { ButtonFontStampaClick(); }); });
    for (QCheckBox* casella : {dialogo.CheckStampaMemoEstesi, dialogo.CheckNumeraPagine})
        connect(casella, &QCheckBox::clicked, this, [this] { EditMemoEstesiClick(); });
    for (QRadioButton* scelta : dialogo.RadioGroup2->findChildren<QRadioButton*>())
        connect(scelta, &QRadioButton::clicked, this, [this] { CambiamentoOpzioni(); });
    dialogo.OpenDialog1InitialDir = QDir(binDir_).filePath(QStringLiteral("Report"));

    // A font chosen for the answer grid is also the print's.
    const QFont griglia = ui->DBGrid2->font();
    if (griglia.family() != font().family()) {
        dialogo.FontStandard = griglia;
        if (dialogo.Tipo() == 0)
            dialogo.FontDialog1 = griglia;
    }
    // Copied before the dialog opens because its edit button can write a project meanwhile, and
    // that project takes its font from these members.
    FontStampa = dialogo.FontDialog1;
    ColoreFontStampa = dialogo.ColoreFontDialog1;
    Dialogs().ExecModal(dialogo);
    FontStampa = dialogo.FontDialog1;
    ColoreFontStampa = dialogo.ColoreFontDialog1;

    const int tipo = dialogo.Tipo();
    // A project written for another print type does not fit the new one, so a change of type
    // forces a rewrite.
    if (tipo != TipoStampaCorrente) {
        TipoStampaCorrente = tipo;
        FileLSTGenerato = false;
    }
    // Stored before the outcome is checked, so these options are kept even when the dialog is
    // cancelled.
    NumeraPagineStampa = dialogo.CheckNumeraPagine->isChecked();
    MemoEstesiStampa = dialogo.CheckStampaMemoEstesi->isChecked();
    if (dialogo.EsitoDialogo != 1)
        return;

    const QString nome = dialogo.NomeReport;
    const QString temporaneo = PercorsoReport(binDir_, QStringLiteral("Report"), ProgettoTemporaneo, QStringLiteral(".lst"));
    const QString nominato = PercorsoReport(binDir_, QStringLiteral("Report"), nome, QStringLiteral(".lst"));
    if (tipo == 1 || tipo == 2) {
        // The builder has to outlive the print calls below, which read its open tables; leaving
        // this block frees it and removes the tables.
        const std::unique_ptr<TGenTabStForm> pagine = CostruisciPagineTesto(dialogo.CheckStampaMemoEstesi->isChecked());
        if (tipo == 2) {
            const QString modello = PercorsoReport(binDir_, QStringLiteral("report"), nome, QStringLiteral(".rpt"));
            StampaTestoVeloce(modello.isEmpty() ? nome : modello, pagine->TestatT(), pagine->RigheT(), this);
            return;
        }
        if (nome.isEmpty()) {
            CreaFileLSTStandard(temporaneo);
            StampaReportLSTStandard(OpzioneAnteprimaStampa, temporaneo, pagine->TestatT(), pagine->RigheT(), this);
        } else {
            // A name that would leave the report folder is a file that is not there.
            StampaReportLSTStandard(OpzioneAnteprimaStampa, nominato.isEmpty() ? nome : nominato, pagine->TestatT(),
                pagine->RigheT(), this);
        }
        return;
    }

    QString progetto = temporaneo;
    // With no name, a project already written, for example from the edit button, is used as it
    // stands unless a later option change has cleared the flag.
    if (nome.isEmpty()) {
        if (!FileLSTGenerato)
            CreaFileLSTAvanzato(temporaneo);
    } else if (!nominato.isEmpty() && QFileInfo(nominato).isFile()) {
        progetto = nominato;
    } else if (Dialogs().Confirm(QStringLiteral("Report di tipo LST non trovato. Stampo con tracciati standard?"))) {
        // The missing named project is replaced by a fresh temporary one; progetto already points
        // at it from its initial value.
        CreaFileLSTAvanzato(temporaneo);
    } else {
        return;
    }

    DatiStampaAvanzata dati;
    dati.Dati = &DatiDaStampare();
    dati.Campi = InsiemeDaStampare().Campi;
    dati.Titolo = TitoloStampaQuery;
    dati.Note = NoteStampaQuery;
    dati.VistaRecord = vistaRecordAttiva_;
    // The current record is put back after printing, so the form shows the same record as before.
    const int salvata = dati.Dati->RecNo();
    StampaReportLstAvanzato(OpzioneAnteprimaStampa, progetto, dati, this);
    dati.Dati->MoveTo(salvata);
    QFile::remove(QDir(dirLavoro_).filePath(QStringLiteral("Stampe/DEZTemp.lst")));
    FileLSTGenerato = false;
}

// Opens the report designer on the named project, or on the temporary one, which is written first
// if it is out of date. The engine is given the variable and field names a project may use, with
// the current record's values as samples.
void TIBLQueryForm::ButtonEditReportClick()
{
    if (!dialogoStampa_)
        return;
    const QString nome = dialogoStampa_->EditNomeReport->text();
    QString progetto = PercorsoReport(binDir_, QStringLiteral("Report"), nome, QStringLiteral(".lst"));
    if (nome.isEmpty()) {
        // The flag may stand for a standard project, which shares the same file, so the advanced
        // one is written anew; doing so also sets the type to 0.
        if (TipoStampaCorrente != 0)
            FileLSTGenerato = false;
        progetto = PercorsoReport(binDir_, QStringLiteral("Report"), ProgettoTemporaneo, QStringLiteral(".lst"));
        if (!FileLSTGenerato)
            CreaFileLSTAvanzato(progetto);
    }
    if (progetto.isEmpty())
        return;
    // What a project of the advanced print can show: its variables and fields.
    auto motore = report::CreatePdfReportEngine();
    motore->DefineVariable(QStringLiteral("NumeraPagine"),
        dialogoStampa_->CheckNumeraPagine->isChecked() ? QStringLiteral("Si") : QStringLiteral("No"), report::Motore::TipoTesto);
    motore->DefineVariable(QStringLiteral("Titolo"), TitoloStampaQuery, report::Motore::TipoTesto);
    motore->DefineVariable(QStringLiteral("Note"), NoteStampaQuery, report::Motore::TipoTesto);
    // Reached with a named project only, since an empty name has led to type 0 above.
    if (TipoStampaCorrente == 1) {
        motore->DefineField(QStringLiteral("Descrizione"), QStringLiteral("Riga di prova"), report::Motore::TipoTesto);
    } else {
        DataSet& dati = DatiDaStampare();
        for (int i = 0; i < dati.FieldCount(); ++i) {
            const FieldType tipo = dati.Fields(i).DataType;
            motore->DefineField(dati.Fields(i).FieldName, dati.FieldText(dati.Fields(i).FieldName),
                CampoSommabile(tipo) ? report::Motore::TipoNumero : report::Motore::TipoTesto);
        }
        motore->DefineField(QStringLiteral("TipoRiga"), QStringLiteral("DETTAGLI"), report::Motore::TipoTesto);
        // Totals exist for the answer only, not for the record view. A totalled field "Importo" is
        // offered as "Totale.Importo", with the current record's value as its sample rather than a
        // sum.
        for (int i = 0; i < dati.FieldCount() && !vistaRecordAttiva_; ++i)
            if (CampoSommabile(dati.Fields(i).DataType) && motore_->ControlloSuTotali(i))
                motore->DefineField(QStringLiteral("Totale.") + dati.Fields(i).FieldName,
                    dati.FieldText(dati.Fields(i).FieldName), report::Motore::TipoNumero);
    }
    motore->DefineLayout(0, QStringLiteral("Design Lists"), report::Motore::ProgettoLista, progetto);
}

void TIBLQueryForm::ButtonFontStampaClick()
{
    if (!dialogoStampa_)
        return;
    QFontDialog scelta(dialogoStampa_->FontDialog1, dialogoStampa_);
    if (Dialogs().ExecModal(scelta) != QDialog::Accepted)
        return;
    dialogoStampa_->FontDialog1 = scelta.selectedFont();
    // An earlier project carries the old font, so it has to be written again. Cancelling the font
    // dialog returns before this and keeps the project.
    FileLSTGenerato = false;
}

// Serves both check boxes of the dialog, memo and page numbering, since either setting is part of
// the written project.
void TIBLQueryForm::EditMemoEstesiClick()
{
    FileLSTGenerato = false;
}

// Connected to each choice of RadioGroup2; any click there makes the written project out of date.
void TIBLQueryForm::CambiamentoOpzioni()
{
    FileLSTGenerato = false;
}
