#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

#include "platform/db/Query.h"

// One field of a data set: its name, where its values come from (the source
// table and column the database reports, empty for expressions) and its type.
struct DataField {
    QString FieldName;
    QString RelationName;
    QString ColumnName;
    FieldType DataType = FieldType::Unknown;
    int Size = 0;
    int Scale = 0; // of a number: minus its decimals (a NUMERIC(15,2) -2)
    bool Required = false;
    // A text of a column that declares no character set (NONE): its value
    // as the engine keeps it may be bytes that are no UTF-8 (ExactValue).
    bool WithoutCharSet = false;

    // "TABLE.COLUMN", empty for a computed field.
    QString Origin() const;
    // A BLOB, text (memo) or not: the engine orders it by its identifier.
    bool IsBlob() const { return DataType == FieldType::Memo || DataType == FieldType::Blob; }
};

// Locate options.
enum LocateOption { LocateCaseInsensitive = 1, LocatePartialKey = 2 };

// The rows of a source as the list forms bind them: opened and closed with
// handlers before and after, fields, a current row and row access by number.
// Rows are read on demand: `RowsKnown` is what has been read so far and
// grows as `FetchMore` or a look at a later row reads on; nothing here ever
// needs to read every row just to open or to show the first ones. A source
// may open at a row in the middle of its rows: the rows before it are then
// read on demand too (`FetchBefore`), and every known row's number grows by
// the rows read before it.
//
// Handlers are plain functions: a component that takes one over keeps the
// previous one and calls it first, so several can be chained.
class DataSet : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(DataSet&)>;
    // Decides on one record (its values by field number) while filtering.
    using RecordFilter = std::function<bool(DataSet&, const QVariantList& record)>;

    ~DataSet() override;

    Handler BeforeOpen, AfterOpen, BeforeClose, AfterClose;

    void Open();
    void Close();
    bool Active() const { return active_; }

    int FieldCount() const { return int(fields_.size()); }
    const DataField& Fields(int index) const { return fields_.at(size_t(index)); }
    int FieldIndex(const QString& name) const; // without letter case; -1 when missing
    const DataField* FindField(const QString& name) const;

    // Rows read so far, and whether that is all of them.
    int RowsKnown() const { return rowsKnown_; }
    bool AllRowsKnown() const { return !active_ || exhausted_; }
    // Reads up to `count` more rows; the number read.
    int FetchMore(int count);
    // Whether the first known row is the source's first row, and reading
    // up to `count` rows before it (they become rows 0 to n-1); the number read.
    bool StartKnown() const { return !active_ || startKnown_; }
    int FetchBefore(int count);
    // Drops the rows read and reads again from the source's first row, with
    // its statement, fields and handlers as they are: the top of a source
    // opened in the middle without the rows in between. The source is
    // closed when that fails.
    void Restart();
    // Value of a field of a row already known (see RowsKnown); null beyond.
    QVariant Value(int row, int field);
    // The same as the source keeps it: a TIMESTAMP or TIME read from the
    // engine as a PreciseTime, to the ten-thousandth of a second that Value
    // (a QDateTime, a QTime) stops short of. What finds the row again.
    QVariant ExactValue(int row, int field);

    // The current row: the first one after opening.
    int RecNo() const { return current_; }
    bool Eof();
    bool IsEmpty();
    void First();
    void Next();
    // Makes `row` current, reading on when needed; false beyond the last row.
    bool MoveTo(int row);
    QVariant FieldValue(const QString& name);
    QString FieldText(const QString& name);

    // Finds the first row, from the top, whose fields (names separated by
    // ";") hold the values, and makes it current. A time is compared with
    // the row's as the source keeps it (ExactValue).
    bool Locate(const QString& fieldNames, const QVariantList& values, int options = 0);
    // The same by field number: a list may give two fields one name.
    bool Locate(const std::vector<int>& fields, const QVariantList& values, int options = 0);

    // A bookmark names a row for as long as the data set stays open.
    using Bookmark = int;
    Bookmark GetBookmark() const { return current_; }
    void GotoBookmark(Bookmark bookmark) { MoveTo(bookmark); }

    // Record filter: when Filtered, only the records the filter accepts are
    // rows; switching it reopens an open data set.
    RecordFilter OnFilterRecord;
    bool Filtered() const { return filtered_; }
    void SetFiltered(bool on);

    // Display text of a value as the module writes it (dates dd/MM/yyyy,
    // decimal comma; a NUMERIC kept exact with every digit).
    static QString DisplayText(const QVariant& value);
    // QVariant::compare, and a NUMERIC kept exact by value with any number:
    // a column's values are ExactDecimals only where a double would not keep
    // them, doubles elsewhere; a PreciseTime with any date or time, to the
    // ten-thousandth of a second.
    static QPartialOrdering CompareValues(const QVariant& a, const QVariant& b);

signals:
    // Emitted after the rows are in place, before AfterOpen.
    void Opened();
    void Closed();
    // More rows are known (RowsKnown grew from `first`).
    void RowsAppended(int first);
    // `count` rows were read before the first known row: every row number grew by it.
    void RowsPrepended(int count);
    // Rows were rearranged or replaced in place (in-memory sort, filter).
    void RowsReset();

protected:
    DataSet() = default;

    // The source opens and sets fields_; rows come through ReadRows.
    virtual void DoOpen() = 0;
    virtual void DoClose() = 0;
    // Reads up to `count` further rows of the source; the number read, 0 at the end.
    virtual int ReadRows(int count) = 0;
    // A source opened in the middle of its rows calls OpenedInTheMiddle from
    // DoOpen; ReadRowsBefore then reads the rows before the first known one.
    void OpenedInTheMiddle() { startKnown_ = false; }
    virtual int ReadRowsBefore(int /*count*/) { return 0; }
    virtual QVariant RowValue(int row, int field) = 0;
    virtual QVariant ExactRowValue(int row, int field) { return RowValue(row, field); }

    // Reads the rows again from the top after the filter changed; the
    // default reopens the source without running the handlers.
    virtual void Refilter();

    bool Accepts(const QVariantList& record);
    void RowsRearranged();

    std::vector<DataField> fields_;

private:
    bool EnsureRow(int row);
    int ReadBefore(int count);
    int ReadOn(int count);

    bool active_ = false;
    bool exhausted_ = false;
    bool startKnown_ = true;
    bool filtered_ = false;
    int rowsKnown_ = 0;
    int current_ = 0;
};
