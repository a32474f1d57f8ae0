#pragma once

#include <QSet>

#include "platform/data/MemoryDataSet.h"

// Rows in memory that a form edits one at a time, as the rows of a document
// being entered: Edit copies the current row into a buffer and Append starts
// an empty one; field writes go to that buffer and reach the rows only with
// Post, Cancel drops them. A row being appended is not counted by
// RecordCount until it is posted. Writing outside Edit or Append, or to a
// field marked read-only, is an error (DbError), as a data-aware form would
// refuse it.
class EditableDataSet : public MemoryDataSet {
    Q_OBJECT

public:
    enum class State { Browse, Edit, Insert };

    EditableDataSet() = default;

    State GetState() const { return state_; }
    bool Editing() const { return state_ != State::Browse; }
    bool Modified() const { return modified_; }

    // Edit of the current row; nothing when a row is already being edited or appended.
    void Edit();
    // Posts the pending row first.
    void Append();
    void Post();
    void Cancel();
    // Finishes the pending row first (posted when modified, dropped
    // otherwise), then moves by `distance` rows within the rows there are.
    void MoveBy(int distance);
    void Last();

    // The current row's field, from the buffer while editing or appending.
    QVariant GetField(const QString& name);
    void SetField(const QString& name, const QVariant& value);
    // The same by field number: two fields may share a name.
    QVariant GetField(int field);
    void SetField(int field, const QVariant& value);

    bool ReadOnly(const QString& name) const { return readOnly_.contains(name.toUpper()); }
    void SetReadOnly(const QString& name, bool readOnly);

    // The form's own mark on the data set.
    int Tag = 0;

protected:
    QVariant RowValue(int row, int field) override;

private:
    int Field(const QString& name) const;

    State state_ = State::Browse;
    bool modified_ = false;
    QVariantList buffer_;
    QSet<QString> readOnly_;
};
