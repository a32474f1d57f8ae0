#include "platform/data/EditableQueryDataSet.h"

#include "platform/data/Catalogue.h"
#include "platform/db/DbError.h"
#include "platform/db/Transaction.h"

namespace {

QString EditabileNome(const QString& name)
{
    return '"' + QString(name).replace('"', "\"\"") + '"';
}

} // namespace

void EditableQueryDataSet::SetReadOnly(const QString& name, bool readOnly)
{
    soloLettura_.removeAll(name.toUpper());
    if (readOnly)
        soloLettura_ << name.toUpper();
    if (riga_)
        riga_->SetReadOnly(name, readOnly);
}

void EditableQueryDataSet::Inizia(bool append)
{
    if (!Active())
        throw DbError(QStringLiteral("Righe non aperte"), 0, {});
    riga_ = std::make_unique<EditableDataSet>();
    QVariantList values;
    for (int field = 0; field < FieldCount(); ++field) {
        riga_->AddField(Fields(field).FieldName, Fields(field).DataType, Fields(field).Size);
        values.append(append ? QVariant() : Value(RecNo(), field));
    }
    for (const QString& name : soloLettura_)
        riga_->SetReadOnly(name, true);
    lette_ = append ? QVariantList() : values;
    if (!append)
        riga_->AppendRecord(values);
    riga_->Open();
    if (append)
        riga_->Append();
    else
        riga_->Edit();
}

bool EditableQueryDataSet::Edit()
{
    if (Editing())
        return true;
    if (!Active() || IsEmpty())
        throw DbError(QStringLiteral("Nessuna riga da modificare"), 0, {});
    if (BeforeEdit && !BeforeEdit(*this))
        return false;
    Inizia(false);
    return true;
}

void EditableQueryDataSet::Append()
{
    if (Editing())
        Post();
    Inizia(true);
}

void EditableQueryDataSet::Cancel()
{
    riga_.reset();
}

QVariant EditableQueryDataSet::GetField(const QString& name)
{
    return Editing() ? riga_->GetField(name) : FieldValue(name);
}

void EditableQueryDataSet::SetField(const QString& name, const QVariant& value)
{
    if (!Editing())
        throw DbError(QStringLiteral("Righe non in modifica: impossibile scrivere %1").arg(name), 0, {});
    riga_->SetField(name, value);
}

void EditableQueryDataSet::Post()
{
    if (!Editing())
        return;
    if (Modified())
        Scrivi();
    riga_.reset();
}

// The pending row into its table: the fields that come from a column of
// that table, by their column names. An edited row writes only the fields
// whose value changed: a value read back as Qt holds it can be less than the
// stored one (a TIMESTAMP keeps 1/10000 s, a QDateTime milliseconds), and a
// column the user did not touch must keep what the database has.
void EditableQueryDataSet::Scrivi()
{
    Transaction& transaction = CurrentTransaction();
    const DataField chiave = Fields(0); // a copy: reading the list again replaces the fields
    const QString tabella = EditabileNome(CheckedTableName(chiave.RelationName, *GetDatabase(), transaction));
    const bool inserimento = GetState() == EditableDataSet::State::Insert;
    Query write(GetDatabase(), &transaction);
    QStringList colonne, valori;
    std::vector<std::pair<QString, QVariant>> parametri;
    for (int field = 0; field < FieldCount(); ++field) {
        const DataField& campo = Fields(field);
        if (campo.RelationName != chiave.RelationName || campo.ColumnName.isEmpty()
            || soloLettura_.contains(campo.FieldName.toUpper()))
            continue;
        const QString parametro = QStringLiteral("V%1").arg(field);
        const QVariant valore = riga_->GetField(campo.FieldName);
        if (inserimento ? valore.isNull() : valore == lette_.value(field))
            continue;
        colonne << EditabileNome(campo.ColumnName);
        valori << ':' + parametro;
        parametri.emplace_back(parametro, valore);
    }
    if (colonne.isEmpty())
        return;
    QVariant chiaveRiga = riga_->GetField(chiave.FieldName);
    if (inserimento)
        write.SetSQL("INSERT INTO " + tabella + " (" + colonne.join(',') + ") VALUES (" + valori.join(',') + ")");
    else {
        QStringList assegnazioni;
        for (qsizetype i = 0; i < colonne.size(); ++i)
            assegnazioni << colonne[i] + '=' + valori[i];
        write.SetSQL("UPDATE " + tabella + " SET " + assegnazioni.join(',') + " WHERE " + EditabileNome(chiave.ColumnName)
            + "=:CHIAVE");
        write.ParamByName("CHIAVE").SetValue(lette_.value(0)); // the row as read, whatever its new key
    }
    for (const auto& [nome, valore] : parametri)
        write.ParamByName(nome).SetValue(valore);
    write.ExecQuery();
    // The list as the database now has it, on the written row.
    Close();
    Open();
    Locate(chiave.FieldName, {chiaveRiga});
}

void EditableQueryDataSet::DoClose()
{
    riga_.reset();
    QueryDataSet::DoClose();
}

QVariant EditableQueryDataSet::RowValue(int row, int field)
{
    if (GetState() == EditableDataSet::State::Edit && row == RecNo())
        return riga_->GetField(Fields(field).FieldName);
    return QueryDataSet::RowValue(row, field);
}
