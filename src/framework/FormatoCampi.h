#pragma once

#include <QHash>
#include <QStyledItemDelegate>

// Cells of the numeric fields of a grid over a data set written with the
// module's masks (",0.00", "###,###,##0.00"), right-aligned, as the list and
// line grids show amounts. Found by field name, so the cells keep their
// mask when the grid's layout moves the columns.
class FormatoCampi : public QStyledItemDelegate {
public:
    explicit FormatoCampi(QObject* parent = nullptr);

    void Imposta(const QString& campo, const QString& maschera);
    // The text a cell shows.
    QString Testo(const QModelIndex& index) const;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    QHash<QString, QString> maschere_; // field name, upper case
};
