#pragma once

#include <functional>
#include <memory>

#include "platform/data/EditableDataSet.h"
#include "platform/data/QueryDataSet.h"

// The rows of one table through a query, edited in place as a
// table-maintenance list edits them: Edit or Append start a pending row
// (kept in an EditableDataSet of one row, with its rules: writes only while
// editing, read-only fields refused); Post writes it to the table on the
// data set's transaction (an UPDATE of the fields changed, on the row found
// by the values it had as read in a unique key of the table, the primary key
// first, which the list must hold with a value in each of its fields for a
// row to be edited; or an INSERT) and
// reads the list again on that row; Cancel drops it. The table is that of
// the first field; its name is checked against the catalogue and every value
// is bound.
class EditableQueryDataSet : public QueryDataSet {
    Q_OBJECT

public:
    using QueryDataSet::QueryDataSet;

    EditableDataSet::State GetState() const { return riga_ ? riga_->GetState() : EditableDataSet::State::Browse; }
    bool Editing() const { return riga_ && riga_->Editing(); }
    bool Modified() const { return riga_ && riga_->Modified(); }

    // Asks BeforeEdit first (the row lock of a maintenance form): false,
    // and no edit, when it refuses. True when a row is already pending.
    bool Edit();
    // Posts the pending row first.
    void Append();
    void Post();
    void Cancel();

    QVariant GetField(const QString& name);
    void SetField(const QString& name, const QVariant& value);
    void SetReadOnly(const QString& name, bool readOnly);
    bool ReadOnly(const QString& name) const { return soloLettura_.contains(name.toUpper()); }

    std::function<bool(EditableQueryDataSet&)> BeforeEdit;

protected:
    void DoClose() override;
    QVariant RowValue(int row, int field) override;

private:
    void Inizia(bool append);
    void Scrivi();
    std::vector<int> CampiChiave(const std::function<QVariant(int field)>& valore, bool* tenuta = nullptr);

    std::unique_ptr<EditableDataSet> riga_; // the pending row, over the fields of the last opening
    QVariantList lette_;                    // the edited row's values as read
    std::vector<int> chiave_;               // the fields of the edited row's unique key
    QStringList soloLettura_;
};
