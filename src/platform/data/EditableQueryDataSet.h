#pragma once

#include <QHash>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

#include "platform/data/EditableDataSet.h"
#include "platform/data/QueryDataSet.h"
#include "platform/db/DbError.h"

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
//
// A list may read its table more than once (a self-join, derived tables):
// the row written is that of the first field's own reading of the table,
// and only the fields of that reading are written or taken as its key, as
// the engine describes the statement (Query::ColumnSources). A list that
// cannot say which reading its first field comes from is not edited, and a
// field of another reading, of another table or of an expression is not
// written: each refused in words.
class EditableQueryDataSet : public QueryDataSet {
    Q_OBJECT

public:
    using QueryDataSet::QueryDataSet;

    EditableDataSet::State GetState() const { return riga_ ? riga_->GetState() : EditableDataSet::State::Browse; }
    bool Editing() const { return riga_ && riga_->Editing(); }
    bool Modified() const { return riga_ && riga_->Modified(); }

    // Edits the current row. Asks BeforeEdit first (the row lock of a
    // maintenance form): false, and no edit, when it refuses. True when the
    // row is already pending. A row pending elsewhere is posted first, which
    // reads the list again: the current row is then found again by the
    // values of its key as the user saw them, or refused in words where it
    // has left the list.
    bool Edit();
    // Posts the pending row first.
    void Append();
    void Post();
    void Cancel();

    // A field's value, of the pending row while editing; by position, as
    // two fields may share a name.
    QVariant GetField(int field);
    // Refuses (CheckWritable) a field the list does not write; by name, a
    // name the list gives to more than one field too.
    void SetField(const QString& name, const QVariant& value);
    void SetField(int field, const QVariant& value);
    // Throws, in words, when a value written into the field could not go to
    // the row of the list's table it is shown on.
    void CheckWritable(int field);
    // Whether the field shows a column of the first field's own reading of
    // its table: a column of the row the list writes.
    bool OfWrittenReading(int field) { return DellaLetturaScritta(field); }
    // The digits the NUMERIC column a field writes is declared with: the
    // engine stores more where its storage holds them. 0 where the
    // catalogue does not say.
    int Precision(int field);
    // Marks a field read-only by its position, as its cell and its write
    // know it. A field is read-only where it, or another field showing the
    // same column of the written row, is marked.
    void SetReadOnly(int field, bool readOnly);
    bool ReadOnly(int field);

    std::function<bool(EditableQueryDataSet&)> BeforeEdit;

    // A row as it is found again once the list is read again: the fields of
    // the unique key that tells it from every other row, and their values
    // as the engine keeps them (none where no such key does), as the edit,
    // its lock and the hub's delete find a row: a time to 1/10000 s, a text
    // with its letter case.
    struct RowKey {
        std::vector<int> Fields;
        QVariantList ExactValues;
    };
    RowKey KeyOf(int row);
    // The row that holds each key now, looked for from the list's first row
    // in one pass that reads on only as far as the last key found; -1 for a
    // key no row holds.
    std::vector<int> FindAgain(const std::vector<RowKey>& keys);

    // A field's value as the engine keeps it (ExactValue) in the row as the
    // list read it, without the pending edit; and in the row as the list
    // shows it, the pending edit's value where one was typed.
    QVariant ExactValueAsRead(int row, int field);
    QVariant ExactValueAsShown(int row, int field);

    // Whether `row` is the list's row the pending edit shows on.
    bool EditedRow(int row) const { return GetState() == EditableDataSet::State::Edit && row == rigaModificata_; }

    // The row of the list's table that holds `value` in `column` in the
    // list's transaction, as the engine held it before this list's own
    // writes in that transaction (their values dropped with it when it
    // rolls back), and as the list last read it back (after its last write,
    // or before its edit's lock where none was written): every stored
    // column (StoredColumns), as ReadStoredRow gives them. None where the
    // list wrote no such row since the transaction's work began.
    struct OwnWrite {
        QVariantList Before, Read;
        QVariant VersionBefore; // the list's RowVersion of it when its first edit began
    };
    std::optional<OwnWrite> OwnWrites(const QString& column, const QVariant& value);

    // The words for a row another session deleted since it was read, and
    // for one another session changed (or re-keyed) or is changing.
    static QString RecordGiaCancellato();
    static QString AltriUtenti();

    // The row lock before the edit wrote the row in the list's transaction,
    // which stamped it with that transaction's version: the edit's write
    // goes to that version (of a list that reads versions).
    void LockedAs(const QVariant& version);

signals:
    // A post reads the list again with the same statement and fields, which
    // can move every row: RowsReread follows, with the list open again or,
    // where the reading failed, closed; Closed and Opened in between tell
    // nothing else.
    void RowsAboutToBeReread();
    void RowsReread();

protected:
    void DoClose() override;
    QVariant RowValue(int row, int field) override;

private:
    void Inizia(bool append);
    void Scrivi();
    void Rileggi();
    std::vector<int> ChiaveDellaRiga(int row);
    std::vector<int> CampiChiave(const std::function<QVariant(int field)>& valore, bool* tenuta = nullptr);
    const std::vector<Query::ColumnSource>& Fonti();
    bool DellaLetturaScritta(int field);
    int CampoPerNome(const QString& name);
    DbError RifiutoDelMotore(const DbError& error);
    // Why the edit's write found no row: the row gone, or another user's.
    QString PercheNonScritta(const QString& tabella, const QVariantList& chiave);
    void ControllaTabella();
    QString NomeTabella();

    // A row this list edited in its transaction's present work, as it was
    // before the first edit began and as it is after the last write: every
    // stored column of the table, in the order of colonneScritte_.
    struct Riga {
        QVariantList prima, ora;
        QVariant versionePrima;
    };
    void AnnotaLettura();
    void AnnotaScrittura(const QVariantList& chiaveScritta);
    std::vector<Riga>::iterator RigaScritta(const QVariantList& chiave);
    QStringList ColonneDi(const std::vector<int>& campi) const;
    QVariantList ValoriDi(const QVariantList& riga, const QStringList& colonne) const;

    std::unique_ptr<EditableDataSet> riga_; // the pending row, over the fields of the last opening
    int rigaModificata_ = -1;               // the list's row the pending edit shows on
    QVariantList lette_;                    // the edited row's values as read
    QVariantList esatte_;                   // the same as the engine keeps them (a time to 1/10000 s)
    std::vector<int> chiave_;               // the fields of the edited row's unique key
    QVariant versione_, postoRiga_;         // the edited row's version and place (RowVersion, RowDbKey)
    std::vector<Query::ColumnSource> fonti_; // of the list's statement, read at the first need after opening
    QHash<int, int> precisioni_;             // by field, read at its first edit after opening
    QSet<int> soloLettura_; // fields by position
    std::vector<Riga> scritte_;
    QString tabellaScritte_;
    QStringList colonneScritte_;
};
