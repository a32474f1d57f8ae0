/*
 * Presents a query definition to Qt views as a three-column table, without copying it. Reads go
 * straight to the shared list, with colours chosen by row kind. Edits pass through flags and
 * setData, which let in only conditions on field rows and write them back to the same list. Code
 * that changes the list directly has to call Ricarica afterwards, or the views go on using the old
 * row count.
 */
#include "query/form/ModelloDefinizione.h"

#include <QBrush>
#include <QColor>
#include <QGuiApplication>
#include <QPalette>

namespace {

// Background of a row by its kind; kind 0 keeps the grid's own.
QVariant SfondoRiga(int mostra)
{
    switch (mostra) {
    // Derived from the current palette, slightly darker than the window colour, so these rows
    // follow the desktop theme.
    case TipoRiga::CampoMostrato: return QBrush(QGuiApplication::palette().color(QPalette::Window).darker(115));
    case TipoRiga::TestataLeftJoin:
    case TipoRiga::TestataRightJoin: return QBrush(Qt::red);
    case TipoRiga::Collegamento: return QBrush(Qt::yellow);
    case TipoRiga::MarcaQueryCollegata:
    case TipoRiga::RigaBlocco: return QBrush(Qt::magenta);
    case TipoRiga::CampoMostratoUnione: return QBrush(Qt::cyan);
    case TipoRiga::CampoMostratoUnione5: return QBrush(Qt::gray);
    default: return {};
    }
}

} // namespace

// Only a reference is kept, so the definition must outlive the model.
ModelloDefinizione::ModelloDefinizione(DefinizioneQuery& definizione, QObject* parent)
    : QAbstractTableModel(parent)
    , definizione_(definizione)
{
}

void ModelloDefinizione::Ricarica()
{
    beginResetModel();
    endResetModel();
}

int ModelloDefinizione::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(definizione_.size());
}

int ModelloDefinizione::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : NumeroColonne;
}

QVariant ModelloDefinizione::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const RigaQuery& riga = definizione_[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (index.column()) {
        case ColonnaNome: return riga.Nome;
        case ColonnaMostra: return riga.Mostra;
        case ColonnaCondizione: return riga.Condizione;
        }
        return {};
    case Qt::BackgroundRole: return SfondoRiga(riga.Mostra);
    // Text is forced to black except on CampoNascosto rows, which keep the view's own text colour
    // along with its background.
    case Qt::ForegroundRole: return riga.Mostra == TipoRiga::CampoNascosto ? QVariant() : QVariant(QBrush(Qt::black));
    default: return {};
    }
}

QVariant ModelloDefinizione::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case ColonnaNome: return QStringLiteral("Nome");
    case ColonnaMostra: return QStringLiteral("M");
    case ColonnaCondizione: return QStringLiteral("Condizione");
    }
    return {};
}

Qt::ItemFlags ModelloDefinizione::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // RigaCampo decides which kinds count as field rows; markers and block rows depend on it to
    // stay read-only.
    if (index.isValid() && index.column() == ColonnaCondizione && RigaCampo(definizione_[size_t(index.row())].Mostra))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool ModelloDefinizione::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Reusing flags keeps a single rule for what can be edited and also rejects invalid indexes.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const QString testo = value.toString();
    // Longer than the list holds: refused whole rather than cut.
    if (testo.size() > LunghezzaCondizione)
        return false;
    definizione_[size_t(index.row())].Condizione = testo;
    emit dataChanged(index, index);
    return true;
}
