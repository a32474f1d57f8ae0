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

DbError EditabileSenzaChiave(const QString& tabella)
{
    return DbError(
        QStringLiteral("La lista non contiene una chiave univoca della tabella %1: impossibile modificare la riga").arg(tabella), 0, {});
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
    const QString tabella = CheckedTableName(Fields(0).RelationName, *GetDatabase(), CurrentTransaction());
    if (tenuta)
        *tenuta = false;
    for (const QStringList& colonne : UniqueKeys(tabella, *GetDatabase(), CurrentTransaction())) {
        std::vector<int> campi;
        for (const QString& colonna : colonne)
            for (int field = 0; field < FieldCount(); ++field)
                if (DellaTabella(field) && Fields(field).ColumnName == colonna) {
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

// Where the list's columns come from, as the engine describes its own
// statement (not the one a list opened at a row reads it through).
const std::vector<Query::ColumnSource>& EditableQueryDataSet::Fonti()
{
    if (fonti_.empty()) {
        Query descrizione(GetDatabase(), &CurrentTransaction());
        descrizione.SetSQL(SQL());
        fonti_ = descrizione.ColumnSources();
    }
    return fonti_;
}

// A field of the same reading of the table as the first field: a column of
// the row the list writes.
bool EditableQueryDataSet::DellaTabella(int field)
{
    const std::vector<Query::ColumnSource>& fonti = Fonti();
    if (fonti.size() != size_t(FieldCount()) || !fonti[0].Sure || Fields(field).ColumnName.isEmpty())
        return false;
    const Query::ColumnSource& fonte = fonti[size_t(field)];
    return fonte.Relation == fonti[0].Relation && fonte.Alias == fonti[0].Alias;
}

// The list's table as the messages name it, with the alias of its reading.
QString EditableQueryDataSet::NomeTabella()
{
    const std::vector<Query::ColumnSource>& fonti = Fonti();
    const QString alias = fonti.empty() ? QString() : fonti[0].Alias;
    return alias.isEmpty() || alias == Fields(0).RelationName ? Fields(0).RelationName
                                                             : Fields(0).RelationName + " (" + alias + ')';
}

// The columns named like a key of the table are its key only where they
// are of the first field's own reading of it: in a list that reads the
// table twice, another reading's key is another row's.
void EditableQueryDataSet::ControllaTabella()
{
    const std::vector<Query::ColumnSource>& fonti = Fonti();
    if (fonti.size() == size_t(FieldCount()) && !fonti.empty() && fonti[0].Sure)
        return;
    const QString tabella = CheckedTableName(Fields(0).RelationName, *GetDatabase(), CurrentTransaction());
    if (UniqueKeys(tabella, *GetDatabase(), CurrentTransaction()).empty())
        throw EditabileSenzaChiave(tabella);
    throw DbError(QStringLiteral("La lista non dice da quale lettura della tabella %1 viene il campo %2 (la tabella è letta "
                                 "più volte, o sono unite le righe di più letture): impossibile modificare la riga")
                      .arg(tabella, Fields(0).FieldName),
        0, {});
}

void EditableQueryDataSet::CheckWritable(const QString& name)
{
    const int field = FieldIndex(name);
    if (field < 0)
        throw DbError(QStringLiteral("Campo non trovato: %1").arg(name), 0, {});
    ControllaTabella();
    // A value is written to a field by its name (SetField): a name the
    // list gives to more than one field names none for sure.
    for (int altro = 0; altro < FieldCount(); ++altro)
        if (altro != field && Fields(altro).FieldName.compare(name, Qt::CaseInsensitive) == 0)
            throw DbError(QStringLiteral("Il campo %1 compare più volte nella lista: impossibile modificarlo").arg(name), 0, {});
    if (!DellaTabella(field))
        throw DbError(QStringLiteral("Il campo %1 non è della tabella %2 che la lista modifica: impossibile modificarlo")
                          .arg(name, NomeTabella()),
            0, {});
}

int EditableQueryDataSet::Precision(const QString& name)
{
    const DataField* campo = FindField(name);
    if (!campo || campo->RelationName.isEmpty() || campo->ColumnName.isEmpty())
        return 0;
    const auto letta = precisioni_.constFind(name);
    if (letta != precisioni_.cend())
        return *letta;
    return precisioni_[name] = ColumnPrecision(campo->RelationName, campo->ColumnName, *GetDatabase(), CurrentTransaction());
}

bool EditableQueryDataSet::Edit()
{
    if (Editing())
        return true;
    if (!Active() || IsEmpty())
        throw DbError(QStringLiteral("Nessuna riga da modificare"), 0, {});
    ControllaTabella();
    // Without a key that tells the row from every other an UPDATE could
    // write the edit into other rows, or into none.
    bool tenuta = false;
    chiave_ = CampiChiave([this](int field) { return Value(RecNo(), field); }, &tenuta);
    if (chiave_.empty() && tenuta)
        throw DbError(QStringLiteral("La riga ha un valore nullo in ogni chiave univoca della tabella %1 "
                                     "presente nella lista: impossibile modificare la riga")
                          .arg(NomeTabella()),
            0, {});
    if (chiave_.empty())
        throw EditabileSenzaChiave(NomeTabella());
    if (BeforeEdit && !BeforeEdit(*this))
        return false;
    Inizia(false);
    return true;
}

void EditableQueryDataSet::Append()
{
    if (Editing())
        Post();
    if (Active())
        ControllaTabella();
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
    CheckWritable(name);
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
// the first field's reading of that table, by their column names. An edited row writes only the fields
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
        if (!DellaTabella(field) || soloLettura_.contains(campo.FieldName.toUpper()))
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
    fonti_.clear();
    precisioni_.clear();
    QueryDataSet::DoClose();
}

QVariant EditableQueryDataSet::RowValue(int row, int field)
{
    if (GetState() == EditableDataSet::State::Edit && row == RecNo())
        return riga_->Value(riga_->RecNo(), field); // by position: two fields may share a name
    return QueryDataSet::RowValue(row, field);
}
