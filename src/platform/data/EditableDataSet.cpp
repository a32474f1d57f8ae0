/*
 * Adds editing of one row at a time to rows held in memory. Edit or Append fills a buffer and
 * leaves Browse, SetField changes only that buffer, and Post stores it while Cancel drops it.
 * Moving settles a pending edit first, so the buffer belongs to the current row or to a row not
 * yet added.
 */
#include "platform/data/EditableDataSet.h"

#include <algorithm>

#include "platform/db/DbError.h"

int EditableDataSet::Field(const QString& name) const
{
    const int field = FieldIndex(name);
    if (field < 0)
        throw DbError(QStringLiteral("Campo non trovato: %1").arg(name), 0, {});
    return field;
}

void EditableDataSet::Edit()
{
    // A second call keeps the buffer, and so the values already typed.
    if (Editing())
        return;
    if (!Active() || IsEmpty())
        throw DbError(QStringLiteral("Nessuna riga da modificare"), 0, {});
    buffer_.clear();
    // Reads the stored row through the base class, not through the override below that can answer
    // from the buffer.
    for (int field = 0; field < FieldCount(); ++field)
        buffer_.append(MemoryDataSet::RowValue(RecNo(), field));
    state_ = State::Edit;
    modified_ = false;
}

void EditableDataSet::Append()
{
    if (!Active())
        throw DbError(QStringLiteral("Righe non aperte"), 0, {});
    // A pending row is stored first, as its buffer is about to be replaced.
    if (Editing())
        Post();
    buffer_ = QVariantList(FieldCount());
    state_ = State::Insert;
    modified_ = false;
}

void EditableDataSet::Post()
{
    if (state_ == State::Edit) {
        const int row = RecNo();
        SetRecord(row, buffer_);
    } else if (state_ == State::Insert) {
        AppendRecord(buffer_);
        MoveTo(RecordCount() - 1);
    }
    // The state changes only after the row is stored, so an exception raised while storing leaves
    // the edit and its buffer in place.
    state_ = State::Browse;
    modified_ = false;
    buffer_.clear();
}

void EditableDataSet::Cancel()
{
    state_ = State::Browse;
    modified_ = false;
    buffer_.clear();
}

void EditableDataSet::MoveBy(int distance)
{
    if (Editing()) {
        // An appended row that was never written to is dropped, not stored empty.
        if (modified_)
            Post();
        else
            Cancel();
    }
    if (distance != 0 && RecordCount() > 0)
        MoveTo(std::clamp(RecNo() + distance, 0, RecordCount() - 1));
}

void EditableDataSet::Last()
{
    // A distance of 0 only settles the edit; the count is read afterwards, so it includes a row
    // just added.
    MoveBy(0);
    if (RecordCount() > 0)
        MoveTo(RecordCount() - 1);
}

QVariant EditableDataSet::GetField(const QString& name)
{
    return GetField(Field(name));
}

QVariant EditableDataSet::GetField(int field)
{
    if (Editing())
        return buffer_.value(field);
    return Value(RecNo(), field);
}

void EditableDataSet::SetField(const QString& name, const QVariant& value)
{
    SetField(Field(name), value);
}

void EditableDataSet::SetField(int field, const QVariant& value)
{
    const QString& name = Fields(field).FieldName;
    if (!Editing())
        throw DbError(QStringLiteral("Righe non in modifica: impossibile scrivere %1").arg(name), 0, {});
    if (ReadOnly(name))
        throw DbError(QStringLiteral("Il campo %1 non può essere modificato").arg(name), 0, {});
    buffer_[field] = value;
    // Set even when the value is the same as before, so moving away will post the row.
    modified_ = true;
}

void EditableDataSet::SetReadOnly(const QString& name, bool readOnly)
{
    // Names are kept in upper case, so the case used by the caller does not matter.
    if (readOnly)
        readOnly_.insert(name.toUpper());
    else
        readOnly_.remove(name.toUpper());
}

QVariant EditableDataSet::RowValue(int row, int field)
{
    // Shows the values being typed in the row under edit. A row being appended has no place among
    // the rows until Post, so Insert reads the stored ones.
    if (state_ == State::Edit && row == RecNo())
        return buffer_.value(field);
    return MemoryDataSet::RowValue(row, field);
}
