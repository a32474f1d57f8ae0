#include "platform/data/EditableQueryDataSet.h"

#include <QPointer>
#include <QRegularExpression>
#include <algorithm>

#include "platform/data/Catalogue.h"
#include "platform/db/Transaction.h"

namespace {

// The first name the engine quotes in its message, its quotes undoubled.
QString EditabilePrimoNome(const QString& message, const QRegularExpression& forma)
{
    return forma.match(message).captured(1).replace(QStringLiteral("\"\""), QStringLiteral("\""));
}

DbError EditabileSenzaChiave(const QString& tabella)
{
    return DbError(
        QStringLiteral("La lista non contiene una chiave univoca della tabella %1: impossibile modificare la riga").arg(tabella), 0, {});
}

} // namespace

void EditableQueryDataSet::SetReadOnly(int field, bool readOnly)
{
    if (readOnly)
        soloLettura_.insert(field);
    else
        soloLettura_.remove(field);
}

bool EditableQueryDataSet::ReadOnly(int field)
{
    if (soloLettura_.contains(field))
        return true;
    if (field < 0 || field >= FieldCount())
        return false;
    // A column marked read-only is not written through another field
    // showing it under another name.
    for (const int segnato : soloLettura_)
        if (segnato < FieldCount() && Fields(segnato).ColumnName == Fields(field).ColumnName && DellaLetturaScritta(segnato)
            && DellaLetturaScritta(field))
            return true;
    return false;
}

