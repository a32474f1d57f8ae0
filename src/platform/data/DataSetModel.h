#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QPointer>
#include <vector>

#include "platform/data/DataSet.h"
#include "platform/data/EditableQueryDataSet.h"

// A value typed into a cell, read as the forms read what is typed into
// what its column keeps; the refusal, in the list's words naming the
// column by its title, of a text the column cannot take for sure (empty
// when it is read). A number as every form reads a typed number: a NUMERIC
// its decimals and the digits it is declared with (`cifre`; 0 where the
// catalogue does not say: those its storage holds), every one of them
// where it is stored in 64 bits (NUMERIC(10..18,x) and BIGINT, whose
// eighteen or nineteen digits a double would round); another integer
// column a whole number within its range. A date, time or timestamp by the
// module's date reader, day first as the cell shows it, a time to the
// ten-thousandth of a second the column keeps. The engine
// would read the text by other rules ("1000,50" refused, "1.000" one,
// "05/06/2021" the sixth of May) and store in a NUMERIC more digits than it
// is declared with. A text as typed, within the characters of its column.
// The list's search reads the number it compares with the same way.
QString RifiutoDelDigitato(const DataField& campo, int cifre, const QString& titolo, const QString& testo, QVariant& valore);

// A table model over a data set for the list views: one column per field
// at opening, in field order; columns can then be moved, retitled and
// coloured by the view's owner. Rows appear as the data set reads them, a
// chunk at a time when the view scrolls towards the end (fetchMore). Over
// an EditableQueryDataSet the cells can be edited in place: a cell written
// starts the edit of its row (moving off a pending row posts it first); a
// number, a date or a time is read as the forms read what is typed and
// bound as one, never left to the engine to read; a text its column cannot
// take refused by the column's title (a view that edits
// it keeps the refused text in the cell's editor through a DataSetDelegate).
// A post reads the list again inside setData, while the view is still busy
// with the editor (moving on to the next cell after Tab): that is a change
// of the layout, every index the view keeps (its current cell, its editor,
// its selection) following its row by the row's key, and the columns as
// they are arranged.
class DataSetModel : public QAbstractTableModel {
    Q_OBJECT

public:
    struct Column {
        int Field = -1;
        QString Title;
        QColor Color;      // cells; invalid: the view's own
        QColor TitleColor; // title; invalid: the view's own
    };

    explicit DataSetModel(QObject* parent = nullptr);

    DataSet* Source() const { return source_; }
    void SetSource(DataSet* source);

    int ColumnCount() const { return int(columns_.size()); }
    // The next close and opening of the source keep the columns as they are
    // arranged when the opening gives the same fields (a search reopening
    // the same statement); ColumnsKept tells whether the last opening did.
    void KeepColumnsOnce() { keepOnce_ = true; }
    bool ColumnsKept() const { return columnsKept_; }
    const Column& ColumnAt(int column) const { return columns_.at(size_t(column)); }
    QString ColumnFieldName(int column) const;
    void SetColumnTitle(int column, const QString& title);
    void SetColumnColor(int column, const QColor& color);
    void SetTitleColor(int column, const QColor& color);
    void MoveColumn(int from, int to);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    void Rebuild();   // columns from the fields, as at opening
    void Opened();
    void Incomplete();
    void Closed();
    void RowsReset(); // same columns, rows from the top
    void Appended();
    void Prepended(int count);
    void AboutToBeReread();
    void Reread();

    QPointer<DataSet> source_;
    std::vector<Column> columns_;
    std::vector<Column> closedColumns_; // as arranged when the source closed
    QStringList closedFields_;
    bool columnsKept_ = false;
    bool keepOnce_ = false;
    int rows_ = 0;
    // While the source reads its rows again: the indexes kept on its rows,
    // the rows they were on and the key of each of those rows.
    bool rilettura_ = false;
    QModelIndexList persistenti_;
    QList<int> righe_;
    std::vector<EditableQueryDataSet::RowKey> chiavi_;
    QStringList campiRiletti_;
};
