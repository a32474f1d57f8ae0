/*
 * Shows the rows of a requested table in a dialog and gives back chosen columns of the selected
 * one. The constructor gathers the columns, checks the names against the database catalogue,
 * builds the widgets and then loads and positions the rows. Each change in a search field builds a
 * new select and hands it to the model, which reads it in chunks as the view asks for more.
 * Columns needed only for the answer or the starting position are read too, but stay out of the
 * view.
 */
#include "DEZRicercheForm.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <stdexcept>

#include "session/RUDIVEvediro.h"

namespace {

constexpr int DazedaChunk = 200;

// Quoting keeps the name's exact case. Quotes inside the name are not doubled, which is why
// ControllaNomi refuses columns that contain one.
QString DazedaNome(const QString& column)
{
    return '"' + column + '"';
}

} // namespace

// ---------------------------------------------------------------- model

DazedaModello::DazedaModello(QStringList columns, QStringList captions, int shown)
    : columns_(std::move(columns))
    , captions_(std::move(captions))
    , shown_(shown)
{
}

// Takes ownership of the query, which stays open after the first chunk because later ones continue
// from its current row. The reset tells the view to drop its old rows and selection.
void DazedaModello::Apri(std::unique_ptr<Query> query)
{
    beginResetModel();
    rows_.clear();
    query_ = std::move(query);
    query_->Open();
    rows_ = ReadChunk();
    endResetModel();
}

// Fields are read by position, so the select must list its columns in the order of columns_. The
// query is left on the first unread row, or at the end, which lets canFetchMore answer without
// reading.
QList<QStringList> DazedaModello::ReadChunk()
{
    QList<QStringList> chunk;
    while (query_ && !query_->Eof() && chunk.size() < DazedaChunk) {
        QStringList row;
        for (int i = 0; i < columns_.size(); ++i)
            row << query_->Fields(i).AsString();
        chunk << row;
        query_->Next();
    }
    return chunk;
}

// Finds hidden columns as well as shown ones, but only in rows already loaded; an unknown column
// or a row out of range gives an empty string.
QString DazedaModello::Valore(int row, const QString& column) const
{
    const int index = int(columns_.indexOf(column));
    return row >= 0 && row < rows_.size() && index >= 0 ? rows_[row][index] : QString();
}

int DazedaModello::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

// Only the first shown_ columns are offered to the view, though each stored row also holds the
// hidden ones after them.
int DazedaModello::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : shown_;
}

QVariant DazedaModello::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    return rows_[index.row()][index.column()];
}

QVariant DazedaModello::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section >= shown_)
        return QAbstractTableModel::headerData(section, orientation, role);
    return captions_[section];
}

bool DazedaModello::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && query_ && !query_->Eof();
}

void DazedaModello::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    // The chunk is read before the insertion is announced, because the view must be told the exact
    // range, last row included: 50 rows added to 200 are announced as 200 to 249.
    const QList<QStringList> chunk = ReadChunk();
    if (chunk.isEmpty())
        return;
    beginInsertRows({}, int(rows_.size()), int(rows_.size() + chunk.size() - 1));
    rows_ += chunk;
    endInsertRows();
}

// ---------------------------------------------------------------- dialog

