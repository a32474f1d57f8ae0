/*
 * Shows numeric grid cells through masks kept by upper-cased field name; Testo runs the same
 * initStyleOption as painting, so both give the same text.
 */
#include "framework/FormatoCampi.h"

#include "platform/data/DataSetModel.h"
#include "platform/format/Formats.h"

FormatoCampi::FormatoCampi(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

void FormatoCampi::Imposta(const QString& campo, const QString& maschera)
{
    maschere_.insert(campo.toUpper(), maschera);
}


QString FormatoCampi::Testo(const QModelIndex& index) const
{
    QStyleOptionViewItem option;
    initStyleOption(&option, index);
    return option.text;
}

void FormatoCampi::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const auto* modello = qobject_cast<const DataSetModel*>(index.model());
    if (!modello || !modello->Source() || index.column() >= modello->ColumnCount())
        return;
    const QString maschera = maschere_.value(modello->ColumnFieldName(index.column()).toUpper());
    // Taken from the data set rather than from option->text, so the mask works on the value itself
    // and not on its display form.
    const QVariant valore = modello->Source()->Value(index.row(), modello->ColumnAt(index.column()).Field);
    bool numero = false;
    const double importo = valore.toDouble(&numero);
    // In these cases the base delegate's text and alignment stay.
    if (maschera.isEmpty() || valore.isNull() || !numero)
        return;
    option->text = FormatFloat(maschera, importo);
    option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
}
