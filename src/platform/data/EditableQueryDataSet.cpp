#include "platform/data/EditableQueryDataSet.h"

#include <algorithm>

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

// The list's fields that hold a unique key of the first field's table with
// a value in every one of them for the row `valore` reads (the primary key
// first): what tells that row from every other and finds it again in a
// statement, since a unique key lets rows hold NULL (any number of them
// where the whole key is NULL) and a NULL equals nothing. Empty when there
// is none; `tenuta`, when given, says whether the list holds a unique key
// at all.
std::vector<int> EditableQueryDataSet::CampiChiave(const std::function<QVariant(int field)>& valore, bool* tenuta)
{
    const DataField& primo = Fields(0);
    const QString tabella = CheckedTableName(primo.RelationName, *GetDatabase(), CurrentTransaction());
    if (tenuta)
        *tenuta = false;
    for (const QStringList& colonne : UniqueKeys(tabella, *GetDatabase(), CurrentTransaction())) {
        std::vector<int> campi;
        for (const QString& colonna : colonne)
            for (int field = 0; field < FieldCount(); ++field)
                if (Fields(field).RelationName == primo.RelationName && Fields(field).ColumnName == colonna) {
                    campi.push_back(field);
                    break;
                }
        if (campi.size() != size_t(colonne.size()))
            continue;
        if (tenuta)
            *tenuta = true;
        if (std::none_of(campi.begin(), campi.end(), [&](int field) { return valore(field).isNull(); }))
            return campi;
    }
    return {};
}

bool EditableQueryDataSet::Edit()
{
    if (Editing())
        return true;
    if (!Active() || IsEmpty())
        throw DbError(QStringLiteral("Nessuna riga da modificare"), 0, {});
    // Without a key that tells the row from every other an UPDATE could
    // write the edit into other rows, or into none.
    bool tenuta = false;
    chiave_ = CampiChiave([this](int field) { return Value(RecNo(), field); }, &tenuta);
    if (chiave_.empty())
        throw DbError((tenuta ? QStringLiteral("La riga ha un valore nullo in ogni chiave univoca della tabella %1 "
                                               "presente nella lista: impossibile modificare la riga")
                              : QStringLiteral("La lista non contiene una chiave univoca della tabella %1: "
                                               "impossibile modificare la riga"))
                          .arg(Fields(0).RelationName),
            0, {});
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
    const QString relazione = Fields(0).RelationName; // a copy: reading the list again replaces the fields
    const QString tabella = EditabileNome(CheckedTableName(relazione, *GetDatabase(), transaction));
    const bool inserimento = GetState() == EditableDataSet::State::Insert;
    Query write(GetDatabase(), &transaction);
    QStringList colonne, valori;
    std::vector<std::pair<QString, QVariant>> parametri;
    for (int field = 0; field < FieldCount(); ++field) {
        const DataField& campo = Fields(field);
        if (campo.RelationName != relazione || campo.ColumnName.isEmpty()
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
    // The written row is found again by its key, or by the first field when
    // a new row has no value in any key of the list.
    std::vector<int> ritrovo =
        inserimento ? CampiChiave([this](int field) { return riga_->GetField(Fields(field).FieldName); }) : chiave_;
    if (ritrovo.empty())
        ritrovo.push_back(0);
    QStringList nomiRitrovo;
    QVariantList valoriRitrovo;
    for (const int field : ritrovo) {
        nomiRitrovo << Fields(field).FieldName;
        valoriRitrovo << riga_->GetField(Fields(field).FieldName);
    }
    if (inserimento)
        write.SetSQL("INSERT INTO " + tabella + " (" + colonne.join(',') + ") VALUES (" + valori.join(',') + ")");
    else {
        QStringList assegnazioni, chiavi;
        for (qsizetype i = 0; i < colonne.size(); ++i)
            assegnazioni << colonne[i] + '=' + valori[i];
        for (const int field : chiave_)
            chiavi << EditabileNome(Fields(field).ColumnName) + QStringLiteral("=:CHIAVE%1").arg(field);
        write.SetSQL("UPDATE " + tabella + " SET " + assegnazioni.join(',') + " WHERE " + chiavi.join(" AND "));
        for (const int field : chiave_) // the row as read, whatever its new key
            write.ParamByName(QStringLiteral("CHIAVE%1").arg(field)).SetValue(lette_.value(field));
    }
    for (const auto& [nome, valore] : parametri)
        write.ParamByName(nome).SetValue(valore);
    write.ExecQuery();
    if (!inserimento && write.RowsAffected() != 1)
        throw DbError(QStringLiteral("Questo record è già stato cancellato da un altro utente in un'altra sessione di lavoro"), 0, {});
    // The list as the database now has it, on the written row.
    Close();
    Open();
    Locate(nomiRitrovo.join(';'), valoriRitrovo);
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