TDEZRicercheForm::TDEZRicercheForm(Database& database, const DazedaRichiesta& richiesta, QWidget* parent)
    : QDialog(parent)
    , richiesta_(richiesta)
{
    setObjectName("DEZRicercheForm");
    setWindowTitle("Ricerca - " + richiesta_.NomeTabella);
    QStringList captions;
    for (const DazedaCampo& campo : richiesta_.Campi) {
        colonne_ << campo.Nome;
        captions << campo.Etichetta;
    }
    // Appended after the listed columns and without repeats, so that the count of listed fields is
    // also the count of visible columns.
    for (const QString& column : richiesta_.CampiRitorno) {
        if (!colonne_.contains(column))
            colonne_ << column;
    }
    for (const auto& campo : richiesta_.PosizionaCampo) {
        if (!colonne_.contains(campo.first))
            colonne_ << campo.first;
    }
    // Names reach the statement only once the catalogue knows them, and the
    // rows are read in a read-only transaction: a request can show data,
    // never change it.
    AvviaTransazioneLetture(lettura_, database);
    ControllaNomi(database);

    auto* layout = new QVBoxLayout(this);
    auto* ricerca = new QHBoxLayout;
    for (const DazedaCampo& campo : richiesta_.Campi) {
        auto* label = new QLabel(campo.Etichetta, this);
        auto* edit = new QLineEdit(this);
        edit->setObjectName("EditRicerca" + campo.Nome);
        label->setBuddy(edit);
        ricerca->addWidget(label);
        ricerca->addWidget(edit, 1);
        EditRicerca << edit;
        // Each keystroke runs the select again on the server, rather than filtering the rows
        // already loaded.
        connect(edit, &QLineEdit::textChanged, this, [this] { Ricarica(); });
        connect(edit, &QLineEdit::returnPressed, this, [this] {
            if (richiesta_.Ricerca)
                accept();
        });
    }
    layout->addLayout(ricerca);

    modello_ = new DazedaModello(colonne_, captions, int(richiesta_.Campi.size()));
    modello_->setParent(this);
    GridRicerca = new QTableView(this);
    GridRicerca->setObjectName("GridRicerca");
    GridRicerca->setModel(modello_);
    GridRicerca->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridRicerca->setSelectionMode(QAbstractItemView::SingleSelection);
    GridRicerca->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridRicerca->verticalHeader()->hide();
    GridRicerca->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(GridRicerca, 1);
    connect(GridRicerca, &QTableView::doubleClicked, this, [this] {
        if (richiesta_.Ricerca)
            accept();
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ButtonConferma = new QPushButton("&Conferma", this);
    ButtonConferma->setObjectName("ButtonConferma");
    ButtonConferma->setVisible(richiesta_.Ricerca);
    ButtonConferma->setDefault(true);
    ButtonAnnulla = new QPushButton(richiesta_.Ricerca ? "&Annulla" : "&Chiudi", this);
    ButtonAnnulla->setObjectName("ButtonAnnulla");
    buttons->addWidget(ButtonConferma);
    buttons->addWidget(ButtonAnnulla);
    layout->addLayout(buttons);
    connect(ButtonConferma, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonAnnulla, &QPushButton::clicked, this, &QDialog::reject);
    resize(720, 480);

    // Posiziona searches the model, so the rows must have been loaded first.
    Ricarica();
    Posiziona();
    // The grid keeps the focus when the requested field is not among the search fields.
    QWidget* focus = GridRicerca;
    for (QLineEdit* edit : EditRicerca) {
        if (edit->objectName() == "EditRicerca" + richiesta_.FocusIniziale)
            focus = edit;
    }
    focus->setFocus();
}

// Checks the request before any of its names enter a select. The transaction must already be
// started, as the catalogue is read through it.
void TDEZRicercheForm::ControllaNomi(Database& database)
{
    Query catalogue(&database, &lettura_);
    // Catalogue names are padded with blanks, so they are trimmed to compare equal to the
    // requested ones. A table without any column there is reported as unknown.
    catalogue.SetSQL({"SELECT TRIM(RDB$FIELD_NAME) AS NOME", "FROM RDB$RELATION_FIELDS",
        "WHERE RDB$RELATION_NAME = :TABELLA"});
    catalogue.ParamByName("TABELLA").SetString(richiesta_.NomeTabella);
    QSet<QString> known;
    for (catalogue.Open(); !catalogue.Eof(); catalogue.Next())
        known << catalogue.FieldByName("NOME").AsString();
    if (known.isEmpty())
        throw std::runtime_error("Tabella sconosciuta: " + richiesta_.NomeTabella.toStdString());
    QStringList names = colonne_;
    if (richiesta_.Filtro)
        names << richiesta_.CampoFiltro;
    for (const QString& name : names) {
        if (!known.contains(name) || name.contains('"'))
            throw std::runtime_error("Colonna sconosciuta nella tabella " + richiesta_.NomeTabella.toStdString() + ": "
                + name.toStdString());
    }
    if (richiesta_.Filtro) {
        const QString query = richiesta_.FiltroQuery.trimmed();
        // A value filter is enclosed by the same mark at both ends, acute accent or apostrophe; a
        // lone mark is too short to count. Anything else must begin with SELECT and hold no
        // semicolon.
        const bool value = query.size() >= 2 && (query.front() == QChar(0x00B4) || query.front() == '\'')
            && query.back() == query.front();
        if (!value && (!query.startsWith("SELECT", Qt::CaseInsensitive) || query.contains(';')))
            throw std::runtime_error("Filtro non valido: " + query.toStdString());
    }
}

// Builds the whole text first and binds the values afterwards, since the parameters come from the
// finished text. The same conditions decide both passes and must stay alike, or a parameter would
// be left unbound or sought in vain.
void TDEZRicercheForm::Ricarica()
{
    auto query = std::make_unique<Query>(lettura_.DefaultDatabase(), &lettura_);
    QStringList selected;
    for (const QString& column : colonne_)
        selected << DazedaNome(column);
    // The condition that is always true lets each filter below be added as a line starting with
    // AND, whether or not others are present.
    query->SQL() << "SELECT " + selected.join(", ") << "FROM " + DazedaNome(richiesta_.NomeTabella) << "WHERE 1=1";
    QString filterValue;
    bool byValue = false;
    if (richiesta_.Filtro) {
        const QString text = richiesta_.FiltroQuery.trimmed();
        if (text.startsWith("SELECT", Qt::CaseInsensitive)) {
            // The writers quote its values with the acute accent.
            query->SQL() << "AND " + DazedaNome(richiesta_.CampoFiltro) + " IN (" + QString(text).replace(QChar(0x00B4), '\'') + ")";
        } else {
            query->SQL() << "AND " + DazedaNome(richiesta_.CampoFiltro) + " = :FILTRO";
            // Drops the enclosing marks: 'A12' is five characters long, and the three from
            // position 1 give A12.
            filterValue = text.mid(1, text.size() - 2);
            byValue = true;
        }
    }
    // The cast lets numbers and dates be searched as text, and CONTAINING matches any part
    // regardless of case. The parameter carries the field's index, so with only fields 0 and 2
    // filled the names are RICERCA0 and RICERCA2.
    for (int i = 0; i < EditRicerca.size(); ++i) {
        if (!EditRicerca[i]->text().isEmpty())
            query->SQL() << QString("AND CAST(%1 AS VARCHAR(200)) CONTAINING :RICERCA%2").arg(DazedaNome(richiesta_.Campi[i].Nome)).arg(i);
    }
    // Sorts by the field that gets the initial focus, if it is among the columns, otherwise by the
    // first one; at least one column must therefore have been requested.
    const QString order = colonne_.contains(richiesta_.FocusIniziale) ? richiesta_.FocusIniziale : colonne_.first();
    query->SQL() << "ORDER BY " + DazedaNome(order);
    if (byValue)
        query->ParamByName("FILTRO").SetString(filterValue);
    for (int i = 0; i < EditRicerca.size(); ++i) {
        if (!EditRicerca[i]->text().isEmpty())
            query->ParamByName(QString("RICERCA%1").arg(i)).SetString(EditRicerca[i]->text());
    }
    modello_->Apri(std::move(query));
    // Every title and value shown whole, not cut to a default width.
    GridRicerca->resizeColumnsToContents();
    // The reset cleared the selection, so the first row is chosen again and confirming has a row
    // to return.
    if (modello_->rowCount() > 0)
        GridRicerca->selectRow(0);
}

// Selects the first row where every requested column equals its value, blanks at the ends aside.
// Without a match the first row stays selected, as Ricarica left it.
void TDEZRicercheForm::Posiziona()
{
    if (richiesta_.PosizionaCampo.isEmpty())
        return;
    for (int row = 0;; ++row) {
        // Loads further chunks only when the search runs past the loaded rows, so a match in row
        // 30 reads no second chunk, while a missing value makes the whole result be read.
        while (row >= modello_->rowCount() && modello_->canFetchMore({}))
            modello_->fetchMore({});
        if (row >= modello_->rowCount())
            return;
        bool match = true;
        for (const auto& [column, value] : richiesta_.PosizionaCampo)
            match = match && modello_->Valore(row, column).trimmed() == value.trimmed();
        if (match) {
            GridRicerca->selectRow(row);
            GridRicerca->scrollTo(modello_->index(row, 0));
            return;
        }
    }
}

QString TDEZRicercheForm::Risposta() const
{
    const QModelIndexList selected = GridRicerca->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return {};
    QStringList values;
    // The values follow the order of the requested return columns, not that of the grid, and
    // Valore also reaches those the grid does not show.
    for (const QString& column : richiesta_.CampiRitorno)
        values << modello_->Valore(selected.first().row(), column);
    return values.join(';');
}