void EditableQueryDataSet::Inizia(bool append)
{
    if (!Active())
        throw DbError(QStringLiteral("Righe non aperte"), 0, {});
    riga_ = std::make_unique<EditableDataSet>();
    QVariantList values;
    esatte_.clear();
    for (int field = 0; field < FieldCount(); ++field) {
        riga_->AddField(Fields(field).FieldName, Fields(field).DataType, Fields(field).Size);
        values.append(append ? QVariant() : Value(RecNo(), field));
        if (!append)
            esatte_.append(ExactValue(RecNo(), field));
    }
    rigaModificata_ = append ? -1 : RecNo();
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
                if (DellaLetturaScritta(field) && Fields(field).ColumnName == colonna) {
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

// A field of the first field's own reading of the table (the same table
// under the same alias, which names that reading alone): a column of the row
// the list writes.
bool EditableQueryDataSet::DellaLetturaScritta(int field)
{
    const std::vector<Query::ColumnSource>& fonti = Fonti();
    if (fonti.size() != size_t(FieldCount()) || !fonti[0].SingleReading || Fields(field).ColumnName.isEmpty())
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
    if (fonti.size() == size_t(FieldCount()) && !fonti.empty() && fonti[0].SingleReading)
        return;
    const QString tabella = CheckedTableName(Fields(0).RelationName, *GetDatabase(), CurrentTransaction());
    if (UniqueKeys(tabella, *GetDatabase(), CurrentTransaction()).empty())
        throw EditabileSenzaChiave(tabella);
    throw DbError(QStringLiteral("La lista non dice da quale lettura della tabella %1 viene il campo %2 (la tabella è letta "
                                 "più volte, o sono unite le righe di più letture): impossibile modificare la riga")
                      .arg(tabella, Fields(0).FieldName),
        0, {});
}

// A field by its name, for a caller that names it: a name the list gives
// to more than one field names none for sure.
int EditableQueryDataSet::CampoPerNome(const QString& name)
{
    const int field = FieldIndex(name);
    if (field < 0)
        throw DbError(QStringLiteral("Campo non trovato: %1").arg(name), 0, {});
    for (int altro = field + 1; altro < FieldCount(); ++altro)
        if (Fields(altro).FieldName.compare(name, Qt::CaseInsensitive) == 0)
            throw DbError(QStringLiteral("Il campo %1 compare più volte nella lista: impossibile modificarlo").arg(name), 0, {});
    return field;
}

void EditableQueryDataSet::CheckWritable(int field)
{
    ControllaTabella();
    if (!DellaLetturaScritta(field))
        throw DbError(QStringLiteral("Il campo %1 non è della tabella %2 che la lista modifica: impossibile modificarlo")
                          .arg(Fields(field).FieldName, NomeTabella()),
            0, {});
}

int EditableQueryDataSet::Precision(int field)
{
    const DataField& campo = Fields(field);
    if (campo.RelationName.isEmpty() || campo.ColumnName.isEmpty())
        return 0;
    const auto letta = precisioni_.constFind(field);
    if (letta != precisioni_.cend())
        return *letta;
    return precisioni_[field] = ColumnPrecision(campo.RelationName, campo.ColumnName, *GetDatabase(), CurrentTransaction());
}

// The fields of the unique key that tells `row` from every other, or a
// refusal saying why the row cannot be told: without such a key an UPDATE
// could write the edit into other rows, or into none.
std::vector<int> EditableQueryDataSet::ChiaveDellaRiga(int row)
{
    ControllaTabella();
    bool tenuta = false;
    std::vector<int> chiave = CampiChiave([this, row](int field) { return Value(row, field); }, &tenuta);
    if (chiave.empty() && tenuta)
        throw DbError(QStringLiteral("La riga ha un valore nullo in ogni chiave univoca della tabella %1 "
                                     "presente nella lista: impossibile modificare la riga")
                          .arg(NomeTabella()),
            0, {});
    if (chiave.empty())
        throw EditabileSenzaChiave(NomeTabella());
    return chiave;
}

bool EditableQueryDataSet::Edit()
{
    if (EditedRow(RecNo()))
        return true;
    if (!Active() || IsEmpty())
        throw DbError(QStringLiteral("Nessuna riga da modificare"), 0, {});
    std::vector<int> chiave = ChiaveDellaRiga(RecNo());
    if (Editing()) {
        // Posting reads the list again, re-sorted and re-filtered: the row
        // the user chose is the one of the key it showed, wherever it went.
        QVariantList valori;
        for (const int field : chiave)
            valori << ExactValue(RecNo(), field);
        Post();
        if (!Locate(chiave, valori))
            throw DbError(QStringLiteral("La riga non è più nella lista, letta di nuovo dopo il salvataggio della riga "
                                         "modificata prima: impossibile modificarla"),
                0, {});
    }
    chiave_ = std::move(chiave);
    // The edit writes the row only as the list read it: of that version.
    versione_ = RowVersion(RecNo());
    postoRiga_ = RowDbKey(RecNo());
    AnnotaLettura();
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
    rigaModificata_ = -1;
}

void EditableQueryDataSet::LockedAs(const QVariant& version)
{
    if (!versione_.isNull())
        versione_ = version;
}

QString EditableQueryDataSet::PercheNonScritta(const QString& tabella, const QVariantList& chiave)
{
    return StoredRowExists(tabella, postoRiga_, ColonneDi(chiave_), chiave, *GetDatabase(), CurrentTransaction())
        ? AltriUtenti()
        : RecordGiaCancellato();
}

QVariant EditableQueryDataSet::GetField(int field)
{
    return Editing() ? riga_->GetField(field) : Value(RecNo(), field);
}

void EditableQueryDataSet::SetField(const QString& name, const QVariant& value)
{
    if (!Editing())
        throw DbError(QStringLiteral("Righe non in modifica: impossibile scrivere %1").arg(name), 0, {});
    SetField(CampoPerNome(name), value);
}

void EditableQueryDataSet::SetField(int field, const QVariant& value)
{
    if (!Editing())
        throw DbError(QStringLiteral("Righe non in modifica: impossibile scrivere %1").arg(Fields(field).FieldName), 0, {});
    CheckWritable(field);
    if (ReadOnly(field))
        throw DbError(QStringLiteral("Il campo %1 non può essere modificato").arg(Fields(field).FieldName), 0, {});
    riga_->SetField(field, value);
}

void EditableQueryDataSet::Post()
{
    if (!Editing())
        return;
    if (Modified())
        Scrivi();
    Cancel();
}

// The pending row into its table: the fields that come from a column of
// the first field's reading of that table, each taken by its position (two
// fields may share a name), written to its column. An edited row writes only
// the fields whose value changed: a value read back as Qt holds it can be
// less than the stored one (a TIMESTAMP keeps 1/10000 s, a QDateTime
// milliseconds), and a column the user did not touch must keep what the
// database has.
void EditableQueryDataSet::Scrivi()
{
    Transaction& transaction = CurrentTransaction();
    // A copy: reading the list again replaces the fields.
    const QString nomeTabella = CheckedTableName(Fields(0).RelationName, *GetDatabase(), transaction);
    const QString tabella = QuotedIdentifier(nomeTabella);
    const bool inserimento = GetState() == EditableDataSet::State::Insert;
    Query write(GetDatabase(), &transaction);
    QStringList colonne, valori;
    std::vector<std::pair<QString, QVariant>> parametri;
    QHash<QString, int> scritte; // the field each column is written from
    for (int field = 0; field < FieldCount(); ++field) {
        const DataField& campo = Fields(field);
        if (!DellaLetturaScritta(field) || ReadOnly(field))
            continue;
        const QString parametro = QStringLiteral("V%1").arg(field);
        const QVariant valore = riga_->GetField(field);
        if (inserimento ? valore.isNull() : valore == lette_.value(field))
            continue;
        // A column the list shows twice is written once, with the one value
        // both of its fields were given.
        if (const auto altro = scritte.constFind(campo.ColumnName); altro != scritte.cend()) {
            const QVariant primo = riga_->GetField(*altro);
            if (primo.isNull() != valore.isNull()
                || (!valore.isNull() && CompareValues(primo, valore) != QPartialOrdering::Equivalent))
                throw DbError(QStringLiteral("I campi %1 e %2 mostrano la stessa colonna %3 della tabella %4 con valori "
                                             "diversi: impossibile salvare la riga")
                                  .arg(Fields(*altro).FieldName, campo.FieldName, campo.ColumnName, NomeTabella()),
                    0, {});
            continue;
        }
        scritte.insert(campo.ColumnName, field);
        colonne << QuotedIdentifier(campo.ColumnName);
        valori << ':' + parametro;
        parametri.emplace_back(parametro, valore);
    }
    if (colonne.isEmpty())
        return;
    // The written row is found again by its key, or by the first field when
    // a new row has no value in any key of the list.
    std::vector<int> ritrovo = inserimento ? CampiChiave([this](int field) { return riga_->GetField(field); }) : chiave_;
    if (ritrovo.empty())
        ritrovo.push_back(0);
    // A key field left as read is found by the value the engine keeps.
    QVariantList valoriRitrovo;
    for (const int field : ritrovo)
        valoriRitrovo << (inserimento ? riga_->GetField(field) : ExactValueAsShown(rigaModificata_, field));
    if (inserimento)
        write.SetSQL("INSERT INTO " + tabella + " (" + colonne.join(',') + ") VALUES (" + valori.join(',') + ")");
    else {
        QStringList assegnazioni, chiavi;
        for (qsizetype i = 0; i < colonne.size(); ++i)
            assegnazioni << colonne[i] + '=' + valori[i];
        for (const int field : chiave_)
            chiavi << QuotedIdentifier(Fields(field).ColumnName) + QStringLiteral("=:CHIAVE%1").arg(field);
        // Still the row version the list read (or its own lock stamped):
        // another user's change since, committed or not, is not written over.
        if (!versione_.isNull())
            chiavi << QStringLiteral("RDB$RECORD_VERSION=:DATASETVERSIONE");
        write.SetSQL("UPDATE " + tabella + " SET " + assegnazioni.join(',') + " WHERE " + chiavi.join(" AND "));
        for (const int field : chiave_) // the row as read, whatever its new key, as the engine keeps it
            write.ParamByName(QStringLiteral("CHIAVE%1").arg(field)).SetValue(esatte_.value(field));
        if (!versione_.isNull())
            write.ParamByName(QStringLiteral("DATASETVERSIONE")).SetValue(versione_);
    }
    for (const auto& [nome, valore] : parametri)
        write.ParamByName(nome).SetValue(valore);
    int righe = 1;
    try {
        if (inserimento)
            write.ExecQuery();
        else
            righe = write.ExecOneRow();
    } catch (const DbError& error) {
        throw RifiutoDelMotore(error);
    }
    // The key is one of the table's unique keys, with a value in each field,
    // bound as read: no row found is a row gone, more than one a key that
    // does not tell rows apart; either way nothing stays written.
    if (righe == 0) {
        QVariantList chiave;
        for (const int field : chiave_)
            chiave << esatte_.value(field);
        throw DbError(PercheNonScritta(nomeTabella, chiave), 0, {});
    }
    if (righe != 1)
        throw DbError(QStringLiteral("La modifica della riga toccava %1 righe della tabella %2: annullata, nessuna riga modificata")
                          .arg(righe)
                          .arg(NomeTabella()),
            0, {});
    if (!inserimento)
        AnnotaScrittura(valoriRitrovo);
    // The list as the database now has it, on the written row.
    Rileggi();
    Locate(ritrovo, valoriRitrovo);
}

QStringList EditableQueryDataSet::ColonneDi(const std::vector<int>& campi) const
{
    QStringList colonne;
    for (const int field : campi)
        colonne << Fields(field).ColumnName;
    return colonne;
}

// The row of chiave_ (the current one) as it stands before the list's
// edit of it begins, its lock included (which may fire a trigger): kept
// unless the list has written it already in the transaction's present work
// (the row whose values after the last write hold its key), as what a
// rollback gives back.
void EditableQueryDataSet::AnnotaLettura()
{
    Transaction& transaction = CurrentTransaction();
    const QString tabella = CheckedTableName(Fields(0).RelationName, *GetDatabase(), transaction);
    if (tabellaScritte_ != tabella) {
        scritte_.clear();
        tabellaScritte_ = tabella;
        colonneScritte_ = StoredColumns(tabella, *GetDatabase(), transaction);
    }
    QVariantList chiave;
    for (const int field : chiave_)
        chiave << ExactValue(RecNo(), field);
    if (RigaScritta(chiave) != scritte_.end())
        return;
    const std::optional<QVariantList> prima
        = ReadStoredRow(tabella, colonneScritte_, ColonneDi(chiave_), chiave, *GetDatabase(), transaction);
    if (!prima)
        return; // gone: its lock and its write find no row, and say so
    if (scritte_.empty())
        transaction.OnEnd([dataSet = QPointer<EditableQueryDataSet>(this)] {
            if (dataSet)
                dataSet->scritte_.clear();
        });
    scritte_.push_back({*prima, *prima, versione_});
}

std::vector<EditableQueryDataSet::Riga>::iterator EditableQueryDataSet::RigaScritta(const QVariantList& chiave)
{
    const QStringList colonne = ColonneDi(chiave_);
    return std::find_if(scritte_.begin(), scritte_.end(),
        [&](const Riga& riga) { return SameStoredRow(ValoriDi(riga.ora, colonne), chiave); });
}

// The row of chiave_ written: what it holds now, found by its key as
// written, in place of what it held.
void EditableQueryDataSet::AnnotaScrittura(const QVariantList& chiaveScritta)
{
    QVariantList chiaveLetta;
    for (const int field : chiave_)
        chiaveLetta << esatte_.value(field);
    const auto riga = RigaScritta(chiaveLetta);
    if (riga == scritte_.end())
        return;
    const std::optional<QVariantList> ora
        = ReadStoredRow(tabellaScritte_, colonneScritte_, ColonneDi(chiave_), chiaveScritta, *GetDatabase(), CurrentTransaction());
    if (ora)
        riga->ora = *ora;
    else
        scritte_.erase(riga); // a row no key finds again is no row the list can name
}

QVariantList EditableQueryDataSet::ValoriDi(const QVariantList& riga, const QStringList& colonne) const
{
    QVariantList valori;
    for (const QString& colonna : colonne)
        valori << riga.value(colonneScritte_.indexOf(colonna));
    return valori;
}

std::optional<EditableQueryDataSet::OwnWrite> EditableQueryDataSet::OwnWrites(const QString& column, const QVariant& value)
{
    if (scritte_.empty() || !colonneScritte_.contains(column)
        || Fields(0).RelationName != tabellaScritte_)
        return std::nullopt;
    for (const Riga& riga : scritte_)
        if (SameStoredRow(ValoriDi(riga.ora, {column}), {value}))
            return OwnWrite {riga.prima, riga.ora, riga.versionePrima};
    return std::nullopt;
}

QVariant EditableQueryDataSet::ExactValueAsRead(int row, int field)
{
    if (EditedRow(row))
        return esatte_.value(field);
    return ExactValue(row, field);
}

QVariant EditableQueryDataSet::ExactValueAsShown(int row, int field)
{
    if (EditedRow(row)) {
        const QVariant valore = riga_->GetField(field);
        return valore == lette_.value(field) ? esatte_.value(field) : valore;
    }
    return ExactValue(row, field);
}

void EditableQueryDataSet::Rileggi()
{
    emit RowsAboutToBeReread();
    try {
        Close();
        Open();
    } catch (...) {
        emit RowsReread();
        throw;
    }
    emit RowsReread();
}

EditableQueryDataSet::RowKey EditableQueryDataSet::KeyOf(int row)
{
    RowKey key;
    if (!Active() || row < 0 || row >= RowsKnown())
        return key;
    try {
        ControllaTabella();
        key.Fields = CampiChiave([this, row](int field) { return Value(row, field); });
    } catch (const DbError&) {
        return {}; // a list whose rows cannot be told apart
    }
    for (const int field : key.Fields)
        key.ExactValues << ExactValue(row, field);
    return key;
}

QString EditableQueryDataSet::AltriUtenti()
{
    return QStringLiteral("Attenzione: altri utenti stanno lavorando su questo record. Provare ad aggiornare la griglia. "
                          "Nel caso in cui questo messaggio riapparisse, provare ad editare il record in un secondo momento.");
}

QString EditableQueryDataSet::RecordGiaCancellato()
{
    return QStringLiteral("Questo record è già stato cancellato da un altro utente in un'altra sessione di lavoro");
}

std::vector<int> EditableQueryDataSet::FindAgain(const std::vector<RowKey>& keys)
{
    std::vector<int> rows(keys.size(), -1);
    auto left = std::count_if(keys.begin(), keys.end(), [](const RowKey& key) { return !key.Fields.empty(); });
    for (int row = 0; left > 0 && Active(); ++row) {
        if (row >= RowsKnown() && FetchMore(ChunkRows) == 0)
            break;
        for (size_t i = 0; i < keys.size(); ++i) {
            const RowKey& key = keys[i];
            if (rows[i] >= 0 || key.Fields.empty())
                continue;
            bool same = true;
            for (size_t k = 0; k < key.Fields.size() && same; ++k) {
                const QVariant value = ExactValue(row, key.Fields[k]);
                // A key 'a' is not the row of 'A', nor 10:20:30.1234 that of .1236.
                same = !value.isNull() && CompareValues(value, key.ExactValues[qsizetype(k)]) == QPartialOrdering::Equivalent;
            }
            if (same) {
                rows[i] = row;
                --left;
            }
        }
    }
    return rows;
}

// The engine's refusal of the pending row told as the list tells its own: the
// value of a unique key another row already holds, a column that may not be
// left empty, each by the list's field where it shows one. Any other
// refusal as the engine words it.
DbError EditableQueryDataSet::RifiutoDelMotore(const DbError& error)
{
    // A row another transaction changed since this one's snapshot, or is
    // changing now.
    if (error.IsLockConflict())
        return DbError(AltriUtenti(), error.SqlCode(), error.StatusCodes(), error.SqlState());
    // The list's field of a column of the written row, -1 where it shows none.
    const auto campo = [this](const QString& colonna) {
        for (int field = 0; field < FieldCount(); ++field)
            if (DellaLetturaScritta(field) && Fields(field).ColumnName == colonna)
                return field;
        return -1;
    };
    if (error.IsDuplicateKey()) {
        // "... constraint "NAME" on table ..." or "... in unique index "NAME"".
        static const QRegularExpression chiave(QStringLiteral(R"re(\b(?:constraint|index) "((?:[^"]|"")*)")re"));
        QStringList valori;
        for (const QString& colonna : UniqueKeyColumns(Fields(0).RelationName, EditabilePrimoNome(error.Message(), chiave),
                 *GetDatabase(), CurrentTransaction())) {
            const int field = campo(colonna);
            valori << (field < 0 ? colonna : Fields(field).FieldName + " = " + DisplayText(riga_->GetField(field)));
        }
        if (!valori.isEmpty())
            return DbError(QStringLiteral("La tabella %1 ha già una riga con %2: impossibile salvare la riga")
                               .arg(NomeTabella(), valori.join(", ")),
                error.SqlCode(), error.StatusCodes(), error.SqlState());
    }
    if (error.IsNullInNotNullColumn()) {
        // "validation error for column "TABLE"."COLUMN", value "*** null ***"".
        static const QRegularExpression colonna(QStringLiteral(R"re(column "(?:[^"]|"")*"\."((?:[^"]|"")*)")re"));
        const QString nome = EditabilePrimoNome(error.Message(), colonna);
        const int field = campo(nome);
        return DbError(QStringLiteral("Il campo %1 della tabella %2 non può essere vuoto: impossibile salvare la riga")
                           .arg(field < 0 ? nome : Fields(field).FieldName, NomeTabella()),
            error.SqlCode(), error.StatusCodes(), error.SqlState());
    }
    return error;
}

void EditableQueryDataSet::DoClose()
{
    Cancel();
    fonti_.clear();
    precisioni_.clear();
    QueryDataSet::DoClose();
}

QVariant EditableQueryDataSet::RowValue(int row, int field)
{
    if (EditedRow(row))
        return riga_->Value(riga_->RecNo(), field); // by position: two fields may share a name
    return QueryDataSet::RowValue(row, field);
}
